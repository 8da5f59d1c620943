// The view of a whole tag: warnings, legacy text read with one page, the nine fields, the ID3v1
// section and merging it, and the JSON it prints as.
#include <gtest/gtest.h>

#include <iterator>  // size
#include <string>

#include "tag_builder.h"
#include "tag_view_json.h"
#include "view_helpers.h"

namespace id3test {
namespace {

using android::ID3;

// Puts the common fields on one line as key=value, in the order the view holds them, so a
// comparison checks order as well as content. "(v1)" marks a value that MergeV1 filled in from the
// ID3v1 tag.
std::string Common(const tagview::TagView& view) {
  std::string out;
  for (const auto& field : view.common) {
    out += (out.empty() ? "" : " ") + std::string(field.key) + "=" + field.value + (field.fromV1 ? "(v1)" : "");
  }
  return out;
}

// Each case gives the full list of warning codes, separated by spaces and in order, so an extra
// warning fails it as surely as a missing one.
TEST(TagView, Warnings) {
  FrameOptions encrypted;
  // Frames with this flag are stepped over and counted by reason: the case with two of them
  // expects "2 frames stepped over: 2 encrypted".
  encrypted.encrypt = true;
  // The tag is 10 + 16 + 111 = 137 bytes long. The "cut short" case keeps 40 of them, which leaves
  // 30 after the header, the number in its message. TIT2 ends at byte 26 and is whole; TPE1 loses
  // most of its body, hence frames-skipped beside tag-truncated.
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", "title").text("TPE1", std::string(100, 'a')).build();
  const Bytes v1 = MakeV1("v1", "", "", "", "", 1, 255);
  // When no warning is expected, firstMessageHas is not looked at.
  const struct {
    const char* name;
    Bytes bytes;
    const char* codes;
    const char* firstMessageHas;  // a part of the first warning's message
  } cases[] = {
      {"a clean tag", tag, "", ""},
      {"v2.2 with the compression flag", TagBuilder(Version::V22).text("TT2", "t").headerFlags(0x40).build(),
       "tag-rejected", "v22-compression"},
      {"a size that is not synchsafe", TagBuilder(Version::V23).text("TIT2", "t").headerSizeBytes(0, 0, 0, 0x81).build(),
       "tag-rejected", "size-not-synchsafe"},
      {"cut short", Bytes(tag.begin(), tag.begin() + 40), "tag-truncated frames-skipped", "the file holds 30"},
      {"encrypted frames", TagBuilder(Version::V24).frame("TIT2", {0, 'x'}, encrypted).frame("TPE1", {0, 'y'}, encrypted).build(),
       "frames-skipped", "2 frames stepped over: 2 encrypted"},
      {"ID3v1 beside", Concat({tag, v1}), "v1-ignored", "ID3v1"},
      {"legacy text", TagBuilder(Version::V23).text("TIT2", "\xD6\xDC\xBD\xDC\xC2\xD7").build(), "legacy-text", "1 text"},
      {"legacy text in an ID3v1 tag", MakeV1("\xD6\xDC\xBD\xDC\xC2\xD7", "\xC6\xDF\xC0\xEF\xCF\xE3", "", "", "", 0, 255),
       "legacy-text", "2 texts"},
      {"a refused tag with an ID3v1 tag read instead",
       Concat({TagBuilder(Version::V22).text("TT2", "t").headerFlags(0x40).build(), v1}), "tag-rejected", "ID3v2.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto view = View(c.bytes);
    EXPECT_EQ(Codes(view), c.codes);
    // warnings[0] must not be touched when the list is empty, as it is for the clean tag.
    if (!view.warnings.empty()) {
      EXPECT_NE(view.warnings[0].message.find(c.firstMessageHas), std::string::npos) << view.warnings[0].message;
    }
  }
}

TEST(TagView, LegacyTextOfEveryFrameReadWithOnePage) {
  // GBK in a title, a comment, a TXXX value and a CTOC child id: one page for all of them.
  const Bytes tag =
      TagBuilder(Version::V23)
          .text("TIT2", "\xD6\xDC\xBD\xDC\xC2\xD7")
          .frame("COMM", Concat({{0}, FromString("chi"), {0}, FromString("\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA\xB5\xC4\xC6\xC0\xC2\xDB")}))
          .frame("TXXX", Concat({{0}, FromString("album note"), {0}, FromString("\xC6\xDF\xC0\xEF\xCF\xE3")}))
          .text("TALB", "\xD2\xB6\xBB\xDD\xC3\xC0")
          .build();
  const auto view = View(tag);
  // The language codes and "album note" are plain ASCII and come out unchanged, while the GBK
  // bytes beside them are converted.
  EXPECT_EQ(DescribeAll(view),
            "TIT2 values=[周杰伦] / COMM language=chi description= text=中文歌曲的评论 / "
            "TXXX description=album note values=[七里香] / TALB values=[叶惠美]");
  // The common fields have an order of their own: album comes before title although TIT2 is first
  // in the tag.
  EXPECT_EQ(Common(view), "album=叶惠美 title=周杰伦");
  EXPECT_EQ(Codes(view), "legacy-text");
  // The count covers the texts that needed the page: the title, the comment, the TXXX value and
  // the album. The ASCII strings are not counted.
  EXPECT_NE(view.warnings[0].message.find("4 texts"), std::string::npos) << view.warnings[0].message;

  // Cyrillic in frames the nine fields do not read, the fields themselves ASCII.
  const auto cyrillic = View(TagBuilder(Version::V23)
                                 .text("TIT2", "Track 1")
                                 .frame("COMM", Concat({{0}, FromString("rus"), {0}, FromString("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0")}))
                                 .frame("TXXX", Concat({{0}, FromString("\xCA\xE8\xED\xEE"), {0}, FromString("\xCA\xE8\xED\xEE")}))
                                 .build());
  // The title says nothing about the page here, so it has to be found from the comment and the
  // TXXX frame. The TXXX description is converted as well as its value.
  EXPECT_EQ(DescribeAll(cyrillic),
            "TIT2 values=[Track 1] / COMM language=rus description= text=Привет мир / TXXX description=Кино values=[Кино]");

  // UTF-16 and UTF-8 frames are already Unicode: left as they are, and no warning.
  const auto unicode = View(TagBuilder(Version::V24).text("TIT2", "Café", kUtf8).text("TPE1", "Ålborg", kUtf16).build());
  // These letters lie outside ASCII, so running them through a code page would show up as changed
  // text.
  EXPECT_EQ(DescribeAll(unicode), "TIT2 values=[Café] / TPE1 values=[Ålborg]");
  EXPECT_EQ(Codes(unicode), "");
}

TEST(TagView, CommonFieldsAndId3v1) {
  // Just a title and a disc number, so that the ID3v1 tag has gaps to fill and one field, the
  // title, that it must not replace.
  const Bytes v2 = TagBuilder(Version::V24).text("TIT2", "v2 title").text("TPOS", "1/2").build();
  // A track of 7 makes MakeV1 write ID3v1.1, and genre 17 is read as Rock.
  const Bytes v1 = MakeV1("v1 title", "v1 artist", "v1 album", "1990", "c", 7, 17);
  // Not const, because MergeV1 changes the view it is given.
  auto both = View(Concat({v2, v1}));
  // Viewing alone does not mix the two tags: until MergeV1 is called, the ID3v1 values stay in
  // their own section.
  EXPECT_EQ(Common(both), "title=v2 title discnumber=1/2");
  ASSERT_TRUE(both.v1.present);
  EXPECT_EQ(both.v1.version, ID3::ID3_V1_1);
  std::string v1Fields;
  for (const auto& f : both.v1.fields) v1Fields += std::string(f.key) + "=" + f.value + " ";
  // Six fields, in the same order as the common ones; the ID3v1 comment "c" is not among them.
  EXPECT_EQ(v1Fields, "album=v1 album artist=v1 artist genre=Rock title=v1 title year=1990 tracknumber=7 ");

  // Of the six ID3v1 fields, the title is already set by the ID3v2 tag, so five are filled in.
  EXPECT_EQ(tagview::MergeV1(&both), 5u);
  // Merged values take their place in the fixed field order instead of being appended: year and
  // tracknumber land between title and discnumber.
  EXPECT_EQ(Common(both),
            "album=v1 album(v1) artist=v1 artist(v1) genre=Rock(v1) title=v2 title year=1990(v1) tracknumber=7(v1) "
            "discnumber=1/2");
  EXPECT_EQ(Codes(both), "v1-ignored");
  // The warning keeps its code after the merge, but its message now tells how many fields were
  // taken over.
  EXPECT_NE(both.warnings[0].message.find("5 fields"), std::string::npos);
  EXPECT_EQ(tagview::MergeV1(&both), 0u);  // nothing left to fill

  // Without the ID3v1 read beside, there is no section and nothing to merge.
  auto notAsked = View(Concat({v2, v1}), 0);
  EXPECT_FALSE(notAsked.v1.present);
  EXPECT_EQ(tagview::MergeV1(&notAsked), 0u);
  // An ID3v1 tag that was not asked for is not reported either.
  EXPECT_EQ(Codes(notAsked), "");

  // An ID3v1 tag alone: the section, its fields as the common ones, no frames, nothing merged.
  auto alone = View(v1);
  EXPECT_EQ(alone.version, ID3::ID3_V1_1);
  EXPECT_TRUE(alone.v1.present);
  EXPECT_TRUE(alone.frames.empty());
  // No "(v1)" marks: the ID3v1 tag is the main tag here, and the mark is for values merged into an
  // ID3v2 view.
  EXPECT_EQ(Common(alone), "album=v1 album artist=v1 artist genre=Rock title=v1 title year=1990 tracknumber=7");
  EXPECT_EQ(tagview::MergeV1(&alone), 0u);

  // The year of a v2.4 timestamp, and the v2.2 ids, as the library reads them.
  EXPECT_EQ(Common(View(TagBuilder(Version::V24).text("TDRC", "2001-02-03").build())), "year=2001");
  // In v2.2 the three-letter ids TP1 and TYE stand for artist and year.
  EXPECT_EQ(Common(View(TagBuilder(Version::V22).text("TP1", "a").text("TYE", "1999").build())), "artist=a year=1999");
}

// The nine fields are taken from the frames the view decoded, not read again: each must be the
// text the reader's getString gives for the frame its lookup by id stands on.
TEST(TagView, CommonFieldsAreTheReadersText) {
  Bytes manyValues = {0};
  // 70,000 values are more than the 65,536 a view holds. The frame's value list is therefore cut,
  // yet the common field must still equal the text the reader gives.
  for (int i = 0; i < 70000; ++i) manyValues.insert(manyValues.end(), {'a', 0});
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"values joined", TagBuilder(Version::V24).textList("TPE1", {"a", "b", "c"}, kUtf8).build()},
      {"empty values dropped", TagBuilder(Version::V24).frame("TPE1", Concat({{0}, FromString("x"), {0, 0}, FromString("y"), {0, 0}})).build()},
      {"only empty values", TagBuilder(Version::V23).frame("TIT2", {0, 0, 0}).build()},
      {"UTF-16 values with their marks", TagBuilder(Version::V23).textList("TALB", {"\xC3\xA9t\xC3\xA9", "x"}, kUtf16).build()},
      {"UTF-16BE", TagBuilder(Version::V24).text("TCOM", "\xE2\x82\xAC", kUtf16BE).build()},
      {"UTF-8 with a byte-order mark", TagBuilder(Version::V24).frame("TIT2", Concat({{3}, FromString("\xEF\xBB\xBFt")})).build()},
      {"genres resolved per value", TagBuilder(Version::V23).frame("TCON", Concat({{0}, FromString("(17)"), {0}, FromString("Pop"), {0}, FromString("(4)Disco")})).build()},
      {"v2.4 genre keywords", TagBuilder(Version::V24).textList("TCON", {"RX", "CR", "13"}).build()},
      {"genre out of range", TagBuilder(Version::V23).text("TCON", "(255)").build()},
      {"timestamp for the year", TagBuilder(Version::V24).text("TDRC", "2001-05-03").build()},
      {"timestamp that is no year", TagBuilder(Version::V23).text("TDRC", "Mar 15 1998").build()},
      {"timestamp of values", TagBuilder(Version::V24).textList("TDRC", {"1999", "2000"}).build()},
      {"year beside a timestamp", TagBuilder(Version::V23).text("TDRC", "2001").text("TYER", "1999").build()},
      {"the first of two frames", TagBuilder(Version::V23).text("TIT2", "one").text("TIT2", "two").build()},
      {"an unknown encoding", TagBuilder(Version::V23).frame("TIT2", Concat({{7}, FromString("x")})).build()},
      {"more values than a view holds", TagBuilder(Version::V23).frame("TPE2", manyValues).build()},
      {"v2.2 ids", TagBuilder(Version::V22).text("TT2", "t").text("TYE", "1999").textList("TCO", {"(1)", "x"}).build()},
      {"a v2.2 timestamp is not looked for", TagBuilder(Version::V22).text("TDA", "0102").text("TT2", "t").build()},
      {"every field", TagBuilder(Version::V23).text("TALB", "al").text("TPE1", "ar").text("TPE2", "aa").text("TCOM", "co")
                          .text("TCON", "ge").text("TIT2", "ti").text("TYER", "ye").text("TRCK", "tr").text("TPOS", "di").build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    android::sp<android::DataSource> source(new VectorSource(c.bytes));
    ID3 id3(source, false, 0, ID3::kReadV1Beside);
    // A tag the reader refuses would leave nothing to compare, so the test ends here if a case was
    // built wrongly.
    ASSERT_TRUE(id3.isValid());
    std::string expected;
    // Each row has the field's key, its v2.3/v2.4 id and its v2.2 id. The rows must stay in the
    // view's field order, because both sides are compared as one string.
    static const char* const kIds[][3] = {
        {"album", "TALB", "TAL"},     {"artist", "TPE1", "TP1"},      {"albumartist", "TPE2", "TP2"},
        {"composer", "TCOM", "TCM"},  {"genre", "TCON", "TCO"},       {"title", "TIT2", "TT2"},
        {"year", "TYER", "TYE"},      {"tracknumber", "TRCK", "TRK"}, {"discnumber", "TPOS", "TPA"}};
    for (const auto& ids : kIds) {
      // Stands on the first match, which is the frame the field must come from when there are two.
      // A lookup for TYER has to find a TDRC frame too: some year cases hold nothing else, and the
      // non-empty check below would fail without it.
      ID3::Iterator it(id3, id3.version() == ID3::ID3_V2_2 ? ids[2] : ids[1]);
      // A field without a frame is left out of the expected text; a frame with empty text still
      // adds its key and "=".
      if (it.done()) continue;
      android::String8 text;
      it.getString(&text);
      expected += (expected.empty() ? "" : " ") + std::string(ids[0]) + "=" + text.string();
    }
    // The view is made from the same reader object the lookups used, so both sides describe one
    // reading of the tag.
    const tagview::TagView view = tagview::ViewTag(id3);
    // Without this check, a case in which neither side found a field would pass by comparing two
    // empty strings.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Common(view), expected);
  }
}

// The output includes the surrounding quotes. DEL (0x7F) is escaped along with the controls below
// 0x20, and well-formed UTF-8 is copied through. In the last case FF and the lone lead byte C3
// each become one U+FFFD, so two replacements follow the "a".
TEST(TagView, JsonStrings) {
  const struct {
    const char* name;
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line ends and tab", "a\nb\r\tc", "\"a\\nb\\r\\tc\""},
      {"other controls", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"UTF-8 kept", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5", "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5\""},
      {"bytes that are not UTF-8", "a\xFF\xC3", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The function appends to its argument, so each case starts with a new string.
    std::string out;
    tagview::AppendJsonString(c.text, &out);
    EXPECT_EQ(out, c.json);
  }
}

TEST(TagView, JsonOfAWholeTag) {
  // Has one frame that reads cleanly, one with binary fields, one with a fault and an ID3v1 tag,
  // so that each section of the JSON has something in it.
  const Bytes tag = Concat({TagBuilder(Version::V23)
                                .text("TIT2", "T")
                                .frame("CHAP", Concat({FromString("c"), {0}, BigEndian32(0), BigEndian32(10),
                                                       BigEndian32(0xFFFFFFFF), BigEndian32(0xFFFFFFFF)}))
                                .frame("COMM", Concat({{0}, FromString("eng"), FromString("cut")}))
                                .build(),
                            MakeV1("x", "", "", "", "", 0, 255)});
  auto view = View(tag);
  std::string json;
  tagview::AppendJson(view, &json);
  // The sizes are body lengths: TIT2 is the encoding byte and "T" (2), CHAP is "c", its NUL and 16
  // bytes (18), COMM is 1 + 3 + 3 (7). The all-ones offsets of the CHAP are left out, and the COMM
  // keeps the language read before its fault.
  EXPECT_EQ(json,
            "{\"version\": \"ID3v2.3\", \"warnings\": [{\"code\": \"frame-malformed\", \"message\": \"1 frame with fields "
            "that lie: COMM: description has no terminator\"}, {\"code\": \"v1-ignored\", \"message\": \"an ID3v1 tag is "
            "present beside the ID3v2 tag; the ID3v2 tag is read\"}], \"fields\": [{\"key\": \"title\", \"value\": \"T\", "
            "\"source\": \"id3v2\"}], \"frames\": [{\"id\": \"TIT2\", \"size\": 2, \"values\": [\"T\"]}, {\"id\": "
            "\"CHAP\", \"size\": 18, \"element_id\": \"c\", \"start_ms\": 0, \"end_ms\": 10}, {\"id\": \"COMM\", "
            "\"size\": 7, \"language\": \"eng\", \"fault\": \"description has no terminator\"}], \"id3v1\": "
            "{\"version\": \"ID3v1\", \"fields\": [{\"key\": \"title\", \"value\": \"x\", \"source\": \"id3v1\"}]}}");
}

// One TagView built again and again (as a scanner builds one per file) holds each time what a new
// one would: no field, value, sub-frame or fault of the tag before it is left over.
TEST(TagView, ViewBuiltAgainInPlaceHoldsNothingOfTheOneBefore) {
  // The sub-frame's size of 8 is one encoding byte and the seven letters of "chapter"; of the
  // three zeros, two are its flags and the third is that encoding byte.
  const Bytes chapter = Concat({FromString("c"), {0}, BigEndian32(0), BigEndian32(10), BigEndian32(0xFFFFFFFF),
                                BigEndian32(0xFFFFFFFF), FromString("TIT2"), BigEndian32(8), {0, 0, 0},
                                FromString("chapter")});
  // Fills as many parts of a view as it can: several values, a sub-frame, a fault, a description
  // and an ID3v1 section. The length 13 is passed for "one\0two\0three" because a string built
  // from the pointer alone would end at the first NUL.
  const Bytes rich = Concat({TagBuilder(Version::V23)
                                 .text("TIT2", "a title long enough to be kept on the heap")
                                 .text("TPE1", std::string("one\0two\0three", 13))
                                 .frame("CHAP", chapter)
                                 .frame("COMM", Concat({{0}, FromString("eng"), FromString("cut")}))
                                 .frame("TXXX", Concat({{0}, FromString("key"), {0}, FromString("value")}))
                                 .build(),
                             MakeV1("x", "", "", "", "", 0, 255)});
  // Bytes above 0x7F in Latin-1 frames, so that the view has legacy texts which the next tag must
  // not inherit.
  const Bytes legacy = TagBuilder(Version::V23).text("TIT2", "caf\xe9").text("TALB", "\xc0\xe9").build();
  const Bytes small = TagBuilder(Version::V24).text("TALB", "b").frame("PCNT", BigEndian32(7)).build();
  const Bytes v1 = MakeV1("v1 title", "v1 artist", "", "", "", 3, 12);
  const Bytes rejected = TagBuilder(Version::V22).text("TT2", "t").headerFlags(0x40).build();
  // The order is what tests the reuse: the rich tag is followed by smaller, legacy and refused
  // ones, where leftovers would show, and the empty source is followed by tags that must fill the
  // view again.
  const Bytes sequence[] = {rich, small, rich, legacy, v1, rich, rejected, Bytes{}, small, rich};
  // Declared outside the loop, so each round starts with what the round before left in it.
  tagview::TagView reused;
  for (size_t i = 0; i < std::size(sequence); ++i) {
    android::sp<android::DataSource> source(new VectorSource(sequence[i]));
    android::ID3 id3(source, false, 0, ID3::kReadV1Beside);
    // This overload writes into the existing view; View() below builds a new one from the same
    // bytes for comparison.
    tagview::ViewTag(id3, &reused);
    const tagview::TagView fresh = View(sequence[i]);
    std::string reusedJson, freshJson;
    tagview::AppendJson(reused, &reusedJson);
    tagview::AppendJson(fresh, &freshJson);
    EXPECT_EQ(reusedJson, freshJson) << "tag " << i;
    EXPECT_EQ(DescribeAll(reused), DescribeAll(fresh)) << "tag " << i;
    // Compared directly as well, so a stale value here is caught whether or not it changes the
    // printed output.
    EXPECT_EQ(reused.legacyTexts, fresh.legacyTexts) << "tag " << i;
  }
  // The last tag of the sequence is the rich one, so there are frames, fields, warnings and an
  // ID3v1 section to clear.
  tagview::ClearView(&reused);
  EXPECT_TRUE(reused.frames.empty() && reused.common.empty() && reused.warnings.empty() && !reused.v1.present);
}

}  // namespace
}  // namespace id3test
