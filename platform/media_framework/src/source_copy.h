// Copying bytes out of a data source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media_framework/data_source.h"

namespace android {
namespace id3 {

// Reads up to n bytes at `offset` into data[0, n); returns how many were read, fewer at the
// source's end or on a read error.
size_t ReadFully(DataSource* source, off64_t offset, uint8_t* data, size_t n);

// Copies up to n bytes at `offset` into a new buffer and writes how many it holds. `sourceSize` is
// the source's length, or negative when unknown: then the copy grows as the reads succeed, so that
// a lying size allocates no more than the source delivers (twice that at most, while growing).
std::unique_ptr<uint8_t[]> CopyRange(DataSource* source, off64_t offset, size_t n, off64_t sourceSize,
                                     size_t* copied);

}  // namespace id3
}  // namespace android
