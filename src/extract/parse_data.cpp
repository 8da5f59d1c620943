#include "parse_data.h"

#include "../interface/id3_parser_context.h"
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

// An iterator over the row's first id, or its second when the first finds no frame; null when
// neither does. The caller deletes it.
android::ID3::Iterator* FindFrame(const android::ID3& id3, const TagMapRow& row) {
  auto* it = new android::ID3::Iterator(id3, row.first);
  if (it->done()) {
    delete it;
    it = new android::ID3::Iterator(id3, row.second);
  }
  if (it->done()) {
    delete it;
    return nullptr;
  }
  return it;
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
    android::ID3::Iterator* it = FindFrame(*context->id3, row);
    if (!it) continue;
    android::String8 text;
    it->getString(&text, nullptr);
    delete it;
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
