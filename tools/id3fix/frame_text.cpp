/*
 * Takes the data of an ID3v2 frame apart into text and raw pieces, and builds it again with its
 * texts in UTF-8 or UTF-16. SplitFrameData picks a terminator width from the encoding byte and
 * lays the pieces out by frame id; JoinFrameData walks those pieces and puts new texts in place of
 * the old. The pieces are views into the data that was split, so that buffer must stay alive and
 * unchanged until the join is done.
 */
#include "frame_text.h"

namespace id3fix {
namespace {

// Where the terminator of a text starting at `pos` lies: one NUL, or for UTF-16 (unit 2) two NULs
// at an even distance from its start; npos when there is none.
size_t FindTerminator(std::string_view data, size_t pos, size_t unit) {
  if (unit == 1) return data.find('\0', pos);
  // Steps by whole units, since two NULs can straddle characters: in little-endian 41 00 00 00 the
  // pair at 1 is passed over and the terminator is found at 2.
  for (size_t i = pos; data.size() - i >= 2; i += 2) {
    if (data[i] == '\0' && data[i + 1] == '\0') return i;
  }
  return std::string_view::npos;
}

// The next terminated text of data from *pos, or all that is left when `needEnd` is false.
bool TakeText(std::string_view data, size_t* pos, size_t unit, bool needEnd, Piece* piece) {
  const size_t end = FindTerminator(data, *pos, unit);
  if (end == std::string_view::npos) {
    if (needEnd) return false;
    *piece = Piece{true, false, data.substr(*pos)};
    *pos = data.size();
    return true;
  }
  *piece = Piece{true, true, data.substr(*pos, end - *pos)};
  *pos = end + unit;
  return true;
}

// The values of a text list, separated (and perhaps ended) by terminators, to the end of the data.
void TakeList(std::string_view data, size_t pos, size_t unit, std::vector<Piece>* pieces) {
  // A terminator at the very end adds no empty value: a NUL b NUL gives two pieces, while a NUL
  // NUL b gives three, the middle one empty.
  while (pos < data.size()) {
    Piece piece;
    TakeText(data, &pos, unit, false, &piece);
    pieces->push_back(piece);
  }
}

// Expects a code point that is no surrogate, and does not check. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence at s[0, n) and its code point, or 0.
size_t NextUtf8(const unsigned char* s, size_t n, char32_t* c) {
  if (s[0] < 0x80) {
    *c = s[0];
    return 1;
  }
  size_t len;
  char32_t min;
  if ((s[0] & 0xE0) == 0xC0) {
    len = 2, min = 0x80, *c = s[0] & 0x1F;
  } else if ((s[0] & 0xF0) == 0xE0) {
    len = 3, min = 0x800, *c = s[0] & 0x0F;
  } else if ((s[0] & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, *c = s[0] & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    *c = (*c << 6) | (s[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are refused: C0 80 decodes to 0, below the
  // two-byte minimum of 0x80.
  if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return 0;
  return len;
}

void AppendUtf16LE(std::string* out, std::string_view utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t i = 0;
  auto unit = [out](char32_t u) {
    out->push_back(static_cast<char>(u & 0xFF));
    out->push_back(static_cast<char>(u >> 8));
  };
  while (i < utf8.size()) {
    char32_t c;
    size_t len = NextUtf8(s + i, utf8.size() - i, &c);
    if (len == 0) c = 0xFFFD, len = 1;  // the texts handed in are UTF-8; never reached for them
    if (c >= 0x10000) {
      // Above U+FFFF a surrogate pair is needed: 0x1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and lower ten bits 0x200 give DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
    i += len;
  }
}

}  // namespace

bool IsConvertibleFrame(const std::string& id) {
  return (id.size() == 4 && id[0] == 'T') || id == "COMM" || id == "USLT" || id == "APIC";
}

bool SplitFrameData(const std::string& id, std::string_view data, std::vector<Piece>* pieces) {
  pieces->clear();
  if (data.empty()) return false;
  if (data[0] > kUtf8) return false;
  const size_t unit = data[0] == kUtf16 || data[0] == 2 ? 2 : 1;
  size_t pos = 1;
  Piece piece;
  if (id == "TXXX") {
    if (!TakeText(data, &pos, unit, true, &piece)) return false;
    pieces->push_back(piece);
  } else if (id == "COMM" || id == "USLT") {
    if (data.size() < 4) return false;
    pieces->push_back(Piece{false, false, data.substr(1, 3)});
    pos = 4;
    if (!TakeText(data, &pos, unit, true, &piece)) return false;
    pieces->push_back(piece);
  } else if (id == "APIC") {
    const size_t mimeEnd = data.find('\0', 1);
    if (mimeEnd == std::string_view::npos || mimeEnd + 2 > data.size()) return false;
    // For image/png the NUL lies at 10, so this piece is the 11 bytes from 1 to 11 and the
    // description starts at 12.
    pieces->push_back(Piece{false, false, data.substr(1, mimeEnd + 1)});  // MIME, NUL, picture type
    pos = mimeEnd + 2;
    if (!TakeText(data, &pos, unit, true, &piece)) return false;
    pieces->push_back(piece);
    // The picture stays out of TakeList, which would cut it at its NULs.
    pieces->push_back(Piece{false, false, data.substr(pos)});
    return true;
  }
  TakeList(data, pos, unit, pieces);
  return true;
}

// texts needs an entry for each text piece, as the index is not checked, and data must not be the
// buffer the pieces view, as it is overwritten first.
void JoinFrameData(const std::vector<Piece>& pieces, const std::vector<std::string>& texts, uint8_t encoding,
                   std::string* data) {
  data->assign(1, static_cast<char>(encoding));
  size_t t = 0;
  for (const Piece& p : pieces) {
    if (!p.isText) {
      data->append(p.bytes);
      continue;
    }
    const std::string& text = texts[t++];
    if (encoding == kUtf16) {
      // Each text gets its own mark, list values included, because DecodeText demands one per
      // text.
      data->append("\xFF\xFE", 2);
      AppendUtf16LE(data, text);
      if (p.terminated) data->append(2, '\0');
    } else {
      data->append(text);
      if (p.terminated) data->push_back('\0');
    }
  }
}

// On false, utf8 may hold the part decoded so far. Encoding 0 is refused here; Latin1ToUtf8 reads
// such bytes.
bool DecodeText(std::string_view bytes, uint8_t encoding, std::string* utf8) {
  utf8->clear();
  if (encoding == kUtf8) {
    if (!IsUtf8(bytes)) return false;
    utf8->assign(bytes);
    return true;
  }
  if (encoding != kUtf16 && encoding != 2) return false;
  if (bytes.size() % 2 != 0) return false;
  bool bigEndian = encoding == 2;
  size_t i = 0;
  if (encoding == kUtf16) {
    // Zero bytes fail in encoding 1, where the mark is required, but give an empty string in
    // encoding 2.
    if (bytes.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      bigEndian = false;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
    } else {
      return false;
    }
    i = 2;
  }
  auto unitAt = [&](size_t k) {
    const auto a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  for (; i < bytes.size(); i += 2) {
    char32_t u = unitAt(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const char32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is then stepped over, or
      // the next round would refuse it as unpaired.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
    AppendUtf8(utf8, u);
  }
  return true;
}

bool HasHighByte(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool IsUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    const size_t len = NextUtf8(s + i, bytes.size() - i, &c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 up take two bytes in UTF-8 (E9 becomes C3 A9) and the rest one, so twice the
  // size is enough.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(&out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace id3fix
