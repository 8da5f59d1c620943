/*
 * Checks String8 by reading back its text and length after construction, assignment, moving and
 * cutting. Expected values come from plain literals or from std::string, so String8 is not
 * measured against itself except in the tests of equality.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "utils/string8.h"

namespace {

using android::String8;

TEST(String8, ConstructionTable) {
  const struct {
    const char* name;
    String8 value;
    const char* text;
  } cases[] = {
      {"default", String8(), ""},
      {"null", String8(static_cast<const char*>(nullptr)), ""},
      {"text", String8("abc"), "abc"},
      {"length cuts", String8("abcdef", 3), "abc"},
      {"length stops at a NUL", String8("ab\0cd", 5), "ab"},
      {"zero length", String8("abc", 0), ""},
      {"null with length", String8(nullptr, 5), ""},
      {"raw bytes", String8("\xE9\xFF\x01"), "\xE9\xFF\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Even a String8 built from null must hand out a real pointer, which is why the null rows
    // expect "" as their text.
    ASSERT_NE(c.value.string(), nullptr);
    EXPECT_STREQ(c.value.string(), c.text);
    EXPECT_EQ(c.value.c_str(), c.value.string());
    EXPECT_EQ(c.value.length(), std::strlen(c.text));
    EXPECT_EQ(c.value.size(), c.value.length());
    EXPECT_EQ(c.value.isEmpty(), c.text[0] == '\0');
  }
}

TEST(String8, SetToItsOwnBytes) {
  String8 s("hello world");
  // The source lies inside the string's own buffer, so its bytes must survive until they are
  // copied. Offset 6 of "hello world" gives "world"; then offset 1 with 3 bytes gives "orl".
  s.setTo(s.string() + 6);
  EXPECT_STREQ(s.string(), "world");
  s.setTo(s.string() + 1, 3);
  EXPECT_STREQ(s.string(), "orl");
  s.setTo(s.string());
  EXPECT_STREQ(s.string(), "orl");
  EXPECT_EQ(s.setTo(nullptr), 0);
  EXPECT_TRUE(s.isEmpty());
}

TEST(String8, CopyAndMove) {
  String8 a("value");
  String8 b(a);
  EXPECT_TRUE(a == b);
  // Different pointers show that the copy has bytes of its own, so changing one string cannot
  // alter the other.
  EXPECT_NE(a.string(), b.string());
  String8 c(std::move(b));
  EXPECT_STREQ(c.string(), "value");
  EXPECT_STREQ(b.string(), "");  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(b.length(), 0u);
  String8 d;
  d = c;
  // Through the alias both sides of the next two assignments are the same object, which must keep
  // its text.
  String8& alias = d;
  d = std::move(alias);
  EXPECT_STREQ(d.string(), "value");
  d = alias;
  EXPECT_STREQ(d.string(), "value");
  d = String8("other");
  EXPECT_TRUE(d != c);
  d.clear();
  EXPECT_TRUE(d == String8());
  EXPECT_STREQ(d.string(), "");
}

TEST(String8, ShortAndLongTextsAcrossCopiesAndMoves) {
  // Lengths on both sides of the size kept inside the object, each moved, copied and cut.
  for (size_t length : {0u, 1u, 22u, 23u, 24u, 25u, 100u, 5000u}) {
    SCOPED_TRACE(length);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    String8 original(text.c_str());
    String8 moved(std::move(original));
    EXPECT_EQ(std::string(moved.string()), text);
    EXPECT_EQ(moved.length(), length);
    EXPECT_STREQ(original.string(), "");  // NOLINT(bugprone-use-after-move)
    String8 assigned("x");
    assigned = std::move(moved);
    EXPECT_EQ(std::string(assigned.string()), text);
    String8 copy;
    copy = assigned;
    EXPECT_EQ(std::string(copy.string()), text);
    // From its own bytes, long to short and short to short.
    copy.setTo(copy.string() + length / 2, 3);
    // For length 22 the cut starts at byte 11 and gives "lmn". For lengths 0 and 1 fewer than 3
    // bytes remain, and both setTo and substr stop at the end of the text.
    EXPECT_EQ(std::string(copy.string()), text.substr(length / 2, 3));
    // The string emptied by the earlier move must accept a new value like any other.
    original = std::move(copy);
    EXPECT_EQ(std::string(original.string()), text.substr(length / 2, 3));
  }
}

TEST(String8, EqualityComparesBytesAndLength) {
  EXPECT_TRUE(String8("abc") == String8("abc"));
  EXPECT_FALSE(String8("abc") == String8("abd"));
  EXPECT_FALSE(String8("abc") == String8("ab"));
  EXPECT_TRUE(String8() == String8(""));
}

}  // namespace
