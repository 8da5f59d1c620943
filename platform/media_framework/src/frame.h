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
inline bool PackFrameId(const char* id, uint32_t* packed) {
  if (!id || !id[0] || !id[1] || !id[2]) return false;
  uint32_t value = PackId(id[0], id[1], id[2]);
  if (id[3]) {
    if (id[4]) return false;
    value = (value << 8) | static_cast<uint8_t>(id[3]);
  }
  *packed = value;
  return true;
}

// A readable frame with content. `data` points into storage the tag owns (its copy of the bytes or
// a decompressed frame) or, for ID3v1 fields, into static text; it lives as long as the tag.
// For ID3v2 it is the frame's content after unsynchronisation, decompression and the fields its
// flags add (group byte, data length): for text frames the encoding byte and the text.
struct Frame {
  uint32_t id;
  uint32_t size;
  const uint8_t* data;
};

// The frames of a tag in their order. The first ones live in the index itself, which is every frame
// of most tags, so that indexing them costs no allocation; past that they all move to the heap.
class FrameIndex {
 public:
  FrameIndex() = default;
  FrameIndex(const FrameIndex&) = delete;
  FrameIndex& operator=(const FrameIndex&) = delete;

  void push_back(const Frame& frame) {
    if (mHeap.empty()) {
      if (mSize < kInlineFrames) {
        mInline[mSize++] = frame;
        return;
      }
      mHeap.reserve(2 * kInlineFrames);
      mHeap.assign(mInline, mInline + mSize);
    }
    mHeap.push_back(frame);
    ++mSize;
  }
  size_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }
  const Frame* begin() const { return mHeap.empty() ? mInline : mHeap.data(); }
  const Frame* end() const { return begin() + mSize; }

 private:
  static constexpr size_t kInlineFrames = 16;
  Frame mInline[kInlineFrames];
  std::vector<Frame> mHeap;
  size_t mSize = 0;
};

// The first frame of the given packed id, or null.
const Frame* FindFrame(const FrameIndex& frames, uint32_t id);

}  // namespace id3
}  // namespace android
