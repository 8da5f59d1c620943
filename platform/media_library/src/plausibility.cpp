#include "plausibility.h"

#include <algorithm>
#include <array>
#include <limits>

#include "utf8/utf8.h"

#include "common_characters.h"
#include "letters.h"

namespace android {
namespace encoding {
namespace {

// Weights per byte of the character judged, so that one double-byte character and two single-byte
// ones weigh the same. Set on the development part of the labelled corpus in bench/detector.
constexpr float kPunctuation = 0.1f;
constexpr float kSymbol = -0.5f;
constexpr float kBad = -3.0f;
constexpr float kForeignLetter = -0.5f;  // a letter of a script the code page's language does not use
constexpr float kStrayMark = -1.0f;
constexpr float kHalfwidthKana = -0.2f;

// Weights per event.
constexpr float kMixedScripts = -2.0f;      // one word, two scripts
constexpr float kIrregularCase = -1.5f;     // a word neither lower, upper nor capitalised, non-ASCII
constexpr float kCjkAgainstLatin = -1.0f;   // a CJK character touching an ASCII letter
constexpr float kAdjacentAccented = -0.8f;  // two non-ASCII Latin letters in a row
constexpr float kAllAccented = -1.5f;       // a Latin word of non-ASCII letters only
constexpr float kLatinNoVowel = -1.0f;      // a Latin word with a non-ASCII letter and no vowel
constexpr float kInnerTonos = -1.0f;        // a Greek capital with tonos inside a word
constexpr float kFinalInside = -1.5f;       // Hebrew final letter, Greek final sigma, Arabic ة mid-word
constexpr float kHebrewFinalAtEnd = 0.5f;   // a word ending in a final letter
constexpr float kHebrewMissingFinal = -1.0f;  // a word ending in the plain form of a final letter
constexpr float kGreekConsonantEnd = -1.0f;   // a Greek word ending in a consonant but ς or ν
constexpr float kLongConsonantRun = -1.0f;  // five consonants in a row (Cyrillic, Greek)
constexpr float kLongVowelRun = -1.0f;      // three vowels in a row (Cyrillic)
constexpr float kNoVowel = -0.5f;           // a Cyrillic or Greek word of two letters, no vowel
constexpr float kThaiWithoutVowels = -1.0f; // per Thai letter past three for each vowel sign lacking
constexpr float kThaiOrder = -2.0f;         // a Thai vowel or tone mark where Thai cannot have one

// A sample with this many bytes above 0x7F or fewer is weak evidence: the non-Latin code pages, CJK
// and Cyrillic above all, read almost any byte pair or byte as letters, and must then beat the Latin
// reading clearly (each row's weakEvidence).
constexpr size_t kWeakEvidenceBytes = 2;
constexpr float kDefaultPreference = 0.15f;  // windows-1252, the standard's ISO-8859-1 extended

bool IsNative(Family family, Script script) {
  switch (family) {
    case Family::kLatin: return script == Script::kLatin;
    case Family::kCyrillic: return script == Script::kCyrillic;
    case Family::kGreek: return script == Script::kGreek;
    case Family::kHebrew: return script == Script::kHebrew;
    case Family::kArabic: return script == Script::kArabic;
    case Family::kThai: return script == Script::kThai;
    // Chinese sites published Japanese tags in GBK: its kana (GB2312 rows 4 and 5) are text too.
    case Family::kChinese: return script == Script::kHan || script == Script::kKana;
    case Family::kJapanese:
      return script == Script::kHan || script == Script::kKana || script == Script::kHalfwidthKana;
    case Family::kKorean: return script == Script::kHangul || script == Script::kHan;
  }
  return false;
}

bool IsCjk(Script s) {
  return s == Script::kHan || s == Script::kKana || s == Script::kHalfwidthKana || s == Script::kHangul;
}


// The scripts a word may combine: Han, kana and ASCII letters in CJK text; Hangul with ASCII; ASCII
// with accented Latin. Everything else in one word is a sign of a wrong code page.
bool CompatibleScripts(unsigned mask) {
  auto bit = [](Script s) { return 1u << static_cast<unsigned>(s); };
  const unsigned ascii = bit(Script::kNone);
  if ((mask & (mask - 1)) == 0) return true;
  if ((mask & ~(ascii | bit(Script::kLatin))) == 0) return true;
  if ((mask & ~(bit(Script::kHan) | bit(Script::kKana) | bit(Script::kHalfwidthKana) | ascii)) == 0) return true;
  return (mask & ~(bit(Script::kHangul) | ascii)) == 0;
}

// ฤ and ฦ are vowel letters: they take no marks.
bool IsThaiConsonant(char32_t cp) { return cp >= 0xE01 && cp <= 0xE2E && cp != 0xE24 && cp != 0xE26; }
bool IsThaiAboveBelow(char32_t cp) { return cp == 0xE31 || (cp >= 0xE34 && cp <= 0xE3A); }
bool IsThaiToneMark(char32_t cp) { return cp >= 0xE47 && cp <= 0xE4E; }
bool IsThaiLeadingVowel(char32_t cp) { return cp >= 0xE40 && cp <= 0xE44; }
bool IsThaiFollowingVowel(char32_t cp) { return cp == 0xE30 || cp == 0xE32 || cp == 0xE33 || cp == 0xE45; }
bool IsHebrewFinal(char32_t cp) { return OneOf(U"ךםןףץ", cp); }
// The plain forms of the letters that have a final form.
bool HasHebrewFinalForm(char32_t cp) { return OneOf(U"כמנפצ", cp); }
constexpr char32_t kGreekFinalSigma = 0x3C2;
constexpr char32_t kArabicTehMarbuta = 0x629;
bool IsGreekCapitalWithTonos(char32_t cp) { return cp == 0x386 || (cp >= 0x388 && cp <= 0x38F); }

// What a letter of one of the code page's own scripts adds per byte: how common it is.
float NativeQuality(Family family, HanLanguage hanLanguage, LanguageMask latinLanguages, const DecodedChar& c,
                    const CharInfo& info) {
  switch (info.script) {
    case Script::kLatin:
      return info.commonness > 0.0f ? info.commonness : LatinCommonness(info.latinIndex, latinLanguages);
    case Script::kHan: {
      // GBK's extension rows hold the forms GB2312 lacks: traditional and Japanese ones.
      const bool gbkExtension =
          family == Family::kChinese && c.tier == Tier::kOther && hanLanguage == HanLanguage::kSimplified;
      const int frequency = gbkExtension ? std::max(HanFrequency(c.cp, HanLanguage::kTraditional),
                                                    HanFrequency(c.cp, HanLanguage::kJapanese))
                                         : HanFrequency(c.cp, hanLanguage);
      if (family == Family::kKorean) return frequency == 2 ? 0.3f : 0.0f;  // Hanja: rare in Korean tags
      if (frequency == 2) return 1.0f;
      if (frequency == 1) return 0.6f;
      // A GB2312 tier is a place in Chinese frequency: no evidence in Japanese text.
      if (family == Family::kChinese && hanLanguage == HanLanguage::kJapanese) return 0.0f;
      return c.tier == Tier::kFirst ? 0.3f : c.tier == Tier::kSecond ? 0.1f : 0.0f;
    }
    case Script::kHangul: {
      // Syllables no Korean word of the dictionary uses, the others, the thousand most frequent.
      constexpr float kByFrequency[] = {0.1f, 0.6f, 1.0f};
      return kByFrequency[HangulFrequency(c.cp)];
    }
    case Script::kKana:
      // The small and archaic kana are rare. GB2312 and JIS X 0208 place the kana alike: they weigh
      // the same in a Chinese page as in a Japanese one, and the kanji beside them decide.
      return OneOf(U"ゎゐゑヮヰヱヵヶヷヸヹヺ", c.cp) ? 0.3f : 1.0f;
    case Script::kHalfwidthKana:
      return kHalfwidthKana;
    default:
      return info.commonness;
  }
}

// What the scorer knows of the word in progress; a word's end resets it.
struct WordState {
  bool mInWord = false;
  unsigned mScripts = 0;
  int mLettersInWord = 0;
  int mAccentedInWord = 0;
  bool mPrevAscii = false;
  bool mPrevAccented = false;
  Script mPrevScript = Script::kNone;
  bool mPrevFinal = false;
  char32_t mLastLetter = 0;
  bool mWordHasVowel = false;
  int mVowelScriptLetters = 0;
  int mVowelRun = 0;
  int mConsonantRun = 0;
  int mUpperInWord = 0;
  int mLowerInWord = 0;
  bool mFirstUpper = false;
  bool mCasedNonAscii = false;
  float mNativeInWord = 0.0f;  // what the word's letters added as letters of the page's scripts
  int mThaiLetters = 0;
  int mThaiVowels = 0;
};

class Scorer : private WordState {
 public:
  explicit Scorer(CodePage page)
      : mFamily(Info(page).family),
        mHanLanguage(Info(page).han),
        mLatinLanguages(LanguagesOf(page)),
        mWeakEvidence(Info(page).weakEvidence) {}

