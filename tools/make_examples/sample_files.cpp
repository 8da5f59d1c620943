/*
 * Builds complete MP3 files in memory, each made of ID3 tag bytes and fake MPEG audio, and hands
 * them back as name and bytes for the caller to write to disk. The example and fixture sets are
 * fixed lists returned whole, while library files are made one at a time from an index, so a large
 * library need not fit in memory. An ID3v2 tag goes in front of the audio and an ID3v1 tag behind
 * it, which is why there are two joining helpers. The PNG cover is also built here, chunk by
 * chunk, so no input files are needed.
 */
#include "sample_files.h"

#include <zlib.h>  // crc32, for the PNG chunks

#include <cstdio>  // snprintf

#include "code_page.h"

using id3test::Bytes;
using id3test::Concat;
using id3test::TagBuilder;
using id3test::Version;

namespace {

// At 104 bytes a frame, 4 frames make 416 bytes here and 30 make 3120 bytes below.
constexpr size_t kExampleAudioFrames = 4;   // about 400 bytes
constexpr size_t kLibraryAudioFrames = 30;  // about 3 KB
constexpr size_t kPastProbeCap = 3 * 1024 * 1024 + 64 * 1024;  // more than the probe reads

// Appends one chunk: the data length, four type bytes, the data, then a CRC. The length counts the
// data alone, so IHDR stores 13 although the chunk takes 25 bytes in the file.
void AppendPngChunk(Bytes* png, const char type[4], const Bytes& data) {
  const Bytes length = id3test::BigEndian32(static_cast<uint32_t>(data.size()));
  png->insert(png->end(), length.begin(), length.end());
  // The CRC starts at the type and leaves out the length. An offset is kept because the inserts
  // below may reallocate the buffer and leave a pointer dangling.
  const size_t typeAt = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  const uLong crc = crc32(0, png->data() + typeAt, static_cast<uInt>(png->size() - typeAt));
  const Bytes crcBytes = id3test::BigEndian32(static_cast<uint32_t>(crc));
  png->insert(png->end(), crcBytes.begin(), crcBytes.end());
}

// The tag is taken by value and the audio is appended to that same buffer. An empty tag gives
// plain audio.
SampleFile WithAudio(std::string name, Bytes tag, size_t frames = kExampleAudioFrames) {
  Bytes audio = FakeMpegAudio(frames);
  tag.insert(tag.end(), audio.begin(), audio.end());
  return SampleFile{std::move(name), std::move(tag)};
}

// ID3v1 lives in the last 128 bytes, after the audio.
SampleFile AudioThenV1(std::string name, Bytes v1) {
  return SampleFile{std::move(name), Concat({FakeMpegAudio(kExampleAudioFrames), std::move(v1)})};
}

}  // namespace

Bytes FakeMpegAudio(size_t frames) {
  // The division gives 104.48 and is cut to 104. This must agree with the bitrate, sample rate and
  // padding bit in header[2], or a reader stepping from frame to frame would miss the next header.
  constexpr size_t kFrameSize = 104;  // 144 * 32000 / 44100, no padding
  // Zero filling supplies the frame bodies, so the loop writes only four bytes per frame. Zero
  // frames give an empty result.
  Bytes audio(frames * kFrameSize, 0);
  for (size_t i = 0; i < frames; ++i) {
    uint8_t* header = audio.data() + i * kFrameSize;
    header[0] = 0xFF;  // frame sync
    header[1] = 0xFB;  // MPEG-1, Layer III, no CRC
    header[2] = 0x10;  // 32 kbit/s, 44.1 kHz, no padding
    header[3] = 0xC4;  // mono, original
  }
  return audio;
}

