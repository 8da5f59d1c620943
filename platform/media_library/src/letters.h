// What a decoded character is, as far as judging the plausibility of text goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace android {
namespace encoding {

enum class CharClass : uint8_t {
  kSpace,        // ASCII space and controls, no-break space: ends a word
  kAsciiOther,   // ASCII digits and punctuation: ends a word
  kAsciiLetter,
  kLetter,       // a non-ASCII letter of `script`
  kMark,         // a combining mark: stays in its word
  kPunct,        // common non-ASCII punctuation (dashes, quotes, CJK punctuation, full-width forms)
  kSymbol,       // an uncommon symbol: legal, but rare in tag text
  kBad,          // C1 control, box drawing, block element, private use: never tag text
};

enum class Script : uint8_t {
  kNone,
  kLatin,
  kCyrillic,
  kGreek,
  kHebrew,
  kArabic,
  kThai,
  kHan,
  kKana,
  kHalfwidthKana,
  kHangul,
};

enum class Case : uint8_t { kNone, kUpper, kLower };

// A set of the Latin-script languages of the generated letter statistics, a bit per language.
using LanguageMask = uint32_t;

struct CharInfo {
  CharClass cls;
  Script script;
  Case letterCase;
  bool vowel;          // Latin, Cyrillic and Greek vowels
  int8_t latinIndex;   // index of a non-ASCII Latin letter (either case), or -1
  float commonness;    // Cyrillic, Greek, Hebrew, Arabic letters: 1.0 frequent .. 0.05 rare;
                       // 1.0 for a Latin letter whose lower case is ASCII (İ), 0 for other Latin ones
};

// Builds the tables behind the functions below; must run (once is enough, any thread) first.
void EnsureLetterTables();

CharInfo Classify(char32_t cp);

// True when `cp` is one of the characters of `set`.
inline bool OneOf(std::u32string_view set, char32_t cp) { return set.find(cp) != std::u32string_view::npos; }

// How common a non-ASCII Latin letter is in the most fitting of `languages`, 1.0 .. 0.1.
float LatinCommonness(int latinIndex, LanguageMask languages);


// The languages named in `codes`, ISO 639-1 codes separated by spaces; unknown codes are ignored.
LanguageMask LatinLanguages(const char* codes);

// Letter-pair evidence for one Latin reading of a sample. Each value is taken to be in one language:
// the one of `languages` whose letter-pair statistics give its pairs of neighbouring letters (a
// word's start and end counting as one) the highest likelihood. The evidence of a reading is the sum
// over its values of that likelihood against a fixed baseline per pair. Words of ASCII letters alone
// and words of one or two letters do not count. Needs EnsureLetterTables().
class LetterPairs {
 public:
  static constexpr int kMaxLanguages = 32;

  explicit LetterPairs(LanguageMask languages);

  // The next character of the text; anything but a Latin letter or symbol ends a word.
  void add(char32_t cp);
  void endValue();

  // The evidence of the values ended so far, in half bits (higher is more plausible), and the
  // language that fitted most of them (-1 for none).
  int score(int* language = nullptr) const;

 private:
  static constexpr int kUnknownLetter = 255;  // a Latin letter or symbol no language uses
  static int indexOf(char32_t cp);
  void endWord();
  void pair(int a, int b);
  int bestOfValue(int* language) const;

  LanguageMask mLanguages;
  int mPrev = 0;
  int mWordLetters = 0;
  bool mWordIsAscii = true;
  int mScore = 0;
  int mWordCost[kMaxLanguages] = {};  // of the word in progress, per language
  int mCost[kMaxLanguages] = {};  // of the value in progress, per language
  int mLanguageVotes[kMaxLanguages] = {};
};

// The words of a sample that are ASCII letters alone, start in lower case (capitalised words in tags
// are mostly names, which no word list holds), have three letters or more and touch no byte above
// 0x7F. They read alike in every Latin page; the language they fit tells which page is likely.
class AsciiWords {
 public:
  void add(const uint8_t* data, size_t size);

  // How much worse the best of `languages` fits the words than the best of all languages, in half
  // bits (0 or less). English counts on neither side: tags of every page hold English words.
  int fit(LanguageMask languages) const;

 private:
  int mCost[LetterPairs::kMaxLanguages] = {};  // per language, against the pair baseline
};

// The ISO 639-1 code of a language index of the statistics ("" when out of range).
const char* LatinLanguageCode(int language);

}  // namespace encoding
}  // namespace android
