#include "encoding_choice.h"

#include "common_characters.h"
#include "letters.h"

namespace android {
namespace encoding {

CodePage ChooseCodePage(const ByteView* values, size_t count) {
  EnsureTables();
  EnsureLetterTables();
  EnsureCommonCharacters();
  uint64_t present[2] = {0, 0};  // bytes 0x80..0xFF that occur in the sample
  for (size_t v = 0; v < count; ++v) {
    for (size_t i = 0; i < values[v].size; ++i) {
      const unsigned b = values[v].data[i];
      if (b >= 0x80) present[(b - 0x80) / 64] |= uint64_t{1} << ((b - 0x80) % 64);
    }
  }
  CodePage best = CodePage::kWindows1252;
  bool found = false;
  float bestScore = 0.0f;
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    if (!CanDecodeAlone(page, present)) continue;
    // KOI8-U after KOI8-R, ISO-8859-2 after windows-1250, ISO-8859-7 after windows-1253: where the
    // sample's bytes read alike, the later page scores the same and loses the tie anyway.
    const bool variant = page == CodePage::kIso8859_2 || page == CodePage::kKoi8U || page == CodePage::kIso8859_7;
    if (variant && SameSingleBytes(static_cast<CodePage>(i - 1), page, present)) continue;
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
