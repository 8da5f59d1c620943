/*
 * Serves all-or-nothing reads from a file descriptor or a memory block, checking each range
 * against a size fixed at construction.
 */
#include "byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>  // memcpy

namespace mpeg_audio {

FdSource::FdSource(int fd) : mFd(fd) {
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size >= 0) {
    mSize = static_cast<uint64_t>(info.st_size);
    mValid = true;
  }
}

bool FdSource::readAt(uint64_t offset, void* out, size_t n) {
  // Testing offset first keeps mSize - offset from wrapping, and offset + n, which could overflow,
  // is never computed.
  if (!mValid || offset > mSize || n > mSize - offset) return false;
  auto* bytes = static_cast<uint8_t*>(out);
  while (n > 0) {
    const ssize_t got = pread(mFd, bytes, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank under us
    // pread may return fewer bytes than asked, so the loop continues with the rest.
    bytes += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool MemorySource::readAt(uint64_t offset, void* out, size_t n) {
  if (offset > mSize || n > mSize - offset) return false;
  if (n > 0) std::memcpy(out, mData + offset, n);
  return true;
}

}  // namespace mpeg_audio
