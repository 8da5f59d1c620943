// The steps undoing unsynchronisation is made of: a cursor over bytes compacted in place, a span
// kept whole, eight bytes at a time in a 64-bit word, a run of 0xFF fill, and the rest byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>  // memcpy, memmove

namespace android {
namespace id3 {

// Input is read at `in`, output written at `out`. Bytes only move towards the start (out <= in),
// so a forward move over overlapping bytes is safe, and no write passes the read point.
struct UnsyncCursor {
  uint8_t* data;
  size_t size;
  size_t in = 0;
  size_t out = 0;
  bool afterFF = false;  // the input byte before `in` was 0xFF

  size_t left() const { return size - in; }

  // Keeps data[in, to) as it is; none of it may be a zero after 0xFF.
  void keepTo(size_t to) {
    const size_t n = to - in;
    if (out != in && n) std::memmove(data + out, data + in, n);
    out += n;
    in = to;
  }

  // The rest, byte by byte.
  void finish() {
    for (; in < size; ++in) {
      const uint8_t byte = data[in];
      if (byte == 0x00 && afterFF) {
        afterFF = false;
        continue;
      }
      data[out++] = byte;
      afterFF = byte == 0xFF;
    }
  }
};

// Eight bytes as a word, byte k in bits 8k..8k+7 whatever the machine's byte order.
inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}
inline void StoreWord(uint8_t* p, uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  std::memcpy(p, &word, sizeof word);
}

// Writes the eight bytes of `word` less those whose bit is set in `drop` (bit k: byte k) to
// out[0, 8) and returns how many it kept. Each byte is written where the next kept one goes, so
// the bytes past those kept are scratch: writing eight is safe only where eight bytes of input
// were read. No branch depends on the bytes, which crowds of 0xFF make unpredictable.
inline size_t CompactWord(uint64_t word, uint32_t drop, uint8_t* out) {
  size_t kept = 0;
  for (int k = 0; k < 8; ++k) {
    out[kept] = static_cast<uint8_t>(word >> (8 * k));
    kept += ((drop >> k) & 1) ^ 1;
  }
  return kept;
}

// 0x80 in each byte of `word` that is zero, 0 elsewhere (exact: no carry crosses bytes).
inline uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((word & kLow7) + kLow7) | word) & ~kLow7;
}

// Bit k set for each byte k of a ZeroBytes-style mask.
inline uint32_t ByteFlagsToBits(uint64_t flags) {
  return static_cast<uint32_t>(((flags >> 7) * 0x0102040810204080ull) >> 56);
}

// Undoes the next eight bytes (at least eight are left). Returns the bytes removed (bit k: byte
// k) and writes whether the eight held a 0xFF to *sawFF.
inline uint32_t UndoWord(UnsyncCursor* c, bool* sawFF) {
  const uint64_t word = LoadWord(c->data + c->in);
  const uint64_t ff = ZeroBytes(~word);
  const uint64_t flags = ZeroBytes(word) & ((ff << 8) | (c->afterFF ? 0x80u : 0u));
  c->afterFF = (ff >> 63) != 0;
  *sawFF = ff != 0;
  uint32_t drop = 0;
  if (flags == 0) {
    if (c->out != c->in) StoreWord(c->data + c->out, word);
    c->out += 8;
  } else {
    drop = ByteFlagsToBits(flags);
    c->out += CompactWord(word, drop, c->data + c->out);
  }
  c->in += 8;
  return drop;
}

// A run of 0xFF fill bytes, unsynchronised, is pairs of FF 00. When 16 bytes of them stand at the
// cursor (and the byte before is no 0xFF, so the pairs start on an FF), writes their eight 0xFF
// bytes and returns true.
inline bool UndoFillPairs(UnsyncCursor* c) {
  static constexpr uint8_t kPairs[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  static constexpr uint8_t kFill[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (c->afterFF || c->left() < 16) return false;
  const uint8_t* p = c->data + c->in;
  uint64_t a, b, pairs;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  std::memcpy(&pairs, kPairs, 8);
  if (a != pairs || b != pairs) return false;
  std::memcpy(c->data + c->out, kFill, 8);
  c->out += 8;
  c->in += 16;
  return true;  // the last byte read, a removed 0x00, is no 0xFF
}

}  // namespace id3
}  // namespace android
