#include "text_model.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>  // index_sequence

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
constexpr size_t kCaseStates = 5;  // a word's case pattern (WordCase::pattern), or kFirstWord
constexpr size_t kFirstWord = 4;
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
  // log2 P(pattern | the previous word's), by [previous * 4 + pattern]; previous kFirstWord at a
  // value's first word. Patterns: lower, Capitalised, UPPER, other.
  float caseBits[kCaseStates * 4];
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
  uint8_t cased = 0;  // 0, 1, or 2 for more
  bool firstUpper = false, restUpper = false, restLower = false;
  void add(uint8_t c) {
    if (c == 0) return;
    if (cased == 0) {
      firstUpper = c == 1;
    } else {
      (c == 1 ? restUpper : restLower) = true;
    }
    cased = 2 - (cased == 0);  // one cased letter, or more
  }
  int pattern() const {  // -1 none; 0 lower, 1 Capitalised, 2 UPPER, 3 other
    if (cased == 0) return -1;
    if (!firstUpper) return restUpper ? 3 : 0;
    if (!restUpper) return 1;
    return restLower ? 3 : 2;
  }
};

// A word's pattern in the chain of a value's words: a lone capital ("И") after an UPPER word is UPPER
// (generate/text_model.py: TAG_CASE_PAIRS).
int ChainPattern(const WordCase& w, size_t previous) {
  const int pattern = w.pattern();
  return pattern == 1 && w.cased == 1 && previous == 2 ? 2 : pattern;
}

