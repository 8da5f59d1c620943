// The tag view over arbitrary bytes: the reader with the ID3v1 tag read beside, the walk over
// every frame, each frame's content decoded (sub-frames of chapters through the reader), the
// merge with ID3v1 and the JSON; every byte handed out is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes_source.h"
#include "media_framework/data_source.h"
#include "media_framework/id3.h"
#include "read_all.h"
#include "tag_view.h"
#include "tag_view_json.h"

namespace {

using fuzzing::BytesSource;
using fuzzing::ReadAll;

void CheckFrames(const std::vector<tagview::FrameView>& frames, int depth) {
  if (depth > 2) abort();  // sub-frames go one level deep
  for (const tagview::FrameView& frame : frames) {
    ReadAll(frame.id.data(), frame.id.size());
    for (const tagview::Field& field : frame.fields) {
      for (const std::string& text : field.texts) ReadAll(text.data(), text.size());
    }
    CheckFrames(frame.subFrames, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy that dies before the queries: a read of the caller's bytes after
  // construction, or past their end, is caught.
  auto* copy = new uint8_t[size ? size : 1];
  if (size) std::memcpy(copy, data, size);
  android::ID3* id3;
  {
    android::sp<android::DataSource> source(new BytesSource(copy, size));
    id3 = new android::ID3(source, false, 0, android::ID3::kReadV1Beside);
  }
  delete[] copy;

  for (android::ID3::Iterator it(*id3, nullptr); !it.done(); it.next()) {
    android::String8 id;
    it.getID(&id);
    if (id.length() != 3 && id.length() != 4) abort();
    size_t length = 0;
    const uint8_t* bytes = it.getData(&length);
    if (!bytes || length == 0) abort();  // only readable frames with content are walked
    ReadAll(bytes, length);
    android::String8 text;  // any frame's content taken as text: bounded, whatever it holds
    it.getString(&text);
    ReadAll(text.string(), text.length() + 1);
  }
  const android::ID3::Diagnostics& d = id3->diagnostics();
  if (d.rejectCode && (id3->version() >= android::ID3::ID3_V2_2)) abort();
  if (d.truncated && d.readSize >= d.declaredSize) abort();

  tagview::TagView view = tagview::ViewTag(*id3);
  CheckFrames(view.frames, 0);
  tagview::MergeV1(&view);
  std::string json;
  tagview::AppendJson(view, &json);
  ReadAll(json.data(), json.size());
  delete id3;
  return 0;
}
