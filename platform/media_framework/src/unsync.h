// Unsynchronisation: the scheme that inserts 0x00 after 0xFF so no byte pair looks like an MPEG
// sync. Undoing it removes every 0x00 that follows 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {
namespace id3 {

// The two kernels the undo is built on, a search and a copy over the long spans without a pair
// (0xFF then 0x00) that picture bytes are.
struct UnsyncKernels {
  // Returns the index of the first 0xFF in p[0, n) followed by 0x00 inside p[0, n), or n when
  // there is none. Reads only p[0, n).
  size_t (*findPair)(const uint8_t* p, size_t n);
  // Copies in[0, k) to out[0, k) and returns k: the whole blocks from the start (a block is
  // `block` bytes) that hold no pair's 0xFF, as long as more than a block is left. Writes to
  // *pair the index of the first pair's 0xFF in the block at k when that block stopped the copy,
  // else n. Reads only in[0, n); writes only out[0, k). out lies before in over the same bytes:
  // each block is read (with the byte after it) before it is written.
  size_t (*copyBlocks)(const uint8_t* in, size_t n, uint8_t* out, size_t* pair);
  size_t block;  // bytes
};

// The kernels in portable code, built for every machine. They are the only set: one written for
// AVX-512BW undid random picture bytes under twice as fast, and JPEG data about 1.2 times, which
// does not pay for a second path to keep right.
const UnsyncKernels& PortableUnsyncKernels();

// Undoes unsynchronisation of data[0, size) in place with the given kernels and returns the new
// size (never larger). A final 0xFF, with nothing after it, stays. Linear in `size`, reads and
// writes only data[0, size).
size_t UndoUnsynchronisation(uint8_t* data, size_t size, const UnsyncKernels& kernels);

// The same with the portable kernels.
size_t UndoUnsynchronisation(uint8_t* data, size_t size);

}  // namespace id3
}  // namespace android
