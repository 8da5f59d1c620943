// Writes MPEG audio streams for the tests: frames of a kind given by its header bytes and the
// lengths the header means (written out here, never computed by the code under test), with Xing,
// Info, LAME and VBRI headers, junk and cuts placed by the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mpegtest {

using Bytes = std::vector<uint8_t>;

struct FrameKind {
  uint8_t header[4];
  uint32_t bytes;      // the frame's length, header included
  uint32_t samples;    // per frame
  uint32_t rate;       // Hz
  uint32_t sideInfo;   // layer III side information after the header: where a Xing header goes
};

// A few kinds, their lengths from the bitrate and sample rate by hand.
extern const FrameKind kM1L3_128k_44k;        // MPEG-1 layer III, joint stereo, 417 bytes
extern const FrameKind kM1L3_128k_44k_Pad;    // the same, padded: 418
extern const FrameKind kM1L3_64k_44k_Mono;    // mono, 208 bytes
extern const FrameKind kM1L3_320k_44k;        // 1044 bytes
extern const FrameKind kM1L3_320k_48k;        // 960 bytes
extern const FrameKind kM2L3_64k_22k;         // MPEG-2, 576 samples, 208 bytes
extern const FrameKind kM25L3_8k_8k_Mono;     // MPEG-2.5, 72 bytes
extern const FrameKind kM1L2_192k_48k;        // layer II, 576 bytes

// count frames of kind, their bodies zero.
Bytes Frames(const FrameKind& kind, size_t count);

struct LameFields {
  std::string version = "LAME3.100";  // 9 bytes, NUL padded
  uint8_t method = 4;                 // low nibble of the revision/method byte
  uint32_t peakRaw = 0;               // 9.23 fixed point
  uint16_t trackGain = 0;             // the raw 16-bit fields
  uint16_t albumGain = 0;
  uint16_t delay = 0;
  uint16_t padding = 0;
};

// A frame of kind holding a Xing ("Xing" or "Info") header with the counts given (a flag is set
// for each count present), and the LAME extension when lame is given.
Bytes XingFrame(const FrameKind& kind, const char* tag, std::optional<uint32_t> frames,
                std::optional<uint32_t> bytes, const std::optional<LameFields>& lame = {});
// A frame of kind holding a VBRI header.
Bytes VbriFrame(const FrameKind& kind, uint32_t frames, uint32_t bytes);

// An APEv2 tag of footer only, no items: 32 bytes.
Bytes ApeFooterOnly();

Bytes Cat(std::initializer_list<Bytes> parts);

}  // namespace mpegtest
