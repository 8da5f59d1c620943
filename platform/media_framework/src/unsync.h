// Unsynchronisation: the scheme that inserts 0x00 after 0xFF so no byte pair looks like an MPEG
// sync. Undoing it removes every 0x00 that follows 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {
namespace id3 {

// Undoes unsynchronisation of data[0, size) in place and returns the new size (never larger).
// A final 0xFF, with nothing after it, stays. Linear in `size`, reads and writes only data[0, size).
size_t UndoUnsynchronisation(uint8_t* data, size_t size);

}  // namespace id3
}  // namespace android
