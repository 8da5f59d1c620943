// Bounded random access to a file's bytes, for the audio properties reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpeg_audio {

// A read succeeds whole or fails: readAt returns true with n bytes at offset copied to out, or
// false (out unspecified) when the source holds fewer than n bytes there or a read failed.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool readAt(uint64_t offset, void* out, size_t n) = 0;
  // The n bytes at offset where the source already holds them in memory that stays put for the
  // source's life, or null: the caller then copies them with readAt. None by default.
  virtual const uint8_t* bytesAt(uint64_t /*offset*/, size_t /*n*/) { return nullptr; }
  // The number of bytes the source holds; fixed for the source's life.
  virtual uint64_t getSize() const = 0;
};

// Reads an open file with pread; does not own or move the descriptor. The size is taken when the
// source is made (0 when fstat fails: isValid() says so).
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd);
  bool isValid() const { return mValid; }
  bool readAt(uint64_t offset, void* out, size_t n) override;
  uint64_t getSize() const override { return mSize; }

 private:
  int mFd;
  uint64_t mSize = 0;
  bool mValid = false;
};

// Bytes in memory the source does not own; they must outlive it.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool readAt(uint64_t offset, void* out, size_t n) override;
  const uint8_t* bytesAt(uint64_t offset, size_t n) override {
    return offset <= mSize && n <= mSize - offset ? mData + offset : nullptr;
  }
  uint64_t getSize() const override { return mSize; }

 private:
  const uint8_t* mData;
  size_t mSize;
};

}  // namespace mpeg_audio
