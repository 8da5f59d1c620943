#include "letters.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace android {
namespace encoding {
namespace {

bool In(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

// The Latin letters, their frequency in each language and the letter pairs of each language,
// counted from word lists (see the generator named in the file).
#include "generated/latin_letter_pairs.inc"
#include "generated/script_letters.inc"

constexpr int kFirstNonAsciiPairLetter = 27;  // after the boundary and a-z
static_assert(kPairLetterCount - kFirstNonAsciiPairLetter <= 127, "latinIndex must fit its int8_t");
static_assert(kLatinLanguageCount <= 32, "a LanguageMask has a bit per language");

// Latin vowels that are not a vowel with a mark (those are found by decomposing).
constexpr char32_t kPlainVowels[] = {0xE6, 0xF8, 0x153, 0x131};  // æ ø œ ı

bool IsLatinVowel(char32_t lower) {
  for (char32_t v : kPlainVowels) {
    if (lower == v) return true;
  }
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
  UChar decomposed[8];
  const int32_t n = U_SUCCESS(error) ? unorm2_getDecomposition(nfd, static_cast<UChar32>(lower), decomposed, 8, &error) : 0;
  if (U_FAILURE(error) || n <= 0) return false;
  return OneOf(U"aeiouy", decomposed[0]);  // the base letter
}

// How common a letter of the Cyrillic, Greek, Hebrew, Arabic or Thai script is, 1.0 .. 0.1;
// 0.05 for one the word lists never use.
float ScriptCommonness(char32_t cp) {
  const ScriptLetter* end = kScriptLetters + sizeof(kScriptLetters) / sizeof(kScriptLetters[0]);
  const ScriptLetter* found =
      std::lower_bound(kScriptLetters, end, cp, [](const ScriptLetter& l, char32_t c) { return l.cp < c; });
  return found != end && found->cp == cp ? static_cast<float>(found->tenths) / 10.0f : 0.05f;
}

bool IsCyrillicVowel(char32_t cp) { return OneOf(U"аеёиоуыэюяіїєАЕЁИОУЫЭЮЯІЇЄ", cp); }

// Greek vowels, with tonos and dialytika, in either case.
bool IsGreekVowel(char32_t cp) { return OneOf(U"αεηιουωάέήίόύώϊϋΐΰΑΕΗΙΟΥΩΆΈΉΊΌΎΏΪΫ", cp); }

Case IcuCase(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  return u_isULowercase(c) ? Case::kLower : u_isUUppercase(c) ? Case::kUpper : Case::kNone;
}

constexpr CharInfo Info(CharClass cls, Script script = Script::kNone, Case c = Case::kNone) {
  return CharInfo{cls, script, c, false, -1, 0.0f};
}

// Classification without the tables, for building them and for code points above them.
CharInfo ClassifySlow(char32_t cp) {
  // CJK first: most code points above the tables are.
  if (In(cp, 0x4E00, 0x9FFF)) return Info(CharClass::kLetter, Script::kHan);
  if (In(cp, 0xAC00, 0xD7A3)) return Info(CharClass::kLetter, Script::kHangul);
  if (cp < 0x80) {
    if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') {
      CharInfo info = Info(CharClass::kAsciiLetter, Script::kLatin, cp <= 'Z' ? Case::kUpper : Case::kLower);
      const char32_t lower = cp | 0x20;
      info.vowel = lower == 'a' || lower == 'e' || lower == 'i' || lower == 'o' || lower == 'u' || lower == 'y';
      info.commonness = 1.0f;
      return info;
    }
    if (cp <= 0x20 || cp == 0x7F) return Info(CharClass::kSpace);
    return Info(CharClass::kAsciiOther);
  }
  if (cp < 0xA0) return Info(CharClass::kBad);
  if (cp == 0xA0) return Info(CharClass::kSpace);
  if (cp < 0xC0) return Info(OneOf(U"¡«»¿·°©®", cp) ? CharClass::kPunct : CharClass::kSymbol);
  if (cp == 0xD7 || cp == 0xF7) return Info(CharClass::kSymbol);
  if (cp < 0x250) {
    if (!u_isalpha(static_cast<UChar32>(cp))) return Info(CharClass::kSymbol);
    return Info(CharClass::kLetter, Script::kLatin, IcuCase(cp));
  }
  if (cp < 0x300) return Info(CharClass::kSymbol);  // IPA, modifier letters
  if (cp < 0x370) return Info(CharClass::kMark);
  if (cp < 0x400) {
    CharInfo info = Info(CharClass::kSymbol);  // tonos, dialytika, Greek punctuation
    if (cp == 0x386 || In(cp, 0x388, 0x3CE)) info = Info(CharClass::kLetter, Script::kGreek, IcuCase(cp));
    if (info.cls == CharClass::kLetter) {
      info.vowel = IsGreekVowel(cp);
      info.commonness = ScriptCommonness(cp);
    }
    return info;
  }
  if (cp < 0x530) {
    if (In(cp, 0x482, 0x489)) return Info(CharClass::kSymbol);
    CharInfo info = Info(CharClass::kLetter, Script::kCyrillic, IcuCase(cp));
    info.vowel = IsCyrillicVowel(cp);
    info.commonness = ScriptCommonness(cp);
    return info;
  }
  if (In(cp, 0x590, 0x5FF)) {
    if (In(cp, 0x5D0, 0x5EA) || In(cp, 0x5F0, 0x5F2)) {
      CharInfo info = Info(CharClass::kLetter, Script::kHebrew);
      info.commonness = ScriptCommonness(cp);
      return info;
    }
    if (In(cp, 0x591, 0x5C7) && cp != 0x5BE && cp != 0x5C0 && cp != 0x5C3 && cp != 0x5C6) {
      return Info(CharClass::kMark, Script::kHebrew);
    }
    return Info(CharClass::kSymbol);
  }
  if (In(cp, 0x600, 0x6FF)) {
    if (cp == 0x60C || cp == 0x61B || cp == 0x61F) return Info(CharClass::kPunct);
    if (In(cp, 0x64B, 0x652) || cp == 0x670) return Info(CharClass::kMark, Script::kArabic);
    if (In(cp, 0x621, 0x64A) || In(cp, 0x671, 0x6D3)) {
      CharInfo info = Info(CharClass::kLetter, Script::kArabic);
      info.commonness = ScriptCommonness(cp);
      return info;
    }
    return Info(CharClass::kSymbol);
  }
  if (In(cp, 0xE01, 0xE4E)) {
    if (cp == 0xE3F) return Info(CharClass::kSymbol);  // baht sign
    CharInfo info = Info(CharClass::kLetter, Script::kThai);
    info.commonness = ScriptCommonness(cp);
    return info;
  }
  if (In(cp, 0xE4F, 0xE5B)) return Info(CharClass::kSymbol);  // Thai digits and signs
  if (In(cp, 0x1E00, 0x1EFF)) return Info(CharClass::kLetter, Script::kLatin, IcuCase(cp));
  if (In(cp, 0x2000, 0x206F)) {
    if (In(cp, 0x2010, 0x2015) || In(cp, 0x2018, 0x201F) || cp == 0x2022 || cp == 0x2026 ||
        cp == 0x2032 || cp == 0x2033 || cp == 0x203B) {
      return Info(CharClass::kPunct);
    }
    if (cp <= 0x200A) return Info(CharClass::kSpace);
    return Info(CharClass::kSymbol);
  }
  if (cp == 0x20AC || cp == 0x2116) return Info(CharClass::kPunct);  // € №
  if (In(cp, 0x2500, 0x259F)) return Info(CharClass::kBad);  // box drawing, blocks
  if (In(cp, 0x3000, 0x303F)) {
    if (cp <= 0x3003 || In(cp, 0x3005, 0x3011) || In(cp, 0x3014, 0x301F)) return Info(CharClass::kPunct);
    return Info(CharClass::kSymbol);
  }
  if (In(cp, 0x3041, 0x30FF)) {
    if (cp == 0x30FB) return Info(CharClass::kPunct);  // katakana middle dot
    return Info(CharClass::kLetter, Script::kKana);
  }
  if (In(cp, 0x3400, 0x4DBF) || In(cp, 0xF900, 0xFAFF)) return Info(CharClass::kLetter, Script::kHan);
  if (In(cp, 0xE000, 0xF8FF)) return Info(CharClass::kBad);  // private use
  if (In(cp, 0xFF01, 0xFF5E) || In(cp, 0xFFE0, 0xFFE6) || In(cp, 0xFF61, 0xFF64)) {
    return Info(CharClass::kPunct);
  }
  if (In(cp, 0xFF65, 0xFF9F)) return Info(CharClass::kLetter, Script::kHalfwidthKana);
  if (cp == 0xFFFD) return Info(CharClass::kBad);
  if (cp == 0xFFFF) return Info(CharClass::kLetter, Script::kHan);  // supplementary: rare
  return Info(CharClass::kSymbol);
}

constexpr char32_t kTableSize = 0xE80;  // through Thai

struct Tables {
  std::array<CharInfo, kTableSize> info{};
};

Tables gStorage;
const Tables* gTables = nullptr;

int LatinIndexOf(char32_t lower) {
  for (int i = kFirstNonAsciiPairLetter; i < kPairLetterCount; ++i) {
    if (kPairLetters[i] == lower) return i - kFirstNonAsciiPairLetter;
  }
  return -1;
}

void BuildTables(Tables& t) {
  for (char32_t cp = 0; cp < kTableSize; ++cp) {
    CharInfo info = ClassifySlow(cp);
    if (info.cls == CharClass::kLetter && info.script == Script::kLatin) {
      const char32_t lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
      info.latinIndex = static_cast<int8_t>(LatinIndexOf(lower));
      info.vowel = IsLatinVowel(lower);
      if (lower < 0x80) info.commonness = 1.0f;  // Turkish İ, the capital of i
    }
    t.info[cp] = info;
  }
}

}  // namespace

void EnsureLetterTables() {
  // Built on first use; a function-local static is thread-safe and cheap to check afterwards.
  static const bool kBuilt = [] {
    BuildTables(gStorage);
    gTables = &gStorage;
    return true;
  }();
  (void)kBuilt;
}

CharInfo Classify(char32_t cp) { return cp < kTableSize ? gTables->info[cp] : ClassifySlow(cp); }

float LatinCommonness(int latinIndex, LanguageMask languages) {
  if (latinIndex < 0) return 0.05f;
  unsigned best = 0;
  for (LanguageMask m = languages; m != 0; m &= m - 1) {
    const unsigned f = kLetterFrequency[__builtin_ctz(m)][latinIndex];
    if (f > best) best = f;
  }
  // Frequent: at least one letter in 200; ordinary: one in 2,000; else rare for these languages.
  return best >= 500 ? 1.0f : best >= 50 ? 0.6f : 0.1f;
}


LanguageMask LatinLanguages(const char* codes) {
  LanguageMask mask = 0;
  for (const char* p = codes; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    for (int l = 0; l < kLatinLanguageCount; ++l) {
      if (strncmp(kLatinLanguageCodes[l], p, static_cast<size_t>(end - p)) == 0 &&
          kLatinLanguageCodes[l][end - p] == '\0') {
        mask |= LanguageMask{1} << l;
      }
    }
    p = end;
  }
  return mask;
}

// A pair whose share of a language's pairs is 1 in 2^16 (32 half bits) is neutral evidence: more
// common pairs count for the reading, rarer and unseen ones against it. Without a baseline a reading
// that breaks words with symbols would have fewer pairs to pay for, and win.
constexpr int kPairBaseline = 32;
constexpr int kShortestWord = 3;

int LetterPairs::indexOf(char32_t cp) {
  if (cp < 0x80) {
    const char32_t lower = cp | 0x20;
    return lower >= 'a' && lower <= 'z' ? static_cast<int>(lower - 'a') + 1 : 0;
  }
  const CharInfo info = Classify(cp);
  if (info.cls == CharClass::kLetter && info.script != Script::kLatin) return kUnknownLetter;
  if (info.cls != CharClass::kLetter) {
    // Spaces and punctuation end a word; a symbol (© ° €, ICU's categories S*) stands in it as a
    // letter no language has.
    const int8_t type = u_charType(static_cast<UChar32>(cp));
    const bool symbol = type == U_MATH_SYMBOL || type == U_CURRENCY_SYMBOL || type == U_MODIFIER_SYMBOL ||
                        type == U_OTHER_SYMBOL || info.cls == CharClass::kBad;
    return symbol ? kUnknownLetter : 0;
  }
  if (info.latinIndex >= 0) return info.latinIndex + kFirstNonAsciiPairLetter;
  const UChar32 lower = u_tolower(static_cast<UChar32>(cp));  // Turkish İ pairs as i
  return lower < 0x80 ? indexOf(static_cast<char32_t>(lower)) : kUnknownLetter;
}

LetterPairs::LetterPairs(LanguageMask languages) : mLanguages(languages) {}

void LetterPairs::add(char32_t cp) {
  const int index = indexOf(cp);
  if (index == 0) {
    endWord();
    return;
  }
  ++mWordLetters;
  if (cp >= 0x80) mWordIsAscii = false;
  pair(mPrev, index);
  mPrev = index;
}

// Only the words with a letter above ASCII count: the others read alike in every Latin page, and
// in tags they are mostly names and English, which would drown the evidence of the letters that
// tell the pages apart. Nor do the shortest words: they are function words ("à", "où", "è"), which
// word lists, listing each word once, do not weigh as text does.
void LetterPairs::endWord() {
  if (mWordLetters > 0) pair(mPrev, 0);
  const bool counts = !mWordIsAscii && mWordLetters >= kShortestWord;
  for (LanguageMask m = mLanguages; m != 0; m &= m - 1) {
    const int l = __builtin_ctz(m);
    if (counts) mCost[l] += mWordCost[l];
    mWordCost[l] = 0;
  }
  mPrev = 0;
  mWordLetters = 0;
  mWordIsAscii = true;
}

void LetterPairs::endValue() {
  endWord();
  int language = -1;
  const int best = bestOfValue(&language);
  mScore += best;
  if (language >= 0) ++mLanguageVotes[language];
  for (int& c : mCost) c = 0;
}

void LetterPairs::pair(int a, int b) {
  if (a < kFirstNonAsciiPairLetter && b < kFirstNonAsciiPairLetter) {
    for (LanguageMask m = mLanguages; m != 0; m &= m - 1) {
      const int l = __builtin_ctz(m);
      mWordCost[l] += kAsciiPairScores[l][a][b] - kPairBaseline;
    }
    return;
  }
  const uint8_t* scores = nullptr;
  if (a != kUnknownLetter && b != kUnknownLetter) {
    const uint16_t key = static_cast<uint16_t>(a << 8 | b);
    const uint16_t* end = kPairKeys + kPairCount;
    const uint16_t* found = std::lower_bound(kPairKeys, end, key);
    if (found != end && *found == key) scores = kPairScores[found - kPairKeys];
  }
  for (LanguageMask m = mLanguages; m != 0; m &= m - 1) {
    const int l = __builtin_ctz(m);
    mWordCost[l] += (scores != nullptr && scores[l] != 255 ? scores[l] : kUnseenPair[l]) - kPairBaseline;
  }
}

int LetterPairs::bestOfValue(int* language) const {
  int best = 0;
  *language = -1;
  for (LanguageMask m = mLanguages; m != 0; m &= m - 1) {
    const int l = __builtin_ctz(m);
    if (*language < 0 || -mCost[l] > best) {
      best = -mCost[l];
      *language = l;
    }
  }
  return best;
}

int LetterPairs::score(int* language) const {
  if (language) {
    *language = -1;
    for (int l = 0; l < kLatinLanguageCount; ++l) {
      if (mLanguageVotes[l] > 0 && (*language < 0 || mLanguageVotes[l] > mLanguageVotes[*language])) *language = l;
    }
  }
  return mScore;
}

void AsciiWords::add(const uint8_t* data, size_t size) {
  auto letter = [&](size_t i) { return i < size && (data[i] | 0x20) >= 'a' && (data[i] | 0x20) <= 'z'; };
  for (size_t i = 0; i < size;) {
    size_t end = i;
    while (letter(end)) ++end;
    const bool counts = end - i >= kShortestWord && data[i] >= 'a' && (i == 0 || data[i - 1] < 0x80) &&
                        (end == size || data[end] < 0x80);
    for (int l = 0; counts && l < kLatinLanguageCount; ++l) {
      for (size_t k = i; k <= end; ++k) {
        const int a = k == i ? 0 : (data[k - 1] | 0x20) - 'a' + 1;
        const int b = k == end ? 0 : (data[k] | 0x20) - 'a' + 1;
        mCost[l] += kAsciiPairScores[l][a][b] - kPairBaseline;
      }
    }
    i = end == i ? i + 1 : end;
  }
}

int AsciiWords::fit(LanguageMask languages) const {
  static const LanguageMask english = LatinLanguages("en");
  int best = std::numeric_limits<int>::min();
  int bestOfLanguages = best;
  for (int l = 0; l < kLatinLanguageCount; ++l) {
    if (english >> l & 1) continue;
    best = std::max(best, -mCost[l]);
    if (languages >> l & 1) bestOfLanguages = std::max(bestOfLanguages, -mCost[l]);
  }
  return bestOfLanguages == std::numeric_limits<int>::min() ? 0 : bestOfLanguages - best;
}

const char* LatinLanguageCode(int language) {
  return language >= 0 && language < kLatinLanguageCount ? kLatinLanguageCodes[language] : "";
}

}  // namespace encoding
}  // namespace android
