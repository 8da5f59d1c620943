// The bounded cursor under every parse of the ID3 reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {
namespace id3 {

// A forward-only view over bytes it does not own. A read succeeds whole and advances, or fails and
// changes nothing (out-parameters included). No read can pass the end. Copies are cheap and
// independent, which is how the reader looks ahead.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  size_t remaining() const { return mSize - mPos; }
  bool empty() const { return mPos == mSize; }
  // The next unread byte; meaningful only while !empty().
  const uint8_t* current() const { return mData + mPos; }

  bool peekU8(uint8_t* out) const {
    if (empty()) return false;
    *out = mData[mPos];
    return true;
  }
  bool readU8(uint8_t* out) {
    if (!peekU8(out)) return false;
    ++mPos;
    return true;
  }
  // Big-endian, as every ID3v2 integer.
  bool readU16(uint16_t* out) {
    if (remaining() < 2) return false;
    const uint8_t* p = current();
    *out = static_cast<uint16_t>((p[0] << 8) | p[1]);
    mPos += 2;
    return true;
  }
  bool readU24(uint32_t* out) {
    if (remaining() < 3) return false;
    const uint8_t* p = current();
    *out = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    mPos += 3;
    return true;
  }
  bool readU32(uint32_t* out) {
    if (remaining() < 4) return false;
    const uint8_t* p = current();
    *out = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    mPos += 4;
    return true;
  }

  bool skip(size_t n) {
    if (n > remaining()) return false;  // not "mPos + n > mSize": that can wrap
    mPos += n;
    return true;
  }
  // The next n bytes as their own reader.
  bool split(size_t n, ByteReader* body) {
    if (n > remaining()) return false;
    *body = ByteReader(mData + mPos, n);
    mPos += n;
    return true;
  }

 private:
  const uint8_t* mData = nullptr;
  size_t mSize = 0;
  size_t mPos = 0;
};

}  // namespace id3
}  // namespace android
