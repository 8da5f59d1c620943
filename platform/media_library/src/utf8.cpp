#include "utf8.h"

#include <cstring>  // memcpy

namespace android {
namespace encoding {

namespace {

// Index of the first byte at or after `i` that is 0x80 or above, or `n`: eight bytes at a time,
// then straight to the first high byte of the word that has one.
size_t SkipAscii(const uint8_t* s, size_t n, size_t i) {
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    memcpy(&word, s + i, sizeof word);
    const uint64_t high = word & 0x8080808080808080ull;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (high != 0) return i + static_cast<size_t>(__builtin_ctzll(high)) / 8;
#else
    if (high != 0) break;
#endif
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

}  // namespace

bool IsValidUtf8(const uint8_t* data, size_t size) {
  for (size_t i = SkipAscii(data, size, 0); i < size; i = SkipAscii(data, size, i)) {
    const uint8_t b = data[i];
    size_t length;
    uint8_t low = 0x80;  // allowed range of the second byte
    uint8_t high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // overlong
      if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;   // overlong
      if (b == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (size - i < length) return false;
    if (data[i + 1] < low || data[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace encoding
}  // namespace android
