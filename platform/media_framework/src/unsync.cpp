#include "unsync.h"

#include <cstring>  // memchr

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace android {
namespace id3 {
namespace {

// Byte by byte from data[in], `afterFF` telling whether the byte before it was 0xFF.
size_t UndoTail(uint8_t* data, size_t size, size_t in, size_t out, bool afterFF) {
  for (; in < size; ++in) {
    const uint8_t byte = data[in];
    if (byte == 0x00 && afterFF) {
      afterFF = false;
      continue;
    }
    data[out++] = byte;
    afterFF = byte == 0xFF;
  }
  return out;
}

#if defined(__SSE2__)
// Thirty-two bytes at a time. A span without a 0x00 after 0xFF moves whole; a span of alternating
// 0xFF and 0x00 (what a run of 0xFF fill bytes becomes) is packed by keeping every other byte; any
// other span goes byte by byte. Reads stay inside data[0, size); writes never pass the read point.
size_t UndoBlocks(uint8_t* data, size_t size, size_t in, size_t out) {
  const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i fillPairs = _mm_set1_epi16(0x00FF);  // FF 00 FF 00 ... in memory order
  uint32_t carry = 0;  // 1 when the byte before the span is 0xFF
  while (size - in >= 32) {
    // A run of 0xFF fill bytes, unsynchronised: 64 bytes of FF 00 pairs give 32 bytes of 0xFF.
    while (carry == 0 && size - in >= 64) {
      const __m128i* p = reinterpret_cast<const __m128i*>(data + in);
      const __m128i first = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(p), fillPairs),
                                          _mm_cmpeq_epi8(_mm_loadu_si128(p + 1), fillPairs));
      const __m128i second = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(p + 2), fillPairs),
                                           _mm_cmpeq_epi8(_mm_loadu_si128(p + 3), fillPairs));
      const __m128i same = _mm_and_si128(first, second);
      if (_mm_movemask_epi8(same) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out), ff);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out + 16), ff);
      out += 32;
      in += 64;
    }
    if (size - in < 32) break;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + in + 16));
    const uint32_t isFF = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, ff))) |
                          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, ff))) << 16;
    const uint32_t isZero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
                            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16;
    const uint32_t remove = isZero & ((isFF << 1) | carry);
    carry = isFF >> 31;
    if (remove == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out + 16), b);
      out += 32;
    } else if (remove == 0xAAAAAAAAu) {  // odd bytes removed
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out),
                       _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)));
      out += 16;
    } else if (remove == 0x55555555u) {  // even bytes removed
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out),
                       _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
      out += 16;
    } else {
      alignas(16) uint8_t bytes[32];
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), a);
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), b);
      for (int i = 0; i < 32; ++i) {
        if (!(remove & (1u << i))) data[out++] = bytes[i];
      }
    }
    in += 32;
  }
  return UndoTail(data, size, in, out, carry != 0);
}
#endif

}  // namespace

size_t UndoUnsynchronisation(uint8_t* data, size_t size) {
  // Skip ahead to the first 0xFF: most tags have few, and up to it nothing moves.
  const void* first = size ? std::memchr(data, 0xFF, size) : nullptr;
  if (!first) return size;
  const size_t start = static_cast<size_t>(static_cast<const uint8_t*>(first) - data);
#if defined(__SSE2__)
  return UndoBlocks(data, size, start, start);
#else
  return UndoTail(data, size, start, start, false);
#endif
}

}  // namespace id3
}  // namespace android
