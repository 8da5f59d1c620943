// The nine exported functions over arbitrary bytes: both parse entry points on a fresh handle and on
// one reused across inputs, then every pair, the picture and the version, each byte of them read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "id3_parser.h"
#include "read_all.h"

namespace {

using fuzzing::ReadAll;

void Query(void* handle) {
  unsigned count = 0;
  if (ID3ParserGetSize(handle, &count) != count) abort();
  std::vector<metadata> records(count + 1, metadata{nullptr, nullptr});
  ID3ParserGetTag(handle, records.data());
  for (unsigned i = 0; i < count; ++i) {
    if (!records[i].key || !records[i].value) abort();
    ReadAll(records[i].key, strlen(records[i].key));
    ReadAll(records[i].value, strlen(records[i].value));
  }
  if (records[count].key != nullptr) abort();  // past the count: untouched

  unsigned size = 0;
  char* mime = nullptr;
  const void* art = ID3ParserGetAlbumArt(handle, &size, &mime);
  if (!mime || (art == nullptr && size != 0)) abort();
  ReadAll(mime, strlen(mime));
  if (art) ReadAll(art, size);
  const int version = ID3ParserGetVersion(handle);
  if (version < 0 || version > 5) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static void* reused = [] {
    void* h = nullptr;
    ID3ParserCreatParser(&h);
    return h;
  }();
  // An exact-size heap copy, so a read one past the end is caught.
  std::vector<uint8_t> buffer(data, data + size);
  const auto length = static_cast<unsigned>(size);

  const long long probed = ID3ParserGetV2Size(nullptr, buffer.data(), length);
  if (probed < 0 || probed > 10 + 0x300000) abort();

  for (int entry = 0; entry < 2; ++entry) {
    void* fresh = nullptr;
    ID3ParserCreatParser(&fresh);
    const int result = entry == 0 ? ID3ParserParseV1(fresh, buffer.data(), length)
                                  : ID3ParserParseV2(fresh, buffer.data(), length);
    if (result != 0 && result != 1) abort();
    Query(fresh);
    ID3ParserDeleteParser(fresh);
  }

  // A reused handle accumulates pairs; keep it from growing without bound over a long run.
  unsigned count = 0;
  if (ID3ParserGetSize(reused, &count) > 4096) {
    ID3ParserDeleteParser(reused);
    ID3ParserCreatParser(&reused);
  }
  ID3ParserParseV1(reused, buffer.data(), length);
  ID3ParserParseV2(reused, buffer.data(), length);
  Query(reused);
  return 0;
}
