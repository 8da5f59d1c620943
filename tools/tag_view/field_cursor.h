// The bounded cursor the tag view reads a frame's content fields through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tagview {

// A forward-only view over bytes it does not own. A read succeeds whole and advances, or fails and
// changes nothing (out-parameters included). No read can pass the end.
class FieldCursor {
 public:
  FieldCursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  size_t remaining() const { return mSize - mPos; }
  bool empty() const { return mPos == mSize; }

  bool readU8(uint8_t* out) {
    if (empty()) return false;
    *out = mData[mPos++];
    return true;
  }
  // Big-endian.
  bool readU32(uint32_t* out) {
    if (remaining() < 4) return false;
    const uint8_t* p = mData + mPos;
    *out = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    mPos += 4;
    return true;
  }
  // The next n bytes.
  bool readBytes(size_t n, const uint8_t** out) {
    if (n > remaining()) return false;  // not "mPos + n > mSize": that can wrap
    *out = mData + mPos;
    mPos += n;
    return true;
  }
  // Text up to its terminator, which is consumed and not part of it: one zero byte, or for UTF-16
  // (encodings 1 and 2) two zero bytes at an even offset from the text's start. False when there
  // is none.
  bool readTerminated(uint8_t encoding, const uint8_t** text, size_t* size) {
    const uint8_t* p = mData + mPos;
    const size_t n = remaining();
    const bool wide = encoding == 1 || encoding == 2;
    for (size_t i = 0; wide ? i + 1 < n : i < n; i += wide ? 2 : 1) {
      if (p[i] == 0 && (!wide || p[i + 1] == 0)) {
        *text = p;
        *size = i;
        mPos += i + (wide ? 2 : 1);
        return true;
      }
    }
    return false;
  }
  // Everything left.
  void readRest(const uint8_t** out, size_t* size) {
    *out = mData + mPos;
    *size = remaining();
    mPos = mSize;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

}  // namespace tagview
