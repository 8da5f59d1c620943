// Unsynchronisation kernels with AVX2 and AVX-512BW: the portable kernels' block search and block
// copy, 32 or 64 bytes per vector instead of 16, for the long spans without a pair that picture
// bytes are.
//
// Entry assumptions:
// - x86-64 only (elsewhere this file holds nothing but an UnsyncKernelsX86 that returns null).
// - Each kernel is compiled for its instruction set alone (a target attribute, not a build flag),
//   so it may run only on a processor that has it: UnsyncKernelsX86 hands a set out only after
//   __builtin_cpu_supports has said so. Nothing else here may be called directly.
// - The contracts are UnsyncKernels': loads are unaligned and never leave in[0, n) (a block reads
//   its bytes and one more; the search moves its last block back to end at in[n - 1], over bytes
//   it has seen; an input no longer than a block goes to the narrower kernel); the copy writes
//   whole blocks it has read, only before the point it reads next.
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
constexpr size_t kAvx2Block = 4 * sizeof(__m256i);
constexpr size_t kAvx512Block = 4 * sizeof(__m512i);

struct Avx2Block {
  __m256i bytes[4];
  __m256i pairs[4];
};

// A bit per byte of `pairs` that is 0xFF: a pair's 0xFF.
__attribute__((target("avx2"))) inline uint32_t PairBitsAvx2(__m256i pairs) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pairs, _mm256_set1_epi8(-1))));
}

// Loads the block at p into *b; returns whether it holds a pair's 0xFF.
__attribute__((target("avx2"))) inline bool LoadBlockAvx2(const uint8_t* p, Avx2Block* b) {
  for (int k = 0; k < 4; ++k) {
    b->bytes[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k + 1));
    b->pairs[k] = _mm256_andnot_si256(next, b->bytes[k]);
  }
  const __m256i worst = _mm256_max_epu8(_mm256_max_epu8(b->pairs[0], b->pairs[1]),
                                        _mm256_max_epu8(b->pairs[2], b->pairs[3]));
  return PairBitsAvx2(worst) != 0;
}

// The index of the first pair's 0xFF in a block that holds one.
__attribute__((target("avx2"))) inline size_t FirstPairAvx2(const Avx2Block& b) {
  const uint64_t low = PairBitsAvx2(b.pairs[0]) | uint64_t{PairBitsAvx2(b.pairs[1])} << 32;
  if (low) return static_cast<size_t>(__builtin_ctzll(low));
  const uint64_t high = PairBitsAvx2(b.pairs[2]) | uint64_t{PairBitsAvx2(b.pairs[3])} << 32;
  return 64 + static_cast<size_t>(__builtin_ctzll(high));
}

struct Avx512Block {
  __m512i bytes[4];
  __m512i pairs[4];
};

__attribute__((target("avx512bw"))) inline uint64_t PairBitsAvx512(__m512i pairs) {
  return _mm512_cmpeq_epi8_mask(pairs, _mm512_set1_epi8(-1));
}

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

__attribute__((target("avx2"))) size_t FindPairAvx2(const uint8_t* p, size_t n) {
  if (n <= kAvx2Block) return PortableUnsyncKernels().findPair(p, n);
  const size_t last = n - kAvx2Block - 1;  // the last block may overlap the one before: no pair there
  for (size_t at = 0;; at += kAvx2Block) {
    if (at > last) at = last;
    Avx2Block b;
    if (LoadBlockAvx2(p + at, &b)) return at + FirstPairAvx2(b);
    if (at == last) return n;
  }
}

__attribute__((target("avx2"))) size_t CopyBlocksAvx2(const uint8_t* in, size_t n, uint8_t* out, size_t* pair) {
  *pair = n;
  size_t k = 0;
  for (; n - k > kAvx2Block; k += kAvx2Block) {
    Avx2Block b;
    if (LoadBlockAvx2(in + k, &b)) {
      *pair = k + FirstPairAvx2(b);
      break;
    }
    for (int v = 0; v < 4; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 32 * v), b.bytes[v]);
  }
  return k;
}

__attribute__((target("avx512bw"))) size_t FindPairAvx512(const uint8_t* p, size_t n) {
  if (n <= kAvx512Block) return FindPairAvx2(p, n);  // AVX-512BW processors run AVX2
  const size_t last = n - kAvx512Block - 1;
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

const UnsyncKernels* UnsyncKernelsX86(X86Simd set) {
  static const UnsyncKernels kAvx2 = {FindPairAvx2, CopyBlocksAvx2, kAvx2Block};
  static const UnsyncKernels kAvx512 = {FindPairAvx512, CopyBlocksAvx512, kAvx512Block};
  const bool avx2 = __builtin_cpu_supports("avx2");
  switch (set) {
    case X86Simd::kAvx2:
      return avx2 ? &kAvx2 : nullptr;
    case X86Simd::kAvx512:
      return avx2 && __builtin_cpu_supports("avx512bw") ? &kAvx512 : nullptr;
  }
  return nullptr;
}

#else

const UnsyncKernels* UnsyncKernelsX86(X86Simd /*set*/) { return nullptr; }

#endif

}  // namespace id3
}  // namespace android
