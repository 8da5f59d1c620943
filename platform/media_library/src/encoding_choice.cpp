#include "encoding_choice.h"

#include "common_characters.h"
#include "letters.h"

namespace android {
namespace encoding {

CodePage ChooseCodePage(const ByteView* values, size_t count) {
  EnsureTables();
  EnsureLetterTables();
  EnsureCommonCharacters();
  CodePage best = CodePage::kWindows1252;
  bool found = false;
  float bestScore = 0.0f;
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    const Judgement j = Judge(page, values, count);
    if (!j.decodable) continue;
    // Ties go to the earlier code page: windows-1252 first, then the other Latin ones.
    if (!found || j.score > bestScore) {
      best = page;
      bestScore = j.score;
      found = true;
    }
  }
  return best;
}

}  // namespace encoding
}  // namespace android
