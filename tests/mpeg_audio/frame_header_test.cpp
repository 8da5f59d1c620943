// The frame-header parser over a table of headers: every version and layer, the limits of the
// bitrate and sample-rate tables, and each reserved or invalid field.
#include <gtest/gtest.h>

#include "frame_header.h"

using mpeg_audio::ChannelMode;
using mpeg_audio::FrameHeader;
using mpeg_audio::MpegVersion;
using mpeg_audio::ParseFrameHeader;

namespace {

// One row: the four header bytes and what the parser must make of them. When ok is false the test
// compares none of the expected values after it, so the refused rows fill them with placeholders.
struct Case {
  const char* name;
  uint8_t bytes[4];
  bool ok;
  MpegVersion version;
  int layer;
  uint32_t kbps, rate, frameBytes, samples;
  ChannelMode mode;
};

constexpr auto M1 = MpegVersion::kMpeg1, M2 = MpegVersion::kMpeg2, M25 = MpegVersion::kMpeg25;
constexpr auto ST = ChannelMode::kStereo, JS = ChannelMode::kJointStereo,
               DC = ChannelMode::kDualChannel, MO = ChannelMode::kMono;

const Case kCases[] = {
    {"MPEG-1 III 128k 44.1k joint", {0xFF, 0xFB, 0x90, 0x40}, true, M1, 3, 128, 44100, 417, 1152, JS},
    {"MPEG-1 III padded", {0xFF, 0xFB, 0x92, 0x40}, true, M1, 3, 128, 44100, 418, 1152, JS},
    {"MPEG-1 III 320k 48k", {0xFF, 0xFB, 0xE4, 0x00}, true, M1, 3, 320, 48000, 960, 1152, ST},
    {"MPEG-1 III 32k 32k mono", {0xFF, 0xFB, 0x18, 0xC0}, true, M1, 3, 32, 32000, 144, 1152, MO},
    {"MPEG-1 III with CRC", {0xFF, 0xFA, 0x90, 0x80}, true, M1, 3, 128, 44100, 417, 1152, DC},
    {"MPEG-1 II 192k 48k", {0xFF, 0xFD, 0xA4, 0x00}, true, M1, 2, 192, 48000, 576, 1152, ST},
    {"MPEG-1 II 384k 32k", {0xFF, 0xFD, 0xE8, 0x00}, true, M1, 2, 384, 32000, 1728, 1152, ST},
    {"MPEG-1 I 448k 32k padded", {0xFF, 0xFF, 0xEA, 0x00}, true, M1, 1, 448, 32000, 676, 384, ST},
    {"MPEG-1 I 32k 48k", {0xFF, 0xFF, 0x14, 0x00}, true, M1, 1, 32, 48000, 32, 384, ST},
    {"MPEG-2 III 64k 22.05k", {0xFF, 0xF3, 0x80, 0x00}, true, M2, 3, 64, 22050, 208, 576, ST},
    {"MPEG-2 III 160k 16k", {0xFF, 0xF3, 0xE8, 0x00}, true, M2, 3, 160, 16000, 720, 576, ST},
    {"MPEG-2 II 8k 24k", {0xFF, 0xF5, 0x14, 0xC0}, true, M2, 2, 8, 24000, 48, 1152, MO},
    {"MPEG-2 I 256k 22.05k", {0xFF, 0xF7, 0xE0, 0x00}, true, M2, 1, 256, 22050, 556, 384, ST},
    {"MPEG-2.5 III 8k 8k mono", {0xFF, 0xE3, 0x18, 0xC0}, true, M25, 3, 8, 8000, 72, 576, MO},
    {"MPEG-2.5 III 32k 11.025k", {0xFF, 0xE3, 0x40, 0x00}, true, M25, 3, 32, 11025, 208, 576, ST},
    {"MPEG-2.5 II 160k 8k padded: the largest frame", {0xFF, 0xE5, 0xEA, 0x00}, true, M25, 2, 160, 8000, 2881, 1152, ST},
    {"no sync", {0xFF, 0x7B, 0x90, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"first byte not 0xFF", {0xFE, 0xFB, 0x90, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"reserved version", {0xFF, 0xEB, 0x90, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"reserved layer", {0xFF, 0xF9, 0x90, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"free format", {0xFF, 0xFB, 0x00, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x40}, false, M1, 0, 0, 0, 0, 0, ST},
    {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x42}, false, M1, 0, 0, 0, 0, 0, ST},
};

TEST(FrameHeader, ParsesOrRefusesTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameHeader h;
    h.bitrateKbps = 12345;  // a refused header leaves *out alone
    // A wrong verdict ends the whole test here, and later rows don't run; the EXPECT lines below
    // let the other fields of a row report too.
    ASSERT_EQ(ParseFrameHeader(c.bytes, &h), c.ok);
    if (!c.ok) {
      EXPECT_EQ(h.bitrateKbps, 12345u);
      continue;
    }
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(h.bitrateKbps, c.kbps);
    EXPECT_EQ(h.sampleRate, c.rate);
    EXPECT_EQ(h.frameBytes, c.frameBytes);
    EXPECT_EQ(h.samples, c.samples);
    EXPECT_EQ(h.mode, c.mode);
    // Dual channel counts as two channels, like stereo and joint stereo; only mono has one.
    EXPECT_EQ(h.channels(), c.mode == MO ? 1 : 2);
    EXPECT_LE(h.frameBytes, mpeg_audio::kMaxFrameBytes);
  }
}

// Every 32-bit word: a parse never yields a frame shorter than its header or longer than the
// largest, and the smallest frame of its stream is no longer than it.
TEST(FrameHeader, EveryAcceptedWordHasAPlausibleLength) {
  size_t accepted = 0;
  // The sync pattern is eleven set bits, so the first byte stays 0xFF and the second starts at
  // 0xE0; that leaves 32 * 256 * 256 = 2097152 words to try.
  for (uint32_t b1 = 0xE0; b1 <= 0xFF; ++b1)
    for (uint32_t b2 = 0; b2 <= 0xFF; ++b2)
      for (uint32_t b3 = 0; b3 <= 0xFF; ++b3) {
        const uint8_t bytes[4] = {0xFF, uint8_t(b1), uint8_t(b2), uint8_t(b3)};
        FrameHeader h;
        if (!ParseFrameHeader(bytes, &h)) continue;
        ++accepted;
        // 24 bytes is the shortest frame the tables allow: MPEG-2 layer III at 8 kbit/s and 24000
        // Hz, 72 * 8000 / 24000.
        ASSERT_GE(h.frameBytes, 24u);
        ASSERT_LE(h.frameBytes, mpeg_audio::kMaxFrameBytes);
        ASSERT_LE(mpeg_audio::MinFrameBytes(h), h.frameBytes);
      }
  // Without this a parser that refused every word would pass, since the length checks run only on
  // accepted ones.
  EXPECT_GT(accepted, 0u);
}

TEST(FrameHeader, NamesForOutput) {
  EXPECT_STREQ(mpeg_audio::VersionName(M25), "2.5");
  EXPECT_STREQ(mpeg_audio::ChannelModeName(JS), "joint-stereo");
  EXPECT_STREQ(mpeg_audio::ChannelModeName(MO), "mono");
}

}  // namespace
