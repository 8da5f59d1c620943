// STUB, to be deleted when platform/media_library gains page_evidence.cpp (branch i19-model): the
// header beside this file is a copy of that branch's contract, and these definitions answer "no
// page known", so that id3scan builds and shows legacy text without a page until then. Delete
// tools/id3scan/legacy/ whole and drop it from tools/id3scan/CMakeLists.txt when the real one is in.
#include "media_library/page_evidence.h"

namespace android {
namespace encoding {

std::vector<PageEvidence> WeighPages(const std::string_view*, size_t) { return {}; }

void PoolEvidence(std::vector<PageEvidence>* total, const std::vector<PageEvidence>& more) {
  if (total->empty()) *total = more;
}

PageGuess Decide(const std::vector<PageEvidence>&) { return PageGuess(); }

bool ConvertFromPage(const char*, std::string_view, std::string*) { return false; }

}  // namespace encoding
}  // namespace android
