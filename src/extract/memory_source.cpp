#include "memory_source.h"

#include <cstring>  // memcpy

namespace id3p {

MemorySource::MemorySource(const uint8_t* data, uint32_t size) : mData(data), mSize(size) {}

MemorySource::~MemorySource() = default;

android::status_t MemorySource::initCheck() const { return android::OK; }

int32_t MemorySource::readAt(android::off64_t offset, void* data, uint32_t size) {
  const android::off64_t total = static_cast<android::off64_t>(mSize);
  if (offset < 0 || offset >= total) return 0;
  const android::off64_t available = total - offset;
  const android::off64_t wanted = static_cast<android::off64_t>(size);
  const android::off64_t count = wanted < available ? wanted : available;
  if (count == 0) return 0;
  std::memcpy(data, mData + offset, static_cast<size_t>(count));
  // count <= size, which the caller gave as a 32-bit count; the platform reports it as signed.
  return static_cast<int32_t>(count);
}

android::status_t MemorySource::getSize(android::off64_t* size) {
  *size = static_cast<android::off64_t>(mSize);
  return android::OK;
}

}  // namespace id3p
