// The picture: which frame, its bytes, its MIME type.
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

// The sniffing cases depend on the leading signatures of these three; the bytes after them are
// filler.
const Bytes kGif = Concat({FromString("GIF89a"), Bytes(20, 1)});
const Bytes kBmp = Concat({FromString("BM"), Bytes(20, 2)});
// The RIFF size field reads 256 in little-endian order while the whole array is 24 bytes, so the
// WebP case passes only if sniffing does not hold that size against the data.
const Bytes kWebp = Concat({FromString("RIFF"), Bytes{0, 1, 0, 0}, FromString("WEBPVP8 "), Bytes(8, 3)});

// The tag builder turns "image/jpeg" into the format "JPG" for v2.2, so the shared expectation
// also checks that the reader maps it back. The text frame in front makes the reader step over a
// frame first.
TEST(Picture, BytesSizeAndMime) {
  const Bytes jpeg = FakeJpeg(300);
  for (Version v : {Version::V22, Version::V23, Version::V24}) {
    SCOPED_TRACE(static_cast<int>(v));
    auto id3 = Read(TagBuilder(v).text(v == Version::V22 ? "TT2" : "TIT2", "t").picture("image/jpeg", 3, "Cover", jpeg).build());
    const Art art = AlbumArt(*id3);
    EXPECT_EQ(art.size, 300u);
    EXPECT_EQ(art.bytes(), jpeg);
    EXPECT_EQ(art.mime, "image/jpeg");
  }
}

// AlbumArt presets the size to 12345 and the MIME type to "unset", so the zero and the empty
// string show that getAlbumArt writes both outputs even when it finds nothing.
TEST(Picture, NoPictureGivesNullZeroAndEmptyMime) {
  // The major version 6 case holds a complete PNG that must stay hidden because the tag itself is
  // rejected. In the last two the builder fits the id to the version's length: "PIC" goes into
  // v2.3 as P, I, C and a NUL, and "APIC" into v2.2 as "API".
  const Bytes cases[] = {
      TagBuilder(Version::V23).text("TIT2", "t").build(),
      MakeV1("t", "a", "b", "2000", "", 1, 1),
      Bytes(50, 0),
      TagBuilder(Version::V23).picture("image/png", 3, "", FakePng()).majorVersion(6).build(),
      TagBuilder(Version::V23).frame("PIC", {0, 'P', 'N', 'G', 3, 0, 1, 2}).build(),  // a v2.2 id
      TagBuilder(Version::V22).frame("APIC", {0, 'a', 0, 3, 0, 1, 2}).build(),
  };
  for (const Bytes& bytes : cases) {
    auto id3 = Read(bytes);
    const Art art = AlbumArt(*id3);
    EXPECT_EQ(art.data, nullptr);
    EXPECT_EQ(art.size, 0u);
    EXPECT_EQ(art.mime, "");
  }
}

struct ChoiceCase {
  const char* name;
  Bytes tag;
  Bytes expected;  // empty: none
};