class Model {
 public:
  // `dense`: with a table of every pair's bits (the groups' tables hold the others' in their order).
  Model(const LanguageData& data, bool dense) : mData(data), mN(data.symbolCount), mToSpace(mN) {
    for (size_t a = 0; dense && a < mN; ++a) {
      for (size_t b = 0; b < mN; ++b) mBigram.push_back(bigram(static_cast<uint16_t>(a), static_cast<uint16_t>(b)));
    }
    for (size_t a = 0; a < mN; ++a) mToSpace[a] = a == kBoundary ? 0.0f : bigram(static_cast<uint16_t>(a), kBoundary);
    for (size_t p = 0; p < kCaseStates * 4; ++p) mCaseBits[p] = data.cased ? data.caseBits[p] : 0.0f;
    for (size_t k = 0; k < 4; ++k) mRepeatShare[k] = data.counted[k].repeatShare;
  }
  const LanguageData& data() const { return mData; }
  float bigram(uint16_t a, uint16_t b) const {  // log2 P(b | a): the pair's counted bits, or the back-off's
    const PairBits* end = mData.pairs + mData.pairCount;
    const PairBits* it = std::lower_bound(mData.pairs, end, PairBits{a, b, 0}, [](const PairBits& x, const PairBits& y) {
      return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    return it != end && it->a == a && it->b == b ? it->bits : mData.backoff[a] + mData.unigram[b];
  }
  float dense(uint16_t a, uint16_t b) const { return mBigram[a * mN + b]; }  // a dense model's bigram
  float caseBits(size_t previous, int pattern) const {
    return pattern < 0 || !(gTerms & kTermCase) ? 0.0f : mCaseBits[previous * 4 + static_cast<size_t>(pattern)];
  }
  size_t symbols() const { return mN; }
  const float* bigrams() const { return mBigram.data(); }
  const float* toSpace() const { return mToSpace.data(); }
  const float* caseTable() const { return mCaseBits; }
  const float* repeatShares() const { return mRepeatShare; }  // by kCounted's class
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
  std::vector<float> mBigram;  // dense: log2 P(b | a) at [a * n + b]
  std::vector<float> mToSpace;  // log2 P(boundary | a), 0 after the boundary itself (no term)
  float mCaseBits[kCaseStates * 4];  // as LanguageData::caseBits, 0 for a language without case
  float mRepeatShare[4];        // of each counted class's pairs, those of one character twice
};

// A counted class's character right after itself: log2(r + (1 - r) P(c)), P(c) its share `emit`, r
// the share of the class's pairs that are one character twice in the language's text.
float RepeatBits(float r, float emit) { return r == 0.0f ? emit : std::log2(r + (1.0f - r) * std::exp2(emit)); }

constexpr size_t kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);
constexpr bool PairsInOrder() {
  for (const LanguageData* d : kLanguages) {
    for (size_t i = 1; i < d->pairCount; ++i) {
      const PairBits &x = d->pairs[i - 1], &y = d->pairs[i];
      if (x.a > y.a || (x.a == y.a && x.b >= y.b)) return false;
    }
  }
  return true;
}
static_assert(PairsInOrder(), "each language's pairs sorted, each once (Model::bigram searches them)");
static_assert(kLanguageCount < AsciiBits::kSlots, "a slot per language, and the last for English");
constexpr size_t kTrailSpan = 0xFF - 0x40;                // trails 0x40..0xFE
constexpr size_t kPairIndex = 256;                        // index of the first double-byte character
constexpr size_t kRareIndex = kPairIndex + 126 * kTrailSpan;  // three- and four-byte forms
constexpr size_t kMultiByteIndices = kRareIndex + 1;
constexpr size_t kId3v1FieldSize = 30;

// One language of a page: its model and its share.
struct PageLanguage {
  const Model* model;
  size_t index;      // of the model in kLanguages
  double shareBits;  // log2 P(language | page)
};

// A character as the languages of a group read it: its group symbol (for an ASCII letter in languages
// not written in Latin letters, the shared Latin model's symbol), and its kind and case in one byte.
uint8_t KindAndCase(const Entry& e) { return static_cast<uint8_t>(e.kind | e.letterCase << 4); }

// Languages scored side by side: they give every character the same kind (all are written in Latin
// letters, or none is), so a value's word and case state is one for all of them. A group symbol
// stands for one symbol of each language; each table holds the languages' terms next to each other
// ([... * count + l]), so that one step reads them all from one place. Symbol 0 is the boundary.
struct Group {
  size_t count;        // languages
  size_t symbols;
  uint16_t asciiWord;  // the group symbol of an ASCII word (kAsciiWord in each language)
  const uint16_t* symbolOf;  // by character index
  const uint8_t* kindOf;     // by character index: KindAndCase
  const float* emit;   // a class symbol's share for the character, by character index
  const float* pairs;  // log2 P(b | a), by a * symbols + b
  const float* toSpace;   // log2 P(boundary | a), by a; 0 after the boundary (no term)
  const float* caseBits;  // by (previous pattern * 4 + pattern) * count + l
  // The group symbols of kCounted's classes (kNoSymbol where the page has none of the class), and
  // the languages' repeat shares of them, by [k * count + l]; null when the page has none of them.
  uint16_t counted[4];
  const float* repeatShare;
};
constexpr uint16_t kNoSymbol = 0xFFFF;

// A group of a page's languages with its tables.
struct PageGroup {
  Group group;
  size_t members[kMaxLanguages];  // each language's place among the page's
  std::vector<uint16_t> symbolOf;
  std::vector<uint8_t> kindOf;
  std::vector<float> emit, pairs, toSpace, caseBits, repeatShare;
};

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
// The tables of a group grow with the square of its symbols: past this many, its languages are
// scored apart (each alone has at most its own symbols and the classes).
constexpr size_t kMaxGroupSymbols = 512;

// The group of `count` languages (of one kind) reading the characters chars[index] (kNoCharacter
// where the page decodes none); null when the languages together have too many symbols.
std::unique_ptr<PageGroup> MakeGroup(const Model* const* models, size_t count, const std::vector<char32_t>& chars,
                                     const Model& shared) {
  auto g = std::make_unique<PageGroup>();
  std::map<std::vector<uint16_t>, uint16_t> ids;
  std::vector<std::vector<uint16_t>> symbols;  // each group symbol's languages' symbols
  auto Id = [&](const std::vector<uint16_t>& own) {
    const auto added = ids.emplace(own, static_cast<uint16_t>(symbols.size()));
    if (added.second) symbols.push_back(own);
    return added.first->second;
  };
  Id(std::vector<uint16_t>(count, kBoundary));
  const uint16_t asciiWord = Id(std::vector<uint16_t>(count, kAsciiWord));
  g->symbolOf.resize(chars.size());
  g->kindOf.resize(chars.size());
  g->emit.resize(chars.size() * count);
  std::vector<uint16_t> own(count);
  Entry e{};
  for (size_t i = 0; i < chars.size(); ++i) {
    for (size_t l = 0; l < count; ++l) {
      e = chars[i] == kNoCharacter ? Entry{kControl, kUndecodable, 0, 0.0f}
                                   : models[l]->entry(chars[i], AskIcu(chars[i]), shared);
      own[l] = e.symbol;
      g->emit[i * count + l] = e.emitBits;
    }
    g->symbolOf[i] = e.kind == kAsciiLetter ? e.symbol : Id(own);
    g->kindOf[i] = KindAndCase(e);  // alike in all
  }
  const size_t n = symbols.size();
  if (count > 1 && n > kMaxGroupSymbols) return nullptr;
  g->pairs.resize(n * n * count);
  g->toSpace.resize(n * count);
  g->caseBits.resize(kCaseStates * 4 * count);
  for (size_t l = 0; l < count; ++l) {
    const Model& m = *models[l];
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = 0; b < n; ++b) g->pairs[(a * n + b) * count + l] = m.bigram(symbols[a][l], symbols[b][l]);
      g->toSpace[a * count + l] = m.toSpace()[symbols[a][l]];
    }
    for (size_t p = 0; p < kCaseStates * 4; ++p) g->caseBits[p * count + l] = m.caseTable()[p];
  }
  // A counted class's character is its class symbol in every language (Model::entry).
  uint16_t counted[4];
  for (size_t k = 0; k < 4; ++k) {
    const auto it = ids.find(std::vector<uint16_t>(count, kCounted[k]));
    counted[k] = it == ids.end() ? kNoSymbol : it->second;
    if (counted[k] == kNoSymbol) continue;
    g->repeatShare.resize(4 * count);
    for (size_t l = 0; l < count; ++l) g->repeatShare[k * count + l] = models[l]->repeatShares()[k];
  }
  g->group = {count, n, asciiWord, g->symbolOf.data(), g->kindOf.data(), g->emit.data(), g->pairs.data(),
              g->toSpace.data(), g->caseBits.data(), {counted[0], counted[1], counted[2], counted[3]},
              g->repeatShare.empty() ? nullptr : g->repeatShare.data()};
  return g;
}

