// Text encodings of the tag writer: UTF-8 in, the ID3v2 encodings out.
#include "tag_builder.h"

namespace id3test {
namespace {

// Decodes the UTF-8 sequence at text[*i], advancing *i; invalid bytes give U+FFFD, one byte each.
uint32_t NextCodePoint(const std::string& text, size_t* i) {
  // Plain char may be signed, so 0xC3 could compare as a negative number below 0x80; the cast
  // keeps the range and mask tests right.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(*i);
  size_t length = 0;
  uint32_t cp = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++*i;
    return 0xFFFD;
  }
  // The caller keeps *i below the size, so the subtraction can't wrap; past this test the loop may
  // read length bytes.
  if (text.size() - *i < length) {
    ++*i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      // Skipping just the lead lets the offending byte start a sequence of its own: C3 41 gives
      // U+FFFD and then A.
      ++*i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(*i + k) & 0x3F);
  }
  *i += length;
  // Four bytes can carry values up to 0x1FFFFF, but surrogate pairs end at 0x10FFFF; F4 90 80 80
  // decodes to 0x110000 and becomes a single U+FFFD.
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

Bytes Utf16(const std::string& utf8, bool bigEndian) {
  Bytes out;
  const auto unit = [&](uint32_t u) {
    const auto hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u);
    if (bigEndian) {
      out.push_back(hi);
      out.push_back(lo);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  };
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, &i);
    if (cp >= 0x10000) {
      // U+1F3B5 less 0x10000 is 0xF3B5: its top ten bits, 0x3C, give D83C and its low ten, 0x3B5,
      // give DFB5.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

}  // namespace

Bytes Utf16LE(const std::string& utf8) { return Utf16(utf8, false); }
Bytes Utf16BE(const std::string& utf8) { return Utf16(utf8, true); }

Bytes EncodeText(const std::string& text, Encoding encoding, bool terminate, bool bigEndianMark) {
  Bytes out;
  switch (encoding) {
    case kUtf16:
      out = bigEndianMark ? Concat({{0xFE, 0xFF}, Utf16BE(text)}) : Concat({{0xFF, 0xFE}, Utf16LE(text)});
      break;
    case kUtf16BE:
      out = Utf16BE(text);
      break;
    default:
      out = FromString(text);
      break;
  }
  if (terminate) {
    out.push_back(0);
    if (encoding == kUtf16 || encoding == kUtf16BE) out.push_back(0);
  }
  return out;
}

Bytes TextBody(Encoding encoding, const std::vector<std::string>& values, bool terminate,
               bool bigEndianMark) {
  Bytes out{static_cast<uint8_t>(encoding)};
  for (size_t i = 0; i < values.size(); ++i) {
    // The separator is the terminator of the value before it, so the last value gets one on
    // request alone; an empty list yields just the encoding byte, even with terminate.
    const bool last = i + 1 == values.size();
    const Bytes value = EncodeText(values[i], encoding, !last || terminate, bigEndianMark);
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

}  // namespace id3test