  void add(const DecodedChar& c) {
    if (c.truncated) {  // a character cut by the end of the value: neither for nor against
      endWord();
      return;
    }
    const CharInfo info = Classify(c.cp);
    const float bytes = static_cast<float>(c.length);
    switch (info.cls) {
      case CharClass::kAsciiLetter:
      case CharClass::kLetter:
        letter(c, info, bytes);
        return;
      case CharClass::kMark:
        // A combining mark belongs on a letter of its own script.
        if (!mInWord || (info.script != Script::kNone && info.script != mPrevScript)) {
          charge("kStrayMark", kStrayMark * bytes);
        }
        return;
      case CharClass::kPunct: charge("kPunctuation", kPunctuation * bytes); break;
      case CharClass::kSymbol: charge("kSymbol", kSymbol * bytes); break;
      case CharClass::kBad: charge("kBad", kBad * bytes); break;
      case CharClass::kSpace:
      case CharClass::kAsciiOther:
        break;
    }
    endWord();  // anything but a letter or mark ends the word
  }

  void endValue() { endWord(); }

  float finish(size_t highBytes) {
    endWord();
    if (highBytes <= kWeakEvidenceBytes) charge("kWeakEvidence", mWeakEvidence);
    return mScore;
  }

  // A run of kana in a Chinese page's reading makes it Japanese text: its kanji are judged as Japanese.
  void japaneseText() { mHanLanguage = HanLanguage::kJapanese; }
  void setDefault() { charge("kDefaultPreference", kDefaultPreference); }
  float score() const { return mScore; }
  bool inWord() const { return mInWord; }
  void trace(Trace* trace) { mTrace = trace; }