// The one-language group of a dense `model` over its own symbols, for characters read by the caller.
Group ModelGroup(const Model& model, const uint16_t* symbolOf, const uint8_t* kindOf, const float* emit) {
  return {1, model.symbols(), kAsciiWord, symbolOf, kindOf, emit, model.bigrams(), model.toSpace(), model.caseTable(),
          {kCounted[0], kCounted[1], kCounted[2], kCounted[3]}, model.repeatShares()};
}

struct State {
  std::vector<std::unique_ptr<Model>> models;  // kLanguages' order; the first is the shared Latin model
  std::array<std::vector<PageLanguage>, kCodePageCount> pages;
  std::array<std::vector<std::unique_ptr<PageGroup>>, kCodePageCount> groups;
  std::array<double, kCodePageCount> priorBits;
  std::unique_ptr<PageGroup> english;  // the shared Latin model alone, reading ASCII
};

const State& Built() {
  static const State* kState = [] {
    EnsureTables();
    CountIcuCall();
    auto* s = new State;
    for (const LanguageData* data : kLanguages) s->models.emplace_back(new Model(*data, s->models.empty()));
    const Model* sharedModel = s->models[0].get();
    const Model& shared = *sharedModel;
    std::vector<char32_t> ascii(128);
    for (char32_t c = 0; c < 128; ++c) ascii[c] = c;
    s->english = MakeGroup(&sharedModel, 1, ascii, shared);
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
        s->pages[p].push_back(PageLanguage{m, index, std::log2(m->data().share / total)});
      }
      // The character of each index (CharIndex), where the page decodes one.
      std::vector<char32_t> chars(Info(page).multiByte ? kMultiByteIndices : 256, kNoCharacter);
      for (unsigned b = 0; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        const DecodedChar d = DecodeChar(page, &byte, 1);
        if (d.valid && !d.truncated) chars[b] = d.cp;
      }
      if (Info(page).multiByte) {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
          for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const uint8_t bytes[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
            const DecodedChar d = DecodeChar(page, bytes, 2);
            if (d.valid && !d.truncated && d.length == 2) chars[kPairIndex + (lead - 0x81) * kTrailSpan + (trail - 0x40)] = d.cp;
          }
        }
        chars[kRareIndex] = 0xFFFF;  // forms GBK-era taggers never wrote
      }
      // The languages written in Latin letters, then the others: each kind a group.
      for (const bool latin : {true, false}) {
        const Model* members[kMaxLanguages];
        size_t places[kMaxLanguages];
        size_t count = 0;
        for (size_t l = 0; l < models.size(); ++l) {
          if (models[l]->data().latin != latin) continue;
          places[count] = l;
          members[count++] = models[l];
        }
        if (count == 0) continue;
        if (auto group = MakeGroup(members, count, chars, shared)) {
          std::copy(places, places + count, group->members);
          s->groups[p].push_back(std::move(group));
          continue;
        }
        for (size_t j = 0; j < count; ++j) {
          s->groups[p].push_back(MakeGroup(&members[j], 1, chars, shared));
          s->groups[p].back()->members[0] = places[j];
        }
      }
    }
    return s;
  }();
  return *kState;
}

