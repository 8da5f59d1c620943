// Frames whose flags announce fields (a decompressed size, a group byte, a data-length indicator)
// that their body is too short to hold, or that leave no content after them. Such a frame cannot be
// read: the walk goes on, and a later frame of the same id answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "id3_parser.h"
#include "tag_builder.h"

namespace {

using id3test::Bytes;
using id3test::FrameOptions;
using id3test::TagBuilder;
using id3test::Version;

struct Case {
  const char* name;
  Version version;
  uint16_t flags;
  Bytes body;  // everything after the frame header
};

const Case kCases[] = {
    {"v2.3 compression, three of the four size bytes", Version::V23, 0x0080, {0, 0, 0}},
    {"v2.3 compression, the size and no stream", Version::V23, 0x0080, {0, 0, 0, 9}},
    {"v2.3 encryption, the method byte only", Version::V23, 0x0040, {0x80}},
    {"v2.3 grouping, the group byte only", Version::V23, 0x0020, {7}},
    {"v2.3 compression and grouping, no group byte", Version::V23, 0x00A0, {0, 0, 0, 9}},
    {"v2.4 grouping, the group byte only", Version::V24, 0x0040, {7}},
    {"v2.4 data length, three of its four bytes", Version::V24, 0x0001, {0, 0, 0}},
    {"v2.4 data length and nothing after it", Version::V24, 0x0001, {0, 0, 0, 5}},
    {"v2.4 grouping and data length, cut", Version::V24, 0x0041, {7, 0, 0}},
    {"v2.4 compression, the data length and no stream", Version::V24, 0x0009, {0, 0, 0, 5}},
    {"v2.4 unsynchronised, group byte only", Version::V24, 0x0042, {0xFF, 0x00}},
};

struct Pairs {
  int result;
  int version;
  std::vector<std::pair<std::string, std::string>> values;
};

Pairs Parse(const Bytes& tag) {
  void* h = nullptr;
  ID3ParserCreatParser(&h);
  Pairs out;
  out.result = ID3ParserParseV1(h, tag.data(), static_cast<unsigned>(tag.size()));
  out.version = ID3ParserGetVersion(h);
  unsigned n = 0;
  ID3ParserGetSize(h, &n);
  std::vector<metadata> records(n);
  if (n) ID3ParserGetTag(h, records.data());
  for (const metadata& m : records) out.values.emplace_back(m.key, m.value);
  ID3ParserDeleteParser(h);
  return out;
}

TEST(CutFlagFields, FrameIsUnreadableAndTheNextOneAnswers) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameOptions raw;
    raw.flags = c.flags;
    const Bytes tag = TagBuilder(c.version)
                          .frame("TIT2", c.body, raw)
                          .text("TIT2", "Second")
                          .text("TPE1", "Artist")
                          .build();
    const Pairs p = Parse(tag);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.version, c.version == Version::V23 ? 4 : 5);
    const std::vector<std::pair<std::string, std::string>> expected = {{"artist", "Artist"}, {"title", "Second"}};
    EXPECT_EQ(p.values, expected);
  }
}

// The same frames as the tag's only title: the key is absent, not present with an empty value.
TEST(CutFlagFields, AloneTheyGiveNoPair) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameOptions raw;
    raw.flags = c.flags;
    const Pairs p = Parse(TagBuilder(c.version).frame("TIT2", c.body, raw).text("TALB", "Album").build());
    EXPECT_EQ(p.result, 1);
    const std::vector<std::pair<std::string, std::string>> expected = {{"album", "Album"}};
    EXPECT_EQ(p.values, expected);
  }
}

}  // namespace
