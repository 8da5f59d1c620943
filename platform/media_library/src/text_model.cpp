#include "text_model.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "icu_usage.h"

namespace android {
namespace encoding {
namespace {

struct PairBits {
  uint16_t a, b;
  float bits;  // log2 P(b | a), smoothed
};
struct CharBits {
  uint32_t cp;
  float bits;  // log2 P(character | its class, language)
};
struct Emission {
  const CharBits* chars;  // sorted by code point; null: the class's members alike
  size_t count;
  float unseenBits;
  float repeatShare;  // of the class's pairs, those of one character twice (generate/text_model.py)
};
struct LanguageData {
  const char* code;
  double share;  // weight among the languages of a page (data/languages.tsv)
  bool latin;    // written in Latin letters: ASCII words are its own text
  bool cased;    // has a case pattern distribution
  uint16_t symbolCount;
  const uint32_t* symbols;  // own symbols' code points, sorted; symbol kClassCount + i
  const float* unigram;
  const float* backoff;
  const PairBits* pairs;
  size_t pairCount;
  float caseBits[4];  // lower, Capitalised, UPPER, other
  Emission counted[4];  // Han, Hangul, hiragana, katakana (kCounted)
};

#include "generated/text_model.inc"

// The class symbols (generate/text_model.py: CLASSES).
enum Symbol : uint16_t {
  kBoundary, kDigit, kAsciiPunct, kPunct, kSymbol, kControl, kMark, kAsciiWord, kLatin, kCyrillic, kGreek,
  kHebrew, kArabic, kThai, kHan, kHiragana, kKatakana, kHangul, kLetter,
};
static_assert(kLetter + 1 == kClassCount, "one enumerator per class of the generated table");
constexpr Symbol kCounted[4] = {kHan, kHangul, kHiragana, kKatakana};  // generate/text_model.py: COUNTED_CLASSES

// How a character takes part in a value.
enum Kind : uint8_t {
  kSpace,        // ends a word
  kPunctuation,  // stands between word boundaries
  kWordChar,     // letter, mark or digit
  kAsciiLetter,  // an ASCII letter in a language not written in Latin letters: the shared Latin model's
  kUndecodable,
};

// The weight of the prior against the text, fitted on the development part (`detector_accuracy
// --fit` prints its accuracy and likelihood for a range of strengths): the stated shares are
// estimates, not counts.
constexpr double kPriorStrength = 1.0;
double gPriorStrength = kPriorStrength;

// The tag is in one of its page's languages (P(language | page) counted once per tag); an ASCII value
// of it is in that language or, as often (a stated even chance), in English, whose words tags of
// every page carry (titles, names).
constexpr double kOwnLanguageBits = -1.0;
constexpr double kOtherLanguageBits = -1.0;

constexpr size_t kMaxLanguages = 16;  // of one page

unsigned gTerms = kAllTerms;

struct Entry {
  uint16_t symbol;     // the language's symbol; for kAsciiLetter the shared Latin model's
  uint8_t kind;
  uint8_t letterCase;  // 1 upper (or title), 2 lower, 0 none
  float emitBits;      // a class symbol's share for the character
};

struct Classified {
  Kind kind;
  uint16_t cls;
  uint8_t letterCase;
  char32_t folded;
};

// As generate/text_model.py's classify: ICU's general category and script.
Classified AskIcu(char32_t cp) {
  const int8_t t = u_charType(static_cast<UChar32>(cp));
  if (cp == 0xA0) return {kPunctuation, kPunct, 0, cp};  // a character of its own (text_model.py: NO_BREAK_SPACE)
  if (cp == '\t' || cp == '\n' || cp == '\r' || t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR ||
      t == U_PARAGRAPH_SEPARATOR) {
    return {kSpace, kBoundary, 0, cp};
  }
  if (t == U_UNASSIGNED || t == U_CONTROL_CHAR || t == U_FORMAT_CHAR || t == U_PRIVATE_USE_CHAR ||
      t == U_SURROGATE) {
    return {kPunctuation, kControl, 0, cp};
  }
  const bool symbol = t == U_MATH_SYMBOL || t == U_CURRENCY_SYMBOL || t == U_MODIFIER_SYMBOL ||
                      t == U_OTHER_SYMBOL || t == U_OTHER_NUMBER;
  if (symbol || (t >= U_DASH_PUNCTUATION && t <= U_OTHER_PUNCTUATION) || t == U_INITIAL_PUNCTUATION ||
      t == U_FINAL_PUNCTUATION) {
    return {kPunctuation, static_cast<uint16_t>(cp < 0x80 ? kAsciiPunct : symbol ? kSymbol : kPunct), 0, cp};
  }
  if (t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER) return {kWordChar, kDigit, 0, cp};
  const uint8_t letterCase = t == U_UPPERCASE_LETTER || t == U_TITLECASE_LETTER ? 1 : t == U_LOWERCASE_LETTER ? 2 : 0;
  const char32_t folded = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
  UErrorCode error = U_ZERO_ERROR;
  uint16_t cls = t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK || t == U_COMBINING_SPACING_MARK ? kMark : kLetter;
  switch (uscript_getScript(static_cast<UChar32>(cp), &error)) {
    case USCRIPT_LATIN: cls = kLatin; break;
    case USCRIPT_CYRILLIC: cls = kCyrillic; break;
    case USCRIPT_GREEK: cls = kGreek; break;
    case USCRIPT_HEBREW: cls = kHebrew; break;
    case USCRIPT_ARABIC: cls = kArabic; break;
    case USCRIPT_THAI: cls = kThai; break;
    case USCRIPT_HAN: cls = kHan; break;
    case USCRIPT_HIRAGANA: cls = kHiragana; break;
    case USCRIPT_KATAKANA: cls = kKatakana; break;
    case USCRIPT_HANGUL: cls = kHangul; break;
    default: break;
  }
  return {kWordChar, cls, letterCase, folded};
}

// The classes of the BMP, asked of ICU once, by the first UTF-8 value judged beside legacy values, so
// that later ones ask ICU nothing; a supplementary character is asked each time, and counted. Packed:
// the folded code point in bits 0-20, the class in 21-25, the kind in 26-28, the case in 29-30.
Classified Classify(char32_t cp) {
  static const std::vector<uint32_t> kClasses = [] {
    CountIcuCall();
    std::vector<uint32_t> classes(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c) {
      const Classified k = AskIcu(c);
      classes[c] = static_cast<uint32_t>(k.folded) | uint32_t{k.cls} << 21 | uint32_t{k.kind} << 26 |
                   uint32_t{k.letterCase} << 29;
    }
    return classes;
  }();
  if (cp >= 0x10000) {
    CountIcuCall();
    return AskIcu(cp);
  }
  const uint32_t k = kClasses[cp];
  return {static_cast<Kind>(k >> 26 & 7), static_cast<uint16_t>(k >> 21 & 31), static_cast<uint8_t>(k >> 29 & 3),
          k & 0x1FFFFF};
}

float EmissionBits(const Emission& e, char32_t cp, uint16_t cls) {
  if (e.chars == nullptr) return kClassSizeBits[cls];
  const CharBits* end = e.chars + e.count;
  const CharBits* it = std::lower_bound(e.chars, end, cp, [](const CharBits& c, char32_t v) { return c.cp < v; });
  return it != end && it->cp == cp ? it->bits : e.unseenBits;
}

// The case pattern of the word (or the part of it in one script) in progress.
struct WordCase {
  uint8_t cased = 0;
  bool firstUpper = false, restUpper = false, restLower = false;
  void add(uint8_t c) {
    if (c == 0) return;
    if (cased++ == 0) {
      firstUpper = c == 1;
    } else {
      (c == 1 ? restUpper : restLower) = true;
    }
  }
  int pattern() const {  // -1 none; 0 lower, 1 Capitalised, 2 UPPER, 3 other
    if (cased == 0) return -1;
    if (!firstUpper) return restUpper ? 3 : 0;
    if (!restUpper) return 1;
    return restLower ? 3 : 2;
  }
};

class Model {
 public:
  explicit Model(const LanguageData& data) : mData(data), mN(data.symbolCount), mBigram(mN * mN) {
    for (size_t a = 0; a < mN; ++a) {
      for (size_t b = 0; b < mN; ++b) mBigram[a * mN + b] = data.backoff[a] + data.unigram[b];
    }
    for (size_t i = 0; i < data.pairCount; ++i) mBigram[data.pairs[i].a * mN + data.pairs[i].b] = data.pairs[i].bits;
  }
  const LanguageData& data() const { return mData; }
  float bigram(uint16_t a, uint16_t b) const { return mBigram[a * mN + b]; }
  // A counted class's character right after itself: log2(r + (1 - r) P(c)), P(c) its share `emit`.
  float repeatBits(uint16_t symbol, float emit) const {
    const Symbol* counted = std::find(kCounted, kCounted + 4, symbol);
    const float r = counted == kCounted + 4 ? 0.0f : mData.counted[counted - kCounted].repeatShare;
    return r == 0.0f ? emit : std::log2(r + (1.0f - r) * std::exp2(emit));
  }
  float caseBits(const WordCase& w) const {
    const int p = w.pattern();
    return p < 0 || !mData.cased || !(gTerms & kTermCase) ? 0.0f : mData.caseBits[p];
  }
  uint16_t own(char32_t folded) const {
    const uint32_t* end = mData.symbols + (mN - kClassCount);
    const uint32_t* it = std::lower_bound(mData.symbols, end, static_cast<uint32_t>(folded));
    return it != end && *it == folded ? static_cast<uint16_t>(kClassCount + (it - mData.symbols)) : 0;
  }
  // The entry of character `cp`, classed `c`.
  Entry entry(char32_t cp, const Classified& c, const Model& shared) const {
    if (c.kind == kSpace) return {kBoundary, kSpace, 0, 0.0f};
    if (!mData.latin && cp < 0x80 && c.cls == kLatin) return {shared.own(c.folded), kAsciiLetter, c.letterCase, 0.0f};
    const Symbol* counted = std::find(kCounted, kCounted + 4, c.cls);
    const uint16_t own = counted != kCounted + 4 ? 0 : this->own(c.folded);
    if (own != 0) return {own, static_cast<uint8_t>(c.kind), c.letterCase, 0.0f};
    const float share =
        counted != kCounted + 4 ? EmissionBits(mData.counted[counted - kCounted], cp, c.cls) : kClassSizeBits[c.cls];
    return {c.cls, static_cast<uint8_t>(c.kind), c.letterCase, share};
  }

