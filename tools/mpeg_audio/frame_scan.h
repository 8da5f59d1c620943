// The exact mode: every frame of the stream counted, streaming through a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_source.h"
#include "frame_header.h"

namespace mpeg_audio {

// A window onto the source that moves forward: window(offset) holds at least kLookahead bytes from
// offset (fewer only at the end), so a frame header and the header after it are both inside.
class ChunkReader {
 public:
  static constexpr size_t kLookahead = 2 * kMaxFrameBytes + 8;
  static constexpr size_t kStreamCapacity = 64 * 1024;  // for counting the frames
  static constexpr size_t kSearchCapacity = 16 * 1024;  // for finding the first: one small read

  // capacity: the bytes read at once, at least kLookahead.
  ChunkReader(ByteSource* source, uint64_t end, size_t capacity);
  // Returns the bytes at offset and writes how many are there (up to the buffer's end, never past
  // `end`) to *available; null when offset >= end or a read failed (readError() then says so).
  const uint8_t* window(uint64_t offset, size_t* available) {
    // Inside the window with the lookahead there (or the end): no call, as for most frames.
    if (!mReadError && offset >= mStart && offset - mStart < mLength && offset < mEnd &&
        (mLength - (offset - mStart) >= kLookahead || mStart + mLength == mEnd)) {
      *available = mLength - static_cast<size_t>(offset - mStart);
      return mData + (offset - mStart);
    }
    return refill(offset, available);
  }
  bool readError() const { return mReadError; }

 private:
  const uint8_t* refill(uint64_t offset, size_t* available);

  ByteSource* mSource;
  uint64_t mEnd;
  uint64_t mStart = 0;
  size_t mLength = 0;
  bool mReadError = false;
  const uint8_t* mData = nullptr;  // the window: the source's own bytes, or mBuffer's
  size_t mCapacity;
  // mCapacity bytes, on the heap (worker threads' stacks are small), made at the first read the
  // source cannot serve from its own memory, and not cleared: only bytes read are looked at.
  std::unique_ptr<uint8_t[]> mBuffer;
};

// Whether bytes[0, available) start a frame of first's stream that the next header confirms, or
// that ends the audio (toEnd: the bytes from here to the audio's end).
bool ConfirmedFrame(const uint8_t* bytes, size_t available, uint64_t toEnd, const FrameHeader* first,
                    FrameHeader* out);

struct FrameCount {
  uint64_t frames = 0;
  uint64_t samples = 0;
  uint64_t bytes = 0;           // in the frames counted
  uint32_t minKbps = 0, maxKbps = 0;
  uint64_t junkBytes = 0;       // skipped between frames, in junkPlaces places
  uint64_t junkPlaces = 0;
  uint64_t tagsInside = 0;      // ID3v2 tags found between frames and stepped over
  bool lastFrameCut = false;    // the last frame runs past the audio's end (counted)
  bool readError = false;
};

// Counts the frames of first's stream from offset to end: the frame at offset is trusted, each
// later one must follow its predecessor or, after junk, be confirmed by the header after it.
FrameCount CountFrames(ByteSource* source, uint64_t offset, uint64_t end, const FrameHeader& first);

}  // namespace mpeg_audio
