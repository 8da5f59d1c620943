// A data source over the fuzzer's bytes, for the targets that build the platform reader.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "media_framework/data_source.h"

namespace fuzzing {

// Serves positional reads from a block of memory it borrows and does not copy, so the block must
// outlive the last readAt call, though not the object itself.
class BytesSource : public android::DataSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  android::status_t initCheck() const override { return android::OK; }
  int32_t readAt(android::off64_t offset, void* data, uint32_t size) override {
    // A negative offset also counts as the end, not an error; past this line mSize - offset is at
    // least 1 and cannot wrap.
    if (offset < 0 || static_cast<uint64_t>(offset) >= mSize) return 0;
    // Reads near the end come back short: with mSize 10, offset 8 and size 4, n is 2.
    const size_t n = std::min<size_t>(size, mSize - static_cast<size_t>(offset));
    std::memcpy(data, mData + offset, n);
    return static_cast<int32_t>(n);
  }
  android::status_t getSize(android::off64_t* size) override {
    *size = static_cast<android::off64_t>(mSize);
    return android::OK;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
};

}  // namespace fuzzing
