// Reads every byte of a block the code under test handed out, so that a sanitizer sees each read;
// the result goes to a volatile sink, which the compiler cannot drop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

inline volatile uint8_t gSink;

inline void ReadAll(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint8_t x = 0;
  for (size_t i = 0; i < size; ++i) x ^= bytes[i];
  gSink = x;
}

}  // namespace fuzzing
