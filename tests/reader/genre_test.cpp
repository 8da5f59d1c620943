// Genre references: "TCON"/"TCO" text and the ID3v1 genre byte.
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

struct GenreCase {
  const char* written;
  const char* expected;
};

// References in parentheses are read from the front. Text after them replaces them, so
// "(4)(17)Rock" gives "Rock"; without such text their names are joined with " / ". A doubled "(("
// starts literal text. Names end at 191, and a number past that stays as written. A malformed
// rest, as in "(17)(", leaves the whole string unchanged.
const GenreCase kGenreCases[] = {
    {"(17)", "Rock"},
    {"17", "Rock"},
    {"0", "Blues"},
    {"(0)", "Blues"},
    {"017", "Rock"},
    {"(17)Rock", "Rock"},
    {"(4)(17)", "Disco / Rock"},
    {"(4)(17)Rock", "Rock"},
    {"(8)Jazz Fusion", "Jazz Fusion"},
    {"(RX)", "Remix"},
    {"(CR)", "Cover"},
    {"(CR)(17)", "Cover / Rock"},
    {"((Foo)", "(Foo)"},
    {"(17)((Foo)", "(Foo)"},
    {"(79)", "Hard Rock"},
    {"(80)", "Folk"},
    {"147", "Synthpop"},
    {"(191)", "Psybient"},
    {"191", "Psybient"},
    {"192", "192"},
    {"(250)", "(250)"},
    {"250", "250"},
    {"(250)Rock", "Rock"},
    {"(4)(250)", "Disco / (250)"},
    {"99999999999999999999", "99999999999999999999"},
    {"(17", "(17"},
    {"()", "()"},
    {"(", "("},
    {"(Rock)", "(Rock)"},
    {"(17)(", "(17)("},
    {"Rock", "Rock"},
    {"Rock (17)", "Rock (17)"},
    {"17 ", "17 "},
    {"RX", "RX"},  // a bare keyword is ID3v2.4's alone
};

TEST(Genre, ResolvesReferences) {
  for (const auto& c : kGenreCases) {
    SCOPED_TRACE(c.written);
    // Both versions must resolve a reference alike, though the frame id differs.
    EXPECT_EQ(Text(TagBuilder(Version::V23).text("TCON", c.written).build(), "TCON"), c.expected);
    EXPECT_EQ(Text(TagBuilder(Version::V22).text("TCO", c.written).build(), "TCO"), c.expected);
  }
}

TEST(Genre, ResolvesEachValueOfAList) {
  // In v2.4 each value of the list is resolved alone, then the results are joined.
  EXPECT_EQ(Text(TagBuilder(Version::V24).textList("TCON", {"17", "Jazz"}, kLatin1).build(), "TCON"), "Rock / Jazz");
  EXPECT_EQ(Text(TagBuilder(Version::V24).textList("TCON", {"(4)", "RX", "CR"}, kUtf16).build(), "TCON"),
            "Disco / Remix / Cover");
  EXPECT_EQ(Text(TagBuilder(Version::V24).text("TCON", "13", kUtf8).build(), "TCON"), "Pop");
}

// The frame id decides, not the look of the text.
TEST(Genre, OnlyGenreFramesAreResolved) {
  EXPECT_EQ(Text(TagBuilder(Version::V23).text("TIT2", "(17)").build(), "TIT2"), "(17)");
  EXPECT_EQ(Text(TagBuilder(Version::V23).text("TRCK", "17").build(), "TRCK"), "17");
}

// The byte follows the same table, but an unknown number gives no genre at all instead of the
// digits.
TEST(Genre, Id3v1GenreByte) {
  const struct {
    uint8_t byte;
    std::optional<std::string> expected;
  } cases[] = {
      {0, "Blues"}, {17, "Rock"}, {79, "Hard Rock"}, {80, "Folk"}, {191, "Psybient"},
      {192, std::nullopt}, {254, std::nullopt}, {255, std::nullopt},
  };
  for (const auto& c : cases) {
    // Without the cast the byte would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Text(MakeV1("t", "", "", "", "", 0, c.byte), "TCON"), c.expected);
  }
}

}  // namespace
}  // namespace id3test