// Scores one value, its characters' indices, under the languages of group `g` side by side, in bits,
// into out[0..g.count): each language's sum gets the very terms, in the same order, that it would get
// scored alone, and the sums are independent chains of additions, which the processor overlaps.
// kRepeats: the group has repeat shares (g.repeatShare); without, the loop has no check for them.
template <size_t count, typename Index, bool kRepeats>  // count: g.count, known to the compiler
void ScoreGroup(const Group& g, const Index* indices, size_t n, const Model& shared, double* out) {
  const bool classShare = (gTerms & kTermClassShare) != 0, caseTerm = (gTerms & kTermCase) != 0;
  double bits[kMaxLanguages];
  for (size_t l = 0; l < count; ++l) bits[l] = 0;
  auto Add = [&](const float* terms) {
    for (size_t l = 0; l < count; ++l) bits[l] += terms[l];
  };
  size_t prev = 0;
  WordCase word, asciiWord;  // the word in progress; its part in ASCII letters (the shared Latin model's)
  // The pattern of the value's last word with one (of its last part with one: a word's parts in and
  // out of ASCII letters each take P(pattern | the word before), as a word alone would).
  size_t previousCase = kFirstWord;
  int partCase = -1;  // the last such part's of the word in progress
  bool inAscii = false;
  uint16_t asciiPrev = kBoundary;
  auto EndAscii = [&] {
    if (!inAscii) return;
    inAscii = false;
    const int pattern = ChainPattern(asciiWord, previousCase);
    const float ends = shared.dense(asciiPrev, kBoundary) + shared.caseBits(previousCase, pattern);
    for (size_t l = 0; l < count; ++l) bits[l] += ends;
    if (pattern >= 0) partCase = pattern;
  };
  auto EndCase = [&] {  // a case pattern adds nothing when the word has none, or the term is off
    const int pattern = ChainPattern(word, previousCase);
    if (pattern >= 0 && caseTerm) Add(&g.caseBits[(previousCase * 4 + static_cast<size_t>(pattern)) * count]);
    if (pattern >= 0) partCase = pattern;
    word = WordCase{};
  };
  auto EndWord = [&] {
    if (partCase >= 0) previousCase = static_cast<size_t>(partCase);
    partCase = -1;
  };
  for (size_t i = 0; i < n; ++i) {
    const size_t index = indices[i];
    const uint16_t symbol = g.symbolOf[index];
    const uint8_t kind = g.kindOf[index] & 15, letterCase = g.kindOf[index] >> 4;
    if (kind == kAsciiLetter) {
      if (!inAscii) {
        EndCase();
        Add(&g.pairs[(prev * g.symbols + g.asciiWord) * count]);
        prev = g.asciiWord;
        inAscii = true;
        asciiPrev = kBoundary;
        asciiWord = WordCase{};
      }
      const float letter = shared.dense(asciiPrev, symbol);
      for (size_t l = 0; l < count; ++l) bits[l] += letter;
      asciiPrev = symbol;
      asciiWord.add(letterCase);
      continue;
    }
    EndAscii();
    if (kind != kWordChar) {  // a space (a word boundary) or punctuation (a symbol)
      EndCase();
      EndWord();
    }
    if (kind == kSpace) {
      Add(&g.toSpace[prev * count]);
      prev = 0;
      continue;
    }
    const float* pair = &g.pairs[(prev * g.symbols + symbol) * count];
    const float* emit = &g.emit[index * count];
    if (kRepeats && i > 0 && indices[i - 1] == index && kind == kWordChar) {
      // The character after itself (rare): a counted class's share is its repeat's.
      const uint16_t* k = std::find(g.counted, g.counted + 4, symbol);
      if (k != g.counted + 4) {
        const float* r = &g.repeatShare[static_cast<size_t>(k - g.counted) * count];
        for (size_t l = 0; l < count; ++l) bits[l] += pair[l] + (classShare ? RepeatBits(r[l], emit[l]) : 0.0f);
        prev = symbol;
        word.add(letterCase);
        continue;
      }
    }
    for (size_t l = 0; l < count; ++l) bits[l] += pair[l] + (classShare ? emit[l] : 0.0f);
    prev = symbol;
    if (kind == kWordChar) word.add(letterCase);
  }
  EndAscii();
  EndCase();
  Add(&g.toSpace[prev * count]);
  for (size_t l = 0; l < count; ++l) out[l] = bits[l];
}

