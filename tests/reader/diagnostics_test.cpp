// What the reader says about its read: why a tag was refused, which frames it stepped over and
// why, a tag cut short, an ID3v1 tag beside the ID3v2 one.
#include <gtest/gtest.h>

#include <string>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

using android::ID3;

// Builds the reader directly so that a test can choose the extras bits, such as kReadV1Beside; the
// other tests go through Read.
std::unique_ptr<ID3> ReadWith(const Bytes& bytes, uint32_t extras) {
  android::sp<android::DataSource> source(new VectorSource(bytes));
  return std::make_unique<ID3>(source, false, 0, extras);
}

TEST(Diagnostics, WhyATagIsRefused) {
  const Bytes good = TagBuilder(Version::V23).text("TIT2", "t").build();
  // Rows without a code hold a readable tag or no ID3v2 tag at all: absence is no refusal. The
  // last row keeps 7 of the 10 header bytes, enough for the "ID3" mark but only one of the four
  // size bytes.
  const struct {
    const char* name;
    Bytes bytes;
    const char* code;  // null: no refusal
  } cases[] = {
      {"a good tag", good, nullptr},
      {"no tag at all", FromString("RIFF....WAVE"), nullptr},
      {"an empty source", {}, nullptr},
      {"v2.2 with the compression flag", TagBuilder(Version::V22).text("TT2", "t").headerFlags(0x40).build(),
       "v22-compression"},
      {"a size byte of 0x80", TagBuilder(Version::V23).text("TIT2", "t").headerSizeBytes(0, 0, 0x80, 0x10).build(),
       "size-not-synchsafe"},
      {"major version 5", TagBuilder(Version::V24).text("TIT2", "t").majorVersion(5).build(), "bad-version"},
      {"major version 1", TagBuilder(Version::V23).text("TIT2", "t").majorVersion(1).build(), "bad-version"},
      {"revision 0xFF", TagBuilder(Version::V23).text("TIT2", "t").revision(0xFF).build(), "bad-revision"},
      {"cut inside the header", Bytes(good.begin(), good.begin() + 7), "short-header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto id3 = Read(c.bytes, true);
    const ID3::Diagnostics& d = id3->diagnostics();
    if (!c.code) {
      EXPECT_EQ(d.rejectCode, nullptr);
      EXPECT_EQ(d.rejectMessage, nullptr);
      continue;
    }
    EXPECT_FALSE(id3->isValid());
    // The null checks on code and message are ASSERTs because the line after each reads the
    // string, and making a std::string from null is undefined.
    ASSERT_NE(d.rejectCode, nullptr);
    EXPECT_STREQ(d.rejectCode, c.code);
    ASSERT_NE(d.rejectMessage, nullptr);
    // The code is compared exactly, the message only by length, so its wording can change without
    // touching the test.
    EXPECT_GT(std::string(d.rejectMessage).size(), 10u);
  }
  // A refused ID3v2 tag still lets an ID3v1 tag be read, and still says why.
  auto both = Read(Concat({TagBuilder(Version::V22).text("TT2", "t").headerFlags(0x40).build(),
                           MakeV1("v1", "", "", "", "", 0, 255)}));
  EXPECT_EQ(both->version(), ID3::ID3_V1);
  EXPECT_STREQ(both->diagnostics().rejectCode, "v22-compression");
}

TEST(Diagnostics, FramesSteppedOverAndWhy) {
  FrameOptions encrypted, badZlib, cutDataLength, lieTooLong;
  encrypted.encrypt = true;
  badZlib.flags = 0x0080;  // compression, with a body that is no zlib stream
  // In v2.4 this flag promises a four-byte data length ahead of the body; the row using it gives
  // the frame two bytes, so the field is cut.
  cutDataLength.flags = 0x0001;
  // The frame header claims 4000 bytes while the tag holds far fewer, so the frame runs past the
  // tag's end.
  lieTooLong.declaredSize = 4000;
  const Bytes body = Concat({{0}, FromString("some text here")});
  const struct {
    const char* name;
    Bytes tag;
    ID3::SkipReason reason;
    uint32_t count;
    bool tit2Found;  // the sound frame after (or before) the bad one is read
  } cases[] = {
      {"encrypted", TagBuilder(Version::V23).frame("TPE1", body, encrypted).text("TIT2", "t").build(),
       ID3::kSkipEncrypted, 1, true},
      {"two encrypted",
       TagBuilder(Version::V24).frame("TPE1", body, encrypted).frame("TALB", body, encrypted).text("TIT2", "t").build(),
       ID3::kSkipEncrypted, 2, true},
      {"undecompressable", TagBuilder(Version::V23).frame("TPE1", body, badZlib).text("TIT2", "t").build(),
       ID3::kSkipUndecompressable, 1, true},
      {"empty", TagBuilder(Version::V23).frame("TPE1", {}).text("TIT2", "t").build(), ID3::kSkipEmpty, 1, true},
      {"data length cut", TagBuilder(Version::V24).frame("TPE1", {0, 1}, cutDataLength).text("TIT2", "t").build(),
       ID3::kSkipCutFlagFields, 1, true},
      {"odd id stepped over", TagBuilder(Version::V23).text("T+LB", "x").text("TIT2", "t").build(), ID3::kSkipBadId, 1,
       true},
      {"garbage ends the walk", TagBuilder(Version::V23).text("TIT2", "t").raw(FromString("\x01\x02garbage-garbage")).build(),
       ID3::kSkipBadId, 1, true},
      {"a size past the tag", TagBuilder(Version::V23).text("TIT2", "t").frame("TPE1", body, lieTooLong).build(),
       ID3::kSkipPastTag, 1, true},
      {"a header cut by the tag's end", TagBuilder(Version::V23).text("TIT2", "t").raw(Concat({FromString("TPE1"), {0, 0}})).build(),
       ID3::kSkipPastTag, 1, true},
      {"an extended header past the tag",
       TagBuilder(Version::V23).extendedHeader().extendedHeaderDeclaredSize(5000).text("TIT2", "t").build(),
       ID3::kSkipBadExtendedHeader, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto id3 = Read(c.tag, true);
    ASSERT_TRUE(id3->isValid());
    const ID3::Diagnostics& d = id3->diagnostics();
    EXPECT_EQ(d.skipped[c.reason], c.count);
    EXPECT_EQ(d.framesSkipped(), c.count);  // no other reason counted
    // A frame that overruns its tag is no truncation: all the bytes the tag header declares are
    // there.
    EXPECT_FALSE(d.truncated);
    // Only the extended-header row expects no TIT2; in the others the bad frames cost nothing but
    // themselves, wherever they stand.
    EXPECT_EQ(Text(*id3, "TIT2").has_value(), c.tit2Found);
  }
  // A clean tag, with padding, counts nothing.
  auto clean = Read(TagBuilder(Version::V24).text("TIT2", "t").padding(100).build());
  EXPECT_EQ(clean->diagnostics().framesSkipped(), 0u);
}

TEST(Diagnostics, TruncatedTag) {
  // The 200 letters of TPE1 don't fit in the 60 bytes kept, so the cut falls after a complete TIT2
  // and inside TPE1.
  const Bytes whole = TagBuilder(Version::V23).text("TIT2", "title").text("TPE1", std::string(200, 'a')).build();
  const Bytes cut(whole.begin(), whole.begin() + 60);
  auto id3 = Read(cut, true);
  const ID3::Diagnostics& d = id3->diagnostics();
  EXPECT_TRUE(d.truncated);
  // Both sizes leave out the 10-byte tag header: the declared one still describes the uncut tag,
  // the read one is 60 - 10 = 50.
  EXPECT_EQ(d.declaredSize, whole.size() - 10);
  EXPECT_EQ(d.readSize, 50u);
  EXPECT_EQ(d.skipped[ID3::kSkipCutOff], 1u);  // the frame the end of the file cut
  // TPE1 fits the declared tag and lacks only file bytes, so it counts as cut off, not as past the
  // tag.
  EXPECT_EQ(d.skipped[ID3::kSkipPastTag], 0u);
  EXPECT_EQ(Text(*id3, "TIT2"), "title");

  auto whole3 = Read(whole);
  EXPECT_FALSE(whole3->diagnostics().truncated);
  EXPECT_EQ(whole3->diagnostics().readSize, whole.size() - 10);
}

// An ID3v2 tag alone whose last 128 bytes start with "TAG", inside a frame's text.
Bytes TagWithTagText() {
  // "TAG" and the 125 letters after it make 128 bytes, so the mark stands exactly where an ID3v1
  // tag would begin. The check that follows guards this layout: if the builder appended anything,
  // the mark would shift and the case would prove nothing.
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", std::string(22, 'x') + "TAG" + std::string(125, 'x')).build();
  EXPECT_EQ(std::string(tag.end() - 128, tag.end() - 125), "TAG");
  return tag;
}

TEST(Diagnostics, Id3v1BesideTheId3v2Tag) {
  const Bytes v2 = TagBuilder(Version::V24).text("TIT2", "v2 title").build();
  const Bytes both = Concat({v2, Bytes(50, 0x11), MakeV1("v1 title", "v1 artist", "", "1990", "", 3, 17)});
  // Right after the tag, and after a v2.4 footer.
  const Bytes adjacent = Concat({v2, MakeV1("a", "", "", "", "", 0, 255)});
  const Bytes afterFooter =
      Concat({TagBuilder(Version::V24).text("TIT2", "t").footer().build(), MakeV1("a", "", "", "", "", 0, 255)});
  for (const Bytes* bytes : {&adjacent, &afterFooter}) {
    EXPECT_NE(ReadWith(*bytes, ID3::kReadV1Beside)->id3v1Beside(), nullptr);
  }
  {
    auto id3 = ReadWith(both, ID3::kReadV1Beside);
    EXPECT_EQ(id3->version(), ID3::ID3_V2_4);
    EXPECT_TRUE(id3->diagnostics().v1Present);
    const ID3* v1 = id3->id3v1Beside();
    ASSERT_NE(v1, nullptr);
    // A track number makes the tag 1.1: track 3 takes the comment field's last byte, after a zero.
    EXPECT_EQ(v1->version(), ID3::ID3_V1_1);
    EXPECT_EQ(Text(*v1, "TIT2"), "v1 title");
    EXPECT_EQ(Text(*v1, "TRCK"), "3");
    EXPECT_EQ(Text(*id3, "TIT2"), "v2 title");  // nothing merged
    // The ID3v1 tag has an artist and the ID3v2 tag has none, so a merge would show up here.
    EXPECT_EQ(Text(*id3, "TPE1"), std::nullopt);
  }
  // Without the extra bit, or without an ID3v1 tag, or when the ID3v1 tag is the one read: none beside.
  const struct {
    const char* name;
    Bytes bytes;
    uint32_t extras;
  } none[] = {
      {"not asked", both, 0},
      {"no ID3v1 tag", Concat({v2, Bytes(200, 0x11)}), ID3::kReadV1Beside},
      {"ID3v1 alone", MakeV1("t", "", "", "", "", 0, 255), ID3::kReadV1Beside},
      {"\"TAG\" in a frame, 128 bytes before the end", TagWithTagText(), ID3::kReadV1Beside},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.name);
    auto id3 = ReadWith(c.bytes, c.extras);
    // The flag reports a tag only when it was asked for: the first row does hold an ID3v1 tag, yet
    // expects false.
    EXPECT_FALSE(id3->diagnostics().v1Present);
    EXPECT_EQ(id3->id3v1Beside(), nullptr);
  }
}

TEST(Diagnostics, ReasonTexts) {
  // kSkipReasonCount is one past the last reason, so the loop meets each value, and a reason whose
  // texts are empty or too short fails with its number printed.
  for (int r = 0; r < ID3::kSkipReasonCount; ++r) {
    const auto reason = static_cast<ID3::SkipReason>(r);
    EXPECT_GT(std::string(ID3::SkipReasonCode(reason)).size(), 2u) << r;
    EXPECT_GT(std::string(ID3::SkipReasonMessage(reason)).size(), 8u) << r;
  }
  EXPECT_STREQ(ID3::SkipReasonCode(ID3::kSkipEncrypted), "encrypted");
  EXPECT_STREQ(ID3::SkipReasonCode(ID3::kSkipReasonCount), "");
}

}  // namespace
}  // namespace id3test
