// How probable a reading of legacy bytes is as text of a code page's languages, in bits: one model
// per language, counted by generate/text_model.py from running text (the sources are named there).
//
// A value's characters become symbols: each letter case-folded, or its class (by ICU) when the
// language's text lacks it; spaces are word boundaries, punctuation a symbol of its own. Text is
// scored by a smoothed bigram over the symbols; a class symbol adds the character's share of its
// class (a counted unigram for Han, Hangul and kana in Chinese, Japanese and Korean, else uniform;
// such a character right after itself is as probable as its language repeats one);
// each word adds its case pattern's probability given the previous word's in the value (a tag in
// capitals has all its words in capitals); in a language not written in Latin letters a word
// of ASCII letters is one symbol whose letters the shared Latin model (English) scores. A tag is in
// one of its page's languages (by the language's share), its values multiply, and an ASCII value
// may be English instead: P(reading | page) = sum over L of P(L | page) * product over values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_page.h"

namespace android {
namespace encoding {

// The likelihood terms a benchmark can switch off one by one to measure what each earns.
enum Term : unsigned {
  kTermCase = 1,           // the case pattern of each word
  kTermClassShare = 2,     // a class symbol's share for its character (counted or uniform)
  kTermEnglish = 4,        // an ASCII value may be English rather than the tag's language
  kTermLanguageShare = 8,  // P(language | page)
  kTermPrior = 16,         // log2 P(page)
  kAllTerms = 31,
};
void SetTermsForBenchmark(unsigned terms);  // kAllTerms unless a benchmark says otherwise
void SetPriorStrengthForBenchmark(double strength);  // negative: the fitted kPriorStrength

// The posterior's sharpness (page_evidence.cpp): the factor on the bits before the softmax.
extern const double kSharpness;

// Builds the language models and the per-page symbol tables once per process (thread-safe).
void EnsureTextModel();

// log2 P(page), weighted by the prior's fitted strength.
double PriorBits(CodePage page);

// The bits of a sample's ASCII values per language, which every page that has the language shares:
// filled by the first page that needs them.
class AsciiBits {
 public:
  explicit AsciiBits(size_t values) : mBits(values * kSlots, kUnknown) {}
  double* slot(size_t value, size_t language) { return &mBits[value * kSlots + language]; }
  static constexpr size_t kSlots = 64;  // at least the languages of the model
  static constexpr double kUnknown = 1.0;  // no likelihood is positive

 private:
  std::vector<double> mBits;
};

// log2 P(values | page): the sample's values (each cut to what the sample judges) decoded by `page`
// and scored by its languages. False when some value does not decode in `page` (a character cut by a
// value's end excepted). `ascii`, if given, holds `count` values' slots. Needs EnsureTextModel().
bool ReadingBits(CodePage page, const ByteView* values, size_t count, double* bits, AsciiBits* ascii = nullptr);

// log2 P(text | page) for well-formed UTF-8 text as the page's languages would write it.
double Utf8Bits(CodePage page, const uint8_t* data, size_t size);

// The language of `page` that explains `value` best, for explanations (nullptr if none).
const char* BestLanguage(CodePage page, const ByteView& value);

}  // namespace encoding
}  // namespace android