 private:
  void letter(const DecodedChar& c, const CharInfo& info, float bytes) {
    const bool ascii = info.cls == CharClass::kAsciiLetter;
    if (!ascii) {
      if (IsNative(mFamily, info.script)) {
        const float quality = NativeQuality(mFamily, mHanLanguage, mLatinLanguages, c, info) * bytes;
        charge("native letters", quality);
        mNativeInWord += quality;
      } else {
        charge("kForeignLetter", kForeignLetter * bytes);
      }
    }
    // ASCII letters take the kNone bit: they go with any script in CJK text, with Latin elsewhere.
    mScripts |= 1u << static_cast<unsigned>(ascii ? Script::kNone : info.script);
    const Script script = ascii ? Script::kLatin : info.script;
    if (mInWord && ((IsCjk(script) && mPrevAscii) || (ascii && IsCjk(mPrevScript)))) charge("kCjkAgainstLatin", kCjkAgainstLatin);

    const bool accented = !ascii && script == Script::kLatin;
    if (script == Script::kLatin) latin(info, accented);
    if (info.letterCase == Case::kUpper) {
      if (mLettersInWord == 0) mFirstUpper = true;
      ++mUpperInWord;
    } else if (info.letterCase == Case::kLower) {
      ++mLowerInWord;
    }
    if (!ascii && info.letterCase != Case::kNone) mCasedNonAscii = true;
    if ((script == Script::kHebrew || script == Script::kGreek || script == Script::kArabic) && mPrevFinal) {
      charge("kFinalInside", kFinalInside);
    }
    if (script == Script::kGreek && mInWord && IsGreekCapitalWithTonos(c.cp)) charge("kInnerTonos", kInnerTonos);
    if (script == Script::kThai) thai(c.cp);
    if (script == Script::kCyrillic || script == Script::kGreek) cyrillicGreek(c.cp, info, script);

    ++mLettersInWord;
    mInWord = true;
    mPrevAscii = ascii;
    mPrevAccented = accented;
    mPrevScript = script;
    mPrevFinal = (script == Script::kHebrew && IsHebrewFinal(c.cp)) || c.cp == kGreekFinalSigma ||
                 c.cp == kArabicTehMarbuta;
    mLastLetter = c.cp;
  }

