// The text the reader hands out for an ID3v2 text frame.
#pragma once

#include <string>
#include <string_view>

#include "frame.h"

namespace android {
namespace id3 {

struct TextRequest {
  bool genre = false;     // resolve genre references ("TCON", "TCO")
  bool keywords = false;  // ID3v2.4: bare "RX"/"CR" genre keywords too
  bool yearOnly = false;  // a "TDRC" timestamp standing in for "TYER": its first four characters
};

// The text of a text frame's content (encoding byte, then text): decoded as DecodeText says, the
// terminating NULs dropped, its non-empty values joined with " / ", genres resolved per value when
// asked. Empty for an unknown encoding. The result points into the frame or into *scratch.
std::string_view FrameText(const Frame& frame, const TextRequest& request, std::string* scratch);

}  // namespace id3
}  // namespace android
