#include "utf8/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The skip reads eight bytes at a time: a high byte at every position of a word, in texts long and
// short enough for both the word loop and the byte tail, must stop it exactly there.
TEST(Utf8SkipAscii, StopsAtTheFirstHighByteWherever) {
  for (size_t n = 0; n <= 24; ++n) {
    for (size_t start = 0; start <= n; ++start) {
      for (size_t high = start; high <= n; ++high) {  // high == n: none
        std::vector<uint8_t> text(n, 'a');
        if (high < n) text[high] = 0x80;
        if (high + 1 < n) text[high + 1] = 0xFF;  // a second one after it changes nothing
        SCOPED_TRACE(testing::Message() << "n " << n << " start " << start << " high " << high);
        EXPECT_EQ(android::Utf8SkipAscii(text.data(), n, start), high);
      }
    }
  }
}

TEST(Utf8Encode, WritesTheShortestForm) {
  const struct {
    char32_t cp;
    const char* utf8;
  } cases[] = {
      {0x00, ""}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    char out[4];
    const size_t n = android::Utf8Encode(c.cp, out);
    EXPECT_EQ(std::string(out, n), c.cp == 0 ? std::string(1, '\0') : std::string(c.utf8));
    const auto* bytes = reinterpret_cast<const uint8_t*>(out);
    EXPECT_EQ(android::Utf8SequenceLength(bytes, n), n > 1 ? n : 0u);  // ASCII leads no sequence
  }
}

}  // namespace