// Unusable frames drop out first; then the first picture of type 3 wins, whatever its position,
// and without one the first usable picture of another type does.
TEST(Picture, FirstFrontCoverElseFirstPicture) {
  // The four lengths differ because the fake images are deterministic: the 40 bytes of `a` are
  // also the first 40 of `c`, so the length alone tells those two apart.
  const Bytes a = FakePng(40), b = FakeJpeg(50), c = FakePng(60), d = FakeJpeg(70);
  // The builder sets the flag and adds a method byte but leaves the image bytes plain, so the
  // reader has to reject the frame by its flag and not by its content.
  FrameOptions encrypted;
  encrypted.encrypt = true;
  // The hand-written bodies have one defect each. In {7, 'p', 'n', 'g', 0, 3, 0, 1, 2, 3} the
  // type, the empty description and the three data bytes are in order and only encoding 7 is
  // unknown. In the "desc" body no zero follows the type, so the description never ends and no
  // data begins. The GEOB body is laid out like a picture, which leaves its id as the reason to
  // skip it.
  const ChoiceCase cases[] = {
      {"front cover after another", TagBuilder(Version::V23).picture("image/png", 0, "", a).picture("image/jpeg", 3, "", b).build(), b},
      {"first of two front covers", TagBuilder(Version::V23).picture("image/jpeg", 3, "", b).picture("image/png", 3, "", c).build(), b},
      {"no front cover: the first", TagBuilder(Version::V23).picture("image/png", 4, "", a).picture("image/png", 0, "", c).build(), a},
      {"an empty front cover does not win",
       TagBuilder(Version::V23).picture("image/png", 0, "", a).picture("image/jpeg", 3, "", {}).build(), a},
      {"a front cover with an unknown encoding is none",
       TagBuilder(Version::V23).frame("APIC", {7, 'p', 'n', 'g', 0, 3, 0, 1, 2, 3}).picture("image/png", 1, "", c).build(), c},
      {"a front cover with an unterminated description is none",
       TagBuilder(Version::V23).frame("APIC", {0, 'p', 'n', 'g', 0, 3, 'd', 'e', 's', 'c'}).picture("image/png", 2, "", c).build(), c},
      {"an encrypted front cover is none",
       TagBuilder(Version::V23).picture("image/jpeg", 3, "", b, kLatin1, encrypted).picture("image/png", 2, "", c).build(), c},
      {"a link is no picture", TagBuilder(Version::V23).picture("-->", 3, "", FromString("http://x/y.jpg")).picture("image/png", 0, "", d).build(), d},
      {"v2.2 link", TagBuilder(Version::V22).picture("-->", 3, "", FromString("file.jpg")).build(), {}},
      {"v2.2 front cover", TagBuilder(Version::V22).picture("PNG", 1, "", a).picture("JPG", 3, "", b).build(), b},
      {"only frames of the picture id", TagBuilder(Version::V23).frame("GEOB", {0, 'p', 'n', 'g', 0, 3, 0, 1}).build(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto id3 = Read(c.tag);
    EXPECT_EQ(AlbumArt(*id3).bytes(), c.expected);
  }
}

struct MimeCase {
  const char* name;
  Version version;
  // A std::string, because the v2.2 case writes three NUL bytes, which a C string would lose.
  std::string written;
  Bytes data;
  const char* expected;
};

TEST(Picture, MimeNormalisedOrSniffed) {
  // The two near misses guard the sniffing: four bytes are half of the eight-byte PNG signature,
  // and a RIFF file is WebP only when the form type at offset 8 says so.
  const MimeCase cases[] = {
      {"image/jpeg stays", Version::V23, "image/jpeg", FakeJpeg(), "image/jpeg"},
      {"jpg", Version::V23, "jpg", FakePng(), "image/jpeg"},
      {"JPEG", Version::V23, "JPEG", FakeJpeg(), "image/jpeg"},
      {"Png", Version::V24, "Png", FakePng(), "image/png"},
      {"other text stays", Version::V23, "image/x-custom", FakePng(), "image/x-custom"},
      {"image/jpg stays as written", Version::V23, "image/jpg", FakeJpeg(), "image/jpg"},
      {"empty, JPEG bytes", Version::V23, "", FakeJpeg(), "image/jpeg"},
      {"empty, PNG bytes", Version::V24, "", FakePng(), "image/png"},
      {"empty, GIF bytes", Version::V23, "", kGif, "image/gif"},
      {"empty, BMP bytes", Version::V23, "", kBmp, "image/bmp"},
      {"empty, WebP bytes", Version::V23, "", kWebp, "image/webp"},
      {"empty, unknown bytes", Version::V23, "", Bytes(30, 0x42), ""},
      {"empty, too few bytes for PNG", Version::V23, "", Bytes{0x89, 'P', 'N', 'G'}, ""},
      {"empty, RIFF but not WebP", Version::V23, "", Concat({FromString("RIFF"), Bytes(4, 0), FromString("WAVE")}), ""},
      {"v2.2 JPG", Version::V22, "JPG", FakeJpeg(), "image/jpeg"},
      {"v2.2 png", Version::V22, "png", FakePng(), "image/png"},
      {"v2.2 NUL format sniffed", Version::V22, std::string(3, '\0'), FakePng(), "image/png"},
      {"v2.2 other format stays", Version::V22, "GIF", kGif, "GIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader is a temporary that dies at the end of this statement, which leaves `art.data`
    // dangling; the checks below use the copied bytes and the MIME string.
    const Art art = AlbumArt(*Read(TagBuilder(c.version).picture(c.written, 3, "", c.data).build()));
    EXPECT_EQ(art.mime, c.expected);
    EXPECT_EQ(art.bytes(), c.data);
  }
}

// The encoding byte sets the terminator: one zero byte for Latin-1 and UTF-8, a zero pair on a
// two-byte boundary for UTF-16. A wrong choice shifts the start of the image, so comparing all its
// bytes catches it.
TEST(Picture, DescriptionSkippedByEncoding) {
  const Bytes png = FakePng(33);
  // In the odd-offset case the description after the encoding byte is FF FE, 41 00, 00 01, 00 00.
  // Bytes 3 and 4 are both zero but belong to different units; the terminator is the pair at
  // offset 6. Stopping at 3 would put 01 00 00 in front of the PNG.
  const struct {
    const char* name;
    Bytes description;  // encoding byte first, terminator included
  } cases[] = {
      {"latin-1", Concat({{0}, FromString("Front"), {0}})},
      {"UTF-8", Concat({{3}, FromString("\xC3\xA9t\xC3\xA9"), {0}})},
      {"UTF-16 with a zero pair at an odd offset", {1, 0xFF, 0xFE, 'A', 0x00, 0x00, 0x01, 0x00, 0x00}},
      {"UTF-16BE", {2, 0x01, 0x00, 0x00, 'B', 0x00, 0x00}},
      {"empty UTF-16", {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body{c.description[0]};
    // The MIME type and the picture type sit between the encoding byte and the description, so the
    // case's bytes are split after the first. The {0, 3} ends the MIME type and sets type 3.
    body = Concat({body, FromString("image/png"), {0, 3}, Bytes(c.description.begin() + 1, c.description.end()), png});
    EXPECT_EQ(AlbumArt(*Read(TagBuilder(Version::V23).frame("APIC", body).build())).bytes(), png);
  }
  // UTF-16 without a terminator at an even offset: no picture.
  EXPECT_EQ(AlbumArt(*Read(TagBuilder(Version::V23).frame("APIC", {1, 'p', 'n', 'g', 0, 3, 'A', 0, 0, 'B'}).build())).data,
            nullptr);
}

TEST(Picture, CompressedAndUnsynchronisedPictures) {
  const Bytes jpeg = FakeJpeg(2000);  // FF D8 FF E0: unsynchronisation changes it
  FrameOptions compressed;
  compressed.compress = true;
  FrameOptions unsync;
  unsync.unsync = true;
  // v2.2 and v2.3 unsynchronise everything after the header, v2.4 each frame. The last two tags
  // differ in where that is announced: one sets the frame's own flag, the other only the header's,
  // and the reader must honour either.
  const Bytes tags[] = {
      TagBuilder(Version::V23).picture("image/jpeg", 3, "", jpeg, kLatin1, compressed).build(),
      TagBuilder(Version::V24).picture("image/jpeg", 3, "", jpeg, kUtf16, compressed).build(),
      TagBuilder(Version::V23).picture("image/jpeg", 3, "d", jpeg).unsynchronise().build(),
      TagBuilder(Version::V22).picture("JPG", 3, "d", jpeg).unsynchronise().build(),
      TagBuilder(Version::V24).picture("image/jpeg", 3, "d", jpeg, kLatin1, unsync).build(),
      TagBuilder(Version::V24).picture("image/jpeg", 3, "d", jpeg).unsynchronise().build(),
  };
  for (const Bytes& tag : tags) {
    const Art art = AlbumArt(*Read(tag));
    EXPECT_EQ(art.bytes(), jpeg);
    EXPECT_EQ(art.mime, "image/jpeg");
  }
}

// The tag copy undoes unsynchronisation piece by piece as it reads: a picture much larger than a
// piece comes back whole whatever the source, its size known or not, its reads short or long.
TEST(Picture, LargeUnsynchronisedPictureThroughEverySource) {
  // The fixed JPEG head is not cut to 4 bytes, so the picture starts with all 11 of them.
  Bytes picture = FakeJpeg(4);
  uint32_t seed = 7;
  while (picture.size() < 100000) {
    // A fixed seed and wrapping unsigned arithmetic give the same bytes on every run, so a failure
    // can be repeated.
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = (seed >> 16) & 0xFF;
    // Of the 256 values of r, 0 to 39 become 0xFF and 40 to 59 become 0x00, so sequences that need
    // an inserted zero turn up often enough to meet the edges between pieces.
    picture.push_back(r < 40 ? 0xFF : r < 60 ? 0x00 : static_cast<uint8_t>(r));  // pairs everywhere
  }
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", "T").picture("image/jpeg", 3, "d", picture).unsynchronise().build();
  const struct {
    const char* name;
    android::sp<android::DataSource> source;
  } cases[] = {
      {"size known", new VectorSource(tag)},
      {"size unknown", new VectorSource(tag, false)},
      {"reads of 4093 bytes", new StingySource(tag, 4093)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    android::ID3 id3(c.source, false, 0);
    EXPECT_EQ(AlbumArt(id3).bytes(), picture);
    EXPECT_EQ(Text(id3, "TIT2"), "T");
  }
}

// The equal pointers require a second call to hand out the same buffer, so a pointer obtained
// earlier stays usable while the reader lives.
TEST(Picture, StaysValidUntilTheReaderIsDestroyed) {
  const Bytes png = FakePng(500);
  std::unique_ptr<android::ID3> id3;
  {
    Bytes tag = TagBuilder(Version::V23).picture("image/png", 3, "", png).build();
    id3 = Read(tag);
    std::fill(tag.begin(), tag.end(), 0);  // the caller's buffer is gone
  }
  const Art first = AlbumArt(*id3);
  const Art second = AlbumArt(*id3);
  EXPECT_EQ(first.data, second.data);
  EXPECT_EQ(first.bytes(), png);
}

}  // namespace
}  // namespace id3test