Bytes TinyPng() {
  constexpr uint32_t kSide = 8;
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Width and height take 8 bytes. The other five are 8 bits per channel, colour type 2 (RGB),
  // then zero for compression, filter method and interlace.
  Bytes header = Concat({id3test::BigEndian32(kSide), id3test::BigEndian32(kSide), {8, 2, 0, 0, 0}});
  AppendPngChunk(&png, "IHDR", header);
  // Each row is a filter byte plus 8 pixels of 3 bytes, so 8 rows come to 200 bytes before
  // compression.
  Bytes rows;
  for (uint32_t y = 0; y < kSide; ++y) {
    rows.push_back(0);  // filter: none
    for (uint32_t x = 0; x < kSide; ++x) {
      // The largest value is 7 * 32 = 224, which fits a byte. A side above 8 would wrap the
      // gradient.
      rows.push_back(static_cast<uint8_t>(x * 32));
      rows.push_back(static_cast<uint8_t>(y * 32));
      rows.push_back(0x80);
    }
  }
  // PNG stores its rows as a zlib stream, and IEND must come last with no data, so its CRC covers
  // just the type.
  AppendPngChunk(&png, "IDAT", id3test::Compress(rows));
  AppendPngChunk(&png, "IEND", {});
  return png;
}

std::vector<SampleFile> ExampleFiles() {
  using id3test::kUtf16;
  using id3test::kUtf8;
  std::vector<SampleFile> files;
  files.push_back(AudioThenV1("v1.mp3", id3test::MakeV1("Blue Monday", "New Order", "Power, Corruption & Lies",
                                                      "1983", "ID3v1.0: no track", 0, 26)));
  files.push_back(AudioThenV1("v11.mp3", id3test::MakeV1("Teardrop", "Massive Attack", "Mezzanine", "1998",
                                                       "ID3v1.1: track byte", 5, 7)));
  // ID3v2.2 frame names have three letters, where later versions use four.
  files.push_back(WithAudio("v22.mp3", TagBuilder(Version::V22)
                                           .text("TT2", "Heroes")
                                           .text("TP1", "David Bowie")
                                           .text("TAL", "\"Heroes\"")
                                           .text("TYE", "1977")
                                           .text("TRK", "3/10")
                                           .text("TCO", "(17)")
                                           .build()));
  // ID3v2.3 has no UTF-8 text encoding, so names outside ISO-8859-1 need UTF-16 there.
  files.push_back(WithAudio("v23-utf16.mp3", TagBuilder(Version::V23)
                                                 .text("TIT2", "Svefn-g-englar", kUtf16)
                                                 .text("TPE1", "Sigur Rós", kUtf16)
                                                 .text("TALB", "Ágætis byrjun", kUtf16)
                                                 .text("TYER", "1999", kUtf16)
                                                 .text("TRCK", "2/10", kUtf16)
                                                 .text("TCON", "Post-rock", kUtf16)
                                                 .padding(256)
                                                 .build()));
  // ID3v2.4 adds UTF-8 and replaces TYER with TDRC for the year.
  files.push_back(WithAudio("v24-utf8.mp3", TagBuilder(Version::V24)
                                                .text("TIT2", "Jóga", kUtf8)
                                                .text("TPE1", "Björk", kUtf8)
                                                .text("TPE2", "Björk", kUtf8)
                                                .text("TALB", "Homogenic", kUtf8)
                                                .text("TCOM", "Björk Guðmundsdóttir & Sjón", kUtf8)
                                                .text("TDRC", "1997", kUtf8)
                                                .text("TRCK", "2", kUtf8)
                                                .text("TPOS", "1/1", kUtf8)
                                                .build()));
  // Legacy code pages in frames that declare ISO-8859-1, as many writers of the 2000s did.
  files.push_back(WithAudio("v23-gbk.mp3", TagBuilder(Version::V23)
                                               .text("TIT2", ToCodePage("七里香", "GBK"))
                                               .text("TPE1", ToCodePage("周杰伦", "GBK"))
                                               .text("TALB", ToCodePage("七里香", "GBK"))
                                               .text("TYER", "2004")
                                               .build()));
  // One byte per letter here, so "Кино" becomes 4 bytes, while the three GBK characters above take
  // two each.
  files.push_back(WithAudio("v23-cp1251.mp3", TagBuilder(Version::V23)
                                                  .text("TIT2", ToCodePage("Группа крови", "windows-1251"))
                                                  .text("TPE1", ToCodePage("Кино", "windows-1251"))
                                                  .text("TALB", ToCodePage("Группа крови", "windows-1251"))
                                                  .text("TYER", "1988")
                                                  .build()));
  // Picture type 3 is the front cover.
  files.push_back(WithAudio("v23-cover.mp3", TagBuilder(Version::V23)
                                                 .text("TIT2", "Ocean Eyes")
                                                 .text("TPE1", "Test Pattern")
                                                 .picture("image/png", 3, "front", TinyPng())
                                                 .build()));
  // With no tag, the file starts directly at the first frame sync.
  files.push_back(WithAudio("no-tag.mp3", {}));
  return files;
}

