// The audio properties reader over streams written here: each kind of header, each version, junk,
// cuts, tags around the audio and headers that lie; in the default and the exact mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "audio_properties.h"
#include "mpeg_stream.h"
#include "tag_builder.h"

using mpeg_audio::AudioOptions;
using mpeg_audio::AudioProperties;
using mpeg_audio::DurationSource;
using mpeg_audio::MemorySource;
using mpeg_audio::ReadAudioProperties;
using namespace mpegtest;

namespace {

// Runs the reader over an in-memory copy of a stream. The result of the call goes to found rather
// than being asserted here, so callers can also inspect the warnings of a stream in which no audio
// was found.
AudioProperties Read(const Bytes& bytes, bool exact, bool* found, uint64_t start = 0) {
  MemorySource source(bytes.data(), bytes.size());
  AudioOptions options;
  options.exact = exact;
  options.start = start;
  AudioProperties audio;
  *found = ReadAudioProperties(&source, options, &audio);
  return audio;
}

// Reduces the warnings to their codes. The set drops order and repeats, so a comparison with it
// does not notice a warning given twice. Each message is checked for being non-empty on the way,
// which covers the callers that look at codes alone.
std::set<std::string> Codes(const AudioProperties& audio) {
  std::set<std::string> codes;
  for (const auto& w : audio.warnings) {
    EXPECT_FALSE(w.message.empty()) << w.code;
    codes.insert(w.code);
  }
  return codes;
}

// Keeps the first n bytes, which is how a frame is cut short. An n beyond the size would extend
// the data with zeros instead.
Bytes Head(Bytes bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

Bytes Junk(size_t n, uint8_t value = 0) { return Bytes(n, value); }

// 4-byte words that each parse as a header but never land on another: a stream of false syncs.
Bytes FalseSyncs(size_t words) {
  // Each word reads as an MPEG-1 layer III header at 128 kbit/s and 44.1 kHz, so a frame of 417
  // bytes. As 417 is one more than a multiple of 4, the place where the next header should be
  // holds FB 90 64 FF, which has no sync. A reader that accepted a lone header would be fooled by
  // the first word.
  Bytes out;
  for (size_t i = 0; i < words; ++i) out.insert(out.end(), {0xFF, 0xFB, 0x90, 0x64});
  return out;
}

// "LYRICSBEGIN", one field, its size in six digits and "LYRICS200".
Bytes Lyrics3() {
  // The size field counts the text from LYRICSBEGIN to the end of the field, 11 + 12 = 23 bytes,
  // and leaves out its own six digits and the closing LYRICS200. Changing the body means changing
  // 000023 with it.
  const std::string body = "LYRICSBEGIN" "EAL00004Test";
  return id3test::FromString(body + "000023" + "LYRICS200");
}

constexpr size_t kMaxJunk = mpeg_audio::kMaxJunkBytes;

Bytes Id3v2() { return id3test::TagBuilder(id3test::Version::V23).text("TIT2", "Title").build(); }

// The gain words hold three bits of name, three of originator, a sign bit and nine bits of tenths
// of a dB. 0x2E34 has the sign set and 0x34 = 52 below it, hence -5.2; 0x4C0A has no sign and 0x0A
// = 10, hence +1.0. The peak is a fraction of 2^23. LameFieldsAndEncoder expects these numbers
// back.
const LameFields kLame = [] {
  LameFields f;
  f.method = 4;
  f.peakRaw = 0x00400000;  // 0.5
  f.trackGain = 0x2E34;    // track, originator 3, -5.2 dB
  f.albumGain = 0x4C0A;    // album, originator 3, +1.0 dB
  f.delay = 576;
  f.padding = 1200;
  return f;
}();

// One stream and what the reader must say of it. When found is false, only found and the warnings
// are compared, so the other expectations in such a row have no effect.
struct Case {
  const char* name;
  Bytes bytes;
  bool exact;
  bool found;
  uint64_t durationMs;
  uint32_t kbps;
  // Audio frames only: the frame that carries a Xing, Info or VBRI header is not included.
  uint64_t frames;
  bool vbr;
  bool estimated;
  DurationSource source;
  // The complete set of expected codes, so an unexpected extra warning fails the row too.
  std::set<std::string> warnings;
};

constexpr auto kXing = DurationSource::kXing, kVbri = DurationSource::kVbri,
               kSize = DurationSource::kFileSize, kCount = DurationSource::kCounted,
               kNone = DurationSource::kNone;

// 300 frames of 1152 samples at 44.1 kHz: 7837 ms; 150 at 128k and 150 at 320k.
const Bytes kVbrFrames = Cat({Frames(kM1L3_128k_44k, 150), Frames(kM1L3_320k_44k, 150)});
// The first 417 is the frame holding the Xing header, which the byte count includes. The sum is
// 219567 bytes; over 7837 ms that gives the 224 kbit/s expected in the table.
const uint32_t kVbrBytes = 417 + 150 * 417 + 150 * 1044;

// A length taken from the size differs slightly from a counted one, because frames are cut to
// whole bytes. 400 frames of 417 bytes are 166800 bytes, at 128 kbit/s 10425 ms, which holds 399
// whole frames; counted, 400 * 1152 / 44100 gives 10449 ms. The cut last frame still counts as a
// frame but adds only 200 bytes, so 41900 bytes over 2638 ms come to 127 kbit/s.
std::vector<Case> Cases() {
  // The row with the impossible Xing frame count expects the same 10425 ms as the headerless
  // stream, so the Xing frame's own 417 bytes must stay out of the size. In the row whose file is
  // cut short, 400 of the 1000 claimed frames are there, and 10449 ms is that share of the claimed
  // 26122 ms.
  return {
      // 400 frames: 166800 bytes, over what is counted in the default mode.
      {"CBR without a header: from the size", Frames(kM1L3_128k_44k, 400), false, true, 10425, 128,
       399, false, true, kSize, {}},
      {"CBR without a header, exact", Frames(kM1L3_128k_44k, 400), true, true, 10449, 128, 400,
       false, false, kCount, {}},
      {"short CBR: counted in the default mode", Frames(kM1L3_128k_44k, 100), false, true, 2612,
       128, 100, false, false, kCount, {}},
      {"Xing VBR", Cat({XingFrame(kM1L3_128k_44k, "Xing", 300, kVbrBytes, kLame), kVbrFrames}),
       false, true, 7837, 224, 300, true, false, kXing, {}},
      {"Xing VBR, exact", Cat({XingFrame(kM1L3_128k_44k, "Xing", 300, kVbrBytes, kLame), kVbrFrames}),
       true, true, 7837, 224, 300, true, false, kCount, {}},
      {"Xing without the byte count",
       Cat({XingFrame(kM1L3_128k_44k, "Xing", 300, std::nullopt), kVbrFrames}), false, true, 7837,
       224, 300, true, false, kXing, {}},
      {"Info CBR, MPEG-2", Cat({XingFrame(kM2L3_64k_22k, "Info", 1000, 1001 * 208), Frames(kM2L3_64k_22k, 1000)}),
       false, true, 26122, 64, 1000, false, false, kXing, {}},
      {"VBRI", Cat({VbriFrame(kM1L3_128k_44k, 200, 201 * 417), Frames(kM1L3_128k_44k, 200)}), false,
       true, 5224, 128, 200, true, false, kVbri, {}},
      {"MPEG-2.5 mono: from the size", Frames(kM25L3_8k_8k_Mono, 2000), false, true, 144000, 8,
       2000, false, true, kSize, {}},
      {"MPEG-2.5 mono, exact", Frames(kM25L3_8k_8k_Mono, 2000), true, true, 144000, 8, 2000, false,
       false, kCount, {}},
      {"layer II", Frames(kM1L2_192k_48k, 100), false, true, 2400, 192, 100, false, false, kCount, {}},
      {"junk and a false sync before the first frame",
       Cat({Junk(10), FalseSyncs(1), Junk(986), Frames(kM1L3_128k_44k, 100)}), false, true, 2612,
       128, 100, false, false, kCount, {"audio-junk-skipped"}},
      {"junk past the bound before the first frame",
       Cat({Junk(70000), Frames(kM1L3_128k_44k, 100)}), false, false, 0, 0, 0, false, false, kNone,
       {"audio-no-frame"}},
      {"a megabyte of false sync words", FalseSyncs(256 * 1024), false, false, 0, 0, 0, false,
       false, kNone, {"audio-no-frame"}},
      {"nothing", {}, false, false, 0, 0, 0, false, false, kNone, {"audio-no-frame"}},
      {"a cut last frame: counted", Cat({Frames(kM1L3_128k_44k, 100), Head(Frames(kM1L3_128k_44k, 1), 200)}),
       true, true, 2638, 127, 101, false, false, kCount, {"audio-truncated"}},
      {"tags before and after the audio",
       Cat({Id3v2(), Id3v2(), Frames(kM1L3_128k_44k, 100), ApeFooterOnly(),
            id3test::MakeV1("t", "a", "b", "2000", "c", 1, 0)}),
       true, true, 2612, 128, 100, false, false, kCount, {}},
      {"Lyrics3v2, a footed ID3v2.4 tag and ID3v1 after the audio",
       Cat({Frames(kM1L3_128k_44k, 100), Lyrics3(),
            id3test::TagBuilder(id3test::Version::V24).text("TIT2", "End").footer().build(),
            id3test::MakeV1("t", "a", "b", "2000", "c", 1, 0)}),
       true, true, 2612, 128, 100, false, false, kCount, {}},
      {"Xing claiming 2^32-1 frames: from the size",
       Cat({XingFrame(kM1L3_128k_44k, "Xing", 0xFFFFFFFF, std::nullopt), Frames(kM1L3_128k_44k, 400)}),
       false, true, 10425, 128, 399, true, true, kSize, {"vbr-header-implausible"}},
      {"a file cut short of its Xing header's bytes",
       Cat({XingFrame(kM1L3_128k_44k, "Xing", 1000, 1001 * 417), Frames(kM1L3_128k_44k, 400)}),
       false, true, 10449, 128, 400, true, true, kSize, {"audio-truncated"}},
      {"a Xing byte count no stream could have: the frame count stands",
       Cat({XingFrame(kM1L3_128k_44k, "Xing", 300, 0xFFFFFFFF), kVbrFrames}), false, true, 7837,
       224, 300, true, false, kXing, {}},
      {"junk between frames, exact",
       Cat({Frames(kM1L3_128k_44k, 50), Junk(300), FalseSyncs(10), Frames(kM1L3_128k_44k, 50)}),
       true, true, 2612, 128, 100, false, false, kCount, {"audio-resync"}},
      {"an ID3v2 tag between frames, exact",
       Cat({Frames(kM1L3_128k_44k, 50), Id3v2(), Frames(kM1L3_128k_44k, 50)}), true, true, 2612,
       128, 100, false, false, kCount, {"audio-tag-inside"}},
      {"a Xing count that the frames do not bear out, exact",
       Cat({XingFrame(kM1L3_128k_44k, "Xing", 300, std::nullopt), Frames(kM1L3_128k_44k, 250)}),
       true, true, 6531, 128, 250, false, false, kCount, {"vbr-header-mismatch"}},
  };
}

TEST(AudioProperties, ReadsStreamTable) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    bool found = false;
    const AudioProperties a = Read(c.bytes, c.exact, &found);
    EXPECT_EQ(found, c.found);
    // Compared before the early continue, since a stream without audio must still explain itself
    // with a warning.
    EXPECT_EQ(Codes(a), c.warnings);
    if (!c.found) continue;
    EXPECT_EQ(a.durationMs, c.durationMs);
    EXPECT_EQ(a.bitrateKbps, c.kbps);
    EXPECT_EQ(a.frameCount, c.frames);
    EXPECT_EQ(a.vbr, c.vbr);
    EXPECT_EQ(a.estimated, c.estimated);
    EXPECT_EQ(a.durationSource, c.source);
  }
}

