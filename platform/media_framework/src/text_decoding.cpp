#include "text_decoding.h"

namespace android {
namespace id3 {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// UTF-16 with a byte-order mark at the start of each value; `bigEndian` is the order of a value
// without a mark.
void DecodeUtf16(ByteReader text, bool bigEndian, std::string* out) {
  bool valueStart = true;
  bool be = bigEndian;
  uint16_t raw = 0;
  const auto unit = [&](uint16_t r) -> uint32_t {
    return be ? r : static_cast<uint16_t>((r >> 8) | (r << 8));
  };
  while (text.readU16(&raw)) {
    if (valueStart) {
      valueStart = false;
      be = bigEndian;
      if (raw == 0xFFFE) {  // bytes FF FE
        be = false;
        continue;
      }
      if (raw == 0xFEFF) {  // bytes FE FF
        be = true;
        continue;
      }
    }
    const uint32_t u = unit(raw);
    if (u == 0) {
      out->push_back('\0');
      valueStart = true;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      ByteReader ahead = text;
      uint16_t next = 0;
      if (ahead.readU16(&next) && unit(next) >= 0xDC00 && unit(next) <= 0xDFFF) {
        text = ahead;
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (unit(next) - 0xDC00), out);
      } else {
        AppendUtf8(kReplacement, out);
      }
      continue;
    }
    AppendUtf8(u >= 0xDC00 && u <= 0xDFFF ? kReplacement : u, out);
  }
  // An odd byte left over: a zero is half a terminator some writers cut short; anything else is
  // an undecodable unit.
  uint8_t last = 0;
  if (text.readU8(&last) && last != 0) AppendUtf8(kReplacement, out);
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
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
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
