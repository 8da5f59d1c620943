// Text of ID3v2 text frames.
#pragma once

#include "byte_reader.h"
#include "utf8/byte_writer.h"

namespace android {
namespace id3 {

// The text encoding byte of ID3v2 text and picture frames.
enum TextEncoding : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16BE = 2, kUtf8 = 3 };

// The most bytes DecodeText writes for `size` bytes of text in `encoding`: the bytes themselves for
// single-byte text; three per unit of UTF-16, and for a stray last byte, which becomes U+FFFD; three
// per byte of UTF-8, as each stray byte becomes U+FFFD. A writer of this capacity never refuses.
constexpr size_t MaxDecodedSize(uint8_t encoding, size_t size) {
  return encoding == kLatin1 ? size : encoding == kUtf8 ? 3 * size : size / 2 * 3 + 3;
}

// Decodes text in the given encoding through *out, each NUL (terminator or list separator) kept
// as one '\0'. Encoding 0 gives the bytes as they stand (in practice any legacy code page, left
// for the caller to detect); 1 (UTF-16, a byte-order mark per value, little-endian without one),
// 2 (UTF-16BE) and 3 (UTF-8) give UTF-8, with U+FFFD for every undecodable unit. False, with the
// whole characters that fit written, when *out runs out of room; false, with nothing written, for
// an unknown encoding.
bool DecodeText(uint8_t encoding, ByteReader text, ByteWriter* out);

}  // namespace id3
}  // namespace android