 private:
  const LanguageData& mData;
  size_t mN;
  std::vector<float> mBigram;  // log2 P(b | a) at [a * n + b]
};

constexpr size_t kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);
static_assert(kLanguageCount < AsciiBits::kSlots, "a slot per language, and the last for English");
constexpr size_t kTrailSpan = 0xFF - 0x40;                // trails 0x40..0xFE
constexpr size_t kPairIndex = 256;                        // index of the first double-byte character
constexpr size_t kRareIndex = kPairIndex + 126 * kTrailSpan;  // three- and four-byte forms
constexpr size_t kMultiByteIndices = kRareIndex + 1;
constexpr size_t kId3v1FieldSize = 30;

// One language of a page: its model, its share and the symbol of each character the page decodes.
struct PageLanguage {
  const Model* model;
  size_t index;                 // of the model in kLanguages
  double shareBits;             // log2 P(language | page)
  std::vector<Entry> entries;   // by character index (CharIndex)
};

struct State {
  std::vector<std::unique_ptr<Model>> models;  // kLanguages' order; the first is the shared Latin model
  std::array<std::vector<PageLanguage>, kCodePageCount> pages;
  std::array<double, kCodePageCount> priorBits;
  Entry sharedAscii[128];  // the shared Latin model's entries for ASCII
};

const State& Built() {
  static const State* kState = [] {
    EnsureTables();
    CountIcuCall();
    auto* s = new State;
    for (const LanguageData* data : kLanguages) s->models.emplace_back(new Model(*data));
    const Model& shared = *s->models[0];
    for (char32_t c = 0; c < 128; ++c) s->sharedAscii[c] = shared.entry(c, AskIcu(c), shared);
    for (size_t p = 0; p < kCodePageCount; ++p) {
      const CodePage page = static_cast<CodePage>(p);
      s->priorBits[p] = std::log2(Info(page).prior);
      double total = 0;
      std::vector<const Model*> models;
      for (const char* c = Info(page).languages; *c;) {
        const char* end = std::strchr(c, ' ');
        const size_t n = end ? static_cast<size_t>(end - c) : std::strlen(c);
        for (const auto& m : s->models) {
          if (std::strlen(m->data().code) == n && std::strncmp(m->data().code, c, n) == 0) models.push_back(m.get());
        }
        c += n + (end ? 1 : 0);
      }
      models.resize(std::min(models.size(), kMaxLanguages));
      for (const Model* m : models) total += m->data().share;
      for (const Model* m : models) {
        const size_t index = static_cast<size_t>(
            std::find_if(s->models.begin(), s->models.end(), [m](const auto& p) { return p.get() == m; }) -
            s->models.begin());
        PageLanguage pl{m, index, std::log2(m->data().share / total), {}};
        pl.entries.assign(Info(page).multiByte ? kMultiByteIndices : 256, Entry{kControl, kUndecodable, 0, 0.0f});
        for (unsigned b = 0; b < 256; ++b) {
          const uint8_t byte = static_cast<uint8_t>(b);
          const DecodedChar d = DecodeChar(page, &byte, 1);
          if (d.valid && !d.truncated) pl.entries[b] = m->entry(d.cp, AskIcu(d.cp), shared);
        }
        if (Info(page).multiByte) {
          for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
              const uint8_t bytes[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
              const DecodedChar d = DecodeChar(page, bytes, 2);
              if (d.valid && !d.truncated && d.length == 2) {
                const size_t index = kPairIndex + (lead - 0x81) * kTrailSpan + (trail - 0x40);
                pl.entries[index] = m->entry(d.cp, AskIcu(d.cp), shared);
              }
            }
          }
          pl.entries[kRareIndex] = m->entry(0xFFFF, AskIcu(0xFFFF), shared);  // forms GBK-era taggers never wrote
        }
        s->pages[p].push_back(std::move(pl));
      }
    }
    return s;
  }();
  return *kState;
}

// Scores one value's entries under one language, in bits.
class ValueScore {
 public:
  ValueScore(const Model& m, const Model& shared) : mModel(m), mShared(shared) {}

