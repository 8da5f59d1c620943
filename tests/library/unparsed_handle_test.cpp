// The queries on a handle before any parse, and after a parse that found no tag: no pairs, no
// picture (a null result, size 0, an empty MIME text that is not null), version 0.
#include <gtest/gtest.h>

#include <cstring>

#include "id3_parser.h"

namespace {

void ExpectNothing(void* h) {
  unsigned count = 77;
  EXPECT_EQ(ID3ParserGetSize(h, &count), 0u);
  EXPECT_EQ(count, 0u);
  metadata untouched{"k", "v"};
  EXPECT_EQ(ID3ParserGetTag(h, &untouched), 0);
  EXPECT_STREQ(untouched.key, "k");
  unsigned size = 1234;
  char* mime = nullptr;
  EXPECT_EQ(ID3ParserGetAlbumArt(h, &size, &mime), nullptr);
  EXPECT_EQ(size, 0u);
  ASSERT_NE(mime, nullptr);
  EXPECT_STREQ(mime, "");
  EXPECT_EQ(ID3ParserGetVersion(h), 0);
}

TEST(UnparsedHandle, AnswersNothing) {
  void* h = nullptr;
  ASSERT_EQ(ID3ParserCreatParser(&h), 0);
  ExpectNothing(h);
  // Asked twice: the same empty answers, the same MIME text.
  unsigned size = 0;
  char* first = nullptr;
  char* second = nullptr;
  ID3ParserGetAlbumArt(h, &size, &first);
  ID3ParserGetAlbumArt(h, &size, &second);
  EXPECT_EQ(first, second);
  ID3ParserDeleteParser(h);
}

TEST(UnparsedHandle, AParseThatFindsNoTagAnswersNothingEither) {
  const unsigned char noTag[200] = {0xFF, 0xFB, 0x90, 0x64};
  for (bool v2Only : {false, true}) {
    SCOPED_TRACE(v2Only ? "ParseV2" : "ParseV1");
    void* h = nullptr;
    ID3ParserCreatParser(&h);
    EXPECT_EQ(v2Only ? ID3ParserParseV2(h, noTag, sizeof noTag) : ID3ParserParseV1(h, noTag, sizeof noTag), 0);
    ExpectNothing(h);
    ID3ParserDeleteParser(h);
  }
}

}  // namespace