  void latin(const CharInfo& info, bool accented) {
    if (accented) {
      ++mAccentedInWord;
      if (mPrevAccented) charge("kAdjacentAccented", kAdjacentAccented);
    }
    if (info.vowel) mWordHasVowel = true;
  }

  static bool IsSign(char32_t cp) { return cp == u'ь' || cp == u'Ь' || cp == u'ъ' || cp == u'Ъ'; }

  void cyrillicGreek(char32_t cp, const CharInfo& info, Script script) {
    if (info.vowel) {
      mWordHasVowel = true;
      if (++mVowelRun == 3 && script == Script::kCyrillic) charge("kLongVowelRun", kLongVowelRun);
      mConsonantRun = 0;
    } else if (!IsSign(cp)) {  // soft and hard signs are neither vowel nor consonant
      ++mConsonantRun;
      if (mConsonantRun == 5) charge("kLongConsonantRun", kLongConsonantRun);
      mVowelRun = 0;
    }
    ++mVowelScriptLetters;
  }

  // Thai is written consonant-first: vowel and tone marks above and below sit on a consonant (a tone
  // mark also on such a vowel), following vowels come after one, leading vowels before one.
  void thai(char32_t cp) {
    const char32_t prev = mPrevScript == Script::kThai ? mLastLetter : 0;
    ++mThaiLetters;
    if (!IsThaiConsonant(cp)) ++mThaiVowels;
    if (IsThaiAboveBelow(cp)) {
      if (!IsThaiConsonant(prev)) charge("kThaiOrder", kThaiOrder);
    } else if (IsThaiToneMark(cp)) {
      if (!IsThaiConsonant(prev) && !IsThaiAboveBelow(prev)) charge("kThaiOrder", kThaiOrder);
    } else if (IsThaiFollowingVowel(cp)) {
      if (!IsThaiConsonant(prev) && !IsThaiAboveBelow(prev) && !IsThaiToneMark(prev)) charge("kThaiOrder", kThaiOrder);
    }
    if (IsThaiLeadingVowel(prev) && !IsThaiConsonant(cp)) charge("kThaiOrder", kThaiOrder);
  }