TEST(AudioProperties, FormatOfTheFirstFrame) {
  // The expected values follow from the header bits of the first frame. Three equal frames are
  // enough for the reader to confirm it.
  struct Format { const char* name; Bytes bytes; mpeg_audio::MpegVersion version; int layer;
                  uint32_t rate; int channels; mpeg_audio::ChannelMode mode; };
  const Format kFormats[] = {
      {"MPEG-1 III joint", Frames(kM1L3_128k_44k, 3), mpeg_audio::MpegVersion::kMpeg1, 3, 44100, 2,
       mpeg_audio::ChannelMode::kJointStereo},
      {"MPEG-1 III mono", Frames(kM1L3_64k_44k_Mono, 3), mpeg_audio::MpegVersion::kMpeg1, 3, 44100,
       1, mpeg_audio::ChannelMode::kMono},
      {"MPEG-2 III stereo", Frames(kM2L3_64k_22k, 3), mpeg_audio::MpegVersion::kMpeg2, 3, 22050, 2,
       mpeg_audio::ChannelMode::kStereo},
      {"MPEG-2.5 III mono", Frames(kM25L3_8k_8k_Mono, 3), mpeg_audio::MpegVersion::kMpeg25, 3, 8000,
       1, mpeg_audio::ChannelMode::kMono},
      {"MPEG-1 II", Frames(kM1L2_192k_48k, 3), mpeg_audio::MpegVersion::kMpeg1, 2, 48000, 2,
       mpeg_audio::ChannelMode::kStereo},
  };
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    bool found = false;
    const AudioProperties a = Read(f.bytes, false, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(a.version, f.version);
    EXPECT_EQ(a.layer, f.layer);
    EXPECT_EQ(a.sampleRate, f.rate);
    EXPECT_EQ(a.channels, f.channels);
    EXPECT_EQ(a.mode, f.mode);
  }
}

