// The floor every reader that owns its copy of the tag pays: allocate, copy once, free.
#include <cstring>  // memcpy
#include <memory>

#include "benchmark/benchmark.h"
#include "cycle.h"

namespace id3perf {

CycleResult MemcpyCycle(const uint8_t* data, size_t size) {
  CycleResult result;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  // The copy's address escapes and memory is clobbered after the copy, so the compiler can drop
  // neither the allocation nor the copy.
  benchmark::DoNotOptimize(copy.get());
  std::memcpy(copy.get(), data, size);
  benchmark::ClobberMemory();
  result.pictureBytes = size;
  result.pictureByte = size ? copy[0] : 0;
  return result;
}

}  // namespace id3perf
