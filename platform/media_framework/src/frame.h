// One indexed frame: the record the frame walk writes and lookups read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace android {
namespace id3 {

// A frame id packed big-endian into an integer: "TIT2" is 0x54495432, "TT2" 0x00545432. As ids
// hold no zero byte, a three-character id never equals a four-character one.
constexpr uint32_t PackId(char a, char b, char c) {
  return (uint32_t{static_cast<uint8_t>(a)} << 16) | (uint32_t{static_cast<uint8_t>(b)} << 8) |
         static_cast<uint8_t>(c);
}
constexpr uint32_t PackId(char a, char b, char c, char d) {
  return (PackId(a, b, c) << 8) | static_cast<uint8_t>(d);
}

// Packs a NUL-terminated id of three or four characters; false for any other length.
bool PackFrameId(const char* id, uint32_t* packed);

// A readable frame with content. `data` points into storage the tag owns (its copy of the bytes or
// a decompressed frame) or, for ID3v1 fields, into static text; it lives as long as the tag.
// For ID3v2 it is the frame's content after unsynchronisation, decompression and the fields its
// flags add (group byte, data length): for text frames the encoding byte and the text.
struct Frame {
  uint32_t id;
  uint32_t size;
  const uint8_t* data;
};

using FrameIndex = std::vector<Frame>;

// The first frame of the given packed id, or null.
const Frame* FindFrame(const FrameIndex& frames, uint32_t id);

}  // namespace id3
}  // namespace android
