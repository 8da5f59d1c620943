// UTF-8 checks and encoding used by the detector.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {
namespace encoding {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short. ASCII is valid UTF-8.
bool IsValidUtf8(const uint8_t* data, size_t size);

// Writes the UTF-8 form of `cp` (a scalar value) to `out`, which has room for 4 bytes, and returns
// the number of bytes written.
size_t EncodeUtf8(char32_t cp, char* out);

}  // namespace encoding
}  // namespace android
