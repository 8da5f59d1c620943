// Frame lookup: exact ids per version, the year fallback, iterators side by side.
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

// An id is matched at the tag's own length, three characters in v2.2 and four later, and is never
// translated: TT2 and TIT2 name the same field, yet each finds nothing in the other's tag. Text
// gives nullopt only when the iterator is done at once, so nullopt here means no frame, not an
// empty one.
TEST(Lookup, IdLengthFollowsTheVersion) {
  const Bytes v22 = TagBuilder(Version::V22).text("TT2", "v22").text("TAL", "album").build();
  const Bytes v23 = TagBuilder(Version::V23).text("TIT2", "v23").build();
  const Bytes v24 = TagBuilder(Version::V24).text("TIT2", "v24").build();
  EXPECT_EQ(Text(v22, "TT2"), "v22");
  EXPECT_EQ(Text(v22, "TIT2"), std::nullopt);
  EXPECT_EQ(Text(v22, "TALB"), std::nullopt);
  EXPECT_EQ(Text(v23, "TIT2"), "v23");
  EXPECT_EQ(Text(v23, "TT2"), std::nullopt);
  EXPECT_EQ(Text(v24, "TIT2"), "v24");
  EXPECT_EQ(Text(v24, "TT2"), std::nullopt);
}

TEST(Lookup, OnlyExactIds) {
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", "t").build();
  // Near misses of TIT2: prefixes, one character too many at either end, and the wrong case. A
  // match by prefix or without regard to case would let one through.
  for (const char* id : {"", "T", "TI", "TIT", "TIT2X", "tit2", "TIT2 ", "XTIT2"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Text(tag, id), std::nullopt);
  }
  // A null id is no lookup: it walks every frame (FrameIteration below), from the first.
  auto id3 = Read(tag);
  // The iterator is built by hand because Text returns only a frame's text, while the id shows
  // which frame the walk starts at.
  android::ID3::Iterator nullId(*id3, nullptr);
  ASSERT_FALSE(nullId.done());
  android::String8 id;
  nullId.getID(&id);
  EXPECT_STREQ(id.string(), "TIT2");
}

TEST(Lookup, EveryIdTheLibraryAsks) {
  // The two arrays run in parallel: the same index holds the same field's id in each form, such as
  // TALB and TAL at 0. A new id goes into both at the same place, and the count of 9 in the loop
  // below grows with it.
  const char* kFour[] = {"TALB", "TPE1", "TPE2", "TCOM", "TCON", "TIT2", "TYER", "TRCK", "TPOS"};
  const char* kThree[] = {"TAL", "TP1", "TP2", "TCM", "TCO", "TT2", "TYE", "TRK", "TPA"};
  TagBuilder v22(Version::V22), v23(Version::V23), v24(Version::V24);
  // Each frame's text holds its own id, so a lookup that lands on another frame shows in the
  // result.
  for (const char* id : kThree) v22.text(id, std::string("v") + id);
  for (const char* id : kFour) {
    v23.text(id, std::string("v") + id, kUtf16);
    v24.text(id, std::string("v") + id, kUtf8);
  }
  auto r22 = Read(v22.build()), r23 = Read(v23.build()), r24 = Read(v24.build());
  for (size_t i = 0; i < 9; ++i) {
    const bool genre = i == 4;
    EXPECT_EQ(Text(*r22, kThree[i]), genre ? "vTCO" : std::string("v") + kThree[i]);
    EXPECT_EQ(Text(*r23, kFour[i]), std::string("v") + kFour[i]);
    EXPECT_EQ(Text(*r24, kFour[i]), std::string("v") + kFour[i]);
    // Asking with the other version's id must fail for the year too: TYER finds nothing in a v2.2
    // tag that holds TYE.
    EXPECT_EQ(Text(*r22, kFour[i]), std::nullopt);
    EXPECT_EQ(Text(*r23, kThree[i]), std::nullopt);
  }
}

struct YearCase {
  const char* name;
  Bytes tag;
  std::optional<std::string> year;  // what "TYER" gives
};

