// One open file's bytes for the readers that follow the scan (the tag view, the audio properties):
// what the scan read already, the file's tail and the last window read are served from memory, so
// that their many small reads (headers, footers, the ID3v1 tag, the first audio frames) cost a few
// preads between them. Bounded: the tail and the window are fixed sizes, reused from file to file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CachedFile {
 public:
  // Starts on a new file: fd (not owned) of size bytes, whose first prefixSize bytes are at prefix
  // (they must outlive the use).
  void reset(int fd, uint64_t size, const unsigned char* prefix, size_t prefixSize);

  uint64_t size() const { return mSize; }
  // Copies n bytes at offset to out and returns n, or fewer at the end of the file; -1 on a read
  // error (errno set).
  ssize_t read(uint64_t offset, void* out, size_t n);
  // The n bytes at offset where they are in the prefix or the tail already read, which stay put
  // until the next reset; null otherwise (read() then copies them, with the reads it takes).
  const unsigned char* bytes(uint64_t offset, size_t n);

 private:
  // Reads the tail once per file when [offset, offset + n) reaches into it; false on a read error.
  bool readTail(uint64_t offset, size_t n);
  // Reads [offset, offset + n) of the file into the window (n at most its size).
  bool fill(std::vector<unsigned char>* block, uint64_t* at, size_t* have, uint64_t offset, size_t n);

  static constexpr size_t kTailBytes = 8 * 1024;     // trailing tags, ID3v1, the last frames
  static constexpr size_t kWindowBytes = 32 * 1024;  // the first audio frames
  int mFd = -1;
  uint64_t mSize = 0;
  const unsigned char* mPrefix = nullptr;
  size_t mPrefixSize = 0;
  bool mTailRead = false;
  std::vector<unsigned char> mTail;
  uint64_t mTailAt = 0;
  size_t mTailHave = 0;
  std::vector<unsigned char> mWindow;
  uint64_t mWindowAt = 0;
  size_t mWindowHave = 0;
};
