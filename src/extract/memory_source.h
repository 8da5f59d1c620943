// A data source over a caller's memory buffer, for the ID3 reader.
#pragma once

#include <cstdint>

#include "media_framework/data_source.h"

namespace id3p {

// Presents bytes the caller already holds as a read-only android::DataSource. It neither copies nor
// frees the buffer, which must stay valid and unchanged while the source is read. Reference-counted:
// made with new and held through android::sp only.
class MemorySource : public android::DataSource {
 public:
  MemorySource(const uint8_t* data, uint32_t size);

  android::status_t initCheck() const override;  // always 0

  // Copies min(size, bytes from offset to the end) bytes and returns that number; 0, with nothing
  // written, at or past the end or for a negative offset. Computed in 64 bits, so an offset of 2^32
  // or more lies past the end.
  int32_t readAt(android::off64_t offset, void* data, uint32_t size) override;

  // Writes the buffer's length, widened without sign; returns 0.
  android::status_t getSize(android::off64_t* size) override;

 protected:
  ~MemorySource() override;

 private:
  const uint8_t* const mData;
  const uint32_t mSize;
};

}  // namespace id3p
