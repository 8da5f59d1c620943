#include "text_decoding.h"

#include <cstring>  // memcpy

namespace android {
namespace id3 {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Writes the UTF-8 of a code point (below U+110000) to dst; returns its length, 1 to 4.
size_t EncodeUtf8(uint32_t cp, char* dst) {
  if (cp < 0x80) {
    dst[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    dst[0] = static_cast<char>(0xC0 | (cp >> 6));
    dst[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    dst[0] = static_cast<char>(0xE0 | (cp >> 12));
    dst[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    dst[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  dst[0] = static_cast<char>(0xF0 | (cp >> 18));
  dst[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  dst[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  dst[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

template <bool kBigEndian>
uint32_t Utf16Unit(const uint8_t* p) {
  return kBigEndian ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}

// Decodes the units of one UTF-16 value from unit `i` up to and including its NUL, if any, to *out;
// returns the index of the unit after them.
template <bool kBigEndian>
size_t DecodeUtf16Value(const uint8_t* p, size_t units, size_t i, char** out) {
  char* o = *out;
  while (i < units) {
    const uint32_t u = Utf16Unit<kBigEndian>(p + 2 * i);
    ++i;
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
      if (u == 0) break;  // a NUL ends the value; the next may carry its own mark
    } else if (u < 0xD800 || u > 0xDFFF) {
      o += EncodeUtf8(u, o);
    } else if (u <= 0xDBFF && i < units) {
      const uint32_t next = Utf16Unit<kBigEndian>(p + 2 * i);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        ++i;
        o += EncodeUtf8(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), o);
      } else {
        o += EncodeUtf8(kReplacement, o);
      }
    } else {
      o += EncodeUtf8(kReplacement, o);  // a lone surrogate
    }
  }
  *out = o;
  return i;
}

// UTF-16 with a byte-order mark at the start of each value; `bigEndian` is the order of a value
// without a mark.
size_t DecodeUtf16(ByteReader text, bool bigEndian, char* out) {
  const uint8_t* p = text.current();
  const size_t units = text.remaining() / 2;
  char* o = out;
  for (size_t i = 0; i < units;) {
    bool be = bigEndian;
    if (p[2 * i] == 0xFF && p[2 * i + 1] == 0xFE) {
      be = false;
      ++i;
    } else if (p[2 * i] == 0xFE && p[2 * i + 1] == 0xFF) {
      be = true;
      ++i;
    }
    i = be ? DecodeUtf16Value<true>(p, units, i, &o) : DecodeUtf16Value<false>(p, units, i, &o);
  }
  // An odd byte left over: a zero is half a terminator some writers cut short; anything else is
  // an undecodable unit.
  if (text.remaining() % 2 != 0 && p[2 * units] != 0) o += EncodeUtf8(kReplacement, o);
  return static_cast<size_t>(o - out);
}

// Index of the first byte at or after `i` that is 0x80 or above, or `n`: eight bytes at a time,
// then straight to the first high byte of the word that has one.
size_t SkipAscii(const uint8_t* s, size_t n, size_t i) {
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, sizeof word);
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

// Length of the well-formed UTF-8 sequence at the start of s[0, n), or 0.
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

size_t DecodeUtf8(ByteReader text, char* out) {
  char* o = out;
  bool valueStart = true;
  while (!text.empty()) {
    const uint8_t* s = text.current();
    const size_t n = text.remaining();
    if (valueStart && n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
      text.skip(3);  // a byte-order mark some writers put before UTF-8
      valueStart = false;
      continue;
    }
    valueStart = s[0] == 0;
    if (s[0] < 0x80) {
      *o++ = static_cast<char>(s[0]);
      text.skip(1);
      continue;
    }
    const size_t length = Utf8SequenceLength(s, n);
    if (length == 0) {
      o += EncodeUtf8(kReplacement, o);
      text.skip(1);
    } else {
      std::memcpy(o, s, length);
      o += length;
      text.skip(length);
    }
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = SkipAscii(s, n, 0); i < n; i = SkipAscii(s, n, i)) {
    const size_t length = Utf8SequenceLength(s + i, n - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

size_t DecodeText(uint8_t encoding, ByteReader text, char* out) {
  switch (encoding) {
    case kLatin1:
      if (!text.empty()) std::memcpy(out, text.current(), text.remaining());
      return text.remaining();
    case kUtf16:
      return DecodeUtf16(text, false, out);
    case kUtf16BE:
      return DecodeUtf16(text, true, out);
    case kUtf8:
      return DecodeUtf8(text, out);
    default:
      return 0;
  }
}

std::string_view FirstCharacters(std::string_view text, size_t count, bool utf8) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    const bool starts = !utf8 || (static_cast<uint8_t>(text[end]) & 0xC0) != 0x80;
    if (starts && seen++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace id3
}  // namespace android
