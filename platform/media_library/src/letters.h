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

// The Latin-script language groups whose letters the Latin candidates carry.
enum class LatinGroup : uint8_t { kWestern, kCentral, kTurkish };

struct CharInfo {
  CharClass cls;
  Script script;
  Case letterCase;
  bool vowel;          // Latin, Cyrillic and Greek vowels
  int8_t latinIndex;   // index of a non-ASCII Latin letter (either case), or -1
  float commonness;    // Cyrillic, Greek, Hebrew, Arabic letters: 1.0 frequent .. 0.05 rare
};

constexpr int kLatinLetterCount = 64;

// Builds the tables behind the functions below; must run (once is enough, any thread) first.
void EnsureLetterTables();

CharInfo Classify(char32_t cp);

// How common a non-ASCII Latin letter is in the languages of one group, 1.0 .. 0.1.
float LatinCommonness(int latinIndex, LatinGroup group);

// Latin-script languages whose letters the windows-1252/1250/1254 and ISO-8859-2 code pages carry;
// each is a mask of latinIndex bits.
const uint64_t* LatinAlphabets(int* count);

}  // namespace encoding
}  // namespace android
