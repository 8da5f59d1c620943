// The walk over the frames: versions, the end of the list, truncation, headers around the frames.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

using android::ID3;

// The texts of the given ids, "-" for a missing frame: "A|B|-".
std::string Texts(const Bytes& tag, std::initializer_list<const char*> ids) {
  // One reader answers for all the ids, so the lookups share a single parse of the tag.
  auto id3 = Read(tag, true);
  std::string out;
  for (const char* id : ids) {
    if (!out.empty()) out += "|";
    // A missing frame still fills its place with a dash, which keeps later texts at their position
    // in the expected string.
    out += Text(*id3, id).value_or("-");
  }
  return out;
}

TEST(FrameWalk, ReadsEachVersionsFrames) {
  EXPECT_EQ(Texts(TagBuilder(Version::V22).text("TT2", "Title").text("TP1", "Artist").build(), {"TT2", "TP1"}),
            "Title|Artist");
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").build(), {"TIT2", "TPE1"}),
            "Title|Artist");
  EXPECT_EQ(Texts(TagBuilder(Version::V24).text("TIT2", "Title").text("TPE1", "Artist").build(), {"TIT2", "TPE1"}),
            "Title|Artist");
}

// One row of the table tests. The expected string has three places, so "A|-|C" means that the
// second id was not found but the walk still reached the third. Rows for v2.2 tags that look up
// TT2, TP1 and TAL use the same order.
struct WalkCase {
  const char* name;
  Bytes tag;
  std::string expected;  // TIT2|TPE1|TALB
};

