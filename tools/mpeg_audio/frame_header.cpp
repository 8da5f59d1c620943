/*
 * Turns four header bytes into a frame's format, byte length and sample count, using table lookups
 * and integer arithmetic with no state kept. ParseFrameHeader refuses unusable field values before
 * it calls the helpers, which index the tables and divide by the sample rate without checks.
 * MinFrameBytes runs the same length formula on a header already parsed; a default FrameHeader,
 * with layer 0 and rate 0, must not reach it.
 */
#include "frame_header.h"

namespace mpeg_audio {

namespace {

// kbit/s by bitrate index 1-14 (0 is free format, 15 invalid), from the MPEG-1 and MPEG-2 audio
// standards' tables. MPEG-2.5 uses MPEG-2's.
constexpr uint16_t kMpeg1Bitrates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
};
constexpr uint16_t kMpeg2Bitrates[3][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // layers II and III
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Hz by sample rate index 0-2.
constexpr uint32_t kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG-2.5
};

// The enum's order is the row order of kSampleRates, so the two must change together.
int VersionIndex(MpegVersion version) { return static_cast<int>(version); }

uint32_t Bitrate(MpegVersion version, int layer, int index) {
  return version == MpegVersion::kMpeg1 ? kMpeg1Bitrates[layer - 1][index]
                                        : kMpeg2Bitrates[layer - 1][index];
}

// Layer I counts in 4-byte slots of 12 per 384 samples; layers II and III in bytes, 144 per 1152
// samples, but MPEG-2/2.5 layer III frames hold 576 samples and so 72.
uint32_t FrameBytes(MpegVersion version, int layer, uint32_t kbps, uint32_t rate, bool padded) {
  const uint32_t bitsPerSecond = kbps * 1000;  // at most 448000
  // The division drops the fraction before slots become bytes: 32 kbit/s at 44100 Hz gives 8
  // slots, 32 bytes, or 36 when padded.
  if (layer == 1) return (12 * bitsPerSecond / rate + (padded ? 1 : 0)) * 4;
  const uint32_t factor = (layer == 3 && version != MpegVersion::kMpeg1) ? 72 : 144;
  // For MPEG-1 layer III at 128 kbit/s and 44100 Hz, 144 * 128000 / 44100 truncates to 417, or 418
  // with padding.
  return factor * bitsPerSecond / rate + (padded ? 1 : 0);
}

uint32_t Samples(MpegVersion version, int layer) {
  if (layer == 1) return 384;
  if (layer == 3 && version != MpegVersion::kMpeg1) return 576;
  return 1152;
}

}  // namespace

bool ParseFrameHeader(const uint8_t bytes[4], FrameHeader* out) {
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (bytes[1] >> 3) & 3;
  const int layerBits = (bytes[1] >> 1) & 3;
  const int bitrateIndex = bytes[2] >> 4;
  const int rateIndex = (bytes[2] >> 2) & 3;
  // Bitrate index 15 and rate index 3 would read past their table rows; bitrate index 0 would
  // yield a length without any bitrate behind it.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3 || (bytes[3] & 3) == 2)
    return false;
  FrameHeader h;
  h.version = versionBits == 3 ? MpegVersion::kMpeg1
              : versionBits == 2 ? MpegVersion::kMpeg2 : MpegVersion::kMpeg25;
  // The layer bits count down: 3 is layer I, 1 is layer III.
  h.layer = 4 - layerBits;
  h.hasCrc = (bytes[1] & 1) == 0;
  h.bitrateKbps = Bitrate(h.version, h.layer, bitrateIndex);
  h.sampleRate = kSampleRates[VersionIndex(h.version)][rateIndex];
  h.padded = (bytes[2] & 2) != 0;
  // ChannelMode lists its values in the order of the two mode bits, so all four cast directly.
  h.mode = static_cast<ChannelMode>(bytes[3] >> 6);
  h.frameBytes = FrameBytes(h.version, h.layer, h.bitrateKbps, h.sampleRate, h.padded);
  h.samples = Samples(h.version, h.layer);
  *out = h;
  return true;
}

// Bitrate, padding and channel mode are not compared, so frames of a VBR stream still match.
bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

uint32_t MinFrameBytes(const FrameHeader& header) {
  // Index 1 is the lowest bitrate in each row; MPEG-1 layer III at 44100 Hz gives 104 bytes.
  return FrameBytes(header.version, header.layer, Bitrate(header.version, header.layer, 1),
                    header.sampleRate, false);
}

size_t SideInfoBytes(const FrameHeader& header) {
  const bool mono = header.mode == ChannelMode::kMono;
  return header.version == MpegVersion::kMpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

const char* VersionName(MpegVersion version) {
  switch (version) {
    case MpegVersion::kMpeg1: return "1";
    case MpegVersion::kMpeg2: return "2";
    case MpegVersion::kMpeg25: return "2.5";
  }
  return "";
}

const char* ChannelModeName(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::kStereo: return "stereo";
    case ChannelMode::kJointStereo: return "joint-stereo";
    case ChannelMode::kDualChannel: return "dual-channel";
    case ChannelMode::kMono: return "mono";
  }
  return "";
}

}  // namespace mpeg_audio
