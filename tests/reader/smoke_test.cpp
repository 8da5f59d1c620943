/*
 * Builds one ID3v2.3 tag with a title and a UTF-16 artist, then expects a valid reader that
 * returns both texts unchanged.
 */
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

TEST(Reader, Smoke) {
  auto tag = TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist", kUtf16).build();
  auto id3 = Read(tag);
  EXPECT_TRUE(id3->isValid());
  EXPECT_EQ(id3->version(), android::ID3::ID3_V2_3);
  EXPECT_EQ(Text(*id3, "TIT2"), "Title");
  EXPECT_EQ(Text(*id3, "TPE1"), "Artist");
}

}  // namespace
}  // namespace id3test
