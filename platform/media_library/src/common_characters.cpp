// Characters common in the text of each CJK language, generated from the Unicode Han database and a
// Korean word list (see the generator named in the data). A wrong code page decodes real text into
// characters picked by byte value, which mostly fall outside these sets; the right one decodes into
// them. The code pages' own layouts give coarser tiers (see code_page.h); these sets separate code
// pages whose layouts overlap (GB2312, KS X 1001 and JIS X 0208 share the EUC byte ranges).
#include "common_characters.h"

#include <bitset>

namespace android {
namespace encoding {
namespace {

#include "generated/cjk_common_characters.inc"

constexpr char32_t kHanFirst = 0x4E00;
constexpr char32_t kHanLast = 0x9FFF;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;
using HanSet = std::bitset<kHanLast - kHanFirst + 1>;

struct Sets {
  HanSet han[3];      // indexed by HanLanguage
  HanSet hanNext[3];  // the next most frequent
  std::bitset<kHangulLast - kHangulFirst + 1> hangul[2];  // the most frequent, the others used
};

template <size_t N, typename Set>
void Add(const uint16_t (&list)[N], char32_t first, Set* set) {
  for (uint16_t cp : list) set->set(cp - first);
}

Sets gStorage;
const Sets* gSets = nullptr;

}  // namespace

void EnsureCommonCharacters() {
  // Built on first use; a function-local static is thread-safe and cheap to check afterwards.
  static const bool kBuilt = [] {
    Sets& s = gStorage;
    constexpr int kS = static_cast<int>(HanLanguage::kSimplified);
    constexpr int kT = static_cast<int>(HanLanguage::kTraditional);
    constexpr int kJ = static_cast<int>(HanLanguage::kJapanese);
    Add(kSimplifiedFirst, kHanFirst, &s.han[kS]);
    Add(kSimplifiedNext, kHanFirst, &s.hanNext[kS]);
    Add(kTraditionalFirst, kHanFirst, &s.han[kT]);
    Add(kTraditionalNext, kHanFirst, &s.hanNext[kT]);
    Add(kJapaneseFirst, kHanFirst, &s.han[kJ]);
    Add(kJapaneseNext, kHanFirst, &s.hanNext[kJ]);
    Add(kHangulCommon, kHangulFirst, &s.hangul[0]);
    Add(kHangulUsed, kHangulFirst, &s.hangul[1]);
    gSets = &gStorage;
    return true;
  }();
  (void)kBuilt;
}

int HanFrequency(char32_t cp, HanLanguage language) {
  if (cp < kHanFirst || cp > kHanLast) return 0;
  const int l = static_cast<int>(language);
  if (gSets->han[l].test(cp - kHanFirst)) return 2;
  return gSets->hanNext[l].test(cp - kHanFirst) ? 1 : 0;
}

int HangulFrequency(char32_t cp) {
  if (cp < kHangulFirst || cp > kHangulLast) return 0;
  return gSets->hangul[0].test(cp - kHangulFirst) ? 2 : gSets->hangul[1].test(cp - kHangulFirst) ? 1 : 0;
}

}  // namespace encoding
}  // namespace android
