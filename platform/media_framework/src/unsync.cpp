#include "unsync.h"

#include <cstring>  // memchr

#include "unsync_steps.h"

namespace android {
namespace id3 {

size_t UndoUnsynchronisation(uint8_t* data, size_t size) {
  UnsyncCursor c{data, size};
  for (;;) {
    // Up to the next 0xFF followed by 0x00 nothing is removed: memchr finds each 0xFF (in ordinary
    // picture bytes about one byte in 256, and most are followed by other bytes), and the span
    // before the first one that has a 0x00 after it moves whole.
    if (!c.afterFF) {
      size_t at = size;
      for (size_t scan = c.in; scan < size;) {
        const void* hit = std::memchr(data + scan, 0xFF, size - scan);
        if (!hit) break;
        const size_t ff = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        if (ff + 1 < size && data[ff + 1] == 0x00) {
          at = ff;
          break;
        }
        scan = ff + 1;
      }
      c.keepTo(at);
      if (at == size) break;
    }
    // Where 0xFF bytes crowd, a word at a time until a word goes by without one: a call per 0xFF
    // would cost more there than the bytes themselves. A word of FF 00 pairs starts a run of
    // 0xFF fill, taken 16 bytes at a time.
    bool sawFF = true;
    while (sawFF && c.left() >= 8) {
      const uint32_t drop = UndoWord(&c, &sawFF);
      if (drop == 0xAA || drop == 0x55) {
        if (c.afterFF && c.left() && data[c.in] == 0x00) {  // the pairs start on the byte before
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

}  // namespace id3
}  // namespace android
