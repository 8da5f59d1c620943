// The bounded writer under the reader's text output.
#pragma once

#include <cstddef>
#include <cstring>  // memcpy

#include "id3p_unicode/unicode.h"

namespace android {
namespace id3 {

// Appends into memory it does not own, never past `capacity`; a refused append changes nothing,
// so a character is written whole or not at all.
class ByteWriter {
 public:
  ByteWriter(char* out, size_t capacity) : mOut(out), mCapacity(capacity) {}

  bool put(char c) {
    if (mSize == mCapacity) return false;
    mOut[mSize++] = c;
    return true;
  }
  bool append(const void* bytes, size_t n) {
    if (n > mCapacity - mSize) return false;  // not "mSize + n > mCapacity": that can wrap
    if (n) std::memcpy(mOut + mSize, bytes, n);
    mSize += n;
    return true;
  }
  // The UTF-8 form of `cp` (below U+110000).
  bool appendCodePoint(char32_t cp) {
    char utf8[4];
    return append(utf8, Utf8Encode(cp, utf8));
  }

  const char* data() const { return mOut; }
  size_t size() const { return mSize; }

 private:
  char* mOut;
  size_t mCapacity;
  size_t mSize = 0;
};

}  // namespace id3
}  // namespace android
