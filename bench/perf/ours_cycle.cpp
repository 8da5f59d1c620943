// The parser's cycle, through the shared library's nine functions as a caller uses them.
#include <cstring>  // strlen
#include <vector>

#include "cycle.h"
#include "id3_parser.h"

namespace id3perf {

CycleResult OursCycle(const uint8_t* data, size_t size) {
  CycleResult result;
  void* parser = nullptr;
  ID3ParserCreatParser(&parser);
  ID3ParserParseV1(parser, data, static_cast<unsigned int>(size));

  unsigned int count = 0;
  ID3ParserGetSize(parser, &count);
  // A caller's own records: on the stack for any real tag, so that the cycle counts only the
  // library's allocations.
  metadata onStack[32];
  std::vector<metadata> onHeap;
  metadata* records = onStack;
  if (count > sizeof(onStack) / sizeof(onStack[0])) {
    onHeap.resize(count);
    records = onHeap.data();
  }
  ID3ParserGetTag(parser, records);
  result.fields = count;
  for (unsigned int i = 0; i < count; ++i) result.textBytes += std::strlen(records[i].value);

  unsigned int pictureSize = 0;
  char* mime = nullptr;
  const void* picture = ID3ParserGetAlbumArt(parser, &pictureSize, &mime);
  if (picture) {
    result.pictureBytes = pictureSize;
    result.pictureByte = pictureSize ? *static_cast<const unsigned char*>(picture) : 0;
  }
  result.mimeBytes = std::strlen(mime);
  result.version = ID3ParserGetVersion(parser);
  ID3ParserDeleteParser(parser);
  return result;
}

}  // namespace id3perf
