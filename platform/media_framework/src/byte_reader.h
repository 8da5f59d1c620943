// The bounded cursor under every parse of the ID3 reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace android {
namespace id3 {

// A forward-only view over bytes it does not own. A read succeeds whole and advances, or fails and
// changes nothing (out-parameters included). No read can pass the end. Copies are cheap and
// independent, which is how the reader looks ahead. `Byte` is const uint8_t for bytes only read,
// uint8_t for the reader's own copy of the tag, which it rewrites in place (unsynchronisation);
// a writable view converts to a read-only one, never the other way.
template <typename Byte>
class BasicByteReader {
 public:
  BasicByteReader() = default;
  BasicByteReader(Byte* data, size_t size) : mData(data), mSize(size) {}
  template <typename Other, typename = std::enable_if_t<std::is_same_v<Byte, const uint8_t> &&
                                                        std::is_same_v<Other, uint8_t>>>
  BasicByteReader(const BasicByteReader<Other>& writable)  // implicit: a read-only view of the same bytes
      : mData(writable.mData), mSize(writable.mSize), mPos(writable.mPos) {}

  size_t remaining() const { return mSize - mPos; }
  bool empty() const { return mPos == mSize; }
  // The next unread byte; meaningful only while !empty().
  Byte* current() const { return mData + mPos; }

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
  bool split(size_t n, BasicByteReader* body) {
    if (n > remaining()) return false;
    *body = BasicByteReader(mData + mPos, n);
    mPos += n;
    return true;
  }

 private:
  template <typename>
  friend class BasicByteReader;

  Byte* mData = nullptr;
  size_t mSize = 0;
  size_t mPos = 0;
};

using ByteReader = BasicByteReader<const uint8_t>;
using WritableByteReader = BasicByteReader<uint8_t>;

}  // namespace id3
}  // namespace android
