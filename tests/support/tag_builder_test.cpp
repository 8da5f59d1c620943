// The tag writer's own layout, byte for byte, so that tests built on it test the reader.
#include <gtest/gtest.h>

#include "tag_builder.h"

namespace id3test {
namespace {

// Builds tags with TagBuilder, MakeV1 and the encoding helpers and compares them with bytes
// written out by hand, so no reader takes part. Layout, flags, sizes and deliberate lies go
// through one table of name, built bytes and expected bytes, with Slice narrowing a long tag to
// the part under test. Compressed frames and ID3v1 tags are checked at fixed offsets instead,
// which rest on the 10-byte tag and frame headers and the 128-byte ID3v1 layout.
struct Case {
  const char* name;
  Bytes built;
  Bytes expected;
};

// A slice of a built tag.
Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
  // The range is half-open and unchecked, so from <= to <= size must hold; the casts are there
  // because iterator offsets are signed.
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to));
}

TEST(TagBuilder, WritesTheFormat) {
  FrameOptions plain;
  plain.plainSize = true;
  // As a plain integer 200 is 0, 0, 0, 200, while the synchsafe form is 0, 0, 1, 0x48, so this
  // value tells the two formats apart.
  plain.declaredSize = 200;
  FrameOptions grouped;
  grouped.encrypt = true;
  grouped.group = 9;
  FrameOptions unsynced;
  // A group byte of 0xFF sits right before the zero that opens the data length, so a zero must be
  // stuffed there as well as inside FF E0: FF 00 00 00 02 FF E0 grows from 7 bytes to the 9
  // expected as the frame size.
  unsynced.group = 0xFF;
  unsynced.dataLength = true;
  unsynced.unsync = true;
  const Case cases[] = {
      {"v2.3 text frame",
       TagBuilder(Version::V23).text("TIT2", "Hi").build(),
       {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 13, 'T', 'I', 'T', '2', 0, 0, 0, 3, 0, 0, 0, 'H', 'i'}},
      {"v2.2 frame with padding",
       TagBuilder(Version::V22).text("TT2", "A").padding(2).build(),
       {'I', 'D', '3', 2, 0, 0, 0, 0, 0, 10, 'T', 'T', '2', 0, 0, 2, 0, 'A', 0, 0}},
      {"v2.4 synchsafe size of 200",
       Slice(TagBuilder(Version::V24).frame("TXXX", Bytes(200, 'x')).build(), 14, 18),
       {0, 0, 1, 0x48}},
      {"v2.4 plain size",
       TagBuilder(Version::V24).frame("TXXX", {1, 2}, plain).build(),
       {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 12, 'T', 'X', 'X', 'X', 0, 0, 0, 200, 0, 0, 1, 2}},
      {"v2.3 grouped, encrypted",
       TagBuilder(Version::V23).frame("TXXX", {7}, grouped).build(),
       {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 13, 'T', 'X', 'X', 'X', 0, 0, 0, 3, 0, 0x60, 0x80, 9, 7}},
      {"v2.4 group, data length, frame unsync",
       TagBuilder(Version::V24).frame("TXXX", {0xFF, 0xE0}, unsynced).build(),
       {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 19, 'T', 'X', 'X', 'X', 0, 0, 0, 9, 0, 0x43,
        0xFF, 0, 0, 0, 0, 2, 0xFF, 0, 0xE0}},
      {"v2.3 tag unsync, final 0xFF",
       TagBuilder(Version::V23).frame("TXXX", {0xFF}).unsynchronise().build(),
       {'I', 'D', '3', 3, 0, 0x80, 0, 0, 0, 12, 'T', 'X', 'X', 'X', 0, 0, 0, 1, 0, 0, 0xFF, 0}},
      {"v2.3 extended header, no CRC",
       TagBuilder(Version::V23).extendedHeader().padding(1).build(),
       {'I', 'D', '3', 3, 0, 0x40, 0, 0, 0, 11, 0, 0, 0, 6, 0, 0, 0, 0, 0, 1, 0}},
      {"v2.4 extended header and footer",
       TagBuilder(Version::V24).extendedHeader().footer().build(),
       {'I', 'D', '3', 4, 0, 0x50, 0, 0, 0, 6, 0, 0, 0, 6, 1, 0, '3', 'D', 'I', 4, 0, 0x50, 0, 0, 0, 6}},
      {"v2.2 picture",
       TagBuilder(Version::V22).picture("image/png", 3, "d", {1}).build(),
       {'I', 'D', '3', 2, 0, 0, 0, 0, 0, 14, 'P', 'I', 'C', 0, 0, 8, 0, 'P', 'N', 'G', 3, 'd', 0, 1}},
      {"UTF-16 list, one mark per value",
       TextBody(kUtf16, {"a", "b"}),
       {1, 0xFF, 0xFE, 'a', 0, 0, 0, 0xFF, 0xFE, 'b', 0}},
      {"UTF-16 with big-endian marks",
       Slice(TagBuilder(Version::V23).utf16BigEndian().textList("TPE1", {"a", "b"}, kUtf16).build(), 20, 31),
       {1, 0xFE, 0xFF, 0, 'a', 0, 0, 0xFE, 0xFF, 0, 'b'}},
      {"UTF-16BE surrogate pair",
       Utf16BE("\xF0\x9F\x8E\xB5"),
       {0xD8, 0x3C, 0xDF, 0xB5}},
      {"lying header",
       TagBuilder(Version::V23).declaredSize(0x0FFFFFFF).majorVersion(7).revision(1).headerFlags(0x01).build(),
       {'I', 'D', '3', 7, 1, 1, 0x7F, 0x7F, 0x7F, 0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.expected);
  }
}

TEST(TagBuilder, CompressedFramesInflateToTheBody) {
  const Bytes body = FromString("compressible compressible compressible");
  FrameOptions compress;
  compress.compress = true;
  const Bytes v23 = TagBuilder(Version::V23).frame("TXXX", body, compress).build();
  // The slices below reach offset 24: 10 bytes of tag header, 10 of frame header, 4 of
  // decompressed size. A shorter tag must stop the test before Slice runs past the end.
  ASSERT_GT(v23.size(), 24u);
  EXPECT_EQ(v23[19], 0x80);
  EXPECT_EQ(Slice(v23, 20, 24), (Bytes{0, 0, 0, 38}));
  EXPECT_EQ(Slice(v23, 24, v23.size()), Compress(body));
  const Bytes v24 = TagBuilder(Version::V24).frame("TXXX", body, compress).build();
  // Compression is 0x08 and the data-length indicator 0x01; the second is set although the options
  // ask for compression alone.
  EXPECT_EQ(v24[19], 0x09);
  EXPECT_EQ(Slice(v24, 20, 24), (Bytes{0, 0, 0, 38}));
}

TEST(TagBuilder, WritesId3v1) {
  const Bytes v11 = MakeV1("Title", "Artist", "Album", "1999", "Comment", 7, 17);
  ASSERT_EQ(v11.size(), 128u);
  EXPECT_EQ(std::string(v11.begin(), v11.begin() + 8), std::string("TAGTitle"));
  EXPECT_EQ(v11[33], 'A');
  EXPECT_EQ(std::string(v11.begin() + 93, v11.begin() + 97), "1999");
  EXPECT_EQ(v11[125], 0);
  EXPECT_EQ(v11[126], 7);
  EXPECT_EQ(v11[127], 17);
  // Forty characters are cut to 30, offsets 97 to 126; with track 0 the last two stay comment text
  // instead of a zero byte and a track number.
  const Bytes v10 = MakeV1("", "", "", "", std::string(40, 'c'), 0, 255);
  EXPECT_EQ(v10[125], 'c');
  EXPECT_EQ(v10[126], 'c');
  EXPECT_EQ(v10[127], 255);
}

}  // namespace
}  // namespace id3test