// The same stream as the table's Xing VBR row, here checked for what the header says beyond the
// length.
TEST(AudioProperties, LameFieldsAndEncoder) {
  const Bytes stream = Cat({XingFrame(kM1L3_128k_44k, "Xing", 300, kVbrBytes, kLame), kVbrFrames});
  bool found = false;
  const AudioProperties a = Read(stream, false, &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(a.vbrHeader, mpeg_audio::VbrKind::kXing);
  EXPECT_EQ(a.encoder, "LAME3.100");
  ASSERT_TRUE(a.hasLame);
  EXPECT_EQ(a.lame.vbrMethod, 4);
  EXPECT_EQ(a.lame.encoderDelay, 576u);
  EXPECT_EQ(a.lame.encoderPadding, 1200u);
  ASSERT_TRUE(a.lame.hasTrackGain);
  EXPECT_FLOAT_EQ(a.lame.trackGainDb, -5.2f);
  ASSERT_TRUE(a.lame.hasAlbumGain);
  EXPECT_FLOAT_EQ(a.lame.albumGainDb, 1.0f);
  ASSERT_TRUE(a.lame.hasPeak);
  EXPECT_FLOAT_EQ(a.lame.peak, 0.5f);

  // LAME's CBR method under a "Xing" tag: CBR. Unset gains and peak: absent.
  LameFields cbr;
  // With method 1 the stream must not be reported as VBR, although the tag says Xing. The gains
  // and the peak keep the defaults of LameFields, which must read as absent and not as 0 dB.
  cbr.method = 1;
  const Bytes cbrStream = Cat({XingFrame(kM1L3_128k_44k, "Xing", 100, std::nullopt, cbr),
                               Frames(kM1L3_128k_44k, 100)});
  const AudioProperties b = Read(cbrStream, false, &found);
  ASSERT_TRUE(found);
  EXPECT_FALSE(b.vbr);
  EXPECT_FALSE(b.lame.hasTrackGain);
  EXPECT_FALSE(b.lame.hasAlbumGain);
  EXPECT_FALSE(b.lame.hasPeak);

  // A Xing header with no version string after it: no encoder, no LAME fields.
  const Bytes plain = Cat({XingFrame(kM1L3_128k_44k, "Xing", 100, std::nullopt), Frames(kM1L3_128k_44k, 100)});
  const AudioProperties c = Read(plain, false, &found);
  EXPECT_EQ(c.encoder, "");
  EXPECT_FALSE(c.hasLame);
}

// Each junk run is 500 bytes long, so the messages differ only by content: a single non-zero byte,
// even the last one, takes away the padding wording. The ID3v2 tag in front must not be added to
// the 500.
TEST(AudioProperties, JunkBeforeTheFirstFrameIsNamed) {
  const struct {
    const char* name;
    Bytes junk;
    const char* message;
  } kJunk[] = {
      {"zeros", Junk(500), "500 zero bytes (padding) before the first MPEG audio frame skipped"},
      {"other bytes", Cat({Junk(499), Junk(1, 0x20)}), "500 bytes before the first MPEG audio frame skipped"},
      {"a false sync in zeros", Cat({Junk(100), FalseSyncs(1), Junk(396)}),
       "500 bytes before the first MPEG audio frame skipped"},
  };
  for (const auto& j : kJunk) {
    SCOPED_TRACE(j.name);
    bool found = false;
    const AudioProperties a = Read(Cat({Id3v2(), j.junk, Frames(kM1L3_128k_44k, 10)}), false, &found);
    ASSERT_TRUE(found);
    // Must stop the test on failure, because the next lines index the first warning.
    ASSERT_EQ(a.warnings.size(), 1u);
    EXPECT_EQ(a.warnings[0].code, "audio-junk-skipped");
    EXPECT_EQ(a.warnings[0].message, j.message);
  }
}

TEST(AudioProperties, StartGivenOrFound) {
  const Bytes tag = Id3v2();
  const Bytes file = Cat({tag, Frames(kM1L3_128k_44k, 100)});
  // Three starts: at the tag, which the reader has to skip itself; right after the tag; and ten
  // bytes past the end of the file, where no frame can be found.
  for (uint64_t start : {uint64_t{0}, uint64_t(tag.size()), uint64_t(file.size() + 10)}) {
    SCOPED_TRACE(start);
    bool found = false;
    const AudioProperties a = Read(file, false, &found, start);
    EXPECT_EQ(found, start <= tag.size());
    if (found) {
      // The offset is counted from the beginning of the file, so it is the same for both starts
      // that find audio.
      EXPECT_EQ(a.firstFrameOffset, tag.size());
      EXPECT_TRUE(a.warnings.empty());
    }
  }
}

// A source that counts what is read, fails reads from a given offset, and may claim to be larger
// than its bytes (the rest reads as zeros, as a sparse file).
class TestSource : public mpeg_audio::ByteSource {
 public:
  // The bytes are kept by reference, so the vector must outlive the source; a temporary must not
  // be passed.
  TestSource(const Bytes& bytes, uint64_t size) : mBytes(bytes), mSize(size) {}
  bool readAt(uint64_t offset, void* out, size_t n) override {
    // The offset is tested first so that the subtraction cannot wrap. Passing this line also means
    // offset + n is at most mSize, so the sum below cannot overflow.
    if (offset > mSize || n > mSize - offset) return false;
    // A read that merely reaches past the failing offset fails as a whole, and failed reads are
    // not added to mBytesRead.
    if (offset + n > mFailFrom) return false;
    mBytesRead += n;
    auto* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) p[i] = offset + i < mBytes.size() ? mBytes[offset + i] : 0;
    return true;
  }
  uint64_t getSize() const override { return mSize; }
  uint64_t mBytesRead = 0;
  uint64_t mFailFrom = UINT64_MAX;

 private:
  const Bytes& mBytes;
  uint64_t mSize;
};

