#include "inflate.h"

#include <zlib.h>

#include <algorithm>

#include "reader_limits.h"

namespace android {
namespace id3 {
namespace {

// Deflate's best case: one 258-byte match per ~2 bits, about 1032 output bytes per input byte.
constexpr size_t kMaxDeflateRatio = 1032;

}  // namespace

Inflater::Result Inflater::run(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity,
                               size_t* produced) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Result::kBad;
  stream.next_in = const_cast<Bytef*>(in);  // zlib's interface is not const-correct; it only reads
  stream.avail_in = static_cast<uInt>(inSize);

  uint8_t scratch[4096];
  uint8_t probe = 0;  // one byte past the capacity: written only by a stream that needs more
  size_t total = 0;
  Result result = Result::kBad;
  for (;;) {
    const bool full = total == capacity;
    uint8_t* dst = full ? &probe : out ? out + total : scratch;
    const size_t room = full ? 1 : out ? capacity - total : std::min(sizeof scratch, capacity - total);
    stream.next_out = dst;
    stream.avail_out = static_cast<uInt>(room);
    const int status = ::inflate(&stream, Z_NO_FLUSH);
    const size_t written = room - stream.avail_out;
    mWork += written;
    if (full && written > 0) {
      result = Result::kTooBig;
      break;
    }
    total += written;
    if (status == Z_STREAM_END) {
      result = Result::kDone;
      break;
    }
    // No progress (input exhausted: a truncated stream) or a corrupt stream.
    if (status != Z_OK || (written == 0 && stream.avail_out != 0)) break;
  }
  inflateEnd(&stream);
  *produced = total;
  return result;
}

bool Inflater::inflate(const uint8_t* in, size_t inSize, uint32_t sizeHint, const uint8_t** out,
                       uint32_t* outSize) {
  if (inSize > kMaxTagBodySize || mWork >= kMaxInflateWork) return false;
  const size_t limit = std::min({kMaxDecompressedFrameSize, kMaxDecompressedTotal - mKept,
                                 kMaxInflateWork - mWork});
  size_t produced = 0;
  size_t allocated = 0;
  std::unique_ptr<uint8_t[]> buffer;

  // The declared size is usually right: one pass into a buffer of that size. A size that deflate
  // could not reach from this much input is a lie, and is not allocated.
  const bool plausible = sizeHint / kMaxDeflateRatio <= inSize;
  if (sizeHint > 0 && sizeHint <= limit && plausible) {
    buffer.reset(new uint8_t[sizeHint]);
    const Result first = run(in, inSize, buffer.get(), sizeHint, &produced);
    if (first == Result::kBad) {
      // What the stream left unfilled is charged as work too: else every broken stream of a tag
      // could have its declared size allocated afresh, without bound.
      mWork += sizeHint - produced;
      return false;
    }
    if (first == Result::kTooBig) buffer.reset();
    allocated = sizeHint;
  }
  // Otherwise measure the output, then inflate into a buffer of exactly that size.
  if (!buffer) {
    if (run(in, inSize, nullptr, limit, &produced) != Result::kDone) return false;
    if (produced > 0) {
      buffer.reset(new uint8_t[produced]);
      allocated = produced;
      size_t again = 0;
      if (run(in, inSize, buffer.get(), produced, &again) != Result::kDone || again != produced) {
        return false;
      }
    }
  }
  *outSize = static_cast<uint32_t>(produced);
  *out = produced ? buffer.get() : nullptr;
  if (produced) {
    mKept += allocated;
    mBuffers.push_back(std::move(buffer));
  }
  return true;
}

}  // namespace id3
}  // namespace android