TEST(FrameWalk, EndOfTheFrameList) {
  FrameOptions group_only;
  group_only.group = 1;
  FrameOptions dli_only;
  dli_only.dataLength = true;
  FrameOptions plain, shortBy1, longBy1, huge;
  // Writes the v2.4 size as an ordinary 32-bit number. The 300-byte body becomes 00 00 01 2C,
  // which read as synchsafe is 128 + 44 = 172 and lands inside the body.
  plain.plainSize = true;
  // One byte short, the next id is read as "BTAL", which looks sound, but the size after it starts
  // with the last letter of TALB and comes to 0x42000000, far past the tag.
  shortBy1.declaredSize = 1;  // the body is two bytes: encoding and "B"
  // One byte long, the next id is read from the second letter of TALB: "ALB" and a zero byte from
  // the size, which is no known id.
  longBy1.declaredSize = 3;
  huge.declaredSize = 100000;
  // The rule behind these rows: a bad id is stepped over by its declared size when that leads to a
  // usable id, and otherwise the walk ends there. So "tit2" followed by "tpe1" loses even the
  // sound TALB behind them. The place of a zero byte matters too: at the start of an id it means
  // padding, while in the fourth position it may mark a padded v2.2 id. Frames with no content are
  // passed over without ending the walk.
  const WalkCase cases[] = {
      {"padding ends the list",
       TagBuilder(Version::V23).text("TIT2", "A").raw(Bytes(20, 0)).text("TPE1", "B").build(), "A|-|-"},
      {"a single zero byte ends it",
       TagBuilder(Version::V23).text("TIT2", "A").raw({0}).text("TPE1", "B").build(), "A|-|-"},
      {"lowercase id leading to a frame is stepped over",
       TagBuilder(Version::V23).text("TIT2", "A").text("tpe1", "B").text("TALB", "C").build(), "A|-|C"},
      {"id with a space leading to a frame is stepped over",
       TagBuilder(Version::V23).text("TIT2", "A").text("TP 1", "B").text("TALB", "C").build(), "A|-|C"},
      {"v2.2 id with a symbol leading to a frame is stepped over",
       TagBuilder(Version::V22).text("TT2", "A").text("T-1", "B").text("TAL", "C").build(), "A|-|C"},
      {"a lower-case first frame, then the sound ones",
       TagBuilder(Version::V23).frame("Date", FromString("\x00" "2009-01-1")).text("TIT2", "A").text("TPE1", "B").build(),
       "A|B|-"},
      {"v2.4 odd id third, the frames after it stand",
       TagBuilder(Version::V24).text("TIT2", "A").text("TPE1", "B").frame("T+LB", Bytes(7, 'x')).text("TALB", "C").build(),
       "A|B|C"},
      {"v2.4 odd id with a plain size past 127",
       TagBuilder(Version::V24).frame("T+LB", Bytes(300, 'x'), plain).text("TALB", "C").build(), "-|-|C"},
      {"bad ids between frames, each stepped over",
       TagBuilder(Version::V23).text("tit2", "a").text("TIT2", "A").frame("\xFF\xFE\x01\x02", {1}).text("TALB", "C").build(),
       "A|-|C"},
      {"a bad id leading to another bad id ends the walk",
       TagBuilder(Version::V23).text("tit2", "A").text("tpe1", "B").text("TALB", "C").build(), "-|-|-"},
      {"a bad id leading to padding", TagBuilder(Version::V23).text("TIT2", "A").text("tpe1", "B").padding(20).build(),
       "A|-|-"},
      {"a bad id leading to the tag's end", TagBuilder(Version::V23).text("TIT2", "A").text("tpe1", "B").build(), "A|-|-"},
      {"a bad id leading into the next frame ends the walk",
       TagBuilder(Version::V23).text("TIT2", "A").text("tpe1", "B", kLatin1, shortBy1).text("TALB", "C").build(), "A|-|-"},
      {"a bad id leading past the next frame's id ends the walk",
       TagBuilder(Version::V23).text("TIT2", "A").text("tpe1", "B", kLatin1, longBy1).text("TALB", "C").build(), "A|-|-"},
      {"a bad id running past the end ends the walk",
       TagBuilder(Version::V23).text("TIT2", "A").text("tpe1", "B", kLatin1, huge).text("TALB", "C").build(), "A|-|-"},
      {"iTunes NUL-padded v2.2 ids in a v2.3 tag",
       TagBuilder(Version::V23).text("TP1", "B").text("TP2", "x").text("TAL", "C").text("COM", "c").text("TEN", "e")
           .text("TIT2", "A").build(),
       "A|B|C"},
      {"NUL-padded v2.2 ids in a v2.4 tag",
       TagBuilder(Version::V24).text("TT2", "A").text("TP1", "B", kUtf8).text("TAL", "C", kUtf16).build(), "A|B|C"},
      {"the first of a NUL-padded id and its v2.3 id answers",
       TagBuilder(Version::V23).text("TT2", "padded").text("TIT2", "A").build(), "padded|-|-"},
      {"a bad id leading to a NUL-padded one",
       TagBuilder(Version::V23).text("date", "d").text("TP1", "B").build(), "-|B|-"},
      {"a NUL-padded id that is no v2.2 id is a bad id",
       TagBuilder(Version::V23).text("QQ1", "B").text("TIT2", "A").build(), "A|-|-"},
      {"a zero byte where an id starts is padding, whatever follows",
       TagBuilder(Version::V23).text("TIT2", "A").raw({0, 'P', 'E', '1', 0, 0, 0, 2, 0, 0, 0, 'B'}).text("TALB", "C").build(),
       "A|-|-"},
      {"size-0 frame is skipped, the walk goes on",
       TagBuilder(Version::V23).frame("TIT2", {}).text("TPE1", "B").text("TIT2", "A2").build(), "A2|B|-"},
      {"v2.4 size-0 frame is skipped",
       TagBuilder(Version::V24).frame("TPE1", {}).text("TALB", "C").build(), "-|-|C"},
      {"frame of a group byte only is no frame",
       TagBuilder(Version::V23).frame("TIT2", {}, group_only).text("TIT2", "A").build(), "A|-|-"},
      {"frame of a data-length indicator only is no frame",
       TagBuilder(Version::V24).frame("TIT2", {}, dli_only).text("TIT2", "A").build(), "A|-|-"},
      {"a frame header cut short at the end",
       TagBuilder(Version::V23).text("TIT2", "A").raw({'T', 'P', 'E', '1', 0, 0}).build(), "A|-|-"},
      {"unknown frames are walked over",
       TagBuilder(Version::V23).frame("XYZ1", Bytes(50, 7)).frame("PRIV", Bytes(3, 0)).text("TALB", "C").build(),
       "-|-|C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Byte 3 of the tag header is the major version. A v2.2 tag is asked for its three-letter ids,
    // the others for the four-letter ones.
    EXPECT_EQ(Texts(c.tag, {c.tag[3] == 2 ? "TT2" : "TIT2", c.tag[3] == 2 ? "TP1" : "TPE1",
                            c.tag[3] == 2 ? "TAL" : "TALB"}),
              c.expected);
  }
}

// First means the first readable one: in the table above an empty TIT2 gives way to a later "A2".
TEST(FrameWalk, FirstFrameOfAnIdWins) {
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", "first").text("TIT2", "second").build(), {"TIT2"}), "first");
}

// Every cut of a three-frame tag: the frames wholly inside the bytes stand.
TEST(FrameWalk, TruncatedTagKeepsTheWholeFrames) {
  for (Version v : {Version::V22, Version::V23, Version::V24}) {
    const bool v22 = v == Version::V22;
    // A v2.2 frame header is a three-byte id and a three-byte size; later versions use four bytes
    // for each and add two of flags.
    const size_t header = v22 ? 6 : 10;
    const Bytes tag = TagBuilder(v)
                          .text(v22 ? "TT2" : "TIT2", "Title")
                          .text(v22 ? "TP1" : "TPE1", "Artist")
                          .text(v22 ? "TAL" : "TALB", "Album")
                          .build();
    // Each end adds a frame header, one encoding byte and the text to the one before, starting
    // after the 10-byte tag header. For v2.3 that gives 26, 43 and 59, for v2.2 it gives 22, 35
    // and 47.
    const size_t end1 = 10 + header + 6, end2 = end1 + header + 7, end3 = end2 + header + 6;
    // Ties the sums above to what the builder wrote. With any extra byte in the tag, the limits
    // checked in the loop would be wrong.
    ASSERT_EQ(tag.size(), end3);
    // Starts at 10 so that the tag header is always whole. The header keeps declaring the full
    // size, so all cuts but the last have a tag that claims more than the source holds.
    for (size_t cut = 10; cut <= tag.size(); ++cut) {
      SCOPED_TRACE(cut);
      const Bytes bytes(tag.begin(), tag.begin() + static_cast<ptrdiff_t>(cut));
      auto id3 = Read(bytes);
      // Holds even for a cut of 10, where no frame is left: validity does not depend on finding
      // one.
      EXPECT_TRUE(id3->isValid());
      // A frame appears at exactly the cut that completes it. In v2.3 a cut of 25 gives no title
      // and 26 gives it.
      EXPECT_EQ(Text(*id3, v22 ? "TT2" : "TIT2").has_value(), cut >= end1);
      EXPECT_EQ(Text(*id3, v22 ? "TP1" : "TPE1").has_value(), cut >= end2);
      EXPECT_EQ(Text(*id3, v22 ? "TAL" : "TALB").has_value(), cut >= end3);
    }
  }
}

TEST(FrameWalk, TheDeclaredSizeBoundsTheWalk) {
  // TIT2 frame 10+6 bytes, TPE1 frame 10+7: a declared size of 16 holds only the first, even though
  // the buffer goes on.
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").declaredSize(16).build(),
                  {"TIT2", "TPE1"}),
            "Title|-");
  // One byte short of both frames, 16 + 17 = 33, so TPE1 no longer fits the declared size and is
  // dropped whole rather than read short.
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").declaredSize(32).build(),
                  {"TIT2", "TPE1"}),
            "Title|-");
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").declaredSize(33).build(),
                  {"TIT2", "TPE1"}),
            "Title|Artist");
  // A size past the source: valid, the frames inside it read.
  auto id3 = Read(TagBuilder(Version::V24).text("TIT2", "Title").declaredSize(0x0FFFFFFF).build());
  // The declared 0x0FFFFFFF is the largest number four synchsafe bytes can hold, so the walk has
  // to be bounded by the bytes really there.
  EXPECT_TRUE(id3->isValid());
  EXPECT_EQ(Text(*id3, "TIT2"), "Title");
}

