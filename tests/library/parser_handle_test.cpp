// The handle through the nine exported functions: parse, pairs, picture, version, logging.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "id3_parser.h"
#include "os/log.h"
#include "tag_builder.h"

namespace {

using id3test::Bytes;
using id3test::TagBuilder;
using id3test::Version;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A handle that is deleted at the end of the test.
class Handle {
 public:
  // EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
  // constructor.
  Handle() { EXPECT_EQ(ID3ParserCreatParser(&mHandle), 0); }
  ~Handle() { ID3ParserDeleteParser(mHandle); }
  void* get() const { return mHandle; }

  int parseV1(const Bytes& b) { return ID3ParserParseV1(mHandle, b.data(), static_cast<unsigned>(b.size())); }
  int parseV2(const Bytes& b) { return ID3ParserParseV2(mHandle, b.data(), static_cast<unsigned>(b.size())); }

  // Reads the pairs as a caller must: the count first, then an array of that size, because
  // ID3ParserGetTag is given no capacity. The count is both returned and written to `n`, and the
  // two must agree; 99 makes an unwritten `n` stand out. Keys and values are copied into strings,
  // so the result no longer depends on the handle.
  Pairs pairs() const {
    unsigned n = 99;
    EXPECT_EQ(ID3ParserGetSize(mHandle, &n), n);
    std::vector<metadata> records(n);
    EXPECT_EQ(ID3ParserGetTag(mHandle, records.data()), 0);
    Pairs out;
    for (const metadata& m : records) out.emplace_back(m.key, m.value);
    return out;
  }

 private:
  void* mHandle = nullptr;
};

// The reverse of the order in which the pairs come out, so a test can tell table order from tag
// order.
Bytes TwoFrames() {  // title before artist in the tag
  return TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").build();
}

TEST(ParserHandle, FreshHandleHasNoPairs) {
  Handle h;
  unsigned n = 99;
  EXPECT_EQ(ID3ParserGetSize(h.get(), &n), 0u);
  EXPECT_EQ(n, 0u);
  metadata record{"untouched", "untouched"};
  // With no pairs the call still succeeds and writes nothing, which the preset record shows.
  EXPECT_EQ(ID3ParserGetTag(h.get(), &record), 0);
  EXPECT_STREQ(record.key, "untouched");
  EXPECT_STREQ(record.value, "untouched");
}

TEST(ParserHandle, HandlesAreIndependent) {
  Handle a, b;
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a.parseV2(TwoFrames()), 1);
  EXPECT_EQ(a.pairs().size(), 2u);
  EXPECT_TRUE(b.pairs().empty());
}

TEST(ParserHandle, PairsComeInTableOrder) {
  Handle h;
  EXPECT_EQ(h.parseV2(TwoFrames()), 1);
  EXPECT_EQ(h.pairs(), (Pairs{{"artist", "Artist"}, {"title", "Title"}}));
}

struct FrameTableCase {
  const char* name;
  Version version;
  std::vector<const char*> ids;  // in table order
};

// Each id list lines up by index with `keys` and `values`: index 5 is TT2 or TIT2, "title" and
// "Title". A new table row needs an entry in all of them and a larger bound in the loop that
// builds `expected`.
TEST(ParserHandle, EveryRowFindsItsFrame) {
  const FrameTableCase cases[] = {
      {"ID3v2.2 ids", Version::V22, {"TAL", "TP1", "TP2", "TCM", "TCO", "TT2", "TYE", "TRK", "TPA"}},
      {"ID3v2.3 ids", Version::V23, {"TALB", "TPE1", "TPE2", "TCOM", "TCON", "TIT2", "TYER", "TRCK", "TPOS"}},
      {"ID3v2.4 ids", Version::V24, {"TALB", "TPE1", "TPE2", "TCOM", "TCON", "TIT2", "TYER", "TRCK", "TPOS"}},
  };
  const char* keys[] = {"album", "artist", "albumartist", "composer", "genre", "title", "year", "tracknumber",
                        "discnumber"};
  const char* values[] = {"Album", "Artist", "Band", "Composer", "Jazz Fusion", "Title", "1999", "3/12", "1/2"};
  for (const FrameTableCase& c : cases) {
    SCOPED_TRACE(c.name);
    TagBuilder builder(c.version);
    // The condition tests `i` before decrementing it, so the loop visits 8 down to 0 without the
    // unsigned index wrapping inside the body.
    for (size_t i = c.ids.size(); i-- > 0;) builder.text(c.ids[i], values[i]);  // reverse tag order
    Handle h;
    ASSERT_EQ(h.parseV2(builder.build()), 1);
    Pairs expected;
    for (size_t i = 0; i < 9; ++i) expected.emplace_back(keys[i], values[i]);
    EXPECT_EQ(h.pairs(), expected);
  }
}