TEST(AudioProperties, ReadsAreBounded) {
  const Bytes stream = Frames(kM1L3_128k_44k, 20000);  // 8.3 MB
  AudioProperties a;
  // The usual file: one small read at the start, a few at the end for trailing tags.
  TestSource headers(stream, stream.size());
  ASSERT_TRUE(ReadAudioProperties(&headers, AudioOptions(), &a));
  EXPECT_LE(headers.mBytesRead, 17u * 1024);
  // The worst start: the whole junk bound of false sync words, then a short stream, counted.
  const Bytes junkFirst = Cat({FalseSyncs(kMaxJunk / 4 - 1), Frames(kM1L3_128k_44k, 300)});
  TestSource worst(junkFirst, junkFirst.size());
  ASSERT_TRUE(ReadAudioProperties(&worst, AudioOptions(), &a));
  // The 300 frames take 125100 bytes. An estimate from that size would give 299, so 300 shows that
  // they were counted.
  EXPECT_EQ(a.frameCount, 300u);
  EXPECT_LE(worst.mBytesRead, 256u * 1024);
  AudioOptions exact;
  exact.exact = true;
  TestSource all(stream, stream.size());
  ASSERT_TRUE(ReadAudioProperties(&all, exact, &a));
  EXPECT_EQ(a.frameCount, 20000u);
  EXPECT_LE(all.mBytesRead, stream.size() + stream.size() / 10);  // each byte about once
}

