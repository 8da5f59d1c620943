// Which tag a source yields: ID3v2 at the start, else ID3v1 at the end; what makes a tag valid.
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

using android::ID3;

// One field carries both expectations: ID3_UNKNOWN also means that isValid() must be false.
struct ValidityCase {
  const char* name;
  Bytes bytes;
  ID3::Version version;  // ID3_UNKNOWN: not valid
};

TEST(TagSelection, HeaderValidity) {
  // Track 0 makes MakeV1 write plain ID3v1; a track from 1 to 255 would make it ID3v1.1 and change
  // the expected version.
  const Bytes v1 = MakeV1("T", "", "", "", "", 0, 255);
  // Size bytes carry seven bits each, so a set top bit in one of them voids the header. Flag 0x40
  // voids a v2.2 tag, where it means compression, while the undefined low bits of v2.3 are
  // ignored. Dropping the first byte of the ID3v1 tag leaves 127 bytes starting with "AG", and one
  // extra byte at the end moves "TAG" off its place 128 bytes before the end.
  const ValidityCase cases[] = {
      {"v2.2 with padding only", TagBuilder(Version::V22).padding(16).build(), ID3::ID3_V2_2},
      {"v2.3 without frames", TagBuilder(Version::V23).build(), ID3::ID3_V2_3},
      {"v2.4 without frames", TagBuilder(Version::V24).padding(1).build(), ID3::ID3_V2_4},
      {"revision 1 is fine", TagBuilder(Version::V23).revision(1).build(), ID3::ID3_V2_3},
      {"major 0", TagBuilder(Version::V23).majorVersion(0).build(), ID3::ID3_UNKNOWN},
      {"major 1", TagBuilder(Version::V23).majorVersion(1).build(), ID3::ID3_UNKNOWN},
      {"major 5", TagBuilder(Version::V24).majorVersion(5).build(), ID3::ID3_UNKNOWN},
      {"major 255", TagBuilder(Version::V24).majorVersion(255).build(), ID3::ID3_UNKNOWN},
      {"revision 0xFF", TagBuilder(Version::V23).revision(0xFF).build(), ID3::ID3_UNKNOWN},
      {"size byte 0x80", TagBuilder(Version::V23).headerSizeBytes(0, 0, 0x80, 0).build(), ID3::ID3_UNKNOWN},
      {"size byte 0xFF last", TagBuilder(Version::V23).headerSizeBytes(0, 0, 0, 0xFF).build(), ID3::ID3_UNKNOWN},
      {"v2.2 compression flag", TagBuilder(Version::V22).text("TT2", "x").headerFlags(0x40).build(), ID3::ID3_UNKNOWN},
      {"v2.3 unknown flag bits are fine", TagBuilder(Version::V23).headerFlags(0x0F).build(), ID3::ID3_V2_3},
      {"lowercase magic", Concat({FromString("id3"), Bytes{3, 0, 0, 0, 0, 0, 0}}), ID3::ID3_UNKNOWN},
      {"nine bytes of header", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0}, ID3::ID3_UNKNOWN},
      {"empty source", Bytes{}, ID3::ID3_UNKNOWN},
      {"MPEG frame, no tag", Bytes(400, 0xFF), ID3::ID3_UNKNOWN},
      {"127 bytes ending like ID3v1", Bytes(v1.begin() + 1, v1.end()), ID3::ID3_UNKNOWN},
      {"ID3v1 alone", v1, ID3::ID3_V1},
      {"\"TAG\" not at the very end", Concat({v1, {0}}), ID3::ID3_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto id3 = Read(c.bytes);
    EXPECT_EQ(id3->isValid(), c.version != ID3::ID3_UNKNOWN);
    EXPECT_EQ(id3->version(), c.version);
  }
}

// The ID3v1 tag has an artist and a genre that the ID3v2 tag lacks, so a reader that filled gaps
// from it would answer for TPE1 or TCON. The result must not depend on ignoreV1, as the ID3v2 tag
// is found first.
TEST(TagSelection, Id3v2WinsAndNothingIsMerged) {
  const Bytes v2 = TagBuilder(Version::V23).text("TIT2", "v2 title").build();
  const Bytes both = Concat({v2, Bytes(300, 0xAA), MakeV1("v1 title", "v1 artist", "", "", "", 3, 17)});
  for (bool ignoreV1 : {false, true}) {
    SCOPED_TRACE(ignoreV1);
    auto id3 = Read(both, ignoreV1);
    EXPECT_EQ(id3->version(), ID3::ID3_V2_3);
    EXPECT_EQ(Text(*id3, "TIT2"), "v2 title");
    EXPECT_EQ(Text(*id3, "TPE1"), std::nullopt);
    EXPECT_EQ(Text(*id3, "TCON"), std::nullopt);
  }
}