  // `repeat`: the character is the one before it.
  void add(const Entry& e, bool repeat = false) {
    switch (e.kind) {
      case kAsciiLetter:
        if (!mInAscii) {
          mBits += mModel.caseBits(mCase);
          mCase = WordCase{};
          mBits += mModel.bigram(mPrev, kAsciiWord);
          mPrev = kAsciiWord;
          mInAscii = true;
          mAsciiPrev = kBoundary;
          mAsciiCase = WordCase{};
        }
        mBits += mShared.bigram(mAsciiPrev, e.symbol);
        mAsciiPrev = e.symbol;
        mAsciiCase.add(e.letterCase);
        return;
      case kWordChar:
        endAscii();
        mBits += mModel.bigram(mPrev, e.symbol) +
                 ((gTerms & kTermClassShare) ? (repeat ? mModel.repeatBits(e.symbol, e.emitBits) : e.emitBits) : 0.0f);
        mPrev = e.symbol;
        mCase.add(e.letterCase);
        return;
      default:  // a space (a word boundary) or punctuation (a symbol that ends a word's case)
        endAscii();
        mBits += mModel.caseBits(mCase);
        mCase = WordCase{};
        if (e.kind == kSpace) {
          if (mPrev != kBoundary) mBits += mModel.bigram(mPrev, kBoundary);
          mPrev = kBoundary;
          return;
        }
        mBits += mModel.bigram(mPrev, e.symbol) + ((gTerms & kTermClassShare) ? e.emitBits : 0.0f);
        mPrev = e.symbol;
    }
  }

