// The media framework's input interface: a positional, read-only byte source.
#pragma once

#include <cstdint>

#include "utils/ref_base.h"
#include "utils/strong_pointer.h"
#include "utils/string8.h"

namespace android {

// Byte positions and sizes of sources: signed 64-bit.
typedef long long off64_t;
typedef int32_t status_t;

enum : status_t {
  OK = 0,
  ERROR_UNSUPPORTED = -1010,
};

class DecryptHandle : public RefBase {};
class DrmManagerClient;

// A source is reference-counted and shared through sp<>. The order of the virtual operations is
// part of the platform's binary interface; keep it.
class DataSource : public RefBase {
 public:
  DataSource() = default;

  // 0 when the source can be read.
  virtual status_t initCheck() const = 0;

  // Copies up to `size` bytes at byte `offset` into `data`; returns the number copied, 0 at or past
  // the end, negative on a read error. Never writes more than `size` bytes.
  virtual int32_t readAt(off64_t offset, void* data, uint32_t size) = 0;

  // Writes the source's length in bytes; returns 0, or a negative status when it is unknown.
  virtual status_t getSize(off64_t* size);

  // Property bits of the source; none by default.
  virtual uint32_t flags();

  virtual status_t reconnectAtOffset(off64_t offset);

  virtual sp<DecryptHandle> DrmInitialization(const char* mime = nullptr);
  virtual void getDrmInfo(sp<DecryptHandle>& handle, DrmManagerClient** client);

  // Where the source comes from; empty when it has no address.
  virtual String8 getUri();

  // The MIME type of the source's contents as far as it knows; "application/octet-stream" here.
  virtual String8 getMIMEType() const;

 protected:
  ~DataSource() override = default;

 private:
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;
};

}  // namespace android
