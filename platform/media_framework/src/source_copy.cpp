/*
 * Reads byte ranges from a data source whose reads may come up short. ReadFully repeats readAt
 * until it has everything or a call yields nothing, and CopyRange builds on it, allocating at once
 * or in growing steps depending on whether the source's length is known.
 */
#include "source_copy.h"

#include <algorithm>
#include <cstring>  // memcpy

namespace android {
namespace id3 {
namespace {

// One readAt call takes at most this many bytes.
constexpr size_t kMaxReadChunk = size_t{1} << 30;
// The first buffer of a copy whose source size is unknown.
constexpr size_t kUnknownSizeChunk = size_t{64} << 10;

}  // namespace

size_t ReadFully(DataSource* source, off64_t offset, uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const auto want = static_cast<uint32_t>(std::min(n - done, kMaxReadChunk));
    const int32_t got = source->readAt(offset + static_cast<off64_t>(done), data + done, want);
    if (got <= 0) break;
    // The clamp keeps `done` at or below n even if readAt reports more than it was asked for.
    done += std::min(static_cast<size_t>(got), static_cast<size_t>(want));
  }
  return done;
}

std::unique_ptr<uint8_t[]> CopyRange(DataSource* source, off64_t offset, size_t n, off64_t sourceSize,
                                     size_t* copied) {
  *copied = 0;
  if (n == 0) return nullptr;
  if (sourceSize >= 0) {
    std::unique_ptr<uint8_t[]> data(new uint8_t[n]);
    *copied = ReadFully(source, offset, data.get(), n);
    return data;
  }
  size_t capacity = std::min(n, kUnknownSizeChunk);
  std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
  for (;;) {
    const size_t got = ReadFully(source, offset + static_cast<off64_t>(*copied), data.get() + *copied,
                                 capacity - *copied);
    *copied += got;
    // A buffer left partly empty means the source ended or failed. Otherwise it doubles up to n:
    // for n = 200 KiB the capacities are 64, 128 and 200 KiB.
    if (*copied < capacity || capacity == n) return data;
    const size_t larger = std::min(n, capacity * 2);
    std::unique_ptr<uint8_t[]> grown(new uint8_t[larger]);
    std::memcpy(grown.get(), data.get(), *copied);
    data = std::move(grown);
    capacity = larger;
  }
}

}  // namespace id3
}  // namespace android
