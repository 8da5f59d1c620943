// The text the reader hands out for an ID3v2 text frame.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "frame.h"

namespace android {
namespace id3 {

struct TextRequest {
  bool genre = false;     // resolve genre references ("TCON", "TCO")
  bool keywords = false;  // ID3v2.4: bare "RX"/"CR" genre keywords too
  bool yearOnly = false;  // a "TDRC" timestamp standing in for "TYER": only its year, when it has one
};

// Where FrameText puts text it decodes or joins. Decoded text of a short frame, which is most of
// them, stays inside the object, so that it costs no allocation.
class TextScratch {
 public:
  // Space for `size` bytes, valid until the next call.
  char* room(size_t size) {
    if (size <= sizeof mInline) return mInline;
    mHeap.reset(new char[size]);
    return mHeap.get();
  }
  std::string joined;  // list values and genres

 private:
  char mInline[384];
  std::unique_ptr<char[]> mHeap;
};

// The text of a text frame's content (encoding byte, then text): decoded as DecodeText says, the
// terminating NULs dropped, its non-empty values joined with " / ", genres resolved per value when
// asked. Empty for an unknown encoding. The result points into the frame or into *scratch.
std::string_view FrameText(const Frame& frame, const TextRequest& request, TextScratch* scratch);

}  // namespace id3
}  // namespace android