  double finish() {
    endWord();
    return mBits;
  }

 private:
  void endAscii() {
    if (!mInAscii) return;
    mInAscii = false;
    mBits += mShared.bigram(mAsciiPrev, kBoundary) + mShared.caseBits(mAsciiCase);
  }
  void endWord() {
    endAscii();
    mBits += mModel.caseBits(mCase);
    mCase = WordCase{};
    if (mPrev != kBoundary) mBits += mModel.bigram(mPrev, kBoundary);
    mPrev = kBoundary;
  }

  const Model& mModel;
  const Model& mShared;
  double mBits = 0;
  uint16_t mPrev = kBoundary;
  WordCase mCase;
  bool mInAscii = false;
  uint16_t mAsciiPrev = kBoundary;
  WordCase mAsciiCase;
};

// The character indices of a value read by `page`, into out[0..) (room for value.size); their number,
// or -1 when a character does not decode.
ptrdiff_t Indices(CodePage page, const ByteView& value, uint32_t* out) {
  size_t n = 0;
  if (!Info(page).multiByte) {
    for (size_t i = 0; i < value.size; ++i) out[i] = value.data[i];
    return static_cast<ptrdiff_t>(value.size);
  }
  for (size_t i = 0; i < value.size;) {
    const uint8_t b = value.data[i];
    if (b < 0x80) {
      out[n++] = b;
      ++i;
      continue;
    }
    const DecodedChar d = DecodeChar(page, value.data + i, value.size - i);
    if (!d.valid) return -1;
    if (d.truncated) {
      // A character cut by the end of a value of ID3v1's field size is the field's cut, no term;
      // elsewhere a value that ends inside a character is as rare as a control character.
      if (value.size != kId3v1FieldSize) out[n++] = static_cast<uint32_t>(kRareIndex);
    } else {
      const size_t pair = kPairIndex + (b - 0x81) * kTrailSpan + (d.length == 2 ? value.data[i + 1] - 0x40 : 0);
      out[n++] = static_cast<uint32_t>(d.length == 1 ? b : d.length == 2 ? pair : kRareIndex);
    }
    i += d.length;
  }
  return static_cast<ptrdiff_t>(n);
}

double LogSum(double a, double b) { return std::fmax(a, b) + std::log2(1 + std::exp2(-std::fabs(a - b))); }

double Mixture(const double* bits, const std::vector<PageLanguage>& languages) {
  double top = -1e300;
  for (size_t l = 0; l < languages.size(); ++l) top = std::max(top, bits[l]);
  double sum = 0;
  for (size_t l = 0; l < languages.size(); ++l) sum += std::exp2(bits[l] - top);
  return top + std::log2(sum);
}

}  // namespace

