// The VBR headers encoders write into the first frame of a stream: Xing ("Xing" for VBR, "Info"
// for CBR, with LAME's extension after it) and Fraunhofer's VBRI. The frame holding one is not
// audio: decoders drop it, and the counts it gives leave it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame_header.h"

namespace mpeg_audio {

enum class VbrKind : uint8_t { kNone, kXing, kInfo, kVbri };

struct LameInfo {
  std::string encoder;        // the 9-byte version string, e.g. "LAME3.100", trailing blanks cut
  int vbrMethod = 0;          // 1 and 8: CBR; 2 and 9: ABR; 3-6: VBR; 0: unknown
  uint32_t encoderDelay = 0;  // samples the encoder added at the start
  uint32_t encoderPadding = 0;  // and at the end
  bool hasTrackGain = false;
  float trackGainDb = 0;      // ReplayGain adjustment, dB
  bool hasAlbumGain = false;
  float albumGainDb = 0;
  bool hasPeak = false;
  float peak = 0;             // peak sample amplitude, 1.0 full scale
};

struct VbrHeader {
  VbrKind kind = VbrKind::kNone;
  bool hasFrames = false;
  uint32_t frames = 0;        // audio frames after this one
  bool hasBytes = false;
  uint32_t bytes = 0;         // the stream's bytes, this frame included
  std::string encoder;        // Xing: the LAME version string when one is there (any encoder's)
  bool hasLame = false;       // the LAME extension follows (a version string starting "LAME",
  LameInfo lame;              //   "L3.99" or "GOGO")
};

// Looks for a VBR header in the first frame, given as the frame's bytes (frame, n: the whole frame
// or as much of it as the file holds). Returns true and fills *out when one is found; false, *out
// left as it was, otherwise. Reads only inside frame[0, n).
bool ParseVbrHeader(const FrameHeader& header, const uint8_t* frame, size_t n, VbrHeader* out);

}  // namespace mpeg_audio
