/*
 * Builds byte streams for parser tests out of fixed frame kinds. Each frame starts as zeros with
 * its four header bytes copied in, and the Xing and VBRI builders then write their fields over
 * that body, so the frame keeps the length its kind states. Multi-byte numbers in those two go in
 * big-endian. Cat joins the pieces, in order, into a stream.
 */
#include "mpeg_stream.h"

#include <algorithm>
#include <cstring>

namespace mpegtest {

const FrameKind kM1L3_128k_44k = {{0xFF, 0xFB, 0x90, 0x40}, 417, 1152, 44100, 32};
const FrameKind kM1L3_128k_44k_Pad = {{0xFF, 0xFB, 0x92, 0x40}, 418, 1152, 44100, 32};
const FrameKind kM1L3_64k_44k_Mono = {{0xFF, 0xFB, 0x50, 0xC0}, 208, 1152, 44100, 17};
const FrameKind kM1L3_320k_44k = {{0xFF, 0xFB, 0xE0, 0x40}, 1044, 1152, 44100, 32};
const FrameKind kM1L3_320k_48k = {{0xFF, 0xFB, 0xE4, 0x00}, 960, 1152, 48000, 32};
const FrameKind kM2L3_64k_22k = {{0xFF, 0xF3, 0x80, 0x00}, 208, 576, 22050, 17};
const FrameKind kM25L3_8k_8k_Mono = {{0xFF, 0xE3, 0x18, 0xC0}, 72, 576, 8000, 9};
const FrameKind kM1L2_192k_48k = {{0xFF, 0xFD, 0xA4, 0x00}, 576, 1152, 48000, 0};

namespace {

Bytes EmptyFrame(const FrameKind& kind) {
  Bytes frame(kind.bytes, 0);
  std::memcpy(frame.data(), kind.header, 4);
  return frame;
}

// Writes the low n bytes, highest first: 417 in four bytes becomes 00 00 01 A1. It overwrites and
// never grows the vector, so at + n must stay within it.
void Put(Bytes* out, size_t at, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
}

}  // namespace

Bytes Frames(const FrameKind& kind, size_t count) {
  Bytes out;
  const Bytes frame = EmptyFrame(kind);
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

Bytes XingFrame(const FrameKind& kind, const char* tag, std::optional<uint32_t> frames,
                std::optional<uint32_t> bytes, const std::optional<LameFields>& lame) {
  Bytes f = EmptyFrame(kind);
  size_t at = 4 + kind.sideInfo;
  std::memcpy(&f[at], tag, 4);
  Put(&f, at + 4, (frames ? 1 : 0) | (bytes ? 2 : 0), 4);
  at += 8;
  // The position moves only past a count that is present, so the LAME block follows directly on
  // the last one.
  if (frames) Put(&f, at, *frames, 4), at += 4;
  if (bytes) Put(&f, at, *bytes, 4), at += 4;
  if (lame) {
    std::memcpy(&f[at], lame->version.data(), std::min<size_t>(9, lame->version.size()));
    f[at + 9] = static_cast<uint8_t>(0x10 | (lame->method & 0x0F));
    Put(&f, at + 11, lame->peakRaw, 4);
    Put(&f, at + 15, lame->trackGain, 2);
    Put(&f, at + 17, lame->albumGain, 2);
    // Delay takes the upper 12 bits and padding the lower 12: 576 and 1200 give 24 04 B0. Padding
    // over 4095 would run into the delay.
    Put(&f, at + 21, (uint32_t{lame->delay} << 12) | lame->padding, 3);
  }
  return f;
}

Bytes VbriFrame(const FrameKind& kind, uint32_t frames, uint32_t bytes) {
  Bytes f = EmptyFrame(kind);
  std::memcpy(&f[36], "VBRI", 4);
  Put(&f, 40, 1, 2);  // version
  Put(&f, 46, bytes, 4);
  Put(&f, 50, frames, 4);
  return f;
}

Bytes ApeFooterOnly() {
  Bytes f(32, 0);
  std::memcpy(f.data(), "APETAGEX", 8);
  f[8] = 0xD0, f[9] = 0x07;  // version 2000, little-endian
  f[12] = 32;                // size: the footer alone
  return f;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace mpegtest
