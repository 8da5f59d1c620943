// Text of frames: the four encodings, terminators, lists, undecodable units.
#include <gtest/gtest.h>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

// An expected "" means that the frame was found but holds no text; a missing frame would give
// nullopt, which does not compare equal to it.
struct TextCase {
  const char* name;
  Bytes body;  // the frame's body: encoding byte and text
  const char* expected;
};

// Latin-1 bytes pass through unconverted, so E9 stays one byte. List values are joined with " / "
// and empty ones dropped. UTF-16 without a mark is little-endian, but a later value without one
// keeps the order of the value before it. The units D83C DFB5 combine to U+1F3B5, written F0 9F 8E
// B5. An unpaired surrogate or a stray byte becomes EF BF BD, and in bad UTF-8 each byte does: the
// cut sequence E2 82 gives two. Some literals are split because a hex escape would swallow a
// following "a" or "b".
const TextCase kTextCases[] = {
    {"latin-1 bytes as they stand", {0, 'c', 'a', 'f', 0xE9}, "caf\xE9"},
    {"legacy code page bytes untouched", {0, 0xCA, 0xE8, 0xED, 0xEE}, "\xCA\xE8\xED\xEE"},
    {"latin-1 terminator dropped", {0, 'a', 'b', 0}, "ab"},
    {"latin-1 many terminators dropped", {0, 'a', 'b', 0, 0, 0}, "ab"},
    {"latin-1 list joined", {0, 'a', 0, 'b', 0, 'c', 0}, "a / b / c"},
    {"latin-1 empty values skipped", {0, 0, 'a', 0, 0, 'b'}, "a / b"},
    {"encoding byte alone", {0}, ""},
    {"terminator alone", {0, 0}, ""},
    {"UTF-16 little-endian mark", {1, 0xFF, 0xFE, 'H', 0, 'i', 0}, "Hi"},
    {"UTF-16 big-endian mark", {1, 0xFE, 0xFF, 0, 'H', 0, 'i'}, "Hi"},
    {"UTF-16 without a mark is little-endian", {1, 'H', 0, 'i', 0}, "Hi"},
    {"UTF-16 non-ASCII", {1, 0xFF, 0xFE, 0x1A, 0x04, 0x38, 0x04}, "\xD0\x9A\xD0\xB8"},
    {"UTF-16 surrogate pair", {1, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF}, "\xF0\x9F\x8E\xB5"},
    {"UTF-16 lone high surrogate", {1, 0xFF, 0xFE, 0x3C, 0xD8, 'a', 0}, "\xEF\xBF\xBD" "a"},
    {"UTF-16 high surrogate at the end", {1, 0xFF, 0xFE, 'a', 0, 0x3C, 0xD8}, "a\xEF\xBF\xBD"},
    {"UTF-16 lone low surrogate", {1, 0xFF, 0xFE, 0xB5, 0xDF, 'a', 0}, "\xEF\xBF\xBD" "a"},
    {"UTF-16 terminator dropped", {1, 0xFF, 0xFE, 'a', 0, 0, 0}, "a"},
    {"UTF-16 list, a mark per value", {1, 0xFF, 0xFE, 'a', 0, 0, 0, 0xFE, 0xFF, 0, 'b', 0, 0}, "a / b"},
    {"UTF-16 list, second value without mark", {1, 0xFE, 0xFF, 0, 'a', 0, 0, 'b', 0}, "a / b"},
    {"UTF-16 odd length: half a terminator", {1, 0xFF, 0xFE, 'a', 0, 0}, "a"},
    {"UTF-16 odd length: a stray byte", {1, 0xFF, 0xFE, 'a', 0, 'b'}, "a\xEF\xBF\xBD"},
    {"UTF-16 mark alone", {1, 0xFF, 0xFE}, ""},
    {"UTF-16 one byte", {1, 0xFF}, "\xEF\xBF\xBD"},
    {"UTF-16 zero-width no-break space inside stays", {1, 0xFF, 0xFE, 'a', 0, 0xFF, 0xFE}, "a\xEF\xBB\xBF"},
    {"UTF-16BE", {2, 0, 'H', 0x04, 0x1A}, "H\xD0\x9A"},
    {"UTF-16BE terminated list", {2, 0, 'a', 0, 0, 0, 'b', 0, 0}, "a / b"},
    {"UTF-16BE with a mark anyway", {2, 0xFE, 0xFF, 0, 'a'}, "a"},
    {"UTF-8", {3, 0xD0, 0x9A, 'x', 0xE2, 0x82, 0xAC}, "\xD0\x9Ax\xE2\x82\xAC"},
    {"UTF-8 list", {3, 'a', 0, 'b', 0}, "a / b"},
    {"UTF-8 mark dropped", {3, 0xEF, 0xBB, 0xBF, 'a'}, "a"},
    {"UTF-8 invalid byte", {3, 'a', 0xE9, 'b'}, "a\xEF\xBF\xBD" "b"},
    {"UTF-8 overlong", {3, 0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"UTF-8 encoded surrogate", {3, 0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"UTF-8 cut sequence", {3, 'a', 0xE2, 0x82}, "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"unknown encoding 4", {4, 'a', 'b'}, ""},
    {"unknown encoding 0xFF", {0xFF, 'a', 'b'}, ""},
};

// The bodies go in through frame(), so the builder's own text encoder cannot hide a reader error.
// Encodings 2 and 3 came with ID3v2.4 but are expected to work in all three versions.
TEST(Text, DecodesEveryEncoding) {
  for (Version v : {Version::V22, Version::V23, Version::V24}) {
    const char* id = v == Version::V22 ? "TT2" : "TIT2";
    for (const auto& c : kTextCases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Text(TagBuilder(v).frame(id, c.body).build(), id), c.expected);
    }
  }
}

TEST(Text, WriterEncodingsRoundTrip) {
  // Latin-1 is left out below because it cannot hold the dash, the Japanese or the last character,
  // which takes a surrogate pair in UTF-16 and four bytes in UTF-8.
  const std::string text = "Sigur R\xC3\xB3s \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5";
  for (Encoding e : {kUtf16, kUtf16BE, kUtf8}) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_EQ(Text(TagBuilder(Version::V24).text("TIT2", text, e).build(), "TIT2"), text);
    EXPECT_EQ(Text(TagBuilder(Version::V24).textList("TPE1", {"One", text}, e).build(), "TPE1"), "One / " + text);
  }
  // utf16BigEndian() has to come before textList(), which encodes its values at once with the
  // setting of that moment.
  EXPECT_EQ(Text(TagBuilder(Version::V23).utf16BigEndian().textList("TIT2", {text, "x"}, kUtf16).build(), "TIT2"),
            text + " / x");
}

// The zero between the description "d" and the value "v" is read as a list separator.
TEST(Text, AnyFrameReadsAsText) {
  // The library asks text frames only; other frames answer their bytes read as a text frame.
  EXPECT_EQ(Text(TagBuilder(Version::V23).frame("TXXX", {0, 'd', 0, 'v'}).build(), "TXXX"), "d / v");
}

}  // namespace
}  // namespace id3test
