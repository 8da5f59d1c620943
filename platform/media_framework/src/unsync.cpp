#include "unsync.h"

#include <cstring>  // memchr

#include "unsync_steps.h"

namespace android {
namespace id3 {

size_t UndoUnsynchronisation(uint8_t* data, size_t size) {
  UnsyncCursor c{data, size};
  for (;;) {
    // Up to the next 0xFF nothing is removed: memchr finds it (in ordinary picture bytes about
    // one byte in 256), and the span before it moves whole.
    if (!c.afterFF) {
      const void* hit = c.left() ? std::memchr(data + c.in, 0xFF, c.left()) : nullptr;
      c.keepTo(hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - data) : size);
      if (!hit) break;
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
