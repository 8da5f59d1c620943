#include "utf8/byte_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using android::ByteWriter;

constexpr char kCanary = '\x5A';
// Not a constant to the compiler, which would otherwise warn of a copy that size.
volatile size_t gHugeLength = SIZE_MAX;

// Each step is tried on a writer of capacity 5 holding "ab"; a refused one leaves size and bytes
// as they were, an accepted one appends exactly its bytes; nothing lands past the capacity.
TEST(ByteWriter, RefusedAppendChangesNothing) {
  const struct {
    const char* name;
    bool (*step)(ByteWriter*);
    bool accepted;
    const char* after;
  } cases[] = {
      {"one byte", [](ByteWriter* w) { return w->put('c'); }, true, "abc"},
      {"bytes up to the capacity", [](ByteWriter* w) { return w->append("cde", 3); }, true, "abcde"},
      {"one byte too many", [](ByteWriter* w) { return w->append("cdef", 4); }, false, "ab"},
      {"a length that wraps the sum", [](ByteWriter* w) { return w->append("c", gHugeLength); }, false, "ab"},
      {"nothing", [](ByteWriter* w) { return w->append(nullptr, 0); }, true, "ab"},
      {"a three-byte character", [](ByteWriter* w) { return w->appendCodePoint(0x20AC); }, true, "ab\xE2\x82\xAC"},
      {"a four-byte character, one byte short", [](ByteWriter* w) { return w->appendCodePoint(0x1F3B5); },
       false, "ab"},
      {"truncate forgets the tail", [](ByteWriter* w) { w->truncate(1); return true; }, true, "a"},
      {"truncate never grows", [](ByteWriter* w) { w->truncate(4); return true; }, true, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer(8, kCanary);
    ByteWriter writer(&buffer[0], 5);
    ASSERT_TRUE(writer.append("ab", 2));
    EXPECT_EQ(c.step(&writer), c.accepted);
    EXPECT_EQ(std::string(writer.data(), writer.size()), c.after);
    EXPECT_EQ(buffer.substr(5), std::string(3, kCanary));
    if (!c.accepted) {
      EXPECT_EQ(buffer.substr(2, 3), std::string(3, kCanary));
    }
  }
}

// Characters are encoded in place while the room holds the longest form, and through a copy near
// the end: at every capacity the writer fills with whole characters up to the last that fits.
TEST(ByteWriter, FillsWithWholeCharactersAtEveryCapacity) {
  const struct {
    char32_t cp;
    const char* utf8;
  } characters[] = {{0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F3B5, "\xF0\x9F\x8E\xB5"}};
  for (const auto& c : characters) {
    const std::string one(c.utf8);
    for (size_t capacity = 0; capacity <= 13; ++capacity) {
      SCOPED_TRACE(testing::Message() << one.size() << "-byte character, capacity " << capacity);
      std::string buffer(capacity + 4, kCanary);
      ByteWriter writer(&buffer[0], capacity);
      size_t count = 0;
      while (writer.appendCodePoint(c.cp)) ++count;
      EXPECT_EQ(count, capacity / one.size());
      std::string expected;
      for (size_t i = 0; i < count; ++i) expected += one;
      EXPECT_EQ(std::string(writer.data(), writer.size()), expected);
      EXPECT_EQ(buffer.substr(writer.size()), std::string(capacity + 4 - writer.size(), kCanary));
    }
  }
}

TEST(ByteWriter, FullWriterRefusesEveryByte) {
  char none[1] = {kCanary};
  ByteWriter writer(none, 0);
  EXPECT_FALSE(writer.put('a'));
  EXPECT_FALSE(writer.appendCodePoint('a'));
  EXPECT_TRUE(writer.append("", 0));
  EXPECT_EQ(writer.size(), 0u);
  EXPECT_EQ(none[0], kCanary);
}

}  // namespace
