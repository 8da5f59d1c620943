#include "utf8/utf8.h"

#include <cstring>  // memcpy

#include "utf8/byte_writer.h"

namespace android {

size_t Utf8Encode(char32_t cp, char* out) {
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

size_t Utf8SequenceLength(const uint8_t* s, size_t n) {
  const uint8_t lead = s[0];
  size_t length = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (n < length || s[1] < lo || s[1] > hi) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

size_t Utf8SkipAscii(const uint8_t* s, size_t n, size_t i) {
  // Eight bytes at a time, then straight to the first high byte of the word that has one: tag
  // values are short, but this keeps long ones cheap too.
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

bool IsWellFormedUtf8(const uint8_t* s, size_t n) {
  for (size_t i = Utf8SkipAscii(s, n, 0); i < n; i = Utf8SkipAscii(s, n, i)) {
    const size_t length = Utf8SequenceLength(s + i, n - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool ByteWriter::appendCodePointNearEnd(char32_t cp) {
  char utf8[4];
  return append(utf8, Utf8Encode(cp, utf8));
}

}  // namespace android