// ScoreGroup with the group's languages counted at compile time, so that the sums stay in registers.
template <typename Index, size_t... kLess>
void ScoreAnyGroup(const Group& g, const Index* indices, size_t n, const Model& shared, double* out,
                   std::index_sequence<kLess...>) {
  // A single-byte page (bytes for indices) decodes no counted class: its groups have no repeat shares.
  constexpr bool kMayRepeat = !std::is_same<Index, uint8_t>::value;
  static constexpr void (*kScore[])(const Group&, const Index*, size_t, const Model&, double*) = {
      &ScoreGroup<kLess + 1, Index, false>...};
  static constexpr void (*kScoreRepeats[])(const Group&, const Index*, size_t, const Model&, double*) = {
      &ScoreGroup<kLess + 1, Index, kMayRepeat>...};
  (g.repeatShare != nullptr ? kScoreRepeats : kScore)[g.count - 1](g, indices, n, shared, out);
}
template <typename Index>
void Score(const Group& g, const Index* indices, size_t n, const Model& shared, double* out) {
  ScoreAnyGroup(g, indices, n, shared, out, std::make_index_sequence<kMaxLanguages>());
}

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
  if (languages.size() == 1 && bits[0] > -1e300) return bits[0];  // the sum's one term is exp2(0) = 1, its log2 0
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
  const auto& groups = s.groups[static_cast<size_t>(page)];
  const Model& shared = *s.models[0];
  thread_local std::vector<uint32_t> buffer;
  double perLanguage[kMaxLanguages] = {};
  const bool singleByte = !Info(page).multiByte;
  for (size_t v = 0; v < count; ++v) {
    // A single-byte page's character indices are the bytes themselves.
    ptrdiff_t n = static_cast<ptrdiff_t>(values[v].size);
    if (!singleByte) {
      if (buffer.size() < values[v].size) buffer.resize(values[v].size);
      n = Indices(page, values[v], buffer.data());
      if (n < 0) return false;
    }
    const uint32_t* indices = buffer.data();
    const uint8_t* bytes = values[v].data;
    // Every language of the page decodes the same characters: the first group's kinds tell.
    const uint8_t* kinds = groups.empty() ? nullptr : groups[0]->group.kindOf;
    uint32_t high = 0;
    bool undecodable = false;
    for (ptrdiff_t i = 0; kinds && i < n; ++i) {
      const uint32_t index = singleByte ? bytes[i] : indices[i];
      high |= index;
      undecodable = undecodable || (kinds[index] & 15) == kUndecodable;
    }
    if (undecodable) return false;
    const bool ascii = high < 0x80;
    auto ScoreAs = [&](const Group& g, double* out) {
      if (singleByte) {
        Score(g, bytes, static_cast<size_t>(n), shared, out);
      } else {
        Score(g, indices, static_cast<size_t>(n), shared, out);
      }
    };
    // An ASCII value is in the tag's language or in English, which tags of every page hold.
    double english = AsciiBits::kUnknown;
    auto English = [&] {
      double* cached = cache ? cache->slot(v, AsciiBits::kSlots - 1) : &english;
      if (*cached == AsciiBits::kUnknown) {
        ScoreAs(s.english->group, cached);
        *cached += kOtherLanguageBits;
      }
      return *cached;
    };
    for (const auto& pg : groups) {
      // An ASCII value's bits are known in each language an earlier page has: a group all of whose
      // languages are known is not scored (its scores would be the same).
      const size_t k = pg->group.count;
      const bool cached = ascii && cache;
      size_t unknown = k;
      for (size_t j = 0; cached && j < k; ++j) unknown -= *cache->slot(v, languages[pg->members[j]].index) != AsciiBits::kUnknown;
      double own[kMaxLanguages];
      if (unknown > 0) ScoreAs(pg->group, own);
      for (size_t j = 0; j < k; ++j) {
        const size_t l = pg->members[j];
        if (cached && *cache->slot(v, languages[l].index) != AsciiBits::kUnknown) {
          perLanguage[l] += *cache->slot(v, languages[l].index);
          continue;
        }
        const double valueBits =
            !ascii ? own[j] : (gTerms & kTermEnglish) ? LogSum(own[j] + kOwnLanguageBits, English()) : own[j];
        if (ascii && cache) *cache->slot(v, languages[l].index) = valueBits;
        perLanguage[l] += valueBits;
      }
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
  // The models with tables of their pairs, made by the first UTF-8 value judged beside legacy values.
  static const std::vector<std::unique_ptr<Model>> kDense = [] {
    std::vector<std::unique_ptr<Model>> dense;
    for (const LanguageData* d : kLanguages) dense.emplace_back(new Model(*d, true));
    return dense;
  }();
  const std::vector<PageLanguage>& languages = s.pages[static_cast<size_t>(page)];
  double perLanguage[kMaxLanguages];
  std::vector<uint16_t> symbolOf;
  std::vector<uint8_t> kindOf;
  std::vector<float> emit;
  std::vector<uint32_t> order;
  for (size_t l = 0; l < languages.size(); ++l) {
    symbolOf.clear();
    kindOf.clear();
    emit.clear();
    order.clear();
    UChar32 cp = 0;
    char32_t last = 0x110000;  // none yet
    // A character after itself is read at the index before it (a repeat is the same index twice).
    for (int32_t i = 0; i < static_cast<int32_t>(size);) {
      U8_NEXT(data, i, static_cast<int32_t>(size), cp);
      const char32_t c = cp < 0 ? 0xFFFD : static_cast<char32_t>(cp);
      const Entry e = kDense[languages[l].index]->entry(c, Classify(c), *s.models[0]);
      order.push_back(c == last ? order.back() : static_cast<uint32_t>(kindOf.size()));
      last = c;
      symbolOf.push_back(e.symbol);
      kindOf.push_back(KindAndCase(e));
      emit.push_back(e.emitBits);
    }
    Score(ModelGroup(*kDense[languages[l].index], symbolOf.data(), kindOf.data(), emit.data()), order.data(),
          order.size(), *s.models[0],
          &perLanguage[l]);
    perLanguage[l] += (gTerms & kTermLanguageShare) ? languages[l].shareBits : 0.0;
  }
  return Mixture(perLanguage, languages);
}

const char* BestLanguage(CodePage page, const ByteView& value) {
  const State& s = Built();
  const std::vector<PageLanguage>& languages = s.pages[static_cast<size_t>(page)];
  std::vector<uint32_t> indices(value.size);
  const ptrdiff_t n = Indices(page, value, indices.data());
  if (n < 0) return nullptr;
  double bits[kMaxLanguages];
  for (const auto& pg : s.groups[static_cast<size_t>(page)]) {
    double own[kMaxLanguages];
    Score(pg->group, indices.data(), static_cast<size_t>(n), *s.models[0], own);
    for (size_t j = 0; j < pg->group.count; ++j) bits[pg->members[j]] = own[j];
  }
  const char* best = nullptr;
  double top = -1e300;
  for (size_t l = 0; l < languages.size(); ++l) {
    if (bits[l] + languages[l].shareBits > top) {
      top = bits[l] + languages[l].shareBits;
      best = languages[l].model->data().code;
    }
  }
  return best;
}

}  // namespace encoding
}  // namespace android
