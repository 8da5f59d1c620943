#include "unsync.h"

#include <cstring>  // memcpy

#include "unsync_steps.h"

namespace android {
namespace id3 {
namespace {

// Sixteen bytes as one of the compiler's generic vectors: SSE2 registers on x86-64, NEON on ARM,
// pairs of words where the machine has neither: portable code, no instruction set named.
typedef uint8_t Lane __attribute__((vector_size(16)));

// Through a pointer, not returned: a vector returned by value has no fixed ABI on targets without
// vector registers (i686 without SSE).
inline void LoadLane(const uint8_t* p, Lane* lane) { std::memcpy(lane, p, sizeof *lane); }

// The kernels test the 0xFF positions of a block at a time: kBlock of them, reading kBlock + 1 bytes.
constexpr size_t kLanesPerBlock = 4;
constexpr size_t kBlock = kLanesPerBlock * sizeof(Lane);

// Loads p[0, 16) into *bytes. Byte k of *pairs is 0xFF when p[k] is 0xFF and p[k + 1] is 0x00
// (x & ~next is 0xFF for that pair alone), below 0xFF elsewhere. Reads p[0, 17).
inline void PairLane(const uint8_t* p, Lane* bytes, Lane* pairs) {
  Lane next;
  LoadLane(p, bytes);
  LoadLane(p + 1, &next);
  *pairs = *bytes & ~next;
}

// The two halves of a lane of comparison results (0xFF or 0x00 per byte), as they lie in memory.
inline void Halves(const Lane* flags, uint64_t halves[2]) { std::memcpy(halves, flags, 2 * sizeof(uint64_t)); }

// Index of the first byte of `flags` (0xFF or 0x00 per byte, in memory order) that is set; flags != 0.
inline size_t FirstFlaggedByte(uint64_t flags) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<size_t>(__builtin_clzll(flags)) / 8;
#else
  return static_cast<size_t>(__builtin_ctzll(flags)) / 8;
#endif
}

// Loads the block at p, bytes[k] its k-th lane, and returns whether it holds a pair's 0xFF. One
// comparison for the whole block: the largest of the lanes' pair bytes is 0xFF only where some lane
// has a pair.
inline bool LoadBlock(const uint8_t* p, Lane bytes[kLanesPerBlock]) {
  Lane worst = {};
  for (size_t k = 0; k < kLanesPerBlock; ++k) {
    Lane pairs;
    PairLane(p + k * sizeof(Lane), &bytes[k], &pairs);
    worst = worst > pairs ? worst : pairs;
  }
  const Lane found = reinterpret_cast<Lane>(worst == 0xFF);
  uint64_t halves[2];
  Halves(&found, halves);
  return (halves[0] | halves[1]) != 0;
}

// The index of the first pair's 0xFF in a block that holds one.
inline size_t FirstPairInBlock(const uint8_t* p) {
  for (size_t k = 0; k < kLanesPerBlock; ++k) {
    Lane bytes, pairs;
    PairLane(p + k * sizeof(Lane), &bytes, &pairs);
    const Lane found = reinterpret_cast<Lane>(pairs == 0xFF);
    uint64_t halves[2];
    Halves(&found, halves);
    if (halves[0]) return k * sizeof(Lane) + FirstFlaggedByte(halves[0]);
    if (halves[1]) return k * sizeof(Lane) + sizeof(uint64_t) + FirstFlaggedByte(halves[1]);
  }
  return kBlock;  // not reached for a block that holds a pair
}

inline size_t FindPairByBytes(const uint8_t* p, size_t n) {
  for (size_t k = 0; k + 1 < n; ++k) {
    if (p[k] == 0xFF && p[k + 1] == 0x00) return k;
  }
  return n;
}

// A pair at least this far from where the round's search began (before any block was copied) is
// taken alone; a nearer one starts the word steps, which crowds of 0xFF go through faster than a
// search per pair.
constexpr size_t kLonePairDistance = 32;

size_t FindPairPortable(const uint8_t* p, size_t n) {
  if (n <= kBlock) return FindPairByBytes(p, n);
  // The last block ends at p[n - 1]; it may overlap the block before, whose part holds no pair.
  const size_t last = n - kBlock - 1;
  for (size_t at = 0;; at += kBlock) {
    if (at > last) at = last;
    Lane bytes[kLanesPerBlock];
    if (LoadBlock(p + at, bytes)) return at + FirstPairInBlock(p + at);
    if (at == last) return n;
  }
}

size_t CopyBlocksPortable(const uint8_t* in, size_t n, uint8_t* out, size_t* pair) {
  *pair = n;
  size_t k = 0;
  for (; n - k > kBlock; k += kBlock) {
    Lane bytes[kLanesPerBlock];
    if (LoadBlock(in + k, bytes)) {
      *pair = k + FirstPairInBlock(in + k);
      break;
    }
    for (size_t lane = 0; lane < kLanesPerBlock; ++lane) {
      std::memcpy(out + k + lane * sizeof(Lane), &bytes[lane], sizeof(Lane));
    }
  }
  return k;
}

}  // namespace

const UnsyncKernels& PortableUnsyncKernels() {
  static const UnsyncKernels kKernels = {FindPairPortable, CopyBlocksPortable, kBlock};
  return kKernels;
}

size_t UndoUnsynchronisation(uint8_t* data, size_t size, const UnsyncKernels& kernels) {
  UnsyncCursor c{data, size};
  for (;;) {
    // Up to the next 0xFF followed by 0x00 nothing is removed: in picture bytes, hundreds of bytes
    // or more. Whole blocks are copied while they hold no pair (until a byte is removed, there is
    // nothing to copy), then the rest of the span is found and moved. The cursor follows no 0xFF
    // here: it starts at the beginning, after a dropped 0x00, or after a word without 0xFF.
    const size_t start = c.in;
    size_t pair = size;
    if (c.out != c.in) {
      size_t found;
      const size_t copied = kernels.copyBlocks(data + c.in, c.left(), data + c.out, &found);
      pair = c.in + found;
      c.in += copied;
      c.out += copied;
    }
    if (pair == size) pair = c.in + kernels.findPair(data + c.in, c.left());
    if (pair == size) {
      c.keepTo(pair);
      break;
    }
    if (pair - start >= kLonePairDistance) {
      c.keepTo(pair);
      c.data[c.out++] = 0xFF;
      c.in += 2;
      continue;
    }
    // Pairs crowd: a word at a time from here (the few bytes before the pair too, rather than a
    // move of them) until a word goes by without 0xFF. A word of FF 00 pairs starts a run of 0xFF
    // fill, taken 16 bytes at a time.
    bool sawFF = true;
    while (sawFF && c.left() >= 8) {
      const uint32_t drop = UndoWord(&c, &sawFF);
      if (drop == 0xAA || drop == 0x55) {
        if (c.afterFF && c.left() && c.data[c.in] == 0x00) {  // the pairs start on the byte before
          ++c.in;
          c.afterFF = false;
        }
        while (UndoFillPairs(&c)) {
        }
      }
    }
    if (c.left() < 8) break;
  }
  c.finish();
  return c.out;
}

size_t UndoUnsynchronisation(uint8_t* data, size_t size) {
  return UndoUnsynchronisation(data, size, PortableUnsyncKernels());
}

}  // namespace id3
}  // namespace android
