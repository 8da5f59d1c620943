// A data source over bytes the test owns, counting how it is used.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media_framework/data_source.h"

namespace id3test {

class VectorSource : public android::DataSource {
 public:
  explicit VectorSource(std::vector<uint8_t> bytes, bool knowsSize = true)
      : mBytes(std::move(bytes)), mKnowsSize(knowsSize) {}

  android::status_t initCheck() const override { return android::OK; }

  int32_t readAt(android::off64_t offset, void* data, uint32_t size) override {
    ++mReads;
    if (offset < 0 || static_cast<uint64_t>(offset) >= mBytes.size()) return 0;
    const size_t n = std::min<size_t>(size, mBytes.size() - static_cast<size_t>(offset));
    std::memcpy(data, mBytes.data() + offset, n);
    return static_cast<int32_t>(n);
  }

  android::status_t getSize(android::off64_t* size) override {
    if (!mKnowsSize) return DataSource::getSize(size);
    *size = static_cast<android::off64_t>(mBytes.size());
    return android::OK;
  }

  int reads() const { return mReads; }

 private:
  std::vector<uint8_t> mBytes;
  bool mKnowsSize;
  int mReads = 0;
};

// A source that hands out at most a few bytes per read, or fails after some.
class StingySource : public VectorSource {
 public:
  StingySource(std::vector<uint8_t> bytes, uint32_t chunk, int failAfter = -1)
      : VectorSource(std::move(bytes)), mChunk(chunk), mFailAfter(failAfter) {}
  int32_t readAt(android::off64_t offset, void* data, uint32_t size) override {
    if (mFailAfter >= 0 && reads() >= mFailAfter) return -5;
    return VectorSource::readAt(offset, data, std::min(size, mChunk));
  }

 private:
  uint32_t mChunk;
  int mFailAfter;
};

}  // namespace id3test
