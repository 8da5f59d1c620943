// The 4-byte header of an MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5; layers I, II and III).
//
//   AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//   A sync (11 bits set)      B version: 00 2.5, 01 reserved, 10 2, 11 1
//   C layer: 01 III, 10 II, 11 I (00 reserved)    D 0 when a CRC follows the header
//   E bitrate index (0 free format, 15 invalid)   F sample rate index (3 reserved)
//   G padding slot            H private           I channel mode: 00 stereo, 01 joint, 10 dual, 11 mono
//   J mode extension  K copyright  L original  M emphasis (10 reserved)
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpeg_audio {

enum class MpegVersion : uint8_t { kMpeg1, kMpeg2, kMpeg25 };
enum class ChannelMode : uint8_t { kStereo, kJointStereo, kDualChannel, kMono };

// The largest frame of any valid header: MPEG-2.5 layer II at 160 kbit/s and 8 kHz, padded.
constexpr size_t kMaxFrameBytes = 2881;

struct FrameHeader {
  MpegVersion version = MpegVersion::kMpeg1;
  int layer = 0;                 // 1, 2 or 3
  bool hasCrc = false;           // a 16-bit CRC follows the header
  uint32_t bitrateKbps = 0;
  uint32_t sampleRate = 0;       // Hz
  bool padded = false;
  ChannelMode mode = ChannelMode::kStereo;
  uint32_t frameBytes = 0;       // the whole frame, header included
  uint32_t samples = 0;          // samples per channel the frame decodes to
  int channels() const { return mode == ChannelMode::kMono ? 1 : 2; }
};

// Returns true and fills *out when the four bytes are a frame header this reader accepts: the
// sync, no reserved version, layer, sample rate or emphasis, a bitrate from the table (free
// format, index 0, is refused: its frame length is not in the header). *out is left as it was
// otherwise.
bool ParseFrameHeader(const uint8_t bytes[4], FrameHeader* out);

// Whether two headers can belong to one stream: same version, layer and sample rate.
bool SameStream(const FrameHeader& a, const FrameHeader& b);

// The smallest frame a stream of this header's version, layer and sample rate can hold (lowest
// bitrate, no padding): a bound for frame counts claimed by VBR headers.
uint32_t MinFrameBytes(const FrameHeader& header);

// The size of the layer III side information: where encoders put a Xing or Info header, counted
// from the end of the 4-byte header (the CRC, when there is one, is not counted: see ParseVbrHeader).
size_t SideInfoBytes(const FrameHeader& header);

// Lower-case names for output: "1", "2", "2.5"; "stereo", "joint-stereo", "dual-channel", "mono".
const char* VersionName(MpegVersion version);
const char* ChannelModeName(ChannelMode mode);

}  // namespace mpeg_audio
