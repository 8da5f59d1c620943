// The platform's ID3 reader over arbitrary bytes, with both ignoreV1 values: every id of the
// library's frame table, every byte of each string, of the picture and of its MIME text; and the
// frames embedded in chapters (CHAP, CTOC), read through the reader a few levels deep.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bytes_source.h"
#include "media_framework/data_source.h"
#include "media_framework/id3.h"
#include "read_all.h"

namespace {

using fuzzing::BytesSource;
using fuzzing::ReadAll;

// Where the sub-frames of a CHAP or CTOC content start: after the element id and its NUL, then the
// four times (CHAP) or the flags, the entry count and that many NUL-terminated ids (CTOC). The
// whole size when the fields run past the end.
size_t SubFramesStart(bool chapter, const uint8_t* data, size_t size) {
  auto afterText = [&](size_t at) {
    while (at < size && data[at] != 0) ++at;
    return at < size ? at + 1 : size;
  };
  size_t at = afterText(0);
  if (chapter) return size - at < 16 ? size : at + 16;
  if (size - at < 2) return size;
  const unsigned count = data[at + 1];
  at += 2;
  for (unsigned i = 0; i < count && at < size; ++i) at = afterText(at);
  return at;
}

// Walks every frame of `id3`, and reads the sub-frames of its chapters as their own tags, down to
// kMaxDepth levels: each level's decompression shares the outermost tag's bounds.
constexpr int kMaxDepth = 4;
void WalkEmbedded(android::ID3& id3, int depth) {
  for (android::ID3::Iterator it(id3, nullptr); !it.done(); it.next()) {
    android::String8 id;
    it.getID(&id);
    size_t size = 0;
    const uint8_t* data = it.getData(&size);
    if (!data || size == 0) abort();  // only readable frames with content are walked
    ReadAll(data, size);
    const bool chapter = std::strcmp(id.string(), "CHAP") == 0;
    if (depth >= kMaxDepth || (!chapter && std::strcmp(id.string(), "CTOC") != 0)) continue;
    const size_t start = SubFramesStart(chapter, data, size);
    android::ID3* embedded = id3.readEmbeddedFrames(data + start, size - start);
    if (!embedded || embedded->version() != id3.version()) abort();
    WalkEmbedded(*embedded, depth + 1);
    delete embedded;
  }
}

const char* const kIds[] = {"TALB", "TAL", "TPE1", "TP1", "TPE2", "TP2", "TCOM", "TCM", "TCON",
                            "TCO",  "TIT2", "TT2", "TYE", "TYER", "TRK", "TRCK", "TPA", "TPOS"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool ignoreV1 : {false, true}) {
    // An exact-size heap copy that dies before the queries: a read of the caller's bytes after
    // construction, or past their end, is caught.
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    android::ID3* id3;
    {
      android::sp<android::DataSource> source(new BytesSource(copy, size));
      id3 = new android::ID3(source, ignoreV1, 0);
    }
    delete[] copy;

    const android::ID3::Version version = id3->version();
    if (version < android::ID3::ID3_UNKNOWN || version > android::ID3::ID3_V2_4) abort();
    if (id3->isValid() != (version != android::ID3::ID3_UNKNOWN)) abort();
    for (const char* id : kIds) {
      android::ID3::Iterator it(*id3, id);
      if (it.done()) continue;
      android::String8 text;
      it.getString(&text, nullptr);
      if (std::strlen(text.string()) != text.length()) abort();
      ReadAll(text.string(), text.length() + 1);
    }
    unsigned int length = 0;
    android::String8 mime;
    const void* art = id3->getAlbumArt(&length, &mime);
    if ((art == nullptr) != (length == 0)) abort();
    if (art) ReadAll(art, length);
    ReadAll(mime.string(), mime.length() + 1);
    if (!ignoreV1 && version >= android::ID3::ID3_V2_2) WalkEmbedded(*id3, 0);
    delete id3;
  }
  return 0;
}