// The 1000 bytes in front are no ID3v2 header, which leaves the last 128 bytes as the only tag.
// With ignoreV1 set, the same file has none.
TEST(TagSelection, Id3v1OnlyWhenAllowed) {
  const Bytes file = Concat({Bytes(1000, 0x55), MakeV1("Title", "", "", "", "", 0, 255)});
  EXPECT_EQ(Read(file, false)->version(), ID3::ID3_V1);
  EXPECT_EQ(Text(*Read(file, false), "TIT2"), "Title");
  auto v2only = Read(file, true);
  EXPECT_FALSE(v2only->isValid());
  EXPECT_EQ(v2only->version(), ID3::ID3_UNKNOWN);
  EXPECT_EQ(Text(*v2only, "TIT2"), std::nullopt);
}

// majorVersion(5) changes only the header byte, so the frames behind it are still well-formed
// v2.3. The reader must not salvage them but go on to the end of the file, and there only if ID3v1
// is allowed.
TEST(TagSelection, InvalidId3v2FallsBackToId3v1) {
  const Bytes file = Concat({TagBuilder(Version::V23).text("TIT2", "v2").majorVersion(5).build(),
                             MakeV1("v1", "", "", "", "", 0, 255)});
  auto id3 = Read(file);
  EXPECT_EQ(id3->version(), ID3::ID3_V1);
  EXPECT_EQ(Text(*id3, "TIT2"), "v1");
  EXPECT_FALSE(Read(file, true)->isValid());
}

// The reader looks exactly at the offset and does not search onward: from 0 it meets seven zero
// bytes and gives up. At 1000 and at -1 the source returns 0 bytes, which must count as no tag.
// ignoreV1 is set so that the end of the file plays no part.
TEST(TagSelection, ReadsTheTagAtTheGivenOffset) {
  const Bytes file = Concat({Bytes(7, 0), TagBuilder(Version::V24).text("TIT2", "Offset").build()});
  android::sp<android::DataSource> source(new VectorSource(file));
  ID3 at7(source, true, 7);
  EXPECT_EQ(Text(at7, "TIT2"), "Offset");
  ID3 at0(source, true, 0);
  EXPECT_FALSE(at0.isValid());
  ID3 past(source, true, 1000);
  EXPECT_FALSE(past.isValid());
  ID3 negative(source, true, -1);
  EXPECT_FALSE(negative.isValid());
}

TEST(TagSelection, NeverTouchesTheSourceAfterConstruction) {
  const Bytes tag = TagBuilder(Version::V23)
                        .text("TIT2", "Title")
                        .picture("image/png", 3, "", FakePng())
                        .build();
  // The plain pointer is kept to reach reads(), which DataSource need not have; `source` owns the
  // object and keeps it alive.
  auto* raw = new VectorSource(tag);
  android::sp<android::DataSource> source(raw);
  ID3 id3(source, false, 0);
  // Taken after construction, so a later read by any of the getters below shows up as a
  // difference.
  const int reads = raw->reads();
  EXPECT_EQ(Text(id3, "TIT2"), "Title");
  EXPECT_EQ(AlbumArt(id3).bytes(), FakePng());
  EXPECT_EQ(id3.version(), ID3::ID3_V2_3);
  EXPECT_EQ(raw->reads(), reads);
  EXPECT_EQ(source->getStrongCount(), 1);  // the reader keeps no reference either
}

// An ID3v2 header states its own length, so the tag can be read without asking the source for its
// size. The 100000 bytes of padding make that length far larger than the one frame.
TEST(TagSelection, SourceOfUnknownSizeStillYieldsId3v2) {
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", "Title").padding(100000).build();
  android::sp<android::DataSource> source(new VectorSource(tag, /*knowsSize=*/false));
  ID3 id3(source, false, 0);
  EXPECT_EQ(id3.version(), ID3::ID3_V2_3);
  EXPECT_EQ(Text(id3, "TIT2"), "Title");
  // Without a size there is no end to look for ID3v1 at.
  android::sp<android::DataSource> v1(new VectorSource(MakeV1("T", "", "", "", "", 0, 1), false));
  EXPECT_FALSE(ID3(v1, false, 0).isValid());
}

// The constructor has to accept a null pointer, and the resulting reader must still answer
// getAlbumArt.
TEST(TagSelection, NullSourceIsNoTag) {
  ID3 id3(android::sp<android::DataSource>(), false, 0);
  EXPECT_FALSE(id3.isValid());
  EXPECT_EQ(AlbumArt(id3).data, nullptr);
}

}  // namespace
}  // namespace id3test
