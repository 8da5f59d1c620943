// What a decoded character is, as far as judging the plausibility of text goes.
#pragma once

#include <cstdint>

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

struct CharInfo {
  CharClass cls;
  Script script;
  Case letterCase;
};

CharInfo Classify(char32_t cp);

// How common a letter is in the languages written with its script: 1.0 for the frequent letters,
// about 0.6 for ordinary ones, near 0 for letters no language of the candidate code pages uses much.
// Covers Latin, Cyrillic, Greek, Hebrew and Arabic; other scripts are judged elsewhere.
float LetterCommonness(char32_t cp, Script script);

// True for a vowel letter of Cyrillic or Greek (either case).
bool IsVowel(char32_t cp, Script script);

// Index of a non-ASCII Latin letter (either case) in the alphabet table, or -1.
int LatinLetterIndex(char32_t cp);
constexpr int kLatinLetterCount = 64;

// Latin-script languages whose letters the windows-1252/1250/1254 and ISO-8859-2 code pages carry;
// each is a mask of LatinLetterIndex bits.
const uint64_t* LatinAlphabets(int* count);

}  // namespace encoding
}  // namespace android
