// Iteration over every frame of a tag (a null id) and over the frames of one id (next()).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

using android::ID3;

// Holds its own copies of the id and the bytes, because the vector that Walk returns outlives the
// iterator it was filled from, and the table tests below also pass it a reader made within the
// same statement.
struct Seen {
  std::string id;
  Bytes data;
};

// Every frame the null-id iterator stands on, with its content copied out.
std::vector<Seen> Walk(const ID3& id3) {
  std::vector<Seen> seen;
  // done() is asked before each step, so getID and getData are called here just while the iterator
  // stands on a frame.
  for (ID3::Iterator it(id3, nullptr); !it.done(); it.next()) {
    android::String8 id;
    it.getID(&id);
    size_t length = 0;
    const uint8_t* data = it.getData(&length);
    // The id is copied by length, not up to a NUL, so a padding NUL left in an id would show up in
    // the comparison.
    seen.push_back({std::string(id.string(), id.length()), Bytes(data, data + length)});
  }
  return seen;
}

// Joins the ids with single spaces. No frames give an empty string, which is what the padding-only
// case expects.
std::string Ids(const std::vector<Seen>& seen) {
  std::string out;
  for (const Seen& s : seen) out += (out.empty() ? "" : " ") + s.id;
  return out;
}

TEST(FrameIteration, EveryReadableFrameInTagOrder) {
  FrameOptions encrypted, compressed, v24compressed, grouped;
  encrypted.encrypt = true;
  compressed.compress = true;
  v24compressed.compress = true;
  grouped.group = 7;
  // A comment body: encoding byte 0, the language, an empty description closed by its NUL, then
  // the text.
  const Bytes comm = Concat({{0}, FromString("eng"), {0}, FromString("note")});
  const Bytes payload = FromString("payload bytes payload bytes");
  // The second case writes six frames and expects four ids: the encrypted PRIV and the empty TXXX
  // drop out, while the compressed PRIV and the second TIT2 stay. In the overrun case the TPE1
  // header claims 500 bytes and a single one follows, so the walk stops after TIT2.
  const struct {
    const char* name;
    Bytes tag;
    const char* ids;
  } cases[] = {
      {"v2.2 ids", TagBuilder(Version::V22).text("TT2", "a").frame("COM", comm).text("TP1", "b").build(), "TT2 COM TP1"},
      {"v2.3, duplicates kept, unreadable and empty frames left out",
       TagBuilder(Version::V23)
           .text("TIT2", "a")
           .frame("COMM", comm)
           .frame("PRIV", payload, encrypted)
           .frame("TXXX", {})
           .frame("PRIV", payload, compressed)
           .text("TIT2", "again")
           .build(),
       "TIT2 COMM PRIV TIT2"},
      {"v2.4 with flags", TagBuilder(Version::V24).frame("PRIV", payload, v24compressed).frame("PRIV", payload, grouped).build(),
       "PRIV PRIV"},
      {"a NUL-padded v2.2 id as the id it stands for", TagBuilder(Version::V23).text("TP1", "x").text("TIT2", "t").build(),
       "TPE1 TIT2"},
      {"an odd id stepped over", TagBuilder(Version::V23).text("Date", "x").text("TIT2", "t").build(), "TIT2"},
      {"a frame past the tag's end ends the walk",
       TagBuilder(Version::V23).text("TIT2", "t").raw(Concat({FromString("TPE1"), BigEndian32(500), {0, 0}, {0}})).build(),
       "TIT2"},
      {"no frames", TagBuilder(Version::V24).padding(40).build(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ids(Walk(*Read(c.tag))), c.ids);
  }
}

TEST(FrameIteration, DataIsTheDecodedContent) {
  // The content holds FF 00 and FF E0, two pairs that unsynchronisation changes by putting a 00
  // after the FF. Content that had not been restored would be longer than these 11 bytes and fail
  // the comparison.
  const Bytes payload = Concat({FromString("owner"), {0}, {0xFF, 0x00, 0xFF, 0xE0, 0x12}});
  FrameOptions compressed, unsync, dataLength, all;
  compressed.compress = true;
  unsync.unsync = true;
  dataLength.dataLength = true;
  // With the group byte set below as well, the frame carries a group byte and a data length ahead
  // of content that is both compressed and unsynchronised. All of it has to be gone from what
  // getData returns.
  all.compress = all.unsync = all.dataLength = true;
  all.group = 3;
  const struct {
    const char* name;
    Bytes tag;
  } cases[] = {
      {"v2.3 plain", TagBuilder(Version::V23).frame("PRIV", payload).build()},
      {"v2.3 tag unsynchronised", TagBuilder(Version::V23).frame("PRIV", payload).unsynchronise().build()},
      {"v2.3 compressed", TagBuilder(Version::V23).frame("PRIV", payload, compressed).build()},
      {"v2.4 frame unsynchronised", TagBuilder(Version::V24).frame("PRIV", payload, unsync).build()},
      {"v2.4 data length indicator", TagBuilder(Version::V24).frame("PRIV", payload, dataLength).build()},
      {"v2.4 every flag", TagBuilder(Version::V24).frame("PRIV", payload, all).build()},
      {"v2.2 tag unsynchronised", TagBuilder(Version::V22).frame("PRV", payload).unsynchronise().build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto seen = Walk(*Read(c.tag));
    // Has to be an ASSERT, since the next check indexes seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, payload);
  }
}

TEST(FrameIteration, NextStaysOnTheId) {
  const Bytes tag = TagBuilder(Version::V23)
                        .text("TIT2", "one")
                        .text("TPE1", "artist")
                        .text("TIT2", "two")
                        .text("TIT2", "three")
                        .build();
  auto id3 = Read(tag);
  std::vector<std::string> texts;
  // With an id given, next() passes over the TPE1 between the first and second TIT2 and keeps the
  // tag's order.
  for (ID3::Iterator it(*id3, "TIT2"); !it.done(); it.next()) {
    android::String8 text;
    it.getString(&text);
    texts.emplace_back(text.string());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three"}));

  // The year stand-in walks the timestamps, each read as its year.
  auto years = Read(TagBuilder(Version::V24).text("TDRC", "1999-01-02").text("TDRC", "2001").build());
  // The tag holds no TYER frame, so both the iterator and the Text lookup have to answer from
  // TDRC.
  ID3::Iterator year(*years, "TYER");
  year.next();
  ASSERT_FALSE(year.done());
  // Text does its own lookup and answers from the first TDRC, while the iterator already stands on
  // the second.
  EXPECT_EQ(Text(*years, "TYER"), "1999");
  android::String8 text;
  year.getString(&text);
  EXPECT_STREQ(text.string(), "2001");
}

TEST(FrameIteration, DoneGivesNothing) {
  auto id3 = Read(TagBuilder(Version::V23).text("TIT2", "t").build());
  ID3::Iterator it(*id3, "TPE1");
  ASSERT_TRUE(it.done());
  it.next();  // harmless once done
  // The id and the length start with values that are wrong for a finished iterator, so a call that
  // left its output untouched would fail: getID must clear the string and getData must store 0.
  android::String8 id("unset");
  it.getID(&id);
  EXPECT_EQ(id.length(), 0u);
  size_t length = 7;
  EXPECT_EQ(it.getData(&length), nullptr);
  EXPECT_EQ(length, 0u);

  auto none = Read(FromString("not a tag at all"));
  EXPECT_TRUE(ID3::Iterator(*none, nullptr).done());
}

TEST(FrameIteration, Id3v1FieldsAsFrames) {
  // The empty third field yields no frame, and the comment is not among the ids expected either.
  // Numbers come out as text: track 4 as "4" and genre 17 by its name, "Rock".
  auto id3 = Read(MakeV1("Title", "Artist", "", "1999", "comment", 4, 17));
  const auto seen = Walk(*id3);
  EXPECT_EQ(Ids(seen), "TIT2 TPE1 TYER TRCK TCON");
  EXPECT_EQ(seen[0].data, FromString("Title"));
  EXPECT_EQ(seen[3].data, FromString("4"));
  EXPECT_EQ(seen[4].data, FromString("Rock"));
}

}  // namespace
}  // namespace id3test