// Some string literals below are split after a hex escape because the escape would otherwise
// swallow the hex digits that follow, as with \xae before "desrever".
std::vector<SampleFile> FixtureFiles() {
  using id3test::kUtf8;
  std::vector<SampleFile> files;
  // Text that must not reach a terminal as it is, and that JSON must escape.
  files.push_back(WithAudio("hostile-text.mp3",
                            TagBuilder(Version::V24)
                                .text("TIT2", "red \x1b[31mALERT\x1b[0m \"quoted\" back\\slash", kUtf8)
                                .text("TPE1", "line\nbreak\ttab \xe2\x80\xae" "desrever \xc2\x9b" "31m", kUtf8)
                                .text("TALB", "emoji \xf0\x9f\x8e\xb5 and \xe4\xb8\xad\xe6\x96\x87", kUtf8)
                                .build()));
  // An ID3v2.3 tag larger than the size probe reads: the text frames before the picture still count.
  files.push_back(WithAudio("past-probe-cap.mp3", TagBuilder(Version::V23)
                                                      .text("TIT2", "Long Tag")
                                                      .text("TPE1", "Big Picture")
                                                      .picture("image/jpeg", 3, "", id3test::FakeJpeg(kPastProbeCap))
                                                      .build()));
  // Both an ID3v2.4 tag at the start and an ID3v1 tag at the end: ID3v2 wins.
  Bytes both = Concat({TagBuilder(Version::V24).text("TIT2", "From ID3v2", kUtf8).build(), FakeMpegAudio(4),
                       id3test::MakeV1("From ID3v1", "", "", "", "", 1, 0)});
  // The two titles differ, so the one a reader reports shows which tag it used.
  files.push_back(SampleFile{"v24-and-v1.mp3", both});
  // Audio with an ID3v1 tag only, so the last 128 bytes are what counts.
  files.push_back(AudioThenV1("v11-after-audio.mp3", id3test::MakeV1("Tail Title", "Tail Artist", "", "", "", 9, 0)));
  return files;
}

// Everything follows from the index, so the same index gives the same tag text. There are 12
// tracks to an album and 10 albums to an artist: index 125 is track 6 of "Album 10" by "Artist 1",
// in ID3v2.4 because it is odd.
SampleFile LibraryFile(size_t index) {
  char name[32];
  // Six digits keep names in order up to 999999. Longer numbers are not cut, and even a 20-digit
  // index fits the 32 bytes.
  std::snprintf(name, sizeof(name), "track-%06zu.mp3", index);
  char title[48];
  std::snprintf(title, sizeof(title), "Track %zu", index);
  char album[48];
  std::snprintf(album, sizeof(album), "Album %zu", index / 12);
  char artist[48];
  std::snprintf(artist, sizeof(artist), "Artist %zu", index / 120);
  const std::string track = std::to_string(index % 12 + 1);
  const Version version = index % 2 == 0 ? Version::V23 : Version::V24;
  // The encoding and the year frame further down must both follow the version.
  const auto encoding = version == Version::V23 ? id3test::kUtf16 : id3test::kUtf8;
  Bytes tag = TagBuilder(version)
                  .text("TIT2", title, encoding)
                  .text("TPE1", artist, encoding)
                  .text("TALB", album, encoding)
                  .text("TRCK", track, encoding)
                  .text("TCON", "Electronic", encoding)
                  .text(version == Version::V23 ? "TYER" : "TDRC", "2001", encoding)
                  .padding(512)
                  .build();
  return WithAudio(name, std::move(tag), kLibraryAudioFrames);
}
