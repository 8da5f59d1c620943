// Bounded zlib decompression of compressed frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace android {
namespace id3 {

// Inflates compressed frames into storage it owns and keeps until it is destroyed, within the
// bounds of reader_limits.h: per frame, per tag, and in zlib work per tag.
class Inflater {
 public:
  // Inflates the zlib stream in[0, inSize). `sizeHint` (the frame's declared decompressed size, 0
  // when it has none) sizes the first attempt; the stream's real output is the result. True when
  // the stream ends cleanly within the bounds: writes the output (null when empty) and its size.
  // False for a truncated or corrupt stream or one that inflates past the bounds; nothing is kept.
  bool inflate(const uint8_t* in, size_t inSize, uint32_t sizeHint, const uint8_t** out,
               uint32_t* outSize);

 private:
  enum class Result { kDone, kTooBig, kBad };
  // One zlib pass into out[0, capacity), or, with a null `out`, into scratch space just to count
  // the output. Writes the output size; the work is charged to mWork.
  Result run(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, size_t* produced);

  // A buffer per decompressed frame: compressed frames are rare, and their bytes must stay where
  // the frame index points.
  std::vector<std::unique_ptr<uint8_t[]>> mBuffers;
  size_t mKept = 0;
  size_t mWork = 0;
};

}  // namespace id3
}  // namespace android