void SetTermsForBenchmark(unsigned terms) { gTerms = terms; }

void SetPriorStrengthForBenchmark(double strength) { gPriorStrength = strength < 0 ? kPriorStrength : strength; }

void EnsureTextModel() { Built(); }

double PriorBits(CodePage page) {
  return (gTerms & kTermPrior) ? gPriorStrength * Built().priorBits[static_cast<size_t>(page)] : 0.0;
}

bool ReadingBits(CodePage page, const ByteView* values, size_t count, double* bits, AsciiBits* cache) {
  const State& s = Built();
  const std::vector<PageLanguage>& languages = s.pages[static_cast<size_t>(page)];
  const Model& shared = *s.models[0];
  thread_local std::vector<uint32_t> buffer;
  double perLanguage[kMaxLanguages] = {};
  for (size_t v = 0; v < count; ++v) {
    if (buffer.size() < values[v].size) buffer.resize(values[v].size);
    const ptrdiff_t n = Indices(page, values[v], buffer.data());
    if (n < 0) return false;
    const uint32_t* indices = buffer.data();
    const uint32_t* end = indices + n;
    bool ascii = true;
    for (const uint32_t* i = indices; i != end; ++i) ascii = ascii && *i < 0x80;
    // An ASCII value is in the tag's language or in English, which tags of every page hold.
    double english = AsciiBits::kUnknown;
    auto English = [&] {
      double* cached = cache ? cache->slot(v, AsciiBits::kSlots - 1) : &english;
      if (*cached == AsciiBits::kUnknown) {
        ValueScore score(shared, shared);
        for (const uint32_t* i = indices; i != end; ++i) score.add(s.sharedAscii[*i]);
        *cached = score.finish() + kOtherLanguageBits;
      }
      return *cached;
    };
    for (size_t l = 0; l < languages.size(); ++l) {
      const PageLanguage& pl = languages[l];
      double* cached = ascii && cache ? cache->slot(v, pl.index) : nullptr;
      if (cached && *cached != AsciiBits::kUnknown) {
        perLanguage[l] += *cached;
        continue;
      }
      ValueScore score(*pl.model, shared);
      const Entry* entries = pl.entries.data();
      if (!Info(page).multiByte) {  // no Han, Hangul or kana: no character's repeat counts
        for (const uint32_t* i = indices; i != end; ++i) {
          if (entries[*i].kind == kUndecodable) return false;
          score.add(entries[*i]);
        }
      } else {
        for (const uint32_t* i = indices; i != end; ++i) {
          if (entries[*i].kind == kUndecodable) return false;
          score.add(entries[*i], i != indices && *i == i[-1]);
        }
      }
      const double own = score.finish();
      const double valueBits = !ascii ? own : (gTerms & kTermEnglish) ? LogSum(own + kOwnLanguageBits, English()) : own;
      if (cached) *cached = valueBits;
      perLanguage[l] += valueBits;
    }
  }
  for (size_t l = 0; l < languages.size(); ++l) {
    if (gTerms & kTermLanguageShare) perLanguage[l] += languages[l].shareBits;
  }
  *bits = Mixture(perLanguage, languages);
  return true;
}