  void endWord() {
    if (mInWord) {
      if (!CompatibleScripts(mScripts)) charge("kMixedScripts", kMixedScripts);
      if (mLettersInWord >= 2 && mAccentedInWord == mLettersInWord) charge("kAllAccented", kAllAccented);
      if (mAccentedInWord > 0 && mLettersInWord >= 2 && !mWordHasVowel) charge("kLatinNoVowel", kLatinNoVowel);
      if (mLettersInWord >= 2 && IsHebrewFinal(mLastLetter)) charge("kHebrewFinalAtEnd", kHebrewFinalAtEnd);
      if (mLettersInWord >= 2 && HasHebrewFinalForm(mLastLetter)) charge("kHebrewMissingFinal", kHebrewMissingFinal);
      const bool greek = mLettersInWord >= 2 && mPrevScript == Script::kGreek;
      if (greek && !Classify(mLastLetter).vowel && !OneOf(U"ςΣνΝ", mLastLetter)) {
        charge("kGreekConsonantEnd", kGreekConsonantEnd);
      }
      if (mVowelScriptLetters >= 2 && !mWordHasVowel) charge("kNoVowel", kNoVowel);
      // Thai spells most syllables with a vowel sign: about one letter in three is one.
      if (mThaiLetters > 3 + 3 * mThaiVowels) {
        charge("kThaiWithoutVowels", kThaiWithoutVowels * static_cast<float>(mThaiLetters - 3 - 3 * mThaiVowels));
      }
      const bool regularCase = mUpperInWord == 0 || mLowerInWord == 0 || (mFirstUpper && mUpperInWord == 1);
      // A word in no case of its script's words is no word of the page's languages: its letters
      // lose what they added.
      if (mCasedNonAscii && !regularCase) charge("kIrregularCase", kIrregularCase - std::max(mNativeInWord, 0.0f));
      if (mPrevScript == Script::kThai && IsThaiLeadingVowel(mLastLetter)) charge("kThaiOrder", kThaiOrder);
    }
    static_cast<WordState&>(*this) = WordState{};
  }

  void charge(const char* rule, float amount) {
    mScore += amount;
    if (mTrace == nullptr || amount == 0.0f) return;
    for (Contribution& c : *mTrace) {
      if (c.rule == rule) {
        c.total += amount;
        ++c.count;
        return;
      }
    }
    mTrace->push_back(Contribution{rule, amount, 1});
  }

