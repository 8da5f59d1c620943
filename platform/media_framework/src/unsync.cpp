#include "unsync.h"

#include <cstring>  // memchr, memcpy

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

// Bytes are checked 64 at a time and kept whole when they hold no removable 0x00; a block that
// holds one is narrowed to 16 bytes before the word steps take over.
constexpr size_t kBlock = 64;
constexpr size_t kSubBlock = 16;

// When p[0, n) holds no 0xFF followed by 0x00 (the 0x00 possibly p[n]: reads p[0, n]), writes
// p[0, n) to out and returns true. x & ~y is 0xFF for the pair FF 00 alone. Every byte is loaded
// before any is stored, so out may lie before p over the same bytes; where out is p, the bytes are
// already in place.
template <size_t n>
inline bool KeepIfNoPair(const uint8_t* p, uint8_t* out) {
  constexpr size_t kLanes = n / sizeof(Lane);
  static_assert(kLanes * sizeof(Lane) == n, "whole lanes");
  Lane bytes[kLanes];
  Lane worst = {};
  for (size_t k = 0; k < kLanes; ++k) {
    Lane next;
    LoadLane(p + k * sizeof(Lane), &bytes[k]);
    LoadLane(p + k * sizeof(Lane) + 1, &next);
    const Lane x = bytes[k] & ~next;
    worst = worst > x ? worst : x;
  }
  const Lane pairs = reinterpret_cast<Lane>(worst == 0xFF);
  uint64_t halves[2];
  std::memcpy(halves, &pairs, sizeof halves);
  if ((halves[0] | halves[1]) != 0) return false;
  if (out != p) {
    for (size_t k = 0; k < kLanes; ++k) std::memcpy(out + k * sizeof(Lane), &bytes[k], sizeof(Lane));
  }
  return true;
}

// Keeps whole blocks from the cursor while they hold no pair (the cursor must not follow a 0xFF
// whose 0x00 is still to come). Stops at the first 16 bytes that hold one, or where no more than
// a block is left.
void KeepBlocksWithoutPairs(UnsyncCursor* c) {
  while (c->left() > kBlock) {
    if (KeepIfNoPair<kBlock>(c->data + c->in, c->data + c->out)) {
      c->in += kBlock;
      c->out += kBlock;
      continue;
    }
    for (size_t k = 0; k < kBlock && KeepIfNoPair<kSubBlock>(c->data + c->in, c->data + c->out); k += kSubBlock) {
      c->in += kSubBlock;
      c->out += kSubBlock;
    }
    return;
  }
}

}  // namespace

size_t UndoUnsynchronisation(uint8_t* data, size_t size) {
  // Nothing before the first 0xFF changes; the C library finds it faster than the blocks would.
  const void* firstFF = size ? std::memchr(data, 0xFF, size) : nullptr;
  if (!firstFF) return size;
  UnsyncCursor c{data, size};
  c.in = c.out = static_cast<size_t>(static_cast<const uint8_t*>(firstFF) - data);
  for (;;) {
    // Up to the next 0xFF followed by 0x00 nothing is removed: in picture bytes, hundreds of
    // bytes or more, which move a block at a time. The blocks look for pairs ahead of the cursor
    // only, so they start where no 0x00 is owed to a 0xFF before it (the word steps end after a
    // word without 0xFF; the blocks stop where the 0xFF they saw last had no 0x00 after it).
    if (!c.afterFF) KeepBlocksWithoutPairs(&c);
    // Where 0xFF bytes crowd, a word at a time until a word goes by without one. A word of FF 00
    // pairs starts a run of 0xFF fill, taken 16 bytes at a time.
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
    if (c.left() <= kBlock) break;
  }
  c.finish();
  return c.out;
}

}  // namespace id3
}  // namespace android
