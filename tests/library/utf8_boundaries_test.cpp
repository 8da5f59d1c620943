// UTF-8 frames (encoding 3) at the edges of well-formedness: the first and last code point of each
// sequence length, the surrogate gap, overlong forms, leads that start nothing. Well-formed text
// comes out as written; each byte that starts no well-formed sequence becomes one U+FFFD (for
// these inputs, per byte and per maximal ill-formed part agree). Each case is read alone and
// followed by a stray 0xFF, so that both the reader's pass-through of valid text and its decoder
// see it.
#include <gtest/gtest.h>

#include <string>

#include "id3_parser.h"
#include "tag_builder.h"

namespace {

using id3test::Bytes;
using id3test::TagBuilder;
using id3test::Version;

#define R "\xEF\xBF\xBD"  // U+FFFD

struct Case {
  const char* name;
  const char* text;
  const char* expected;
};

const Case kCases[] = {
    {"U+0080, first of two bytes", "\xC2\x80", "\xC2\x80"},
    {"U+07FF, last of two bytes", "\xDF\xBF", "\xDF\xBF"},
    {"U+0800, first of three bytes", "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {"U+D7FF, before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"U+E000, after the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
    {"U+FFFF, last of three bytes", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
    {"U+10000, first of four bytes", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"C0 and C1 start nothing", "\xC0\x80\xC1\xBF", R R R R},
    {"overlong three-byte form", "\xE0\x80\x80", R R R},
    {"overlong four-byte form", "\xF0\x80\x80\x80", R R R R},
    {"high surrogate encoded", "\xED\xA0\x80", R R R},
    {"past U+10FFFF", "\xF4\x90\x80\x80", R R R R},
    {"F5 and FF start nothing", "\xF5\x80\xFF", R R R},
    {"lone continuation bytes", "\x80\xBF", R R},
};

std::string Title(const Bytes& body) {
  const Bytes tag = TagBuilder(Version::V24).frame("TIT2", body).build();
  void* h = nullptr;
  ID3ParserCreatParser(&h);
  std::string title = "(none)";
  if (ID3ParserParseV1(h, tag.data(), static_cast<unsigned>(tag.size())) == 1) {
    unsigned n = 0;
    ID3ParserGetSize(h, &n);
    metadata m[9];
    if (n == 1) {
      ID3ParserGetTag(h, m);
      title = m[0].value;
    }
  }
  ID3ParserDeleteParser(h);
  return title;
}

TEST(Utf8Boundaries, WellFormedStaysAndEachBadByteIsReplaced) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("a") + c.text + "z";
    const std::string expected = std::string("a") + c.expected + "z";
    Bytes body = {3};
    body.insert(body.end(), text.begin(), text.end());
    EXPECT_EQ(Title(body), expected);
    body.push_back(0xFF);
    EXPECT_EQ(Title(body), expected + R);
  }
}

#undef R

}  // namespace