TEST(AudioProperties, ReadErrorEndsTheCountWithAWarning) {
  const Bytes stream = Frames(kM1L3_128k_44k, 1000);
  TestSource source(stream, stream.size());
  // Falls inside the 480th frame, as 479 * 417 = 199743. The test asks only for fewer than 1000
  // frames, since the exact number depends on how large the reader's blocks are.
  source.mFailFrom = 200000;
  AudioOptions exact;
  exact.exact = true;
  AudioProperties a;
  // Audio was found before the error, so the call still succeeds and the warning alone reports the
  // short count.
  ASSERT_TRUE(ReadAudioProperties(&source, exact, &a));
  EXPECT_LT(a.frameCount, 1000u);
  EXPECT_EQ(Codes(a).count("audio-read-error"), 1u);
}

// A terabyte that reads as one frame and zeros: at 8 kbit/s no length is believed.
TEST(AudioProperties, AbsurdDurationIsDropped) {
  const Bytes stream = Frames(kM25L3_8k_8k_Mono, 2);
  // At 8 kbit/s one byte lasts one millisecond, so 2^40 bytes would be about 35 years. The source
  // supplies the zeros without allocating them.
  TestSource source(stream, uint64_t{1} << 40);
  AudioProperties a;
  ASSERT_TRUE(ReadAudioProperties(&source, AudioOptions(), &a));
  // The stream still counts as found; only the length is withheld, as 0 with no source.
  EXPECT_EQ(a.durationMs, 0u);
  EXPECT_EQ(a.durationSource, DurationSource::kNone);
  EXPECT_EQ(Codes(a).count("duration-implausible"), 1u);
}

}  // namespace
