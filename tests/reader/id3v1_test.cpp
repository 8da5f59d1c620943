// ID3v1 and ID3v1.1 tags.
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

using android::ID3;

// Each test builds a 128-byte tag with MakeV1, in places patches bytes by offset, parses it with
// Read and asks Text for fields by four-letter frame id, where nullopt means absent. Here 500
// bytes of 0xFF come first, so the tag has to be found at the end of the data.
TEST(Id3v1, AnswersTheFieldsAsId3v23Ids) {
  auto id3 = Read(Concat({Bytes(500, 0xFF), MakeV1("Title", "Artist", "Album", "1987", "Comment", 12, 17)}));
  EXPECT_EQ(id3->version(), ID3::ID3_V1_1);
  EXPECT_EQ(Text(*id3, "TIT2"), "Title");
  EXPECT_EQ(Text(*id3, "TPE1"), "Artist");
  EXPECT_EQ(Text(*id3, "TALB"), "Album");
  EXPECT_EQ(Text(*id3, "TYER"), "1987");
  EXPECT_EQ(Text(*id3, "TRCK"), "12");
  EXPECT_EQ(Text(*id3, "TCON"), "Rock");
  // The comment field is filled in, yet COMM gives nothing. Three-letter ids do not work either,
  // and the year answers to TYER but not to TDRC.
  for (const char* id : {"COMM", "TT2", "TYE", "TPE2", "TDRC", "TRK"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Text(*id3, id), std::nullopt);
  }
}

// A zero byte and then a non-zero track byte at the end of the comment field make the tag v1.1. A
// 30-byte comment fills both places, and track 0 counts as no track, so those stay v1.0.
TEST(Id3v1, VersionAndTrack) {
  const struct {
    const char* name;
    Bytes tag;
    ID3::Version version;
    std::optional<std::string> track;
  } cases[] = {
      {"v1.0: 30-byte comment", MakeV1("t", "", "", "", std::string(30, 'c'), 0, 0), ID3::ID3_V1, std::nullopt},
      {"v1.0: short comment", MakeV1("t", "", "", "", "c", 0, 0), ID3::ID3_V1, std::nullopt},
      {"v1.1 track 1", MakeV1("t", "", "", "", "c", 1, 0), ID3::ID3_V1_1, "1"},
      {"v1.1 track 99", MakeV1("t", "", "", "", "c", 99, 0), ID3::ID3_V1_1, "99"},
      {"v1.1 track 100", MakeV1("t", "", "", "", "c", 100, 0), ID3::ID3_V1_1, "100"},
      {"v1.1 track 255", MakeV1("t", "", "", "", "c", 255, 0), ID3::ID3_V1_1, "255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto id3 = Read(c.tag);
    EXPECT_EQ(id3->version(), c.version);
    EXPECT_EQ(Text(*id3, "TRCK"), c.track);
  }
}

TEST(Id3v1, FieldsTrimmedRawAndEmptyOnesAbsent) {
  Bytes tag = MakeV1("", "", "", "", "", 0, 255);
  // The bytes come back as they are, not converted to UTF-8, and only the trailing spaces go.
  const std::string title = "Caf\xE9 \xC0 la plage   ";  // windows-1252 bytes, trailing spaces
  std::copy(title.begin(), title.end(), tag.begin() + 3);
  std::fill(tag.begin() + 33, tag.begin() + 63, ' ');  // artist: spaces only
  // The length 10 is needed to keep the NUL and the bytes after it; the reader must stop at that
  // NUL.
  const std::string album("Album\0junk", 10);
  std::copy(album.begin(), album.begin() + 10, tag.begin() + 63);
  // Leading spaces are part of the value: trimming works on the end only.
  std::copy_n("  99", 4, tag.begin() + 93);
  auto id3 = Read(tag);
  EXPECT_EQ(id3->version(), ID3::ID3_V1);
  EXPECT_EQ(Text(*id3, "TIT2"), "Caf\xE9 \xC0 la plage");
  EXPECT_EQ(Text(*id3, "TPE1"), std::nullopt);
  EXPECT_EQ(Text(*id3, "TALB"), "Album");
  EXPECT_EQ(Text(*id3, "TYER"), "  99");
  EXPECT_EQ(Text(*id3, "TCON"), std::nullopt);
}

// Full fields have no terminator, so each read must stop at the field's width: the title ends
// where the artist's first byte begins.
TEST(Id3v1, FullWidthFields) {
  const std::string thirty(30, 'x');
  auto id3 = Read(MakeV1(thirty, thirty, thirty, "2024", thirty, 0, 1));
  EXPECT_EQ(Text(*id3, "TIT2"), thirty);
  EXPECT_EQ(Text(*id3, "TPE1"), thirty);
  EXPECT_EQ(Text(*id3, "TALB"), thirty);
  EXPECT_EQ(Text(*id3, "TYER"), "2024");
  EXPECT_EQ(Text(*id3, "TCON"), "Classic Rock");
}

TEST(Id3v1, ValidEvenWhenEmpty) {
  auto id3 = Read(MakeV1("", "", "", "", "", 0, 255));
  EXPECT_TRUE(id3->isValid());
  EXPECT_EQ(id3->version(), ID3::ID3_V1);
  EXPECT_EQ(Text(*id3, "TIT2"), std::nullopt);
}

}  // namespace
}  // namespace id3test
