#include "text_decoding.h"

#include <cstring>  // memcpy

#include "id3p_unicode/unicode.h"

namespace android {
namespace id3 {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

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
      o += Utf8Encode(u, o);
    } else if (u <= 0xDBFF && i < units) {
      const uint32_t next = Utf16Unit<kBigEndian>(p + 2 * i);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        ++i;
        o += Utf8Encode(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), o);
      } else {
        o += Utf8Encode(kReplacement, o);
      }
    } else {
      o += Utf8Encode(kReplacement, o);  // a lone surrogate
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
  if (text.remaining() % 2 != 0 && p[2 * units] != 0) o += Utf8Encode(kReplacement, o);
  return static_cast<size_t>(o - out);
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
      o += Utf8Encode(kReplacement, o);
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

}  // namespace id3
}  // namespace android
