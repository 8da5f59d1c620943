#include "read/file_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>  // memcpy, strerror

namespace {

constexpr size_t kHeadSize = 10;    // ID3v2 header: "ID3", version, flags, synchsafe size
constexpr size_t kV1Size = 128;     // ID3v1 tag at the end of the file
constexpr size_t kStreamChunk = 64 * 1024;
constexpr long long kMaxV2Read = 10 + 3 * 1024 * 1024;  // the size probe's own cap, kept here too

// The bytes to read for the ID3v2 tag the head announces, 0 for none.
size_t V2ReadSize(const unsigned char* head) {
  const long long size = ID3ParserGetV2Size(nullptr, head, static_cast<unsigned>(kHeadSize));
  if (size < static_cast<long long>(kHeadSize)) return 0;
  return static_cast<size_t>(size < kMaxV2Read ? size : kMaxV2Read);
}

// Where a read of a descriptor that cannot seek starts: its current position.
constexpr off_t kCurrentPosition = -1;

// Reads up to size bytes at offset, or at the current position; stops early only at the end of the
// file. Returns the count, or -1 with errno set.
ssize_t ReadAt(int fd, unsigned char* buffer, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = offset == kCurrentPosition
                          ? read(fd, buffer + done, size - done)
                          : pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

std::atomic<uint64_t> gOpens{0};

}  // namespace

uint64_t FileScanner::openCount() { return gOpens.load(std::memory_order_relaxed); }

FileScanner::~FileScanner() { releaseHandle(); }

void FileScanner::releaseHandle() {
  if (mHandle != nullptr) ID3ParserDeleteParser(mHandle);
  mHandle = nullptr;
}

const char* ScanErrorText(int error) { return error == kNotRegularFile ? "not a regular file" : std::strerror(error); }

int FileScanner::scan(const char* path, FileOrigin origin, TagView* tag, OpenFileVisitor* visitor) {
  releaseHandle();
  *tag = TagView();
  gOpens.fetch_add(1, std::memory_order_relaxed);
  int openError = 0;
  int64_t size = -1;
  const int fd = mOpener.open(path, origin, &openError, &size);
  if (fd < 0) return openError;
  mPrefixSize = 0;
  mWhole = false;
  bool stream = false;
  size_t readAhead = visitor != nullptr ? visitor->readAhead() : kReadAhead;
  // A size known from the open: no read past the end to find it.
  if (size >= 0 && static_cast<uint64_t>(size) < kHeadSize + readAhead)
    readAhead = size > static_cast<int64_t>(kHeadSize) ? static_cast<size_t>(size) - kHeadSize : 0;
  int error = scanSeekable(fd, tag, readAhead, size, visitor, &stream);
  if (error == 0 && !stream && visitor != nullptr)
    visitor->visit(fd, mBuffer.data(), mPrefixSize, mWhole ? static_cast<int64_t>(mPrefixSize) : -1);
  close(fd);
  return error;
}

// The head, the tag it announces and the bytes after it: the first read takes the head and
// readAhead bytes more, which hold the whole tag of most files (and all of a small file).
int FileScanner::scanSeekable(int fd, TagView* tag, size_t readAhead, int64_t size, OpenFileVisitor* visitor,
                              bool* stream) {
  const size_t first = kHeadSize + readAhead;
  if (mBuffer.size() < first) mBuffer.resize(first);
  const ssize_t head = ReadAt(fd, mBuffer.data(), first, 0);
  if (head < 0 && errno == ESPIPE) {
    *stream = true;
    return scanStream(fd, tag);
  }
  if (head < 0) return errno;
  size_t have = static_cast<size_t>(head);
  mPrefixSize = have;
  // A short read is the end of the file: have is its size.
  mWhole = have < first || (size >= 0 && have == static_cast<uint64_t>(size));
  if (have < kHeadSize) return 0;  // too short for any tag

  const size_t want = V2ReadSize(mBuffer.data());
  if (want > 0) {
    if (want > have && !mWhole) {
      if (mBuffer.size() < want) mBuffer.resize(want);
      const ssize_t got = ReadAt(fd, mBuffer.data() + have, want - have, static_cast<off_t>(have));
      if (got < 0) return errno;
      mWhole = static_cast<size_t>(got) < want - have ||
               (size >= 0 && have + static_cast<size_t>(got) == static_cast<uint64_t>(size));
      have += static_cast<size_t>(got);
      mPrefixSize = have;
    }
    // A tag the probe cut at its cap is parsed from the cut bytes by the library alone.
    if (visitor != nullptr && want < static_cast<size_t>(kMaxV2Read) &&
        visitor->readV2(fd, mBuffer.data(), mPrefixSize, mWhole ? static_cast<int64_t>(mPrefixSize) : -1, tag)) {
      return 0;
    }
    // The tag's bytes, as many as the file holds, and nothing after them.
    if (parseV2(want < have ? want : have)) {
      fill(tag);
      return 0;
    }
  }

  unsigned char last[kV1Size];  // apart from mBuffer, which keeps the file's first bytes
  if (mWhole) {
    if (have < kV1Size) return 0;
    std::memcpy(last, mBuffer.data() + have - kV1Size, kV1Size);
    if (parseV1(last)) fill(tag);
    return 0;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (st.st_size < static_cast<off_t>(kV1Size)) return 0;
  const ssize_t got = ReadAt(fd, last, kV1Size, st.st_size - static_cast<off_t>(kV1Size));
  if (got < 0) return errno;
  if (static_cast<size_t>(got) == kV1Size && parseV1(last)) fill(tag);
  return 0;
}

// A pipe: the head and the ID3v2 tag are read as they come; for ID3v1 the rest is read through,
// keeping the last 128 bytes.
int FileScanner::scanStream(int fd, TagView* tag) {
  if (mBuffer.size() < kHeadSize) mBuffer.resize(kHeadSize);
  const ssize_t head = ReadAt(fd, mBuffer.data(), kHeadSize, kCurrentPosition);
  if (head < 0) return errno;
  size_t have = static_cast<size_t>(head);
  if (have < kHeadSize) return 0;

  const size_t want = V2ReadSize(mBuffer.data());
  if (want > 0) {
    if (mBuffer.size() < want) mBuffer.resize(want);
    const ssize_t got = ReadAt(fd, mBuffer.data() + kHeadSize, want - kHeadSize, kCurrentPosition);
    if (got < 0) return errno;
    have = kHeadSize + static_cast<size_t>(got);
    if (parseV2(have)) {
      fill(tag);
      return 0;
    }
  }

  // The last 128 bytes of what was read so far, then of each chunk after it.
  unsigned char tail[kV1Size];
  size_t tailSize = have < kV1Size ? have : kV1Size;
  std::memcpy(tail, mBuffer.data() + have - tailSize, tailSize);
  if (mBuffer.size() < kStreamChunk) mBuffer.resize(kStreamChunk);
  for (;;) {
    const ssize_t got = ReadAt(fd, mBuffer.data(), kStreamChunk, kCurrentPosition);
    if (got < 0) return errno;
    if (got == 0) break;
    const auto n = static_cast<size_t>(got);
    if (n >= kV1Size) {
      std::memcpy(tail, mBuffer.data() + n - kV1Size, kV1Size);
      tailSize = kV1Size;
    } else {
      const size_t keep = tailSize + n > kV1Size ? kV1Size - n : tailSize;
      std::memmove(tail, tail + tailSize - keep, keep);
      std::memcpy(tail + keep, mBuffer.data(), n);
      tailSize = keep + n;
    }
  }
  if (tailSize == kV1Size && parseV1(tail)) fill(tag);
  return 0;
}

bool FileScanner::parseV2(size_t size) {
  if (mHandle == nullptr) ID3ParserCreatParser(&mHandle);
  return ID3ParserParseV2(mHandle, mBuffer.data(), static_cast<unsigned>(size)) == 1;
}

bool FileScanner::parseV1(const unsigned char* last128) {
  // A failed ID3v2 parse leaves no pairs, but a fresh handle keeps that a fact, not an assumption.
  releaseHandle();
  ID3ParserCreatParser(&mHandle);
  return ID3ParserParseV1(mHandle, last128, static_cast<unsigned>(kV1Size)) == 1;
}

void FileScanner::fill(TagView* tag) {
  unsigned count = 0;
  ID3ParserGetSize(mHandle, &count);
  mPairs.resize(count);
  if (count > 0) ID3ParserGetTag(mHandle, mPairs.data());
  tag->version = ID3ParserGetVersion(mHandle);
  tag->pairs = mPairs.data();
  tag->pairCount = count;
  unsigned size = 0;
  char* mime = nullptr;
  const void* picture = ID3ParserGetAlbumArt(mHandle, &size, &mime);
  if (picture != nullptr && size > 0) {
    tag->picture = static_cast<const unsigned char*>(picture);
    tag->pictureSize = size;
    tag->mime = mime != nullptr ? mime : "";
  }
}
