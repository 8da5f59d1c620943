// Only "ID3" opens an ID3v2 tag: a header with any one of its three bytes changed is no tag, and the
// ID3v1 tag at the end of the buffer is read instead.
#include <gtest/gtest.h>

#include <string>

#include "id3_parser.h"
#include "tag_builder.h"

namespace {

using id3test::Bytes;
using id3test::TagBuilder;
using id3test::Version;

TEST(HeaderMagic, EachByteOfId3Counts) {
  const Bytes v2 = TagBuilder(Version::V23).text("TIT2", "From ID3v2").padding(200).build();
  const Bytes v1 = id3test::MakeV1("From ID3v1", "", "", "", "", 0, 255);
  struct Case {
    const char* name;
    size_t index;  // the byte of "ID3" replaced, or 3 for none
    uint8_t with;
  };
  const Case kCases[] = {
      {"ID3 itself", 3, 0}, {"JD3", 0, 'J'}, {"IE3", 1, 'E'}, {"ID4", 2, '4'}, {"ID2", 2, '2'},
      {"iD3", 0, 'i'},      {"Id3", 1, 'd'}, {"ID\\0", 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes file = id3test::Concat({v2, v1});
    if (c.index < 3) file[c.index] = c.with;
    const bool tag = c.index == 3;
    void* h = nullptr;
    ID3ParserCreatParser(&h);
    EXPECT_EQ(ID3ParserParseV2(h, file.data(), static_cast<unsigned>(file.size())), tag ? 1 : 0);
    EXPECT_EQ(ID3ParserParseV1(h, file.data(), static_cast<unsigned>(file.size())), 1);
    EXPECT_EQ(ID3ParserGetVersion(h), tag ? 4 : 1);
    unsigned n = 0;
    ID3ParserGetSize(h, &n);
    ASSERT_EQ(n, tag ? 2u : 1u);  // ParseV2 added its title only when it found the tag
    metadata m[2];
    ID3ParserGetTag(h, m);
    EXPECT_STREQ(m[n - 1].value, tag ? "From ID3v2" : "From ID3v1");
    ID3ParserDeleteParser(h);
  }
}

}  // namespace