TEST(FrameWalk, FrameRunningPastTheEndEndsTheWalk) {
  FrameOptions lie;
  // The body of TPE1 is two bytes. The sound TALB behind it is lost as well, because the start of
  // the next frame is known only from this size.
  lie.declaredSize = 1000;
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", "A").text("TPE1", "B", kLatin1, lie).text("TALB", "C").build(),
                  {"TIT2", "TPE1", "TALB"}),
            "A|-|-");
  // A frame a few bytes too long swallows the next header: what it reads is its own business,
  // but nothing past the tag is read.
  lie.declaredSize = 4;
  // TP1 is the last frame here with a body of two bytes, so a size of 4 runs two bytes past the
  // tag and the frame counts as missing.
  EXPECT_EQ(Texts(TagBuilder(Version::V22).text("TT2", "A").text("TP1", "B", kLatin1, lie).build(), {"TT2", "TP1"}),
            "A|-");
}

TEST(FrameWalk, V24PlainSizeFault) {
  // Sizes of 128 and more differ between the two readings.
  FrameOptions plain;
  plain.plainSize = true;
  const std::string longText(300, 'x');
  // The title's body is 301 bytes, stored as 00 00 01 2D; read as synchsafe that is 173, in the
  // middle of the x's. The artist's 201 is the byte C9, whose high bit no synchsafe number has.
  // The album's 6 is the same in both readings.
  const Bytes faulty = TagBuilder(Version::V24)
                           .text("TIT2", longText, kLatin1, plain)
                           .text("TPE1", std::string(200, 'y'), kLatin1, plain)
                           .text("TALB", "Album", kLatin1, plain)
                           .padding(50)
                           .build();
  EXPECT_EQ(Texts(faulty, {"TIT2", "TPE1", "TALB"}), longText + "|" + std::string(200, 'y') + "|Album");
  // UTF-16 text, whose zero bytes must not pass for padding.
  const std::string words(151, 'w');  // 303 bytes: the synchsafe reading lands on a zero byte
  // Read as synchsafe, 303 becomes 128 + 47 = 175. Offset 0 of the body is the encoding byte and
  // each odd offset is the zero half of a letter, so the wrong reading finds a zero where the next
  // id should start and could take it for the end of the list.
  EXPECT_EQ(Texts(TagBuilder(Version::V24).text("TIT2", words, kUtf16BE, plain).text("TPE1", "B", kUtf16BE, plain).build(),
                  {"TIT2", "TPE1"}),
            words + "|B");
  // The last frame before the tag's end, and one before padding.
  EXPECT_EQ(Texts(TagBuilder(Version::V24).text("TIT2", longText, kLatin1, plain).build(), {"TIT2"}), longText);
  // Correct synchsafe sizes are read as such, even where a plain reading would fit too.
  const Bytes good = TagBuilder(Version::V24)
                         .text("TIT2", longText)
                         .text("TPE1", "Artist")
                         .padding(2000)
                         .build();
  // The 301-byte body is stored as 00 00 02 2D, which is 557 as a plain number. That reading would
  // end inside the 2000 bytes of padding and look plausible, so the synchsafe one, which leads to
  // TPE1, has to be preferred.
  EXPECT_EQ(Texts(good, {"TIT2", "TPE1"}), longText + "|Artist");
  // Plain sizes in an ID3v2.3 tag are the standard: no guessing there.
  FrameOptions synchsafeIn23;
  synchsafeIn23.declaredSize = 0x0000022C;  // 300 synchsafe, 556 plain
  // Dropping one letter makes the body exactly 300 bytes with its encoding byte. The size is taken
  // as 556, but only 312 bytes follow the header, so the frame runs past the end and TPE1 is not
  // reached either.
  EXPECT_EQ(Texts(TagBuilder(Version::V23).text("TIT2", longText.substr(1), kLatin1, synchsafeIn23).text("TPE1", "B").build(),
                  {"TIT2", "TPE1"}),
            "-|-");
}

