// Unsynchronisation kernels with AVX-512BW: the portable kernels' block search and block copy, 64
// bytes per vector instead of 16, for the long spans without a pair that picture bytes are.
//
// Entry assumptions:
// - x86-64 only (elsewhere this file holds nothing but an UnsyncKernelsAvx512 that returns null).
// - The kernels are compiled for AVX-512BW alone (a target attribute, not a build flag), so they
//   may run only on a processor that has it: UnsyncKernelsAvx512 hands them out only after
//   __builtin_cpu_supports has said so. Nothing else here may be called directly.
// - The contracts are UnsyncKernels': loads are unaligned and never leave in[0, n) (a block reads
//   its 256 bytes and one more; the search moves its last block back to end at in[n - 1], over
//   bytes it has seen; an input no longer than a block goes to the portable search); the copy
//   writes whole blocks it has read, only before the point it reads next.
#include "unsync_simd_x86.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>

namespace android {
namespace id3 {

#if defined(__x86_64__)
namespace {

// Four vectors of 0xFF positions per block: a vector's bytes and not the bytes one further is 0xFF
// for the pair FF 00 alone. The largest of the four answers for the block.
constexpr size_t kAvx512Block = 4 * sizeof(__m512i);

struct Avx512Block {
  __m512i bytes[4];
  __m512i pairs[4];
};

// A bit per byte of `pairs` that is 0xFF: a pair's 0xFF.
__attribute__((target("avx512bw"))) inline uint64_t PairBitsAvx512(__m512i pairs) {
  return _mm512_cmpeq_epi8_mask(pairs, _mm512_set1_epi8(-1));
}

// Loads the block at p into *b; returns whether it holds a pair's 0xFF.
__attribute__((target("avx512bw"))) inline bool LoadBlockAvx512(const uint8_t* p, Avx512Block* b) {
  for (int k = 0; k < 4; ++k) {
    b->bytes[k] = _mm512_loadu_si512(p + 64 * k);
    b->pairs[k] = _mm512_andnot_si512(_mm512_loadu_si512(p + 64 * k + 1), b->bytes[k]);
  }
  const __m512i worst = _mm512_max_epu8(_mm512_max_epu8(b->pairs[0], b->pairs[1]),
                                        _mm512_max_epu8(b->pairs[2], b->pairs[3]));
  return PairBitsAvx512(worst) != 0;
}

// The index of the first pair's 0xFF in a block that holds one (each vector by name, so that the
// block stays in registers).
__attribute__((target("avx512bw"))) inline size_t FirstPairAvx512(const Avx512Block& b) {
  const uint64_t bits[4] = {PairBitsAvx512(b.pairs[0]), PairBitsAvx512(b.pairs[1]), PairBitsAvx512(b.pairs[2]),
                            PairBitsAvx512(b.pairs[3])};
  const size_t k = bits[0] ? 0 : bits[1] ? 1 : bits[2] ? 2 : 3;
  return 64 * k + static_cast<size_t>(__builtin_ctzll(bits[k]));
}

__attribute__((target("avx512bw"))) size_t FindPairAvx512(const uint8_t* p, size_t n) {
  if (n <= kAvx512Block) return PortableUnsyncKernels().findPair(p, n);
  const size_t last = n - kAvx512Block - 1;  // the last block may overlap the one before: no pair there
  for (size_t at = 0;; at += kAvx512Block) {
    if (at > last) at = last;
    Avx512Block b;
    if (LoadBlockAvx512(p + at, &b)) return at + FirstPairAvx512(b);
    if (at == last) return n;
  }
}

__attribute__((target("avx512bw"))) size_t CopyBlocksAvx512(const uint8_t* in, size_t n, uint8_t* out, size_t* pair) {
  *pair = n;
  size_t k = 0;
  for (; n - k > kAvx512Block; k += kAvx512Block) {
    Avx512Block b;
    if (LoadBlockAvx512(in + k, &b)) {
      *pair = k + FirstPairAvx512(b);
      break;
    }
    for (int v = 0; v < 4; ++v) _mm512_storeu_si512(out + k + 64 * v, b.bytes[v]);
  }
  return k;
}

}  // namespace

const UnsyncKernels* UnsyncKernelsAvx512() {
  static const UnsyncKernels kAvx512 = {FindPairAvx512, CopyBlocksAvx512, kAvx512Block};
  return __builtin_cpu_supports("avx512bw") ? &kAvx512 : nullptr;
}

#else

const UnsyncKernels* UnsyncKernelsAvx512() { return nullptr; }

#endif

}  // namespace id3
}  // namespace android
