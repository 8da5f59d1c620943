// The detector as id3fix uses it, through one seam: tests put a judge of their own in its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "media_library/page_evidence.h"

namespace id3fix {

using android::encoding::PageEvidence;
using android::encoding::PageGuess;

struct PageJudge {
  std::vector<PageEvidence> (*weigh)(const std::string_view* values, size_t count) = android::encoding::WeighPages;
  void (*pool)(std::vector<PageEvidence>* total, const std::vector<PageEvidence>& more) =
      android::encoding::PoolEvidence;
  PageGuess (*decide)(const std::vector<PageEvidence>& evidence) = android::encoding::Decide;
  bool (*convert)(const char* page, std::string_view value, std::string* utf8) = android::encoding::ConvertFromPage;
};

}  // namespace id3fix