TEST(FrameWalk, ExtendedHeaders) {
  // An extended header whose size cannot be right leaves no point to start the walk from, so such
  // a tag yields no frames. When the flag is set but a frame begins straight after the tag header,
  // the frames are read as if the flag were clear.
  const WalkCase cases[] = {
      {"v2.3", TagBuilder(Version::V23).extendedHeader().text("TIT2", "A").build(), "A|-|-"},
      {"v2.3 with CRC", TagBuilder(Version::V23).extendedHeader(true).text("TIT2", "A").padding(10).build(), "A|-|-"},
      {"v2.3 unsynchronised", TagBuilder(Version::V23).extendedHeader(true).unsynchronise().text("TIT2", "A").build(),
       "A|-|-"},
      {"v2.4", TagBuilder(Version::V24).extendedHeader().text("TIT2", "A").build(), "A|-|-"},
      {"v2.4 with CRC", TagBuilder(Version::V24).extendedHeader(true).text("TIT2", "A").build(), "A|-|-"},
      {"v2.3 size past the tag",
       TagBuilder(Version::V23).extendedHeader().extendedHeaderDeclaredSize(5000).text("TIT2", "A").build(), "-|-|-"},
      {"v2.3 size 0xFFFFFFFF",
       TagBuilder(Version::V23).extendedHeader().extendedHeaderDeclaredSize(0xFFFFFFFF).text("TIT2", "A").build(),
       "-|-|-"},
      {"v2.4 size past the tag",
       TagBuilder(Version::V24).extendedHeader().extendedHeaderDeclaredSize(5000).text("TIT2", "A").build(), "-|-|-"},
      {"v2.4 size below its own fields",
       TagBuilder(Version::V24).extendedHeader().extendedHeaderDeclaredSize(3).text("TIT2", "A").build(), "-|-|-"},
      {"v2.4 size not synchsafe",
       TagBuilder(Version::V24).extendedHeader().extendedHeaderDeclaredSize(0x80).text("TIT2", "A").build(), "-|-|-"},
      {"v2.4 flag set without an extended header", TagBuilder(Version::V24).headerFlags(0x40).text("TIT2", "A").build(),
       "A|-|-"},
      {"v2.3 flag set without an extended header", TagBuilder(Version::V23).headerFlags(0x40).text("TIT2", "A").build(),
       "A|-|-"},
      {"flag set, tag too short for one", TagBuilder(Version::V23).headerFlags(0x40).raw({0, 0}).build(), "-|-|-"},
      {"v2.2 has no extended header: flag 0x40 is compression",
       TagBuilder(Version::V22).text("TT2", "A").headerFlags(0x40).build(), "-|-|-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(c.tag, {"TIT2", "TPE1", "TALB"}), c.expected);
    // Only the v2.2 row is expected to be invalid. A tag with a broken extended header stays valid
    // and is merely without frames.
    EXPECT_EQ(Read(c.tag)->isValid(), c.tag[3] != 2);
  }
}

TEST(FrameWalk, FooterIsNoFrame) {
  const Bytes tag = TagBuilder(Version::V24).text("TIT2", "A").text("TPE1", "B").footer().build();
  EXPECT_EQ(Texts(tag, {"TIT2", "TPE1"}), "A|B");
  // The version shows which tag was used, which matters for the next check, where an ID3v1 tag
  // with a title of its own follows.
  EXPECT_EQ(Read(tag)->version(), ID3::ID3_V2_4);
  // With an ID3v1 tag after it, the footer does not hide the ID3v2 tag.
  EXPECT_EQ(Read(Concat({tag, MakeV1("v1", "", "", "", "", 0, 1)}))->version(), ID3::ID3_V2_4);
}

TEST(FrameWalk, Unsynchronisation) {
  // Latin-1 bytes that unsynchronisation changes: FF E0, FF 00, FF FF, a final FF.
  const std::string tricky = "a\xFF\xE0z\xFF\xFF\xFF";
  FrameOptions frameUnsync;
  // Marks a single frame, while unsynchronise() on the builder applies to the whole tag.
  frameUnsync.unsync = true;
  // The expected texts repeat the original bytes, so each added 00 must be gone and each original
  // FF kept. In the frame flag row TPE1 is not marked, and its FF E0 must be read as it stands.
  // The last row sets the header flag by hand over raw bytes: the final FF has no 00 after it and
  // must still be kept.
  const WalkCase cases[] = {
      {"v2.2 tag", TagBuilder(Version::V22).text("TT2", tricky).text("TP1", "\xFF").unsynchronise().build(),
       tricky + "|\xFF|-"},
      {"v2.3 tag", TagBuilder(Version::V23).text("TIT2", tricky).text("TPE1", "\xFF").unsynchronise().build(),
       tricky + "|\xFF|-"},
      {"v2.4 tag flag: every frame",
       TagBuilder(Version::V24).text("TIT2", tricky).text("TPE1", "\xFF").unsynchronise().build(), tricky + "|\xFF|-"},
      {"v2.4 frame flag",
       TagBuilder(Version::V24).text("TIT2", tricky, kLatin1, frameUnsync).text("TPE1", "\xFF\xE0").build(),
       tricky + "|\xFF\xE0|-"},
      {"v2.4 both flags: undone once",
       TagBuilder(Version::V24).text("TIT2", tricky, kLatin1, frameUnsync).unsynchronise().build(), tricky + "|-|-"},
      {"v2.3 ending in FF without the 00",
       TagBuilder(Version::V23).text("TIT2", "x").raw({'T', 'P', 'E', '1', 0, 0, 0, 2, 0, 0, 0, 0xFF}).headerFlags(0x80).build(),
       "x|\xFF|-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool v22 = c.tag[3] == 2;
    EXPECT_EQ(Texts(c.tag, {v22 ? "TT2" : "TIT2", v22 ? "TP1" : "TPE1", v22 ? "TAL" : "TALB"}), c.expected);
  }
}

TEST(FrameWalk, FrameFlags) {
  // Repeats itself so that compression has something to work on; the same text is the expected
  // result in the compressed rows.
  const std::string text = "Compressible text, compressible text, compressible text";
  FrameOptions compressed, encrypted, grouped, all23, dli, compressedNoDli, unsyncCompressed, everything24;
  compressed.compress = true;
  encrypted.encrypt = true;
  // A group byte of FF forms an FF 00 pair with a zero after it, such as the first byte of a small
  // data length. That is the pattern undoing unsynchronisation looks for, so the v2.4 row with
  // everything set uses this value too.
  grouped.group = 0xFF;
  all23.compress = true;
  all23.group = 3;
  dli.dataLength = true;
  compressedNoDli.compress = true;
  // Leaves out the length that normally goes with a compressed v2.4 frame. The reader must then
  // inflate without knowing the size beforehand.
  compressedNoDli.omitDataLength = true;
  unsyncCompressed.compress = true;
  unsyncCompressed.unsync = true;
  everything24.compress = true;
  everything24.group = 0xFF;
  everything24.unsync = true;
  // An encrypted TIT2 does not count as the first of its id, so the readable one behind it
  // answers. The "after" frame shows that the walk moves on by the size stored in the tag and not
  // by the size of the inflated content.
  const WalkCase cases[] = {
      {"v2.3 compressed", TagBuilder(Version::V23).text("TIT2", text, kLatin1, compressed).build(), text + "|-|-"},
      {"v2.3 encrypted is skipped",
       TagBuilder(Version::V23).text("TIT2", "secret", kLatin1, encrypted).text("TIT2", "plain").build(), "plain|-|-"},
      {"v2.3 grouped", TagBuilder(Version::V23).text("TIT2", "A", kLatin1, grouped).build(), "A|-|-"},
      {"v2.3 compressed and grouped", TagBuilder(Version::V23).text("TIT2", text, kUtf16, all23).build(), text + "|-|-"},
      {"v2.4 compressed with data length", TagBuilder(Version::V24).text("TIT2", text, kLatin1, compressed).build(),
       text + "|-|-"},
      {"v2.4 compressed without data length",
       TagBuilder(Version::V24).text("TIT2", text, kLatin1, compressedNoDli).build(), text + "|-|-"},
      {"v2.4 encrypted is skipped",
       TagBuilder(Version::V24).text("TIT2", "secret", kLatin1, encrypted).text("TIT2", "plain").build(), "plain|-|-"},
      {"v2.4 grouped", TagBuilder(Version::V24).text("TIT2", "A", kLatin1, grouped).build(), "A|-|-"},
      {"v2.4 data length alone", TagBuilder(Version::V24).text("TIT2", "A", kLatin1, dli).build(), "A|-|-"},
      {"v2.4 compressed then unsynchronised",
       TagBuilder(Version::V24).text("TIT2", text, kLatin1, unsyncCompressed).build(), text + "|-|-"},
      {"v2.4 group FF, data length, compressed, unsynchronised",
       TagBuilder(Version::V24).text("TIT2", text, kUtf8, everything24).text("TPE1", "after").build(),
       text + "|after|-"},
      {"v2.4 compressed in an unsynchronised tag",
       TagBuilder(Version::V24).text("TIT2", text, kLatin1, compressed).unsynchronise().build(), text + "|-|-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(c.tag, {"TIT2", "TPE1", "TALB"}), c.expected);
  }
}

TEST(FrameWalk, CompressedFrameSizes) {
  const std::string text(5000, 'z');
  // Builds a compressed title with a chosen declared size, followed by a plain frame that shows
  // whether the walk went on correctly.
  const auto with = [&](Version v, std::optional<uint32_t> declared) {
    FrameOptions o;
    o.compress = true;
    o.declaredDecompressedSize = declared;
    return TagBuilder(v).text("TIT2", text, kLatin1, o).text("TPE1", "next").build();
  };
  // The declared size is a hint: the stream's real output is the frame.
  for (Version v : {Version::V23, Version::V24}) {
    // The body is the encoding byte and 5000 letters, so 5001 is the one true value here. The
    // others are too small or too large, up to 0x0FFFFFFF, the synchsafe maximum, and 0xFFFFFFFF
    // beyond it.
    for (uint32_t declared : {0u, 1u, 4999u, 5001u, 100000u, 0x0FFFFFFFu, 0xFFFFFFFFu}) {
      SCOPED_TRACE(declared);
      EXPECT_EQ(Texts(with(v, declared), {"TIT2", "TPE1"}), text + "|next");
    }
  }
}

TEST(FrameWalk, BrokenCompressedFramesAreUnreadable) {
  const Bytes stream = Compress(TextBody(kLatin1, {"inflated"}));
  // A zlib stream ends in a four-byte checksum, so dropping five bytes also cuts into the
  // compressed data.
  const Bytes truncated(stream.begin(), stream.end() - 5);
  Bytes corrupt = stream;
  // The first two bytes are the zlib header; byte 3 lies in the compressed data after it.
  corrupt[3] ^= 0x55;
  Bytes badChecksum = stream;
  // Changes the checksum alone: the data still inflates in full, and the frame must be refused all
  // the same.
  badChecksum.back() ^= 1;
  // Puts the frame together by hand, because the builder's compress option would compress the
  // damaged bytes again. Flag 0x0080 marks a v2.3 frame as compressed, and the 9 ahead of the
  // stream is the inflated size: the encoding byte and eight letters. The second TIT2 answers if
  // the first is refused.
  const auto v23 = [](const Bytes& s) {
    return TagBuilder(Version::V23)
        .frame("TIT2", Concat({BigEndian32(9), s}), [] { FrameOptions o; o.flags = 0x0080; return o; }())
        .text("TIT2", "readable")
        .build();
  };
  // The intact stream comes first to show that the hand-made frame is well formed. Without it,
  // "readable" in the checks below could merely mean a wrong header.
  EXPECT_EQ(Texts(v23(stream), {"TIT2"}), "inflated");
  EXPECT_EQ(Texts(v23(truncated), {"TIT2"}), "readable");
  EXPECT_EQ(Texts(v23(corrupt), {"TIT2"}), "readable");
  EXPECT_EQ(Texts(v23(badChecksum), {"TIT2"}), "readable");
  EXPECT_EQ(Texts(v23(FromString("not zlib at all")), {"TIT2"}), "readable");
  EXPECT_EQ(Texts(v23({}), {"TIT2"}), "readable");
}

// A chapter with element id "c", its four times, then `subFrames`; and a v2.3 frame of `body`.
Bytes Chapter(const Bytes& subFrames) {
  return Concat({FromString("c"), {0}, Bytes(16, 0xFF), subFrames});
}
// The size is a plain big-endian number, as v2.3 has it, and counts the body as given. For a
// compressed body the caller must put the inflated size in front and pass the flag.
Bytes V23Frame(const char* id, const Bytes& body, uint16_t flags = 0) {
  return Concat({FromString(id), BigEndian32(static_cast<uint32_t>(body.size())),
                 {static_cast<uint8_t>(flags >> 8), static_cast<uint8_t>(flags)}, body});
}
// Must follow any change to Chapter: 1 + 1 + 16 bytes. The tests pass readEmbeddedFrames the
// content from this offset on, where the first embedded frame header begins.
constexpr size_t kChapterFields = 18;  // "c", its NUL and the four times

TEST(FrameWalk, EmbeddedFramesAtAnyDepthShareTheOutermostTagsDecompressionBound) {
  // Two chapters, each holding a chapter that holds a frame inflating to 10 MiB: the outermost
  // tag's 16 MiB bound lets one through, however deep the readers of embedded frames go.
  const Bytes payload = Concat({FromString("owner"), {0}, Bytes(size_t{10} << 20, 0)});
  // Ten MiB of zeros shrink to very little, so the tag stays small while each copy of this frame
  // asks for a bit more than 10 MiB when inflated.
  const Bytes priv = V23Frame("PRIV", Concat({BigEndian32(static_cast<uint32_t>(payload.size())), Compress(payload)}), 0x0080);
  const Bytes outer = Chapter(V23Frame("CHAP", Chapter(priv)));
  auto id3 = Read(TagBuilder(Version::V23).frame("CHAP", outer).frame("CHAP", outer).build(), true);
  std::vector<size_t> inflated;
  // The order decides the result: the first chapter uses 10 of the 16 MiB and the second finds
  // less than 6 left.
  for (ID3::Iterator it(*id3, "CHAP"); !it.done(); it.next()) {
    size_t size = 0;
    const uint8_t* data = it.getData(&size);
    // Guards the subtraction below, which is unsigned and would wrap to a huge length for a
    // chapter shorter than its fixed fields.
    ASSERT_GT(size, kChapterFields);
    // The caller owns the returned reader. Both embedded readers are destroyed at the end of each
    // round, yet the second round still finds the bound used up, so destroying a reader gives
    // nothing back.
    std::unique_ptr<ID3> chapter(id3->readEmbeddedFrames(data + kChapterFields, size - kChapterFields));
    ID3::Iterator inner(*chapter, "CHAP");
    ASSERT_FALSE(inner.done());
    data = inner.getData(&size);
    ASSERT_GT(size, kChapterFields);
    // Read through the chapter's reader and not through the outermost one, to show that the bound
    // is passed down from level to level.
    std::unique_ptr<ID3> deeper(chapter->readEmbeddedFrames(data + kChapterFields, size - kChapterFields));
    ID3::Iterator found(*deeper, "PRIV");
    // The comma runs getData first, so size already holds this frame's length when it becomes the
    // value. A refused frame is recorded as 0.
    inflated.push_back(found.done() ? 0 : (found.getData(&size), size));
    // The skip is counted by the reader whose frames include the PRIV, here the innermost one.
    EXPECT_EQ(deeper->diagnostics().skipped[ID3::kSkipUndecompressable], found.done() ? 1u : 0u);
  }
  EXPECT_EQ(inflated, (std::vector<size_t>{payload.size(), 0}));
}

TEST(FrameWalk, EmbeddedReadsIndexAtMostTheFrameCapInAll) {
  // Two chapters of 40,000 tiny frames each: as many as a tag may index (65,536) for both.
  const Bytes frame = V23Frame("TIT2", {0});
  // The single body byte is the encoding, so the text is empty but the frame is not, and it counts
  // as a frame. Each one takes 11 bytes, which makes 440,000 per chapter.
  Bytes tiny;
  for (int i = 0; i < 40000; ++i) tiny.insert(tiny.end(), frame.begin(), frame.end());
  const Bytes chapter = Chapter(tiny);
  auto id3 = Read(TagBuilder(Version::V23).frame("CHAP", chapter).frame("CHAP", chapter).build(), true);
  std::vector<size_t> indexed, tooMany;
  for (ID3::Iterator it(*id3, "CHAP"); !it.done(); it.next()) {
    size_t size = 0;
    const uint8_t* data = it.getData(&size);
    std::unique_ptr<ID3> embedded(id3->readEmbeddedFrames(data + kChapterFields, size - kChapterFields));
    size_t n = 0;
    // Counts by walking with a null id, so the number is of frames the reader really offers.
    for (ID3::Iterator sub(*embedded, nullptr); !sub.done(); sub.next()) ++n;
    indexed.push_back(n);
    tooMany.push_back(embedded->diagnostics().skipped[ID3::kSkipTooMany]);
  }
  // The second chapter gets what the first left over, 65,536 - 40,000 = 25,536. The two CHAP
  // frames of the outer tag are not taken off that number.
  EXPECT_EQ(indexed, (std::vector<size_t>{40000, 65536 - 40000}));
  // Reaching the cap is counted once, not once for each of the 14,464 frames left out.
  EXPECT_EQ(tooMany, (std::vector<size_t>{0, 1}));
}

}  // namespace
}  // namespace id3test
