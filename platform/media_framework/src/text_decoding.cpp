#include "text_decoding.h"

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

// Collects decoded bytes in a small buffer and appends them to the string in runs, which costs far
// less than a string append per character.
class Utf8Sink {
 public:
  explicit Utf8Sink(std::string* out) : mOut(out) {}
  ~Utf8Sink() { flush(); }
  void put(uint32_t cp) {
    if (mUsed > sizeof mBuffer - 4) flush();
    mUsed += EncodeUtf8(cp, mBuffer + mUsed);
  }

 private:
  void flush() {
    mOut->append(mBuffer, mUsed);
    mUsed = 0;
  }

  std::string* mOut;
  char mBuffer[256];
  size_t mUsed = 0;
};

// UTF-16 with a byte-order mark at the start of each value; `bigEndian` is the order of a value
// without a mark.
void DecodeUtf16(ByteReader text, bool bigEndian, std::string* out) {
  const uint8_t* p = text.current();
  const size_t units = text.remaining() / 2;
  Utf8Sink sink(out);
  bool valueStart = true;
  bool be = bigEndian;
  const auto unit = [&](size_t i) -> uint32_t {
    return be ? (uint32_t{p[2 * i]} << 8) | p[2 * i + 1] : (uint32_t{p[2 * i + 1]} << 8) | p[2 * i];
  };
  for (size_t i = 0; i < units; ++i) {
    if (valueStart) {
      valueStart = false;
      be = bigEndian;
      if (p[2 * i] == 0xFF && p[2 * i + 1] == 0xFE) {
        be = false;
        continue;
      }
      if (p[2 * i] == 0xFE && p[2 * i + 1] == 0xFF) {
        be = true;
        continue;
      }
    }
    const uint32_t u = unit(i);
    if (u < 0x80) {
      sink.put(u);
      valueStart = u == 0;  // a NUL ends the value; the next may carry its own mark
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      const uint32_t next = i + 1 < units ? unit(i + 1) : 0;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        ++i;
        sink.put(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
      } else {
        sink.put(kReplacement);
      }
      continue;
    }
    sink.put(u >= 0xDC00 && u <= 0xDFFF ? kReplacement : u);
  }
  // An odd byte left over: a zero is half a terminator some writers cut short; anything else is
  // an undecodable unit.
  if (text.remaining() % 2 != 0 && p[2 * units] != 0) sink.put(kReplacement);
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

void DecodeUtf8(ByteReader text, std::string* out) {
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
      out->push_back(static_cast<char>(s[0]));
      text.skip(1);
      continue;
    }
    const size_t length = Utf8SequenceLength(s, n);
    if (length == 0) {
      AppendUtf8(kReplacement, out);
      text.skip(1);
    } else {
      out->append(reinterpret_cast<const char*>(s), length);
      text.skip(length);
    }
  }
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(s + i, n - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  char bytes[4];
  out->append(bytes, EncodeUtf8(cp, bytes));
}

bool DecodeText(uint8_t encoding, ByteReader text, std::string* out) {
  switch (encoding) {
    case kLatin1:
      if (!text.empty()) out->append(reinterpret_cast<const char*>(text.current()), text.remaining());
      return true;
    case kUtf16:
      DecodeUtf16(text, false, out);
      return true;
    case kUtf16BE:
      DecodeUtf16(text, true, out);
      return true;
    case kUtf8:
      DecodeUtf8(text, out);
      return true;
    default:
      return false;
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
