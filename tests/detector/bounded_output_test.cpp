// The detector's output side: every conversion writes through a bounded writer, and under
// AddressSanitizer a write past a value handed out is reported, not hidden in the next value.
#include <gtest/gtest.h>

#include <cstring>  // strlen
#include <string>

#include "code_page.h"
#include "legacy_converter.h"
#include "media_library/character_encoding_detector.h"
#include "utf8/byte_writer.h"
#include "utf8/utf8.h"

#if defined(__SANITIZE_ADDRESS__)
#define ID3P_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ID3P_TEST_ASAN 1
#endif
#endif

namespace {

using android::ByteWriter;
using android::encoding::CodePage;
using android::encoding::LegacyConverter;

const struct ConversionCase {
  const char* name;
  CodePage page;
  std::string bytes;
} kConversionCases[] = {
    {"GBK from the tables", CodePage::kGb18030, "A\xD6\xDC\xBD\xDC" "b\xC2\xD7"},
    {"a lead cut off by the end, one U+FFFD from the tables", CodePage::kGb18030, "ab\xD6\xDC\xD6"},
    {"GB18030 four-byte forms, through ICU", CodePage::kGb18030, "\x81\x30\x81\x30x\x95\x32\x82\x36"},
    {"EUC-JP three-byte form, through ICU", CodePage::kEucJp, "\xA4\xA2\x8F\xB0\xA1z"},
    {"bytes that do not decode, through ICU", CodePage::kShiftJis, "\x82\xA0\xA0\x85\x40q"},
    {"a single-byte page", CodePage::kWindows1251, "\xCA\xE8\xED\xEE 1"},
};

// At every capacity short of the whole conversion the converter refuses, having written whole
// characters only, a beginning of the whole conversion, and not one byte past its room.
TEST(LegacyConverter, NeverWritesPastTheRoom) {
  constexpr char kCanary = '\x5A';
  for (const ConversionCase& c : kConversionCases) {
    SCOPED_TRACE(c.name);
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    LegacyConverter converter(c.page);
    std::string full(LegacyConverter::MaxOutput(c.bytes.size()), '\0');
    ByteWriter whole(&full[0], full.size());
    ASSERT_TRUE(converter.convert(data, c.bytes.size(), &whole));
    full.resize(whole.size());
    ASSERT_NE(android::Utf8SkipAscii(reinterpret_cast<const uint8_t*>(full.data()), full.size(), 0), full.size());
    for (size_t capacity = 0; capacity < full.size(); ++capacity) {
      SCOPED_TRACE(capacity);
      std::string buffer(capacity + 8, kCanary);
      ByteWriter writer(&buffer[0], capacity);
      EXPECT_FALSE(converter.convert(data, c.bytes.size(), &writer));
      EXPECT_LE(writer.size(), capacity);
      EXPECT_EQ(buffer.substr(capacity), std::string(8, kCanary));
      EXPECT_EQ(full.compare(0, writer.size(), buffer, 0, writer.size()), 0);
      EXPECT_TRUE(android::IsWellFormedUtf8(reinterpret_cast<const uint8_t*>(buffer.data()), writer.size()));
    }
  }
}

// A conversion from the tables that gives up (room, or text only ICU converts) leaves the writer
// as it found it, so that the ICU conversion after it starts where it did.
TEST(ConvertToUtf8, GivingUpLeavesTheWriterAsItWas) {
  for (const ConversionCase& c : kConversionCases) {
    SCOPED_TRACE(c.name);
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    std::string buffer(LegacyConverter::MaxOutput(c.bytes.size()) + 2, '\0');
    for (size_t capacity : {buffer.size(), size_t{4}}) {
      ByteWriter writer(&buffer[0], capacity);
      ASSERT_TRUE(writer.append("<>", 2));
      if (!android::encoding::ConvertToUtf8(c.page, data, c.bytes.size(), &writer)) {
        EXPECT_EQ(std::string(writer.data(), writer.size()), "<>");
      }
    }
  }
}

#ifdef ID3P_TEST_ASAN
// Values kept as they are and values converted, each followed by another value in the arena; and
// one too long for a shared block, on its own.
TEST(CharacterEncodingDetectorDeathTest, SanitizerReportsAWritePastAValue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"ASCII, kept", "Abbey Road"},
      {"GBK, converted", "\xD6\xDC\xBD\xDC\xC2\xD7"},
      {"windows-1252, converted", "Caf\xE9 del Mar"},
      {"long enough for a block of its own", std::string(700, 'a') + "\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    android::CharacterEncodingDetector detector;
    detector.addTag("album", "Before");
    detector.addTag("title", c.value.c_str());
    detector.addTag("artist", "After");
    detector.detectAndConvert();
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(detector.getTag(1, &name, &value), 0);
    volatile char* text = const_cast<char*>(value);
    const size_t n = strlen(value);
    text[n] = '\0';  // its own terminator is its own
    EXPECT_DEATH(text[n + 1] = 'x', "AddressSanitizer");
  }
}
#endif

}  // namespace
