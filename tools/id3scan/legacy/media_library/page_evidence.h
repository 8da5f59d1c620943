// COPY of platform/media_library/include/media_library/page_evidence.h on branch i19-model, with
// legacy/page_evidence_stub.cpp: delete both when that branch is merged.
// How well each candidate code page explains a sample of legacy tag text, in bits, and the posterior
// over the pages that the detector's choice rests on. For tools that must know how sure the
// detector is (and for judging several tags together, such as the tracks of one album).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace android {
namespace encoding {

// One candidate page's evidence for a sample.
struct PageEvidence {
  const char* page;       // the page's ICU converter name, as the code page table names it
  bool decodes;           // false: some value does not decode in this page; the bits mean nothing
  double priorBits;       // log2 P(page)
  double likelihoodBits;  // log2 P(reading | page)
  // The first page of the table whose reading of the sample is this page's, to the character (its
  // own index when none before it is). Pages that read a sample alike cannot be told apart by it:
  // Decide's confidence is that of the reading, the shares of all its pages together.
  size_t sameReadingAs;
};

// The evidence of every candidate page, in the table's order, for the legacy values of one tag
// (values holding a byte above 0x7F; ASCII values of the tag may follow, for their words).
std::vector<PageEvidence> WeighPages(const std::string_view* values, size_t count);

// Adds `more` into `total` page by page: likelihoods add, the prior is counted once, a page that
// cannot decode either sample cannot decode the pool. `total` empty: becomes `more`.
void PoolEvidence(std::vector<PageEvidence>* total, const std::vector<PageEvidence>& more);

struct PageGuess {
  const char* page = nullptr;      // null when no page decodes
  double confidence = 0;           // posterior of `page` over the candidates, 0..1
  const char* runnerUp = nullptr;  // the next most probable page, or null
  double runnerUpConfidence = 0;
};

// The posterior over the pages that decode (softmax of prior + likelihood). For one tag's evidence
// its page is the page the detector chooses for that tag.
PageGuess Decide(const std::vector<PageEvidence>& evidence);

// Converts `value` from `page` (an ICU name as in PageEvidence) to UTF-8 as the detector does:
// bytes that do not decode become U+FFFD. False for a page that is not a candidate.
bool ConvertFromPage(const char* page, std::string_view value, std::string* utf8);

}  // namespace encoding
}  // namespace android