  Trace* mTrace = nullptr;
  Family mFamily;
  HanLanguage mHanLanguage;
  LanguageMask mLatinLanguages;
  float mWeakEvidence;
  float mScore = 0.0f;
};

// Between words, the bytes to pass over: up to the word before the next byte above 0x7F, or all.
// A word of ASCII letters alone adds nothing to any reading's score (every rule needs a character
// above ASCII) and ends, with the ASCII separator after it, where it began: outside a word.
size_t AsciiWordsAhead(const uint8_t* p, size_t size) {
  size_t high = 0;
  while (high < size && p[high] < 0x80) ++high;
  if (high == size) return size;
  size_t start = high;
  while (start > 0 && (((p[start - 1] | 0x20) >= 'a' && (p[start - 1] | 0x20) <= 'z'))) --start;
  return start;
}

}  // namespace

// Japanese text writes kana in runs (okurigana, particles, katakana words); a lone kana between
// hanzi is more likely a chance byte pair of another page's text.
bool HasKanaRun(CodePage page, const ByteView* values, size_t count) {
  for (size_t v = 0; v < count; ++v) {
    bool prevKana = false;
    for (size_t i = 0; i < values[v].size;) {
      const DecodedChar c = DecodeChar(page, values[v].data + i, values[v].size - i);
      if (!c.valid) return false;
      const bool kana = !c.truncated && Classify(c.cp).script == Script::kKana;
      if (kana && prevKana) return true;
      prevKana = kana;
      i += c.length;
    }
  }
  return false;
}

// For stopping early: the most any character can add per byte it spans (a frequent letter), and per
// byte above 0x7F of a single-byte reading (that, and half of a Hebrew final-letter word's bonus).
// A double-byte character may end in an ASCII byte, so a multi-byte reading's bound counts every byte
// still to come. Stopping needs the bound below the floor by more than float sums in another order
// can differ.
constexpr float kMaxGainPerByte = 1.0f;
constexpr float kMaxGainPerHighByte = 1.0f + kHebrewFinalAtEnd;
constexpr float kBoundSlack = 1e-3f;
static_assert(kPunctuation <= kMaxGainPerByte, "no character gains more than a frequent letter");

Judgement Judge(CodePage page, const ByteView* values, size_t count, size_t highBytes, float floor,
                Trace* trace) {
  Scorer scorer(page);
  scorer.trace(trace);
  if (page == CodePage::kWindows1252) scorer.setDefault();
  const bool multiByte = Info(page).multiByte;
  size_t left = highBytes;  // what the bound counts, not yet judged
  if (multiByte) {
    left = 0;
    for (size_t v = 0; v < count; ++v) left += values[v].size;
  }
  const float perByte = multiByte ? kMaxGainPerByte : kMaxGainPerHighByte;
  if (Info(page).family == Family::kChinese && HasKanaRun(page, values, count)) scorer.japaneseText();
  for (size_t v = 0; v < count; ++v) {
    const uint8_t* p = values[v].data;
    size_t size = values[v].size;
    while (size > 0) {
      if (!scorer.inWord()) {
        const size_t skip = AsciiWordsAhead(p, size);
        p += skip;
        size -= skip;
        if (multiByte) left -= skip;
        if (size == 0) break;
      }
      const DecodedChar c = *p < 0x80 ? DecodedChar{*p, 1, Tier::kNone, true, false} : DecodeChar(page, p, size);
      if (!c.valid) return Judgement{false, 0.0f, false};
      scorer.add(c);
      left -= multiByte ? c.length : (*p >= 0x80 ? 1 : 0);
      if (*p >= 0x80 && scorer.score() + static_cast<float>(left) * perByte + kBoundSlack < floor) {
        return Judgement{true, scorer.score(), true};
      }
      p += c.length;
      size -= c.length;
    }
    scorer.endValue();
  }
  return Judgement{true, scorer.finish(highBytes), false};
}

float MaxGain(CodePage page, const DecodedChar& c) {
  if (c.truncated) return 0.0f;
  const CharInfo info = Classify(c.cp);
  const float bytes = static_cast<float>(c.length);
  switch (info.cls) {
    case CharClass::kPunct: return kPunctuation * bytes;
    case CharClass::kSymbol: return kSymbol * bytes;
    case CharClass::kBad: return kBad * bytes;
    case CharClass::kLetter: {
      const Family family = Info(page).family;
      if (!IsNative(family, info.script)) return kForeignLetter * bytes;
      const float quality = NativeQuality(family, Info(page).han, LanguagesOf(page), c, info) * bytes;
      // A final letter can end a word, which earns the word its bonus.
      return quality + (info.script == Script::kHebrew && IsHebrewFinal(c.cp) ? kHebrewFinalAtEnd : 0.0f);
    }
    default:  // spaces, ASCII, marks: nothing in their favour
      return 0.0f;
  }
}

float DefaultPreference(CodePage page) { return page == CodePage::kWindows1252 ? kDefaultPreference : 0.0f; }

float JudgeUtf8(const uint8_t* data, size_t size, Family* family) {
  // Each page's reading of the text's characters as the text of its languages (the page's bytes
  // play no part).
  float best = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    Scorer scorer(page);
    size_t highBytes = 0;
    for (size_t at = 0; at < size;) {
      const size_t n = data[at] < 0x80 ? 1 : Utf8SequenceLength(data + at, size - at);
      if (n == 0) return best;  // not UTF-8: no reading
      char32_t cp = data[at];
      if (n > 1) {
        cp = data[at] & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (data[at + k] & 0x3F);
        highBytes += n;
      }
      scorer.add(DecodedChar{cp > 0xFFFF ? char32_t{0xFFFF} : cp, static_cast<uint8_t>(n), Tier::kNone, true, false});
      at += n;
    }
    const float score = scorer.finish(highBytes);
    if (score > best) {
      best = score;
      *family = Info(page).family;
    }
  }
  return best;
}

}  // namespace encoding
}  // namespace android
