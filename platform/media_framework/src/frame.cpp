/*
 * Scans linearly in tag order, so of several frames sharing an id the first wins.
 */
#include "frame.h"

namespace android {
namespace id3 {

const Frame* FindFrame(const FrameIndex& frames, uint32_t id) {
  for (const Frame& frame : frames) {
    if (frame.id == id) return &frame;
  }
  return nullptr;
}

}  // namespace id3
}  // namespace android
