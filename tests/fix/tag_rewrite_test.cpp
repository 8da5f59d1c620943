// The tag rewrite on its own, with a judge that reads every legacy text as Latin-1, so that what a
// converted frame must read as is known without the detector: what is refused, that a rewrite
// round-trips through every structural feature, and that the read-back check catches damage.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame_text.h"
#include "tag_builder.h"
#include "tag_frames.h"
#include "tag_repair.h"

namespace id3fix {
namespace {

using id3test::Bytes;
using id3test::FrameOptions;
using id3test::TagBuilder;
using id3test::Version;

// The first argument is ignored and the result is fixed at true: any byte value is a Latin-1
// character, so this conversion has no failing input and a refusal in these tests comes from the
// tag's structure.
bool Latin1(const char*, std::string_view value, std::string* utf8) {
  *utf8 = Latin1ToUtf8(value);
  return true;
}

PageJudge TestJudge() {
  PageJudge judge;
  judge.convert = Latin1;
  return judge;
}

// The whole file is in memory, so its size serves both as the length of the buffer and as the
// length of the file. A declared tag size beyond it is therefore past the end of the file, not
// merely past what was read.
Survey SurveyOf(const Bytes& file) {
  // The size test comes before the subtraction because the sizes are unsigned: a file shorter than
  // an ID3v1 tag would give a pointer outside the buffer. Such files, the empty one included, get
  // an empty tail.
  const std::string_view tail =
      file.size() >= kId3v1Size ? std::string_view(reinterpret_cast<const char*>(file.data()) + file.size() - kId3v1Size, kId3v1Size)
                                : std::string_view();
  return SurveyTags(file.data(), file.size(), file.size(), tail);
}

// A dry run's repair (no new tag built) agrees with the full one on everything it reports: the
// outcome and reason, the changes and the texts.
void ExpectDryRunAgrees(const Survey& s, const PageJudge& judge, bool removeV1) {
  Repair full, dry;
  std::string fullReason, dryReason;
  const bool built = BuildRepair(s, "test", removeV1, judge, &full, &fullReason);
  // The final false asks for the dry run. Both calls must succeed or fail alike, and the reasons
  // are compared even on failure; the other fields only count after a success.
  ASSERT_EQ(BuildRepair(s, "test", removeV1, judge, &dry, &dryReason, false), built);
  EXPECT_EQ(dryReason, fullReason);
  if (!built) return;
  EXPECT_TRUE(dry.head.empty());
  EXPECT_EQ(dry.replaced, full.replaced);
  EXPECT_EQ(dry.dropV1, full.dropV1);
  EXPECT_EQ(dry.texts, full.texts);
  // The sizes must match before the loop indexes both lists. An ASSERT here leaves only this
  // helper, so the calling test carries on with the failure recorded.
  ASSERT_EQ(dry.changes.size(), full.changes.size());
  for (size_t i = 0; i < dry.changes.size(); ++i) {
    EXPECT_EQ(dry.changes[i].id, full.changes[i].id);
    EXPECT_EQ(dry.changes[i].before, full.changes[i].before);
    EXPECT_EQ(dry.changes[i].after, full.changes[i].after);
  }
}

// Fifteen bytes, three of them above 0x7F. Each \x escape is followed by a character that is not a
// hex digit; a letter from a to f there would be swallowed into the escape.
const char kCafe[] = "Caf\xe9 \xe0 la cr\xe8me";  // Latin-1 bytes: legacy text to the test judge

struct RefusalCase {
  const char* name;
  Bytes tag;
  // A fragment that must occur in the survey's reason, not the full message, so the wording around
  // it can change.
  const char* reason;
};

TEST(TagRewrite, RefusesWhatItCannotCopyFaithfully) {
  FrameOptions compressed, encrypted, unknownFlag, plainSize;
  compressed.compress = true;
  encrypted.encrypt = true;
  unknownFlag.flags = 0x0080;  // a format bit ID3v2.4 does not define
  // 200 is 0xC8, whose top bit is set, which no byte of a synchsafe size may have. A value up to
  // 127 would be written the same in both forms and would not show the difference.
  plainSize.plainSize = true;
  plainSize.declaredSize = 200;
  // The last two rows differ in how the bad bytes begin: 0, 0, 'x', 1 starts like padding and then
  // breaks it, while 'tit2' starts like a frame but has lower-case letters in its id.
  const RefusalCase kCases[] = {
      {"ID3v2.2", TagBuilder(Version::V22).text("TT2", kCafe).build(), "ID3v2.2"},
      {"tag larger than the file", TagBuilder(Version::V23).text("TIT2", kCafe).declaredSize(4096).build(), "past the end"},
      {"frame past the tag", TagBuilder(Version::V24).text("TIT2", kCafe, id3test::kLatin1, plainSize).build(), "synchsafe"},
      {"ID3v2.3 CRC", TagBuilder(Version::V23).text("TIT2", kCafe).extendedHeader(true).build(), "CRC"},
      {"ID3v2.4 CRC", TagBuilder(Version::V24).text("TIT2", kCafe).extendedHeader(true).build(), "CRC"},
      {"unknown tag flag", TagBuilder(Version::V23).text("TIT2", kCafe).headerFlags(0x01).build(), "flags"},
      {"compressed text frame", TagBuilder(Version::V23).text("TIT2", kCafe, id3test::kLatin1, compressed).build(), "compressed"},
      {"encrypted text frame", TagBuilder(Version::V24).text("TIT2", kCafe, id3test::kLatin1, encrypted).build(), "encrypted"},
      // Refused even when no text needs converting: a tag without legacy text is not passed over unread.
      {"compressed ASCII frame", TagBuilder(Version::V23).text("TIT2", "Plain").text("TPE1", "Plain", id3test::kLatin1, compressed).build(), "compressed"},
      {"encrypted ASCII frame", TagBuilder(Version::V24).text("TIT2", "Plain", id3test::kLatin1, encrypted).build(), "encrypted"},
      {"unknown frame flag", TagBuilder(Version::V24).text("TIT2", kCafe, id3test::kLatin1, unknownFlag).build(), "flags"},
      {"garbage after the frames", TagBuilder(Version::V23).text("TIT2", kCafe).raw({0, 0, 'x', 1}).build(), "after the padding"},
      {"bad frame id", TagBuilder(Version::V23).text("TIT2", kCafe).raw({'t', 'i', 't', '2', 0, 0, 0, 1, 0, 0, 'x'}).build(), "frame id"},
  };
  for (const RefusalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The refusal has to come from the survey itself, before any repair is attempted.
    const Survey s = SurveyOf(c.tag);
    EXPECT_EQ(s.kind, Survey::kRefused);
    EXPECT_NE(s.reason.find(c.reason), std::string::npos) << s.reason;
  }
}

struct RoundTripCase {
  const char* name;
  Bytes tag;
  bool sameSize;  // the padding takes the growth
};

TEST(TagRewrite, ConvertsLegacyFramesAndCopiesTheRest) {
  FrameOptions grouped, unsynced;
  // The group byte stands just before the encoding byte 0, so the tag holds FF 00 in a frame that
  // is not unsynchronised; dropping that zero would damage the frame.
  grouped.group = 0xFF;
  unsynced.unsync = true;
  unsynced.dataLength = true;
  // FF 00 and FF E0 are the pairs that unsynchronisation must break up, becoming FF 00 00 and FF
  // 00 E0, so a picture copied without undoing or redoing it correctly would differ.
  const Bytes picture = {0xFF, 0xD8, 0xFF, 0x00, 0xFF, 0xE0, 1, 2, 3};
  // The length 6 is explicit because the literal starts with a zero, the encoding byte; without it
  // the string would be empty.
  const std::string commentData = std::string("\0fra\xe9\0", 6) + kCafe;  // language, a legacy description
  const Bytes comment(commentData.begin(), commentData.end());
  // Returns the builder rather than the bytes, so that each case can add padding, a footer or an
  // extended header to the same frames.
  auto build = [&](Version v) {
    return TagBuilder(v)
        .frame("PRIV", {'o', 0, 0xFF, 0x00, 0xFF})
        .text("TIT2", kCafe)
        .text("TPE1", "Plain ASCII")
        .textList("TCOM", {kCafe, "Second"})
        .frame("COMM", comment)
        .picture("image/jpeg", 3, kCafe, picture);
  };
  // Converted text grows: the 15-byte title takes 18 bytes in UTF-8 and 30 in UTF-16, before any
  // byte order mark. Cases with 400 bytes of padding absorb this and keep their size; those
  // without must get longer.
  const RoundTripCase kCases[] = {
      {"ID3v2.3 with room", build(Version::V23).padding(400).build(), true},
      {"ID3v2.3 without room", build(Version::V23).build(), false},
      {"ID3v2.3 unsynchronised", build(Version::V23).unsynchronise().padding(400).build(), true},
      {"ID3v2.3 extended header", build(Version::V23).extendedHeader().padding(400).build(), true},
      {"ID3v2.4 with room", build(Version::V24).padding(400).build(), true},
      {"ID3v2.4 footer", build(Version::V24).footer().build(), false},
      {"ID3v2.4 extended header", build(Version::V24).extendedHeader().padding(400).build(), true},
      {"ID3v2.4 unsynchronised tag", build(Version::V24).unsynchronise().padding(400).build(), true},
      {"ID3v2.4 grouped, unsynchronised frames",
       TagBuilder(Version::V24).text("TIT2", kCafe, id3test::kLatin1, grouped).text("TALB", kCafe, id3test::kLatin1, unsynced)
           .padding(400).build(), true},
  };
  const PageJudge judge = TestJudge();
  for (const RoundTripCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Survey s = SurveyOf(c.tag);
    ASSERT_EQ(s.kind, Survey::kLegacyV2) << s.reason;
    Repair repair;
    std::string reason;
    ASSERT_TRUE(BuildRepair(s, "test", false, judge, &repair, &reason)) << reason;
    EXPECT_TRUE(CheckRepair(s, repair, repair.head.data(), repair.head.size(), &reason)) << reason;
    ExpectDryRunAgrees(s, judge, false);
    EXPECT_EQ(repair.head.size() == c.tag.size(), c.sameSize);
    ASSERT_FALSE(repair.changes.empty());
    // The first change is TIT2 in every case: PRIV precedes it in the shared frames but holds no
    // text to convert.
    EXPECT_EQ(repair.changes[0].after, "Caf\u00e9 \u00e0 la cr\u00e8me");
    // A second survey of the result finds nothing to convert.
    EXPECT_EQ(SurveyOf(repair.head).kind, Survey::kNoLegacy);
  }
}

TEST(TagRewrite, CheckCatchesDamage) {
  const Bytes tag = TagBuilder(Version::V23).frame("PRIV", {'o', 0, 1, 2, 3}).text("TIT2", kCafe).padding(100).build();
  const Survey s = SurveyOf(tag);
  Repair repair;
  std::string reason;
  ASSERT_TRUE(BuildRepair(s, "test", false, TestJudge(), &repair, &reason));
  // The undamaged result must pass first, so that each failure below is due to the flipped byte
  // alone.
  ASSERT_TRUE(CheckRepair(s, repair, repair.head.data(), repair.head.size(), &reason)) << reason;
  struct Damage {
    const char* name;
    size_t offset;  // of the byte flipped
  };
  // The tag header takes 10 bytes, and PRIV takes 10 of header and 5 of body, so TIT2 starts at
  // 25. These offsets index the rewritten tag and hold only while PRIV is copied unchanged in
  // first place. Within a frame, offset 7 is the low byte of the size and offset 10 the first of
  // the body.
  const size_t priv = 10, title = 10 + 15;
  const Damage kDamage[] = {
      {"a frame not converted", priv + 12},
      {"the converted text", title + 14},
      {"a frame size", title + 7},
      {"the tag's version", 3},
  };
  for (const Damage& d : kDamage) {
    SCOPED_TRACE(d.name);
    Bytes damaged = repair.head;
    // Flipping the lowest bit always changes the byte; at offset 3 it turns version 3 into 2.
    damaged[d.offset] ^= 0x01;
    EXPECT_FALSE(CheckRepair(s, repair, damaged.data(), damaged.size(), &reason));
  }
}

TEST(TagRewrite, Id3v1BecomesAnId3v23Tag) {
  Bytes file(300, 0x55);
  const Bytes v1 = id3test::MakeV1(kCafe, "Artist", "Alb\xfcm", "1999", "", 7, 17);
  file.insert(file.end(), v1.begin(), v1.end());
  const Survey s = SurveyOf(file);
  ASSERT_EQ(s.kind, Survey::kLegacyV1);
  Repair repair;
  std::string reason;
  ASSERT_TRUE(BuildRepair(s, "test", true, TestJudge(), &repair, &reason)) << reason;
  ExpectDryRunAgrees(s, TestJudge(), true);
  EXPECT_TRUE(repair.dropV1);
  // The file starts with 300 bytes of 0x55 and no ID3v2 tag, so the new tag takes the place of
  // nothing.
  EXPECT_EQ(repair.replaced, 0u);
  ASSERT_TRUE(CheckRepair(s, repair, repair.head.data(), repair.head.size(), &reason)) << reason;
  ParsedTag parsed;
  ASSERT_EQ(ParseTag(repair.head.data(), repair.head.size(), repair.head.size(), &parsed, &reason), TagRead::kParsed);
  std::vector<std::string> ids;
  for (const RawFrame& f : parsed.frames) ids.push_back(f.id);
  // The order is part of the expectation, and the empty comment passed to MakeV1 yields no frame.
  EXPECT_EQ(ids, (std::vector<std::string>{"TIT2", "TPE1", "TALB", "TYER", "TRCK", "TCON"}));
}

// Damaged tags (bytes changed at random, cut short) are refused or rewritten, and every rewrite
// built passes its own read-back check: the rewrite and the check never disagree.
TEST(TagRewrite, DamagedTagsAreRefusedOrRewrittenWhole) {
  FrameOptions grouped;
  grouped.group = 7;
  const Bytes seeds[] = {
      TagBuilder(Version::V23).text("TIT2", kCafe).frame("PRIV", {'o', 0, 0xFF}).textList("TPE1", {kCafe, "b"})
          .picture("image/png", 3, kCafe, {1, 2, 3}).padding(40).build(),
      TagBuilder(Version::V24).text("TIT2", kCafe, id3test::kLatin1, grouped).frame("COMM", {0, 'e', 'n', 'g', 0, 0xE9})
          .unsynchronise().extendedHeader().padding(40).build(),
      TagBuilder(Version::V23).text("TXXX", std::string("d\xe9sc\0v\xe0l", 9)).unsynchronise().build(),
  };
  // The fixed seed makes every run the same. One generator serves all rounds, so adding a draw or
  // a seed tag changes the inputs that follow, and a reported round is reached only by replaying
  // those before it.
  std::mt19937 random(20);
  const PageJudge judge = TestJudge();
  int rewritten = 0, refused = 0;
  for (const Bytes& seed : seeds) {
    for (int round = 0; round < 700; ++round) {
      Bytes tag = seed;
      const int changes = 1 + static_cast<int>(random() % 3);
      // A draw may hit the same position twice or repeat the old value, so up to three bytes
      // change and sometimes none.
      for (int k = 0; k < changes; ++k) tag[random() % tag.size()] = static_cast<uint8_t>(random());
      // About one tag in four is cut to between 0 and size - 1 bytes, so the empty file occurs
      // too.
      if (random() % 4 == 0) tag.resize(random() % tag.size());
      const Survey s = SurveyOf(tag);
      if (s.kind != Survey::kLegacyV2) {
        // Only refusals are counted; a tag whose damage left no legacy text is skipped without
        // counting.
        refused += s.kind == Survey::kRefused;
        continue;
      }
      ExpectDryRunAgrees(s, judge, false);
      Repair repair;
      std::string reason;
      // A build may still refuse what the survey accepted. That is allowed and counted in neither
      // total.
      if (!BuildRepair(s, "test", false, judge, &repair, &reason)) continue;
      ++rewritten;
      ASSERT_TRUE(CheckRepair(s, repair, repair.head.data(), repair.head.size(), &reason))
          << reason << " (seed " << (&seed - seeds) << ", round " << round << ")";
    }
  }
  EXPECT_GT(rewritten, 100);  // the loop exercised both outcomes
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace id3fix
