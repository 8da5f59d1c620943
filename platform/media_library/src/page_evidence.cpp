// Provisional evidence over the detector's plausibility scores, until the detector reports bits of
// its own: each page's score counts as kBitsPerPoint bits of likelihood, every page has the same
// prior, and the page the detector chooses (whose choice may rest on its Latin letter-pair round
// rather than the score alone) is lifted to one bit above the best other page when the score put it
// lower, so that Decide names the detector's choice.
#include "media_library/page_evidence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>  // strcmp

#include "encoding_choice.h"
#include "legacy_converter.h"
#include "utf8/byte_writer.h"

namespace android {
namespace encoding {
namespace {

// One plausibility point is worth about one bit: a clear word of a page's script scores a few
// points, as its letters are a few bits likelier in that page's languages than in another's.
constexpr double kBitsPerPoint = 1.0;

bool FindPage(const char* name, CodePage* page) {
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage candidate = static_cast<CodePage>(i);
    if (std::strcmp(Info(candidate).icuName, name) == 0) {
      *page = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<PageEvidence> WeighPages(const std::string_view* values, size_t count) {
  std::vector<ByteView> views(count);
  for (size_t i = 0; i < count; ++i) {
    views[i] = ByteView{reinterpret_cast<const uint8_t*>(values[i].data()), values[i].size()};
  }
  Explanation explanation;
  const CodePage chosen = ExplainCodePage(views.data(), count, &explanation);
  std::vector<PageEvidence> evidence;
  evidence.reserve(explanation.pages.size());
  double bestOther = -INFINITY;
  for (const PageVerdict& verdict : explanation.pages) {
    evidence.push_back(PageEvidence{Info(verdict.page).icuName, verdict.decodable, 0.0,
                                    verdict.decodable ? verdict.score * kBitsPerPoint : 0.0});
    if (verdict.decodable && verdict.page != chosen) bestOther = std::max(bestOther, evidence.back().likelihoodBits);
  }
  for (size_t i = 0; i < explanation.pages.size(); ++i) {
    if (explanation.pages[i].page == chosen && evidence[i].decodes && std::isfinite(bestOther)) {
      evidence[i].likelihoodBits = std::max(evidence[i].likelihoodBits, bestOther + 1.0);
    }
  }
  return evidence;
}

void PoolEvidence(std::vector<PageEvidence>* total, const std::vector<PageEvidence>& more) {
  if (total->empty()) {
    *total = more;
    return;
  }
  for (size_t i = 0; i < total->size() && i < more.size(); ++i) {
    PageEvidence& t = (*total)[i];
    t.decodes = t.decodes && more[i].decodes;
    t.likelihoodBits += more[i].likelihoodBits;
  }
}

PageGuess Decide(const std::vector<PageEvidence>& evidence) {
  PageGuess guess;
  double best = -INFINITY;
  for (const PageEvidence& e : evidence) {
    if (e.decodes) best = std::max(best, e.priorBits + e.likelihoodBits);
  }
  if (!std::isfinite(best)) return guess;
  double sum = 0;
  for (const PageEvidence& e : evidence) {
    if (e.decodes) sum += std::exp2(e.priorBits + e.likelihoodBits - best);
  }
  // Ties go to the page listed first, as the detector breaks them.
  for (const PageEvidence& e : evidence) {
    if (!e.decodes) continue;
    const double p = std::exp2(e.priorBits + e.likelihoodBits - best) / sum;
    if (guess.page == nullptr || p > guess.confidence) {
      guess.runnerUp = guess.page;
      guess.runnerUpConfidence = guess.confidence;
      guess.page = e.page;
      guess.confidence = p;
    } else if (guess.runnerUp == nullptr || p > guess.runnerUpConfidence) {
      guess.runnerUp = e.page;
      guess.runnerUpConfidence = p;
    }
  }
  return guess;
}

bool ConvertFromPage(const char* page, std::string_view value, std::string* utf8) {
  CodePage found;
  if (!FindPage(page, &found)) return false;
  EnsureTables();
  LegacyConverter converter(found);
  utf8->resize(LegacyConverter::MaxOutput(value.size()));
  ByteWriter writer(&(*utf8)[0], utf8->size());
  const bool whole = converter.convert(reinterpret_cast<const uint8_t*>(value.data()), value.size(), &writer);
  utf8->resize(writer.size());
  return whole;
}

}  // namespace encoding
}  // namespace android
