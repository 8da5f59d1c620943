/*
 * Serves byte ranges of one open file, from memory where it can. A read is tried against the
 * caller's prefix, then a block from the file's end, then a window that moves with the reads; what
 * none of them holds comes from pread. reset() has to come first for each file, as it drops what
 * was held of the one before.
 */
#include "read/cached_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>  // memcpy

namespace {

// Whether [offset, offset + n) lies inside [at, at + have).
bool Inside(uint64_t offset, size_t n, uint64_t at, size_t have) { return offset >= at && offset - at + n <= have; }

}  // namespace

// Only the pointer to the prefix is kept, so its bytes must stay valid while this file is read.
void CachedFile::reset(int fd, uint64_t size, const unsigned char* prefix, size_t prefixSize) {
  mFd = fd;
  mSize = size;
  mPrefix = prefix;
  mPrefixSize = prefixSize;
  mTailRead = false;
  mTailHave = 0;
  mWindowHave = 0;
}

// The block never shrinks, so *have, not its size, tells how many bytes are valid. An early end of
// file is a success with *have below n.
bool CachedFile::fill(std::vector<unsigned char>* block, uint64_t* at, size_t* have, uint64_t offset, size_t n) {
  if (block->size() < n) block->resize(n);
  *at = offset;
  *have = 0;
  while (*have < n) {
    const ssize_t got = pread(mFd, block->data() + *have, n - *have, static_cast<off_t>(offset + *have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    *have += static_cast<size_t>(got);
  }
  return true;
}

// The tail once per file: a small file is then read whole by this one pread.
bool CachedFile::readTail(uint64_t offset, size_t n) {
  const uint64_t tailAt = mSize > kTailBytes ? mSize - kTailBytes : 0;
  if (mTailRead || offset + n <= tailAt) return true;
  // Set before the read, so a failed one is not repeated: later reads go on to the window.
  mTailRead = true;
  return fill(&mTail, &mTailAt, &mTailHave, tailAt, static_cast<size_t>(mSize - tailAt));
}

// Does no reading itself. The window is left out because a later read() may refill it under the
// returned pointer.
const unsigned char* CachedFile::bytes(uint64_t offset, size_t n) {
  if (offset > mSize || n > mSize - offset) return nullptr;
  if (Inside(offset, n, 0, mPrefixSize)) return mPrefix + offset;
  // With 128 tail bytes held from offset 1000, 20 bytes at 1100 fit (100 + 20 <= 128) and start at
  // index 100.
  if (mTailRead && Inside(offset, n, mTailAt, mTailHave)) return mTail.data() + (offset - mTailAt);
  return nullptr;
}

ssize_t CachedFile::read(uint64_t offset, void* out, size_t n) {
  if (offset >= mSize) return 0;
  if (n > mSize - offset) n = static_cast<size_t>(mSize - offset);
  if (Inside(offset, n, 0, mPrefixSize)) {
    std::memcpy(out, mPrefix + offset, n);
    return static_cast<ssize_t>(n);
  }
  if (!readTail(offset, n)) return -1;
  if (mTailRead && Inside(offset, n, mTailAt, mTailHave)) {
    std::memcpy(out, mTail.data() + (offset - mTailAt), n);
    return static_cast<ssize_t>(n);
  }
  if (Inside(offset, n, mWindowAt, mWindowHave)) {
    std::memcpy(out, mWindow.data() + (offset - mWindowAt), n);
    return static_cast<ssize_t>(n);
  }
  if (n >= kWindowBytes) {
    // Larger than the window: read straight through (the exact count streams this way).
    size_t done = 0;
    while (done < n) {
      const ssize_t got = pread(mFd, static_cast<char*>(out) + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
  }
  // At least n, as n is below kWindowBytes and already cut to the file's end.
  const size_t want = static_cast<size_t>(mSize - offset < kWindowBytes ? mSize - offset : kWindowBytes);
  if (!fill(&mWindow, &mWindowAt, &mWindowHave, offset, want)) return -1;
  const size_t copy = n < mWindowHave ? n : mWindowHave;
  std::memcpy(out, mWindow.data(), copy);
  return static_cast<ssize_t>(copy);
}
