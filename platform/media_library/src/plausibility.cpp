#include "plausibility.h"

#include "common_characters.h"
#include "letters.h"

namespace android {
namespace encoding {
namespace {

// Weights per byte of the character judged, so that one double-byte character and two single-byte
// ones weigh the same. Set on the labelled development corpus (see bench/detector).
constexpr float kPunctuation = 0.1f;
constexpr float kSymbol = -0.5f;
constexpr float kBad = -3.0f;
constexpr float kForeignLetter = -0.5f;  // a letter of a script the code page's language does not use
constexpr float kStrayMark = -1.0f;
constexpr float kHalfwidthKana = -0.2f;

// Weights per event.
constexpr float kMixedScripts = -2.0f;      // one word, two scripts
constexpr float kCaseHump = -1.5f;          // upper case right after lower case, non-ASCII involved
constexpr float kAdjacentAccented = -0.8f;  // two non-ASCII Latin letters in a row
constexpr float kAllAccented = -1.5f;       // a Latin word of non-ASCII letters only
constexpr float kUncoveredLatin = -1.0f;    // a Latin letter outside the best-fitting language
constexpr float kFinalInside = -1.5f;       // Hebrew final letter or Greek final sigma mid-word
constexpr float kHebrewFinalAtEnd = 0.5f;   // a word ending in a final letter
constexpr float kHebrewMissingFinal = -1.0f;  // a word ending in the plain form of a final letter
constexpr float kLongConsonantRun = -1.0f;  // five consonants in a row (Cyrillic, Greek)
constexpr float kLongVowelRun = -1.0f;      // three vowels in a row (Cyrillic)
constexpr float kNoVowel = -0.5f;           // a word of three or more letters without a vowel
constexpr float kThaiOrder = -2.0f;         // a Thai vowel or tone mark where Thai cannot have one

// A sample with this many bytes above 0x7F or fewer is weak evidence: CJK and Cyrillic code pages,
// which read almost any byte pair or byte as letters, must then beat the Latin reading clearly.
constexpr size_t kWeakEvidenceBytes = 2;
constexpr float kWeakEvidence = -1.0f;
constexpr float kDefaultPreference = 0.5f;  // windows-1252, the standard's own ISO-8859-1 extended

bool IsNative(Family family, Script script) {
  switch (family) {
    case Family::kLatin: return script == Script::kLatin;
    case Family::kCyrillic: return script == Script::kCyrillic;
    case Family::kGreek: return script == Script::kGreek;
    case Family::kHebrew: return script == Script::kHebrew;
    case Family::kArabic: return script == Script::kArabic;
    case Family::kThai: return script == Script::kThai;
    case Family::kChinese: return script == Script::kHan;
    case Family::kJapanese:
      return script == Script::kHan || script == Script::kKana || script == Script::kHalfwidthKana;
    case Family::kKorean: return script == Script::kHangul || script == Script::kHan;
  }
  return false;
}

float HanQuality(Family family, const DecodedChar& c) {
  const bool common = IsCommonHan(c.cp);
  if (family == Family::kKorean) return common ? 0.3f : 0.0f;  // hanja: rare in Korean tags
  if (common) return 1.0f;
  switch (c.tier) {
    case Tier::kFirst: return 0.4f;
    case Tier::kSecond: return 0.15f;
    default: return 0.0f;
  }
}

float NativeLetterQuality(Family family, const DecodedChar& c, Script script) {
  switch (script) {
    case Script::kHan:
      return HanQuality(family, c);
    case Script::kHangul:
      if (IsCommonHangul(c.cp)) return 1.0f;
      return c.tier == Tier::kFirst ? 0.4f : 0.0f;
    case Script::kKana:
      // The small and archaic kana are rare: ゎゐゑ ヮヰヱヵヶ, and ヷ-ヺ.
      if (c.cp == 0x308E || c.cp == 0x3090 || c.cp == 0x3091 || c.cp == 0x30EE || c.cp == 0x30F0 ||
          c.cp == 0x30F1 || c.cp == 0x30F5 || c.cp == 0x30F6 || (c.cp >= 0x30F7 && c.cp <= 0x30FA)) {
        return 0.3f;
      }
      return 1.0f;
    case Script::kHalfwidthKana:
      return kHalfwidthKana;
    case Script::kThai:
      return 0.8f;
    default:
      return LetterCommonness(c.cp, script);
  }
}

// The scripts a word may combine: Han, kana and ASCII letters in CJK text; Hangul with ASCII.
// Everything else in one word is a sign of a wrong code page.
bool CompatibleScripts(unsigned mask) {
  auto bit = [](Script s) { return 1u << static_cast<unsigned>(s); };
  const unsigned kAscii = bit(Script::kNone);
  if ((mask & (mask - 1)) == 0) return true;  // one script
  if ((mask & ~(kAscii | bit(Script::kLatin))) == 0) return true;
  const unsigned cjk = bit(Script::kHan) | bit(Script::kKana) | bit(Script::kHalfwidthKana) | kAscii;
  if ((mask & ~cjk) == 0) return true;
  if ((mask & ~(bit(Script::kHangul) | kAscii)) == 0) return true;
  return false;
}

bool IsThaiConsonant(char32_t cp) { return cp >= 0xE01 && cp <= 0xE2E; }
bool IsThaiAboveBelow(char32_t cp) { return cp == 0xE31 || (cp >= 0xE34 && cp <= 0xE3A); }
bool IsThaiToneMark(char32_t cp) { return cp >= 0xE47 && cp <= 0xE4E; }
bool IsThaiLeadingVowel(char32_t cp) { return cp >= 0xE40 && cp <= 0xE44; }
bool IsThaiFollowingVowel(char32_t cp) { return cp == 0xE30 || cp == 0xE32 || cp == 0xE33 || cp == 0xE45; }
bool IsHebrewFinal(char32_t cp) {
  return cp == 0x5DA || cp == 0x5DD || cp == 0x5DF || cp == 0x5E3 || cp == 0x5E5;
}
// The plain forms of the letters that have a final form: כ מ נ פ צ.
bool HasHebrewFinalForm(char32_t cp) {
  return cp == 0x5DB || cp == 0x5DE || cp == 0x5E0 || cp == 0x5E4 || cp == 0x5E6;
}
constexpr char32_t kGreekFinalSigma = 0x3C2;

class Scorer {
 public:
  explicit Scorer(CodePage page) : mFamily(Info(page).family) {}