// Of two frames with the same id in one tag, the first answers and the second adds no pair.
TEST(ParserHandle, OneValuePerRow) {
  Handle h;
  EXPECT_EQ(h.parseV2(TagBuilder(Version::V24).text("TIT2", "First").text("TIT2", "Second").build()), 1);
  EXPECT_EQ(h.pairs(), (Pairs{{"title", "First"}}));
}

// A parse result of 1 means that a tag was found, not that it gave pairs.
TEST(ParserHandle, ValidTagWithoutTableFrames) {
  Handle h;
  EXPECT_EQ(h.parseV2(TagBuilder(Version::V23).text("TXXX", "x").text("COMM", "y").build()), 1);
  EXPECT_TRUE(h.pairs().empty());
  EXPECT_EQ(ID3ParserGetVersion(h.get()), 4);
}

// Pairs of a later parse go after the earlier ones, and table order holds only within one parse:
// album, composer and the second title follow the first artist and title. A repeated key is kept,
// not merged or overwritten.
TEST(ParserHandle, PairsAccumulateAcrossValidParses) {
  Handle h;
  EXPECT_EQ(h.parseV2(TwoFrames()), 1);
  EXPECT_EQ(h.parseV2(TagBuilder(Version::V24).text("TALB", "Album").text("TIT2", "Other").text("TCOM", "C").build()),
            1);
  EXPECT_EQ(h.pairs(), (Pairs{{"artist", "Artist"}, {"title", "Title"}, {"album", "Album"}, {"composer", "C"},
                              {"title", "Other"}}));
  // The same buffer again: every pair once more.
  Handle twice;
  twice.parseV2(TwoFrames());
  twice.parseV2(TwoFrames());
  EXPECT_EQ(twice.pairs().size(), 4u);
}

// A failed parse treats the handle's state in two ways: collected pairs stay, while version and
// picture come from the latest parse. The picture is asserted to exist first, so that its later
// absence can only come from the failed parse.
TEST(ParserHandle, InvalidParseKeepsPairsAndReplacesTheReader) {
  Handle h;
  const Bytes withPicture =
      TagBuilder(Version::V23).text("TIT2", "T").text("TPE1", "A").picture("image/png", 3, "", id3test::FakePng()).build();
  ASSERT_EQ(h.parseV2(withPicture), 1);
  unsigned size = 0;
  char* mime = nullptr;
  ASSERT_NE(ID3ParserGetAlbumArt(h.get(), &size, &mime), nullptr);

  // No "ID3" at the start, and shorter than the 128 bytes of an ID3v1 tag, so neither reading
  // finds a tag.
  const Bytes notATag(64, 0x55);
  EXPECT_EQ(h.parseV1(notATag), 0);
  EXPECT_EQ(h.pairs().size(), 2u);
  // The queries answer from the new, invalid reader.
  EXPECT_EQ(ID3ParserGetVersion(h.get()), 0);
  // Both outputs are reset to values the call must replace, which shows that it writes them even
  // when there is no picture.
  size = 99;
  mime = nullptr;
  EXPECT_EQ(ID3ParserGetAlbumArt(h.get(), &size, &mime), nullptr);
  EXPECT_EQ(size, 0u);
  ASSERT_NE(mime, nullptr);
  EXPECT_STREQ(mime, "");
  // And the handle goes on working.
  EXPECT_EQ(h.parseV2(TwoFrames()), 1);
  // Two pairs from before the failed parse and two from this one.
  EXPECT_EQ(h.pairs().size(), 4u);
}

