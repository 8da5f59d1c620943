#include "frame_scan.h"

#include <algorithm>
#include <cstring>  // memcmp, memcpy

#include "audio_span.h"

namespace mpeg_audio {

ChunkReader::ChunkReader(ByteSource* source, uint64_t end, size_t capacity)
    // No larger than the source up to `end`: a small file costs no 64 KiB buffer to clear.
    : mSource(source),
      mEnd(end),
      mCapacity(std::max<uint64_t>(kLookahead, std::min<uint64_t>(capacity, end))) {}

const uint8_t* ChunkReader::refill(uint64_t offset, size_t* available) {
  if (mReadError || offset >= mEnd) return nullptr;
  const uint64_t wanted = std::min<uint64_t>(kLookahead, mEnd - offset);
  if (offset < mStart || offset - mStart > mLength || wanted > mStart + mLength - offset) {
    // Refilled from offset: offsets only grow, so each byte is read about once.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(mCapacity, mEnd - offset));
    mData = mSource->bytesAt(offset, n);
    if (mData == nullptr) {
      if (!mBuffer) mBuffer.reset(new uint8_t[mCapacity]);
      if (!mSource->readAt(offset, mBuffer.get(), n)) {
        mReadError = true;
        return nullptr;
      }
      mData = mBuffer.get();
    }
    mStart = offset;
    mLength = n;
  }
  const size_t at = static_cast<size_t>(offset - mStart);
  *available = mLength - at;
  return mData + at;
}

bool ConfirmedFrame(const uint8_t* bytes, size_t available, uint64_t toEnd, const FrameHeader* first,
                    FrameHeader* out) {
  FrameHeader h, next;
  if (available < 4 || bytes[0] != 0xFF || !ParseFrameHeader(bytes, &h)) return false;
  if (first != nullptr && !SameStream(h, *first)) return false;
  if (h.frameBytes > toEnd) return false;
  if (toEnd - h.frameBytes < 4) {  // the last frame: nothing after it to confirm it
    *out = h;
    return true;
  }
  if (h.frameBytes + 4 > available) return false;  // cannot happen with a ChunkReader window
  if (!ParseFrameHeader(bytes + h.frameBytes, &next) || !SameStream(h, next)) return false;
  *out = h;
  return true;
}

FrameCount CountFrames(ByteSource* source, uint64_t offset, uint64_t end, const FrameHeader& first) {
  FrameCount count;
  ChunkReader reader(source, end, ChunkReader::kStreamCapacity);
  uint64_t pos = offset;
  bool synced = true;  // the frame at pos follows a frame (or is the given first one)
  // The last header parsed and its bytes: a stream repeats a few headers, each parsed once in a row.
  uint8_t lastBytes[4] = {0, 0, 0, 0};
  FrameHeader last;
  bool haveLast = false;
  while (pos < end) {
    size_t available = 0;
    const uint8_t* p = reader.window(pos, &available);
    if (p == nullptr) break;
    if (available < 4) break;  // fewer than a header's bytes: the stream's end
    if (synced && haveLast && last.frameBytes > 0) {
      // A run of whole frames whose headers repeat the last one's bytes, inside this window: counted
      // together, as the general path below would count them one by one (the last frame's bitrate is
      // already in the minimum and maximum).
      const uint64_t step = last.frameBytes;
      uint64_t run = 0;
      size_t at = 0;
      while (at + 4 <= available && step <= end - pos - at && std::memcmp(p + at, lastBytes, 4) == 0) {
        at += static_cast<size_t>(step);
        ++run;
      }
      if (run > 0) {
        count.lastFrameCut = false;
        count.frames += run;
        count.samples += run * last.samples;
        count.bytes += run * step;
        pos += run * step;
        continue;
      }
    }
    FrameHeader h;
    bool isFrame;
    if (synced && haveLast && std::memcmp(p, lastBytes, 4) == 0) {
      h = last;
      isFrame = true;  // the same stream as the last frame, checked then
    } else {
      isFrame = synced ? (p[0] == 0xFF && ParseFrameHeader(p, &h) && SameStream(h, first))
                       : ConfirmedFrame(p, available, end - pos, &first, &h);
      if (isFrame) {
        std::memcpy(lastBytes, p, 4);
        last = h;
        haveLast = true;
      }
    }
    if (isFrame) {
      // A cut last frame still decodes, in part: counted, as decoders do.
      const uint64_t bytes = std::min<uint64_t>(h.frameBytes, end - pos);
      count.lastFrameCut = bytes < h.frameBytes;
      if (count.frames == 0 || h.bitrateKbps < count.minKbps) count.minKbps = h.bitrateKbps;
      if (count.frames == 0 || h.bitrateKbps > count.maxKbps) count.maxKbps = h.bitrateKbps;
      ++count.frames;
      count.samples += h.samples;
      count.bytes += bytes;
      pos += bytes;
      synced = true;
      continue;
    }
    // An ID3v2 tag between frames (streams joined, tags written in the middle): stepped over.
    if (available >= 10 && std::memcmp(p, "ID3", 3) == 0) {
      const uint64_t length = Id3v2Length(p, "ID3");
      if (length != 0 && length <= end - pos) {
        ++count.tagsInside;
        pos += length;
        synced = false;
        continue;
      }
    }
    if (synced) ++count.junkPlaces;
    ++count.junkBytes;
    ++pos;
    synced = false;
  }
  count.readError = reader.readError();
  return count;
}

}  // namespace mpeg_audio