  void add(const DecodedChar& c) {
    if (c.truncated) {  // a character cut by the end of the value: neither for nor against
      endWord();
      return;
    }
    const CharInfo info = Classify(c.cp);
    const float bytes = static_cast<float>(c.length);
    switch (info.cls) {
      case CharClass::kSpace:
      case CharClass::kAsciiOther:
        endWord();
        return;
      case CharClass::kPunct:
        mScore += kPunctuation * bytes;
        endWord();
        return;
      case CharClass::kSymbol:
        mScore += kSymbol * bytes;
        endWord();
        return;
      case CharClass::kBad:
        mScore += kBad * bytes;
        endWord();
        return;
      case CharClass::kMark:
        // A combining mark belongs on a letter of its own script.
        if (!mInWord || (info.script != Script::kNone && info.script != mPrevScript)) {
          mScore += kStrayMark * bytes;
        }
        return;
      case CharClass::kAsciiLetter:
      case CharClass::kLetter:
        letter(c, info, bytes);
        return;
    }
  }

  void endValue() {
    endWord();
    mPrevThai = 0;
  }

  float finish(size_t highBytes) {
    endWord();
    if (mFamily == Family::kLatin) mScore += latinCoverage();
    const bool strongFamily = mFamily == Family::kChinese || mFamily == Family::kJapanese ||
                              mFamily == Family::kKorean || mFamily == Family::kCyrillic;
    if (strongFamily && highBytes <= kWeakEvidenceBytes) mScore += kWeakEvidence;
    return mScore;
  }

  void setDefault() { mScore += kDefaultPreference; }

 private:
  void letter(const DecodedChar& c, const CharInfo& info, float bytes) {
    const bool ascii = info.cls == CharClass::kAsciiLetter;
    if (!ascii) {
      mScore += (IsNative(mFamily, info.script) ? NativeLetterQuality(mFamily, c, info.script)
                                                : kForeignLetter) * bytes;
    }
    // ASCII letters take the kNone bit: they go with any script in CJK text, with Latin elsewhere.
    mScripts |= 1u << static_cast<unsigned>(ascii ? Script::kNone : info.script);
    const bool accented = !ascii && info.script == Script::kLatin;
    if (accented) {
      ++mAccentedInWord;
      if (mPrevAccented) mScore += kAdjacentAccented;
      const int index = LatinLetterIndex(c.cp);
      if (index >= 0) ++mLatinCounts[index];
      else ++mLatinUnknown;
    }
    if (info.letterCase == Case::kUpper && mPrevLower && (!ascii || !mPrevAscii)) mScore += kCaseHump;
    if ((info.script == Script::kHebrew || info.script == Script::kGreek) && mPrevFinal) {
      mScore += kFinalInside;
    }
    if (info.script == Script::kThai) thai(c.cp);
    if (info.script == Script::kCyrillic || info.script == Script::kGreek) {
      if (IsVowel(c.cp, info.script)) {
        ++mVowelsInWord;
        if (++mVowelRun == 3 && info.script == Script::kCyrillic) mScore += kLongVowelRun;
        mConsonantRun = 0;
      } else if (c.cp != u'ь' && c.cp != u'Ь' && c.cp != u'ъ' && c.cp != u'Ъ') {
        if (++mConsonantRun == 5) mScore += kLongConsonantRun;
        mVowelRun = 0;
      }
      ++mVowelScriptLetters;
    }

    ++mLettersInWord;
    mInWord = true;
    mPrevLower = info.letterCase == Case::kLower;
    mPrevAscii = ascii;
    mPrevAccented = accented;
    mPrevScript = ascii ? Script::kLatin : info.script;
    mPrevFinal = (info.script == Script::kHebrew && IsHebrewFinal(c.cp)) || c.cp == kGreekFinalSigma;
    mLastLetter = c.cp;
  }

