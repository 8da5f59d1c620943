// UTF-8 for the platform libraries: one encoder and one well-formedness rule for the ID3 reader and
// the encoding detector alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {

// Writes the UTF-8 form of `cp` (below U+110000) to `out`, which has room for 4 bytes, and returns
// its length, 1 to 4.
size_t Utf8Encode(char32_t cp, char* out);

// Length of the well-formed multi-byte sequence at the start of s[0, n), n > 0, or 0: for a byte
// that cannot lead one (ASCII included), an overlong form, a surrogate, a code point past U+10FFFF
// or a sequence cut short.
size_t Utf8SequenceLength(const uint8_t* s, size_t n);

// Index of the first byte at or after `i` (i <= n) that is 0x80 or above, or `n`.
size_t Utf8SkipAscii(const uint8_t* s, size_t n, size_t i);

// True when every byte of s[0, n) belongs to a well-formed UTF-8 sequence. ASCII is valid UTF-8.
bool IsWellFormedUtf8(const uint8_t* s, size_t n);

}  // namespace android
