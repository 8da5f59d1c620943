#include "parse_data.h"

#include <optional>

#include "id3_parser_context.h"
#include "media_framework/id3.h"
#include "media_library/character_encoding_detector.h"
#include "memory_source.h"
#include "os/log.h"
#include "tag_map.h"
#include "utils/string8.h"
#include "utils/strong_pointer.h"

namespace id3p {
namespace {

constexpr int kParseLogLevel = 5;
constexpr int kParseLogLine = 198;

// Makes `it` stand on the frame of the row's first id, or else of its second; false when the tag
// holds neither. Iterators are automatic objects: none outlives its row, and at most one exists.
bool FindFrame(const android::ID3& id3, const TagMapRow& row, std::optional<android::ID3::Iterator>* it) {
  it->emplace(id3, row.first);
  if ((*it)->done()) it->emplace(id3, row.second);
  return !(*it)->done();
}

}  // namespace

int ParseData(ID3ParserContext* context, const uint8_t* buffer, uint32_t length, bool ignoreV1) {
  // The old reader goes first, with the picture and MIME text handed out from it.
  delete context->id3;
  context->id3 = nullptr;
  context->mime.clear();
  context->mimeStored = false;

  android::sp<MemorySource> source(new MemorySource(buffer, length));
  {
    android::sp<android::DataSource> asDataSource(source);
    context->id3 = new android::ID3(asDataSource, ignoreV1, 0);
  }
  context->valid = context->id3->isValid() ? 1 : 0;
  if (context->valid == 0) return 0;

  for (const TagMapRow& row : kTagMap) {
    std::optional<android::ID3::Iterator> it;
    if (!FindFrame(*context->id3, row, &it)) continue;
    android::String8 text;
    it->getString(&text, nullptr);
    it.reset();
    context->detector->addTag(row.key, text.string());
    if (nLogLevel > 4) {
      LogOutput("LEVEL: %d FUNCTION: %s LINE: %d", kParseLogLevel, "ParseData", kParseLogLine);
      LogOutput("key: %s Value: %s\n", row.key, text.string());
    }
  }
  context->detector->detectAndConvert();
  return 1;
}

}  // namespace id3p
