/*
 * Turns raw bytes into text for JSON output or a terminal, appending to the caller's string and
 * keeping no state between calls. DecodeUtf8 judges one sequence at a time and returns 0 for a bad
 * one; its callers then deal with a single byte and try again at the next, so good text after a
 * bad byte survives. The JSON and terminal paths copy runs of plain ASCII in one append and look
 * closely only at the byte that ends a run.
 */
#include "text/text_escape.h"

#include <cstdint>
#include <cstring>  // memcpy

namespace {

const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string* out, const char* prefix, unsigned value) {
  out->append(prefix);
  out->push_back(kHex[(value >> 4) & 0xf]);
  out->push_back(kHex[value & 0xf]);
}

// Four digits hold 16 bits. Callers stay within that: control bytes, 0xdc00 | byte, and code
// points up to 0x2069.
void AppendU16Escape(std::string* out, unsigned unit) {
  const char escape[] = {'\\', 'u', kHex[(unit >> 12) & 0xf], kHex[(unit >> 8) & 0xf],
                         kHex[(unit >> 4) & 0xf], kHex[unit & 0xf]};
  out->append(escape, sizeof(escape));
}

// Code points that move the cursor, start an escape sequence or reorder what follows.
bool IsUnsafeForTerminal(unsigned cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

// Bytes a JSON string holds as they are: printable ASCII but the quote and the backslash.
struct PlainJsonBytes {
  bool plain[256] = {};
  constexpr PlainJsonBytes() {
    for (unsigned c = 0x20; c < 0x7f; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainJsonBytes kPlainJson;

// The end of the run of plain bytes from `i`: eight bytes at a time while none of them is a
// control, a quote, a backslash or above 0x7e (each test is exact for "any byte of the word").
size_t PlainRunEnd(const unsigned char* bytes, size_t i, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (size - i >= 8) {
    uint64_t w;
    // memcpy because bytes + i need not be aligned for a 64-bit load.
    std::memcpy(&w, bytes + i, 8);
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t backslash = w ^ (kOnes * '\\');
    // A flagged byte has its top bit set: 0x1f - 0x20 borrows to 0xff, 0x7f + 1 gives 0x80, and a
    // quote XORed to 0 borrows likewise. A borrow can wrongly flag a higher byte, but only when a
    // lower one is truly special, so the answer for the whole word holds.
    const uint64_t special = ((w - kOnes * 0x20) & ~w) | (w | (w + kOnes)) | ((quote - kOnes) & ~quote) |
                             ((backslash - kOnes) & ~backslash);
    // The word only says that a stop is near; the byte loop below finds where, and also handles a
    // tail under eight bytes.
    if ((special & kHigh) != 0) break;
    i += 8;
  }
  while (i < size && kPlainJson.plain[bytes[i]]) ++i;
  return i;
}

}  // namespace

size_t DecodeUtf8(const unsigned char* text, size_t size, unsigned* codePoint) {
  // Reads text[0] before looking at size, so size must be at least 1.
  const unsigned lead = text[0];
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  size_t length;
  unsigned cp;
  unsigned min;
  // 0xc0 and 0xc1 could only begin overlong forms, and 0x80 to 0xbf are continuation bytes.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, cp = lead & 0x1f, min = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, cp = lead & 0x0f, min = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (length > size) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xc0) != 0x80) return 0;
    // For e2 80 ae, cp goes 0x2, 0x80, 0x202e.
    cp = (cp << 6) | (text[i] & 0x3f);
  }
  // min catches overlong forms: e0 80 80 decodes to 0, below 0x800. *codePoint is left unwritten
  // on failure.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  *codePoint = cp;
  return length;
}

void AppendJsonString(std::string* out, const char* text, size_t size, InvalidUtf8 invalid) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t run = PlainRunEnd(bytes, 0, size);
  // The usual string, short and with nothing to escape: one append with its quotes.
  char quoted[128];
  // Fits up to 126 bytes of text plus the two quotes.
  if (run == size && size + 2 <= sizeof(quoted)) {
    quoted[0] = '"';
    if (size > 0) std::memcpy(quoted + 1, text, size);
    quoted[size + 1] = '"';
    out->append(quoted, size + 2);
    return;
  }
  out->push_back('"');
  size_t i = 0;
  // run is an end offset, not a length. The first pass reuses the one found above; after an escape
  // i has moved past it, which triggers a new search.
  while (i < size) {
    // Copy the longest run that needs nothing done in one append.
    if (run < i) run = PlainRunEnd(bytes, i, size);
    out->append(text + i, run - i);
    i = run;
    if (i == size) break;
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case '\b': out->append("\\b"); break;
        case '\f': out->append("\\f"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        default: AppendU16Escape(out, c); break;
      }
      ++i;
      continue;
    }
    unsigned cp;
    const size_t length = DecodeUtf8(bytes + i, size - i, &cp);
    if (length == 0) {
      if (invalid == InvalidUtf8::kSurrogateEscape)
        AppendU16Escape(out, 0xdc00 | c);
      else
        out->append("\xef\xbf\xbd");
      ++i;
      continue;
    }
    out->append(text + i, length);
    i += length;
  }
  out->push_back('"');
}

void AppendPrintable(std::string* out, const char* text, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < size) {
    size_t run = i;
    while (run < size && bytes[run] >= 0x20 && bytes[run] < 0x7f) ++run;
    out->append(text + i, run - i);
    i = run;
    if (i == size) break;
    unsigned cp;
    const size_t length = DecodeUtf8(bytes + i, size - i, &cp);
    if (length == 0) {
      AppendHexByte(out, "\\x", bytes[i]);
      ++i;
    } else if (IsUnsafeForTerminal(cp)) {
      if (cp < 0x80)
        AppendHexByte(out, "\\x", cp);
      else
        AppendU16Escape(out, cp);
      i += length;
    } else {
      out->append(text + i, length);
      i += length;
    }
  }
}

void AppendValidUtf8(std::string* out, const char* text, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t at = 0;
  while (at < size) {
    unsigned codePoint;
    const size_t length = DecodeUtf8(bytes + at, size - at, &codePoint);
    if (length == 0) {
      out->append("\xef\xbf\xbd");
      // One replacement per bad byte: a three-byte sequence cut after two bytes gives two.
      ++at;
      continue;
    }
    out->append(text + at, length);
    at += length;
  }
}

void AppendDiagnostic(std::string* out, const std::string& what, const std::string& reason) {
  out->append("id3scan: ");
  // A newline in `what` comes out as \x0a and cannot split the line; `reason` is copied as it is.
  AppendPrintable(out, what.data(), what.size());
  out->append(": ");
  out->append(reason);
  out->push_back('\n');
}
