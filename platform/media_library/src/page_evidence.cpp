// The model's bits per page, their posterior, and the choice that rests on them.
#include "media_library/page_evidence.h"

#include <cmath>
#include <cstring>

#include "code_page.h"
#include "legacy_converter.h"
#include "page_choice.h"
#include "text_model.h"
#include "utf8/byte_writer.h"

namespace android {
namespace encoding {

// Posterior sharpness: the factor on the bits before the softmax (the inverse of a temperature),
// fitted on the development part (`detector_accuracy --fit` prints the value that gives its right
// pages the highest likelihood: 0.796 for the present text model, here rounded).
extern const double kSharpness = 0.8;

namespace {

// Judging more text than this changes no choice but costs time: a long value (a frame can hold
// megabytes) is judged on its start, and values past the budget are not judged at all.
constexpr size_t kMaxSampleBytes = 4096;

std::vector<ByteView> Cut(const ByteView* values, size_t count) {
  std::vector<ByteView> cut;
  size_t budget = kMaxSampleBytes;
  for (size_t v = 0; v < count && budget > 0; ++v) {
    const size_t n = values[v].size < budget ? values[v].size : budget;
    cut.push_back(ByteView{values[v].data, n});
    budget -= n;
  }
  return cut;
}

// True when two pages that decode the values read them to the same characters.
bool SameReading(CodePage a, CodePage b, const std::vector<ByteView>& values) {
  for (const ByteView& value : values) {
    for (size_t i = 0; i < value.size;) {
      const DecodedChar ca = DecodeChar(a, value.data + i, value.size - i);
      const DecodedChar cb = DecodeChar(b, value.data + i, value.size - i);
      if (ca.cp != cb.cp || ca.length != cb.length || ca.truncated != cb.truncated) return false;
      i += ca.length;
    }
  }
  return true;
}

// `readings`: find each page's first page of the same reading (the choice alone does not need it).
std::vector<PageEvidence> Weigh(const ByteView* values, size_t count, bool readings) {
  EnsureTextModel();
  const std::vector<ByteView> cut = Cut(values, count);
  std::vector<PageEvidence> evidence(kCodePageCount);
  AsciiBits ascii(cut.size());
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    PageEvidence& p = evidence[i];
    p.page = Info(page).icuName;
    p.priorBits = PriorBits(page);
    p.likelihoodBits = 0;
    p.decodes = ReadingBits(page, cut.data(), cut.size(), &p.likelihoodBits, &ascii);
    p.sameReadingAs = i;
    for (size_t earlier = 0; readings && earlier < i && p.decodes; ++earlier) {
      if (evidence[earlier].decodes && SameReading(static_cast<CodePage>(earlier), page, cut)) {
        p.sameReadingAs = earlier;
        break;
      }
    }
  }
  return evidence;
}

// The chance that a value with letters beyond ASCII is in another language than the rest of its tag:
// a stated estimate (tags are mostly in one language; English, the common other one, is mostly ASCII).
constexpr double kOtherLanguage = 1.0 / 8;

// The odds that a well-formed UTF-8 value of a tag whose other values are legacy text is UTF-8: a
// tagger writes a whole tag in one encoding, and a second one that rewrote some fields in UTF-8 is
// rare (a stated estimate, one in 32).
constexpr double kUtf8BesideLegacy = 1.0 / 32;

double LogSum(double a, double b) { return std::fmax(a, b) + std::log2(1 + std::exp2(-std::fabs(a - b))); }

// The first page of the highest bits among those that decode; windows-1252 when none does.
CodePage Best(const std::vector<PageEvidence>& evidence) {
  size_t best = 0;
  bool found = false;
  for (size_t i = 0; i < evidence.size(); ++i) {
    const double bits = evidence[i].priorBits + evidence[i].likelihoodBits;
    if (evidence[i].decodes && (!found || bits > evidence[best].priorBits + evidence[best].likelihoodBits)) {
      best = i;
      found = true;
    }
  }
  return found ? static_cast<CodePage>(best) : CodePage::kWindows1252;
}

}  // namespace

CodePage ChooseCodePage(const ByteView* values, size_t count) { return Best(Weigh(values, count, false)); }

CodePage ChooseCodePageForTag(const ByteView* legacy, size_t legacyCount, const ByteView* utf8, size_t utf8Count,
                              bool* join) {
  for (size_t i = 0; i < utf8Count; ++i) join[i] = false;
  const CodePage page = ChooseCodePage(legacy, legacyCount);
  if (utf8Count == 0) return page;
  std::vector<ByteView> all(legacy, legacy + legacyCount);
  bool joined = false;
  for (size_t i = 0; i < utf8Count; ++i) {
    const std::vector<ByteView> value = Cut(&utf8[i], 1);
    double asLegacy = 0;
    if (!ReadingBits(page, value.data(), 1, &asLegacy)) continue;
    // Its UTF-8 reading: text in the tag's language, or (kOtherLanguage) in any language, each page's
    // by its prior; before the text, kUtf8BesideLegacy against the legacy reading.
    size_t n = value[0].size;
    while (n > 0 && n < utf8[i].size && (utf8[i].data[n] & 0xC0) == 0x80) --n;  // cut between characters
    double anyLanguage = -1e300;
    for (size_t p = 0; p < kCodePageCount; ++p) {
      const CodePage other = static_cast<CodePage>(p);
      anyLanguage = LogSum(anyLanguage, PriorBits(other) + Utf8Bits(other, utf8[i].data, n));
    }
    const double tagLanguage = Utf8Bits(page, utf8[i].data, n) + std::log2(1 - kOtherLanguage);
    const double asUtf8 = std::log2(kUtf8BesideLegacy) + LogSum(tagLanguage, anyLanguage + std::log2(kOtherLanguage));
    join[i] = asLegacy > asUtf8;
    if (join[i]) all.push_back(utf8[i]);
    joined = joined || join[i];
  }
  return joined ? ChooseCodePage(all.data(), all.size()) : page;
}

std::vector<PageEvidence> WeighPages(const std::string_view* values, size_t count) {
  std::vector<ByteView> views(count);
  for (size_t i = 0; i < count; ++i) {
    views[i] = ByteView{reinterpret_cast<const uint8_t*>(values[i].data()), values[i].size()};
  }
  return Weigh(views.data(), count, true);
}
void PoolEvidence(std::vector<PageEvidence>* total, const std::vector<PageEvidence>& more) {
  if (total->empty()) {
    *total = more;
    return;
  }
  std::vector<PageEvidence>& pool = *total;
  std::vector<size_t> before(pool.size());
  for (size_t i = 0; i < pool.size(); ++i) before[i] = pool[i].sameReadingAs;
  for (size_t i = 0; i < pool.size() && i < more.size(); ++i) {
    pool[i].decodes = pool[i].decodes && more[i].decodes;
    pool[i].likelihoodBits += more[i].likelihoodBits;
  }
  // Two pages read the pool alike when they read both parts alike; a page's first such page is the
  // first with the same reading in each part.
  for (size_t i = 0; i < pool.size() && i < more.size(); ++i) {
    const size_t inTotal = before[i], inMore = more[i].sameReadingAs;
    size_t first = i;
    for (size_t j = 0; j < i; ++j) {
      if (pool[j].decodes && before[j] == inTotal && more[j].sameReadingAs == inMore) {
        first = j;
        break;
      }
    }
    pool[i].sameReadingAs = first;
  }
}

PageGuess Decide(const std::vector<PageEvidence>& evidence) {
  PageGuess guess;
  double top = 0;
  size_t best = evidence.size();
  for (size_t i = 0; i < evidence.size(); ++i) {
    const double bits = evidence[i].priorBits + evidence[i].likelihoodBits;
    if (evidence[i].decodes && (best == evidence.size() || bits > top)) {
      best = i;
      top = bits;
    }
  }
  if (best == evidence.size()) return guess;
  // Each reading's share: the sum over its pages.
  std::vector<double> share(evidence.size(), 0.0);
  double sum = 0;
  for (size_t i = 0; i < evidence.size(); ++i) {
    if (!evidence[i].decodes) continue;
    const double s = std::exp2(kSharpness * (evidence[i].priorBits + evidence[i].likelihoodBits - top));
    share[evidence[i].sameReadingAs < evidence.size() ? evidence[i].sameReadingAs : i] += s;
    sum += s;
  }
  const size_t bestReading = evidence[best].sameReadingAs < evidence.size() ? evidence[best].sameReadingAs : best;
  size_t second = evidence.size();
  for (size_t i = 0; i < evidence.size(); ++i) {
    if (i == bestReading || !evidence[i].decodes || evidence[i].sameReadingAs != i) continue;
    if (second == evidence.size() || share[i] > share[second]) second = i;
  }
  guess.page = evidence[best].page;
  guess.confidence = share[bestReading] / sum;
  if (second != evidence.size()) {
    guess.runnerUp = evidence[second].page;
    guess.runnerUpConfidence = share[second] / sum;
  }
  return guess;
}

bool ConvertFromPage(const char* page, std::string_view value, std::string* utf8) {
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage candidate = static_cast<CodePage>(i);
    if (page == nullptr || std::strcmp(page, Info(candidate).icuName) != 0) continue;
    EnsureTables();
    LegacyConverter converter(candidate);
    utf8->resize(LegacyConverter::MaxOutput(value.size()));
    ByteWriter writer(&(*utf8)[0], utf8->size());
    converter.convert(reinterpret_cast<const uint8_t*>(value.data()), value.size(), &writer);  // room for all
    utf8->resize(writer.size());
    return true;
  }
  return false;
}

}  // namespace encoding
}  // namespace android
