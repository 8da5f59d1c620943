// Audio properties of an MPEG audio file (duration, bitrate, format, encoder, gapless and
// ReplayGain values), from its first frames and VBR header, or from every frame on request.
//
//   mpeg_audio::FdSource source(fd);
//   mpeg_audio::AudioOptions options;
//   options.start = id3v2TagBytes;   // or 0: ID3v2 tags at the start are stepped over here too
//   mpeg_audio::AudioProperties audio;
//   if (mpeg_audio::ReadAudioProperties(&source, options, &audio)) { ... audio.durationMs ... }
//   for (const auto& w : audio.warnings) { ... w.code, w.message ... }
//
// The source is untrusted: reads are bounded (the default mode reads 16 KiB and the last bytes when
// the audio starts at once, never more than about 256 KiB), time
// is linear in the bytes read, memory is fixed (the exact mode streams through a 64 KiB buffer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "frame_header.h"
#include "vbr_header.h"

namespace mpeg_audio {

struct AudioOptions {
  uint64_t start = 0;   // where the audio starts: after the ID3v2 tag the caller has read
  bool exact = false;   // count every frame (reads the whole file) instead of trusting headers
};

// How the duration was found.
enum class DurationSource : uint8_t {
  kNone,      // no duration: no frame found, or one too long to believe (a warning says which)
  kXing,      // the Xing/Info header's frame count
  kVbri,      // the VBRI header's frame count
  kFileSize,  // the audio's size at the first frame's bitrate: estimated
  kCounted,   // every frame counted (AudioOptions::exact)
};

struct AudioWarning {
  std::string code;     // short and stable, e.g. "audio-junk-skipped"; the list is in the .cpp
  std::string message;  // for people: what was seen and what was done
};

struct AudioProperties {
  // The stream's format, from its first frame.
  MpegVersion version = MpegVersion::kMpeg1;
  int layer = 0;
  uint32_t sampleRate = 0;
  int channels = 0;
  ChannelMode mode = ChannelMode::kStereo;

  uint64_t durationMs = 0;
  uint32_t bitrateKbps = 0;  // average over the audio, rounded
  bool vbr = false;          // false: CBR (or assumed so, when estimated)
  bool estimated = false;    // duration and bitrate from the size and first frame, or scaled
  DurationSource durationSource = DurationSource::kNone;
  uint64_t frameCount = 0;   // audio frames (a VBR header's frame not counted); estimated likewise

  VbrKind vbrHeader = VbrKind::kNone;
  std::string encoder;       // the encoder's version string when the VBR header holds one
  bool hasLame = false;      // the LAME fields below are set
  LameInfo lame;

  uint64_t firstFrameOffset = 0;  // of the first audio frame (or of the VBR header's frame)
  uint64_t audioEnd = 0;          // where trailing tags (ID3v1, APEv2, Lyrics3) begin

  std::vector<AudioWarning> warnings;  // at most kMaxWarnings
};

constexpr size_t kMaxWarnings = 16;
// Junk skipped before the first frame at most; further than that the file is not MPEG audio.
constexpr uint64_t kMaxJunkBytes = 64 * 1024;
// Audio this short is counted frame by frame where the default mode would estimate its length.
constexpr uint64_t kCountBelowBytes = 128 * 1024;
// A duration beyond this is a lie (a header's count, a sparse file), not audio.
constexpr uint64_t kMaxDurationMs = 7ull * 24 * 3600 * 1000;

// Fills *out from the source. Returns true when an MPEG audio stream was found (its format and
// what could be read of its length are set); false, with a warning saying why, when none was.
// Warnings are added in both cases. The source must outlive the call only.
bool ReadAudioProperties(ByteSource* source, const AudioOptions& options, AudioProperties* out);

// "xing", "info", "vbri" or "" for none: the VBR header's name for output.
const char* VbrKindName(VbrKind kind);
// "xing", "vbri", "file-size", "counted", "" for none.
const char* DurationSourceName(DurationSource source);

}  // namespace mpeg_audio
