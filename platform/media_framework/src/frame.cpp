#include "frame.h"

namespace android {
namespace id3 {

bool PackFrameId(const char* id, uint32_t* packed) {
  if (!id) return false;
  uint32_t value = 0;
  size_t length = 0;
  for (; id[length] != '\0'; ++length) {
    if (length == 4) return false;
    value = (value << 8) | static_cast<uint8_t>(id[length]);
  }
  if (length < 3) return false;
  *packed = value;
  return true;
}

const Frame* FindFrame(const FrameIndex& frames, uint32_t id) {
  for (const Frame& frame : frames) {
    if (frame.id == id) return &frame;
  }
  return nullptr;
}

}  // namespace id3
}  // namespace android
