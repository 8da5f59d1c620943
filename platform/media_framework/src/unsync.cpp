#include "unsync.h"

#include <cstring>  // memchr

namespace android {
namespace id3 {

size_t UndoUnsynchronisation(uint8_t* data, size_t size) {
  // Skip ahead to the first 0xFF: most tags have few, and up to it nothing moves.
  const void* first = size ? std::memchr(data, 0xFF, size) : nullptr;
  if (!first) return size;
  size_t in = static_cast<size_t>(static_cast<const uint8_t*>(first) - data);
  size_t out = in;
  while (in < size) {
    const uint8_t byte = data[in++];
    data[out++] = byte;
    if (byte == 0xFF && in < size && data[in] == 0x00) ++in;
  }
  return out;
}

}  // namespace id3
}  // namespace android
