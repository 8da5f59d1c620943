// The detector's verdicts as bits per page, and their posterior.
#include "media_library/page_evidence.h"

#include <cmath>
#include <cstring>

#include "code_page.h"
#include "encoding_choice.h"
#include "legacy_converter.h"
#include "utf8/byte_writer.h"

namespace android {
namespace encoding {
namespace {

// No page is favoured before the text is read: each of the candidates is equally likely.
const double kUniformPriorBits = -std::log2(static_cast<double>(kCodePageCount));

// Posterior sharpness: the factor on the bits before the softmax, fitted on the development part
// (`detector_accuracy --fit` prints the value that gives its pages the highest likelihood).
constexpr double kSharpness = 2.27;

// Below the evidence of a page that ties another on letter pairs but loses on the plausibility
// score, so that the earlier page in the table does not take the tie the score decided.
constexpr double kTieBreakBits = 1e-6;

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

}  // namespace

std::vector<PageEvidence> WeighPages(const std::string_view* values, size_t count) {
  std::vector<ByteView> views(count);
  for (size_t i = 0; i < count; ++i) {
    views[i] = ByteView{reinterpret_cast<const uint8_t*>(values[i].data()), values[i].size()};
  }
  Explanation e;
  const CodePage chosen = ExplainCodePage(views.data(), count, &e);
  std::vector<PageEvidence> evidence(kCodePageCount);
  const bool latinChosen = Info(chosen).family == Family::kLatin && e.pages[static_cast<size_t>(chosen)].decodable;
  // The Latin pages, when one of them wins, are set apart by letter-pair evidence (half bits) on top
  // of the winning plausibility score.
  const PageVerdict& winner = e.pages[static_cast<size_t>(chosen)];
  float latinTop = winner.score;  // the best plausibility score: a Latin page won it
  for (const PageVerdict& v : e.pages) {
    if (v.latinRound && v.decodable && v.score > latinTop) latinTop = v.score;
  }
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const PageVerdict& v = e.pages[i];
    PageEvidence& p = evidence[i];
    p.page = Info(static_cast<CodePage>(i)).icuName;
    p.decodes = v.decodable;
    p.priorBits = kUniformPriorBits;
    p.likelihoodBits = v.score;
    p.sameReadingAs = i;
    for (size_t earlier = 0; earlier < i && v.decodable; ++earlier) {
      if (evidence[earlier].decodes && SameReading(static_cast<CodePage>(earlier), static_cast<CodePage>(i), views)) {
        p.sameReadingAs = earlier;
        break;
      }
    }
    if (latinChosen && v.latinRound && v.decodable) {
      p.likelihoodBits = latinTop + (v.letterPairs - winner.letterPairs) / 2.0;
      if (v.letterPairs == winner.letterPairs && i != static_cast<size_t>(chosen)) p.likelihoodBits -= kTieBreakBits;
    }
  }
  return evidence;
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
