// Attached pictures: "APIC" (ID3v2.3/2.4) and "PIC" (ID3v2.2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame.h"

namespace android {
namespace id3 {

// A picture inside a frame's content; both views live as long as the frame's storage.
struct Picture {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  std::string_view mime;  // normalised; empty when unknown
  uint8_t type = 0;       // 3: front cover
};

// Decodes one picture frame's content. False when it is no picture: an unknown text encoding, a
// MIME text or description without its terminator, no picture bytes, or the link MIME "-->".
bool ParsePicture(const Frame& frame, bool v22, Picture* out);

// The tag's picture: its first front cover (type 3), else its first picture; none (null data)
// when no frame of the id ("APIC", or "PIC" for ID3v2.2) is a picture.
Picture ChoosePicture(const FrameIndex& frames, bool v22);

// The MIME type written in a picture frame, normalised: "jpg"/"jpeg"/"png" in any case (and
// ID3v2.2's "JPG"/"PNG") become "image/jpeg"/"image/png"; an empty one is sniffed from the data
// (JPEG, PNG, GIF, BMP, WebP) and stays empty when unrecognised. Other text stays as written.
std::string_view NormaliseMime(std::string_view written, const uint8_t* data, size_t size);

}  // namespace id3
}  // namespace android
