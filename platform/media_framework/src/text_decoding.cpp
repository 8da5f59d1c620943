#include "text_decoding.h"

#include "utf8/utf8.h"

namespace android {
namespace id3 {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

template <bool kBigEndian>
uint32_t Utf16Unit(const uint8_t* p) {
  return kBigEndian ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}

// Decodes the units of one UTF-16 value from unit `i` up to and including its NUL, if any, to
// *out; writes the index of the unit after them to *next. False when *out is full.
template <bool kBigEndian>
bool DecodeUtf16Value(const uint8_t* p, size_t units, size_t i, ByteWriter* out, size_t* next) {
  while (i < units) {
    const uint32_t u = Utf16Unit<kBigEndian>(p + 2 * i);
    ++i;
    bool ok;
    if (u < 0x80) {
      ok = out->put(static_cast<char>(u));
      if (ok && u == 0) break;  // a NUL ends the value; the next may carry its own mark
    } else if (u < 0xD800 || u > 0xDFFF) {
      ok = out->appendCodePoint(u);
    } else if (u <= 0xDBFF && i < units) {
      const uint32_t low = Utf16Unit<kBigEndian>(p + 2 * i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ++i;
        ok = out->appendCodePoint(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      } else {
        ok = out->appendCodePoint(kReplacement);
      }
    } else {
      ok = out->appendCodePoint(kReplacement);  // a lone surrogate
    }
    if (!ok) return false;
  }
  *next = i;
  return true;
}

// UTF-16 with a byte-order mark at the start of each value; `bigEndian` is the order of a value
// without a mark.
bool DecodeUtf16(ByteReader text, bool bigEndian, ByteWriter* out) {
  const uint8_t* p = text.current();
  const size_t units = text.remaining() / 2;
  for (size_t i = 0; i < units;) {
    bool be = bigEndian;
    if (p[2 * i] == 0xFF && p[2 * i + 1] == 0xFE) {
      be = false;
      ++i;
    } else if (p[2 * i] == 0xFE && p[2 * i + 1] == 0xFF) {
      be = true;
      ++i;
    }
    const bool ok = be ? DecodeUtf16Value<true>(p, units, i, out, &i) : DecodeUtf16Value<false>(p, units, i, out, &i);
    if (!ok) return false;
  }
  // An odd byte left over: a zero is half a terminator some writers cut short; anything else is
  // an undecodable unit.
  return text.remaining() % 2 == 0 || p[2 * units] == 0 || out->appendCodePoint(kReplacement);
}

bool DecodeUtf8(ByteReader text, ByteWriter* out) {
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
    size_t length = 1;
    bool ok;
    if (s[0] < 0x80) {
      ok = out->put(static_cast<char>(s[0]));
    } else if ((length = Utf8SequenceLength(s, n)) == 0) {
      length = 1;
      ok = out->appendCodePoint(kReplacement);
    } else {
      ok = out->append(s, length);
    }
    if (!ok) return false;
    text.skip(length);
  }
  return true;
}

}  // namespace

bool DecodeText(uint8_t encoding, ByteReader text, ByteWriter* out) {
  switch (encoding) {
    case kLatin1:
      return out->append(text.current(), text.remaining());
    case kUtf16:
      return DecodeUtf16(text, false, out);
    case kUtf16BE:
      return DecodeUtf16(text, true, out);
    case kUtf8:
      return DecodeUtf8(text, out);
    default:
      return false;
  }
}

}  // namespace id3
}  // namespace android
