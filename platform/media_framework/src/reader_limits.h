// Every bound the ID3 reader holds itself to, whatever the input says.
//
// With these, one reader allocates at most the bytes it copies from the source (never more than the
// source holds or the tag declares) plus a fixed amount: the frame index and the decompressed
// frames. Every loop over the input advances by at least one byte per step, so the time is linear
// in the tag's size (decompression included: its output is bounded below).
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {
namespace id3 {

constexpr size_t kTagHeaderSize = 10;  // "ID3", version, revision, flags, synchsafe size

// The largest tag body the format can describe: a 28-bit size. The reader copies at most the
// header's declared size of the tag's body, and never more than the source holds.
constexpr uint32_t kMaxTagBodySize = 0x0FFFFFFF;

constexpr size_t kV1TagSize = 128;  // the ID3v1 tag, the last 128 bytes of the source

// Frames indexed per tag; the walk stops there. The index is a flat array of small records, so
// this caps it at a fixed size (a tag of 100,000 tiny frames costs no more). Frames embedded in a
// tag's chapters, read at any depth, count against one more cap of this size for them all, so that
// chapters inflating to many tiny frames each cannot multiply it.
constexpr size_t kMaxFrameCount = 65536;

// Decompressed (zlib) frames: the largest one frame may inflate to, the most a tag may keep
// inflated in total, and the most output zlib may produce for one tag across every attempt
// (failed and measuring passes included, with the unfilled rest of a failed attempt's buffer), so
// that many bombs or broken streams in one tag stay cheap.
constexpr size_t kMaxDecompressedFrameSize = size_t{16} << 20;
constexpr size_t kMaxDecompressedTotal = size_t{16} << 20;
constexpr size_t kMaxInflateWork = size_t{64} << 20;

}  // namespace id3
}  // namespace android