// ID3ParserParseV2 reports 0 for the ID3v1 rows, while ID3ParserParseV1 accepts both kinds of tag.
// The two ID3v1 rows differ only in the track number: 7 gives version 2, and 0 gives version 1.
TEST(ParserHandle, Versions) {
  struct Case {
    const char* name;
    Bytes tag;
    int v1Result, v2Result, version;  // version after ID3ParserParseV1
  };
  const Case cases[] = {
      {"ID3v2.2", TagBuilder(Version::V22).text("TT2", "t").build(), 1, 1, 3},
      {"ID3v2.3", TagBuilder(Version::V23).text("TIT2", "t").build(), 1, 1, 4},
      {"ID3v2.4", TagBuilder(Version::V24).text("TIT2", "t").build(), 1, 1, 5},
      {"ID3v1.1", id3test::MakeV1("t", "a", "b", "1999", "c", 7, 17), 1, 0, 2},
      {"ID3v1", id3test::MakeV1("t", "a", "b", "1999", "c", 0, 17), 1, 0, 1},
      {"no tag", Bytes(200, 0), 0, 0, 0},
      {"empty buffer", Bytes(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle v2;
    EXPECT_EQ(v2.parseV2(c.tag), c.v2Result);
    if (c.v2Result == 0) {
      EXPECT_TRUE(v2.pairs().empty());
    }
    // A second handle, because parsing again on the first would add to its pairs and replace its
    // reader.
    Handle v1;
    EXPECT_EQ(v1.parseV1(c.tag), c.v1Result);
    EXPECT_EQ(ID3ParserGetVersion(v1.get()), c.version);
  }
}

TEST(ParserHandle, Id3v1Pairs) {
  Handle h;
  // The file becomes 1128 bytes long with the tag at offset 1000, so it has to be found from the
  // end of the buffer.
  Bytes file(1000, 0xAA);  // audio, then the tag in the last 128 bytes
  const Bytes tag = id3test::MakeV1("Title", "Artist", "Album", "2001", "comment", 7, 17);
  file.insert(file.end(), tag.begin(), tag.end());
  ASSERT_EQ(h.parseV1(file), 1);
  // The genre byte 17 comes out as the name Rock and the track byte 7 as text. The comment field
  // gives no pair.
  EXPECT_EQ(h.pairs(), (Pairs{{"album", "Album"}, {"artist", "Artist"}, {"genre", "Rock"}, {"title", "Title"},
                              {"year", "2001"}, {"tracknumber", "7"}}));
}

TEST(ParserHandle, AlbumArtStaysUntilTheNextParse) {
  Handle h;
  const Bytes png = id3test::FakePng(300);
  ASSERT_EQ(h.parseV2(TagBuilder(Version::V24).picture("image/png", 3, "cover", png).build()), 1);
  unsigned size1 = 0, size2 = 0;
  char *mime1 = nullptr, *mime2 = nullptr;
  const void* art1 = ID3ParserGetAlbumArt(h.get(), &size1, &mime1);
  const void* art2 = ID3ParserGetAlbumArt(h.get(), &size2, &mime2);
  ASSERT_NE(art1, nullptr);
  // Equal addresses show that the picture is kept between calls and not copied anew for each one.
  EXPECT_EQ(art1, art2);
  // Asserted before the memcmp, which would otherwise read past a shorter picture.
  ASSERT_EQ(size1, png.size());
  EXPECT_EQ(size2, png.size());
  EXPECT_EQ(std::memcmp(art1, png.data(), png.size()), 0);
  // Both MIME texts are readable; repeated calls hand out the one stored text.
  EXPECT_STREQ(mime1, "image/png");
  EXPECT_STREQ(mime2, "image/png");
  EXPECT_EQ(mime1, mime2);
  EXPECT_EQ(ID3ParserGetVersion(h.get()), 5);
}

TEST(ParserHandle, NothingPointsIntoTheCallersBuffer) {
  Handle h;
  auto buffer = std::make_unique<Bytes>(
      TagBuilder(Version::V23).text("TIT2", "Title").picture("image/jpeg", 3, "", id3test::FakeJpeg(100)).build());
  ASSERT_EQ(h.parseV2(*buffer), 1);
  // Overwritten before it is freed, so that even without ASan a pointer kept into the buffer would
  // tend to show zeros instead of the title or picture.
  std::fill(buffer->begin(), buffer->end(), 0);
  buffer.reset();  // under ASan a read through a pointer into it fails
  EXPECT_EQ(h.pairs(), (Pairs{{"title", "Title"}}));
  unsigned size = 0;
  char* mime = nullptr;
  const auto* art = static_cast<const uint8_t*>(ID3ParserGetAlbumArt(h.get(), &size, &mime));
  // Stops the test here if no picture came back, since `art` is dereferenced next.
  ASSERT_EQ(size, 100u);
  EXPECT_EQ(art[0], 0xFF);
  EXPECT_EQ(art[1], 0xD8);
  EXPECT_STREQ(mime, "image/jpeg");
}

// Two pairs go into four records: indexes 0 and 1 are written, 2 and 3 keep their preset text.
TEST(ParserHandle, RecordsPastTheCountAreUntouched) {
  Handle h;
  h.parseV2(TwoFrames());
  metadata records[4] = {{"k", "v"}, {"k", "v"}, {"k", "v"}, {"k", "v"}};
  EXPECT_EQ(ID3ParserGetTag(h.get(), records), 0);
  EXPECT_STREQ(records[1].key, "title");
  EXPECT_STREQ(records[2].key, "k");
  EXPECT_STREQ(records[3].value, "v");
}

TEST(ParserHandle, LegacyTextIsConvertedToUtf8) {
  Handle h;
  // "Кино" in windows-1251, in an ISO-8859-1 frame as taggers write it.
  const std::string kino = "\xCA\xE8\xED\xEE";
  ASSERT_EQ(h.parseV2(TagBuilder(Version::V23).text("TPE1", kino).text("TIT2", kino + " \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8").build()), 1);
  const Pairs pairs = h.pairs();
  ASSERT_EQ(pairs.size(), 2u);
  // Each single byte becomes a two-byte UTF-8 sequence: CA is U+041A, written D0 9A, so four bytes
  // turn into eight.
  EXPECT_EQ(pairs[0].second, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE");  // Кино
  EXPECT_EQ(pairs[1].second, "Кино Группа крови");
}

// Logging: two calls per pair added, only when the level is above 4.
class ParserLog : public ::testing::Test {
 protected:
  // The level is a global that outlives each test, so it is saved here and put back in TearDown,
  // which gtest runs even when the test body fails.
  void SetUp() override { mSaved = nLogLevel; }
  void TearDown() override { nLogLevel = mSaved; }

  // Only the parse is captured: the handle is created before the capture starts and deleted after
  // it ends. The level stays set until TearDown.
  std::string logOf(const Bytes& tag, int level, int expectedResult = 1) {
    nLogLevel = level;
    Handle h;
    ::testing::internal::CaptureStderr();
    const int result = h.parseV1(tag);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, expectedResult);
    return log;
  }

 private:
  int mSaved = 0;
};

TEST_F(ParserLog, WrittenOnlyAboveLevelFour) {
  const Bytes tag = TwoFrames();
  // The 5 in the text is the level of the message and not the threshold, so the same lines are
  // expected at 100. The line number is part of the compared text, and the artist comes first, as
  // in the pairs.
  const std::string expected =
      "LEVEL: 5 FUNCTION: ParseData LINE: 198key: artist Value: Artist\n"
      "LEVEL: 5 FUNCTION: ParseData LINE: 198key: title Value: Title\n";
  const struct {
    int level;
    std::string log;
  } cases[] = {{-7, ""}, {0, ""}, {4, ""}, {5, expected}, {100, expected}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(logOf(tag, c.level), c.log);
  }
}

// An empty text frame still makes a pair and is logged with nothing after "Value: ". The other two
// tags log nothing for different reasons: one is no tag (result 0), the other is valid but has no
// frame from the table.
TEST_F(ParserLog, EmptyValueAndInvalidTag) {
  EXPECT_EQ(logOf(TagBuilder(Version::V23).text("TALB", "").build(), 5),
            "LEVEL: 5 FUNCTION: ParseData LINE: 198key: album Value: \n");
  EXPECT_EQ(logOf(Bytes(64, 0x41), 5, 0), "");
  EXPECT_EQ(logOf(TagBuilder(Version::V23).text("TXXX", "x").build(), 5), "");
}

TEST_F(ParserLog, ControlCharactersAreEscaped) {
  // A tag value must not reach the terminal as an escape sequence.
  EXPECT_EQ(logOf(TagBuilder(Version::V24).text("TIT2", "a\x1b[2Jb\x07", id3test::kUtf8).build(), 5),
            "LEVEL: 5 FUNCTION: ParseData LINE: 198key: title Value: a\\x1B[2Jb\\x07\n");
}

// Bytes above 0x7F are neither escaped nor converted: the six GBK bytes reach the log exactly as
// the frame holds them.
TEST_F(ParserLog, LogsTheUnconvertedText) {
  const std::string gbk = "\xD6\xDC\xBD\xDC\xC2\xD7";  // 周杰伦 in GBK
  EXPECT_EQ(logOf(TagBuilder(Version::V23).text("TPE1", gbk).build(), 5),
            "LEVEL: 5 FUNCTION: ParseData LINE: 198key: artist Value: " + gbk + "\n");
}

}  // namespace