  // Thai is written consonant-first: vowel and tone marks above and below sit on a consonant (a tone
  // mark also on such a vowel), following vowels come after one, leading vowels before one.
  void thai(char32_t cp) {
    if (IsThaiAboveBelow(cp)) {
      if (!IsThaiConsonant(mPrevThai)) mScore += kThaiOrder;
    } else if (IsThaiToneMark(cp)) {
      if (!IsThaiConsonant(mPrevThai) && !IsThaiAboveBelow(mPrevThai)) mScore += kThaiOrder;
    } else if (IsThaiFollowingVowel(cp)) {
      if (!IsThaiConsonant(mPrevThai) && !IsThaiAboveBelow(mPrevThai) && !IsThaiToneMark(mPrevThai)) {
        mScore += kThaiOrder;
      }
    } else if (IsThaiConsonant(cp) || cp == 0xE46) {
      // fine anywhere
    }
    if (IsThaiLeadingVowel(mPrevThai) && !IsThaiConsonant(cp)) mScore += kThaiOrder;
    mPrevThai = cp;
  }

  void endWord() {
    if (mInWord) {
      if (!CompatibleScripts(mScripts)) mScore += kMixedScripts;
      if (mLettersInWord >= 2 && mAccentedInWord == mLettersInWord) mScore += kAllAccented;
      if (mLettersInWord >= 2 && IsHebrewFinal(mLastLetter)) mScore += kHebrewFinalAtEnd;
      if (mLettersInWord >= 2 && HasHebrewFinalForm(mLastLetter)) mScore += kHebrewMissingFinal;
      if (mVowelScriptLetters >= 3 && mVowelsInWord == 0) mScore += kNoVowel;
    }
    if (IsThaiLeadingVowel(mPrevThai)) mScore += kThaiOrder;
    mInWord = false;
    mScripts = 0;
    mLettersInWord = 0;
    mAccentedInWord = 0;
    mPrevLower = false;
    mPrevAscii = false;
    mPrevAccented = false;
    mPrevScript = Script::kNone;
    mPrevFinal = false;
    mLastLetter = 0;
    mVowelsInWord = 0;
    mVowelScriptLetters = 0;
    mVowelRun = 0;
    mConsonantRun = 0;
    mPrevThai = 0;
  }

  // The non-ASCII Latin letters of one tag come from one language, or a few: count the letters the
  // best-fitting language lacks.
  float latinCoverage() const {
    int total = mLatinUnknown;
    for (int n : mLatinCounts) total += n;
    if (total == 0) return 0.0f;
    int alphabetCount = 0;
    const uint64_t* alphabets = LatinAlphabets(&alphabetCount);
    int best = 0;
    for (int a = 0; a < alphabetCount; ++a) {
      int covered = 0;
      for (int i = 0; i < kLatinLetterCount; ++i) {
        if (alphabets[a] & (uint64_t{1} << i)) covered += mLatinCounts[i];
      }
      if (covered > best) best = covered;
    }
    return kUncoveredLatin * static_cast<float>(total - best);
  }

  Family mFamily;
  float mScore = 0.0f;
  bool mInWord = false;
  unsigned mScripts = 0;
  int mLettersInWord = 0;
  int mAccentedInWord = 0;
  bool mPrevLower = false;
  bool mPrevAscii = false;
  bool mPrevAccented = false;
  Script mPrevScript = Script::kNone;
  bool mPrevFinal = false;
  char32_t mLastLetter = 0;
  int mVowelsInWord = 0;
  int mVowelScriptLetters = 0;
  int mVowelRun = 0;
  int mConsonantRun = 0;
  char32_t mPrevThai = 0;
  int mLatinCounts[kLatinLetterCount] = {};
  int mLatinUnknown = 0;
};

}  // namespace

Judgement Judge(CodePage page, const ByteView* values, size_t count) {
  Scorer scorer(page);
  size_t highBytes = 0;
  for (size_t v = 0; v < count; ++v) {
    const uint8_t* p = values[v].data;
    size_t left = values[v].size;
    while (left > 0) {
      if (*p < 0x80) {
        scorer.add(DecodedChar{*p, 1, Tier::kNone, true, false});
        ++p;
        --left;
        continue;
      }
      const DecodedChar c = DecodeChar(page, p, left);
      if (!c.valid) return Judgement{false, 0.0f};
      for (size_t i = 0; i < c.length; ++i) highBytes += p[i] >= 0x80 ? 1 : 0;
      scorer.add(c);
      p += c.length;
      left -= c.length;
    }
    scorer.endValue();
  }
  if (page == CodePage::kWindows1252) scorer.setDefault();
  return Judgement{true, scorer.finish(highBytes)};
}

}  // namespace encoding
}  // namespace android