// A readable TYER is the answer; otherwise TDRC is, cut to its first four characters when these
// are all ASCII digits. So "2004-05-06T07:08" gives "2004" and "20041" gives "2004", while
// "199x-01" fails at the fourth character and "20" is too short, so both stay whole. The non-ASCII
// digits take two bytes each, so a cut after four bytes would leave half a year.
TEST(Lookup, YearFallsBackToTheTimestamp) {
  FrameOptions encrypted;
  encrypted.encrypt = true;
  // Where both frames are present TDRC is written first, except in the unreadable case, so TYER's
  // win can't come from its place in the tag.
  const YearCase cases[] = {
      {"v2.4 TDRC", TagBuilder(Version::V24).text("TDRC", "2004-05-06T07:08").build(), "2004"},
      {"v2.3 TDRC", TagBuilder(Version::V23).text("TDRC", "1999-12").build(), "1999"},
      {"TDRC in UTF-16", TagBuilder(Version::V24).text("TDRC", "2010-01-01", kUtf16).build(), "2010"},
      {"TDRC of four characters", TagBuilder(Version::V24).text("TDRC", "2001").build(), "2001"},
      {"TDRC shorter than four", TagBuilder(Version::V24).text("TDRC", "20").build(), "20"},
      {"TDRC of other digits is its whole text",
       TagBuilder(Version::V24).text("TDRC", "\xD9\xA2\xD9\xA0\xD9\xA1\xD9\xA0-01", kUtf8).build(),
       "\xD9\xA2\xD9\xA0\xD9\xA1\xD9\xA0-01"},
      {"TDRC of a month name is its whole text", TagBuilder(Version::V23).text("TDRC", "Mar 15 1998").build(),
       "Mar 15 1998"},
      {"TDRC of a month in UTF-16", TagBuilder(Version::V24).text("TDRC", "June 1987", kUtf16).build(), "June 1987"},
      {"TDRC of three digits and a letter", TagBuilder(Version::V24).text("TDRC", "199x-01").build(), "199x-01"},
      {"TDRC of a digit run longer than four", TagBuilder(Version::V24).text("TDRC", "20041").build(), "2004"},
      {"TDRC list: the first value's year", TagBuilder(Version::V24).textList("TDRC", {"2004", "2005"}).build(), "2004"},
      {"NUL-padded TYE in a v2.3 tag is TYER",
       TagBuilder(Version::V23).text("TDRC", "2004").text("TYE", "1990").build(), "1990"},
      {"TYER wins over TDRC", TagBuilder(Version::V23).text("TDRC", "2004-01-01").text("TYER", "1990").build(), "1990"},
      {"an unreadable TYER falls back",
       TagBuilder(Version::V23).text("TYER", "1990", kLatin1, encrypted).text("TDRC", "2004").build(), "2004"},
      {"no year at all", TagBuilder(Version::V24).text("TIT2", "t").build(), std::nullopt},
      {"no fallback in v2.2", TagBuilder(Version::V22).text("TDR", "2004").build(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Byte 3 of the header, right after "ID3", is the major version; a v2.2 tag is asked for its
    // own three-character id.
    EXPECT_EQ(Text(c.tag, c.tag[3] == 2 ? "TYE" : "TYER"), c.year);
  }
  // TDRC asked for itself is the whole timestamp.
  EXPECT_EQ(Text(TagBuilder(Version::V24).text("TDRC", "2004-05-06").build(), "TDRC"), "2004-05-06");
}

// The iterators share one reader and are read in the opposite order to the frames, so a position
// kept in the reader instead of the iterator would show.
TEST(Lookup, IteratorsAreIndependent) {
  auto id3 = Read(TagBuilder(Version::V23).text("TIT2", "t").text("TPE1", "a").build());
  android::ID3::Iterator title(*id3, "TIT2");
  android::ID3::Iterator artist(*id3, "TPE1");
  android::ID3::Iterator none(*id3, "TALB");
  // The third string starts non-empty to prove that getString on a finished iterator clears it
  // instead of leaving the old text.
  android::String8 a, b, c("kept?");
  artist.getString(&a);
  title.getString(&b, nullptr);
  EXPECT_STREQ(a.string(), "a");
  EXPECT_STREQ(b.string(), "t");
  EXPECT_TRUE(none.done());
  none.getString(&c);
  EXPECT_STREQ(c.string(), "");
}

TEST(Lookup, InvalidTagHasNoFrames) {
  // Ten zero bytes are as long as a tag header but lack its "ID3" mark, and are too few for a
  // 128-byte ID3v1 tag. TYER is asked as well because its lookup goes on to TDRC.
  auto id3 = Read(Bytes(10, 0));
  EXPECT_EQ(Text(*id3, "TIT2"), std::nullopt);
  EXPECT_EQ(Text(*id3, "TYER"), std::nullopt);
}

}  // namespace
}  // namespace id3test
