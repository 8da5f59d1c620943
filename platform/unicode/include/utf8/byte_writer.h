// The bounded writer under every conversion to UTF-8: the reader's text decoding and the encoding
// detector's code page conversions write nothing except through it.
#pragma once

#include <cstddef>
#include <cstring>  // memcpy

#include "utf8/utf8.h"

namespace android {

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
    if (mCapacity - mSize < 4) return appendCodePointNearEnd(cp);
    mSize += Utf8Encode(cp, mOut + mSize);  // room for the longest form: encoded in place
    return true;
  }
  // Forgets what was appended after the first `size` bytes (size <= size()), so that a conversion
  // that gives up can leave the writer as it found it.
  void truncate(size_t size) {
    if (size < mSize) mSize = size;
  }

  const char* data() const { return mOut; }
  size_t size() const { return mSize; }
  size_t capacity() const { return mCapacity; }

 private:
  bool appendCodePointNearEnd(char32_t cp);

  char* mOut;
  size_t mCapacity;
  size_t mSize = 0;
};

}  // namespace android