double Utf8Bits(CodePage page, const uint8_t* data, size_t size) {
  const State& s = Built();
  const std::vector<PageLanguage>& languages = s.pages[static_cast<size_t>(page)];
  double perLanguage[kMaxLanguages];
  for (size_t l = 0; l < languages.size(); ++l) {
    ValueScore score(*languages[l].model, *s.models[0]);
    UChar32 cp = 0;
    char32_t last = 0x110000;  // none yet
    for (int32_t i = 0; i < static_cast<int32_t>(size);) {
      U8_NEXT(data, i, static_cast<int32_t>(size), cp);
      const char32_t c = cp < 0 ? 0xFFFD : static_cast<char32_t>(cp);
      score.add(languages[l].model->entry(c, Classify(c), *s.models[0]), c == last);
      last = c;
    }
    perLanguage[l] = score.finish() + ((gTerms & kTermLanguageShare) ? languages[l].shareBits : 0.0);
  }
  return Mixture(perLanguage, languages);
}

const char* BestLanguage(CodePage page, const ByteView& value) {
  const State& s = Built();
  std::vector<uint32_t> indices(value.size);
  const ptrdiff_t n = Indices(page, value, indices.data());
  if (n < 0) return nullptr;
  indices.resize(static_cast<size_t>(n));
  const char* best = nullptr;
  double top = -1e300;
  for (const PageLanguage& pl : s.pages[static_cast<size_t>(page)]) {
    ValueScore score(*pl.model, *s.models[0]);
    for (size_t i = 0; i < indices.size(); ++i) {
      score.add(pl.entries[indices[i]], i > 0 && indices[i] == indices[i - 1]);
    }
    const double bits = score.finish() + pl.shareBits;
    if (bits > top) {
      top = bits;
      best = pl.model->data().code;
    }
  }
  return best;
}

}  // namespace encoding
}  // namespace android
