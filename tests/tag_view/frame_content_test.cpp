// The content of each frame kind, decoded; and frames whose fields lie.
#include <gtest/gtest.h>

#include <string>

#include "tag_builder.h"
#include "view_helpers.h"

namespace id3test {
namespace {

// One zero byte, which serves as the Latin-1 encoding byte or as a one-byte terminator, depending
// on where it stands in a body. S() adds no terminator, so a Z() has to follow each string that
// needs one.
Bytes Z() { return {0}; }
// Two zero bytes, used as the flags of a hand-written frame header. As a UTF-16 terminator the
// cases use EncodeText with its terminate argument instead.
Bytes Z2() { return {0, 0}; }
Bytes S(const std::string& text) { return FromString(text); }

// In the expected text, frames are separated by " / ", the values of a list by "|" inside square
// brackets, sub-frames stand in braces, and a fault follows "!".
struct FrameCase {
  const char* name;
  Bytes tag;
  const char* expected;  // DescribeAll of the view
};

// Uses EXPECT rather than ASSERT, so a failing case does not stop the ones after it; the trace
// puts the case's name into the failure output.
void Check(const FrameCase& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(DescribeAll(View(c.tag)), c.expected);
}

// A chapter: element id, start and end times, unused offsets, then sub-frames as given.
Bytes Chapter(const std::string& element, uint32_t start, uint32_t end, const Bytes& subFrames) {
  // Both offsets are written as 0xFFFFFFFF, and the expected texts then show no offsets; the v2.4
  // CHAP case writes 3 and 4 there and gets start_offset and end_offset. Ahead of the sub-frames
  // the body takes the element id, its NUL and 16 bytes, so 18 bytes for the id "c".
  return Concat({S(element), Z(), BigEndian32(start), BigEndian32(end), BigEndian32(0xFFFFFFFF),
                 BigEndian32(0xFFFFFFFF), subFrames});
}

// A v2.3 frame header and body, as sub-frames are written.
Bytes SubFrame(const std::string& id, const Bytes& body) {
  // The id is copied as given, neither cut nor padded, so it must have four characters. The size
  // is a plain big-endian number that leaves out the 10-byte header; below 128 it has the same
  // bytes as a synchsafe size.
  return Concat({S(id), BigEndian32(static_cast<uint32_t>(body.size())), Z2(), body});
}

// One table row per kind of frame, compared as flat text. Some results are worked out from the
// bytes: the POPM counter 01 00 02 is big-endian of any width up to the limit, so 65536 + 2 =
// 65538; the genre "17" becomes Rock, while "(8)Jazz Fusion" keeps the text after the parenthesis;
// CTOC flags 0x03 set both top_level and ordered. A UFID identifier is shown as text when
// printable and as hex otherwise, and pictures, PRIV and GEOB give the length of their data, not
// the data.
TEST(FrameContent, EachKind) {
  // The length of 40 comes back as data_size=40 in the three cases that use this picture, which
  // checks that the description's terminator is not counted as image data.
  const Bytes png = FakePng(40);
  const FrameCase cases[] = {
      {"text", TagBuilder(Version::V23).text("TIT2", "Title").build(), "TIT2 values=[Title]"},
      {"v2.4 list in UTF-8", TagBuilder(Version::V24).textList("TPE1", {"A", "B\xC3\xA9", "C"}, kUtf8).build(),
       "TPE1 values=[A|B\xC3\xA9|C]"},
      {"UTF-16 list, a mark per value", TagBuilder(Version::V23).textList("TPE1", {"one", "two"}, kUtf16).build(),
       "TPE1 values=[one|two]"},
      {"genres resolved per value", TagBuilder(Version::V24).textList("TCON", {"17", "(8)Jazz Fusion", "RX"}).build(),
       "TCON values=[Rock|Jazz Fusion|Remix]"},
      {"TXXX", TagBuilder(Version::V23).frame("TXXX", Concat({Z(), S("REPLAYGAIN_TRACK_GAIN"), Z(), S("-6.5 dB")})).build(),
       "TXXX description=REPLAYGAIN_TRACK_GAIN values=[-6.5 dB]"},
      {"TXXX with two values in UTF-16",
       TagBuilder(Version::V24).frame("TXXX", Concat({{1}, EncodeText("d", kUtf16, true), EncodeText("x", kUtf16, true),
                                                      EncodeText("y", kUtf16)})).build(),
       "TXXX description=d values=[x|y]"},
      {"COMM in UTF-16",
       TagBuilder(Version::V23).frame("COMM", Concat({{1}, S("eng"), EncodeText("desc", kUtf16, true),
                                                      EncodeText("the text", kUtf16)})).build(),
       "COMM language=eng description=desc text=the text"},
      {"USLT", TagBuilder(Version::V24).frame("USLT", Concat({{3}, S("deu"), Z(), S("line one\nline two")})).build(),
       "USLT language=deu description= text=line one\nline two"},
      {"URL", TagBuilder(Version::V23).frame("WOAR", S("http://example.org/a")).build(), "WOAR url=http://example.org/a"},
      {"WXXX, UTF-16 description and ISO-8859-1 URL",
       TagBuilder(Version::V23).frame("WXXX", Concat({{1}, EncodeText("home", kUtf16, true), S("http://x.org")})).build(),
       "WXXX description=home url=http://x.org"},
      {"POPM", TagBuilder(Version::V23).frame("POPM", Concat({S("a@b.c"), Z(), {196}, {0x01, 0x00, 0x02}})).build(),
       "POPM email=a@b.c rating=196 count=65538"},
      {"POPM without a counter", TagBuilder(Version::V23).frame("POPM", Concat({S("a@b.c"), Z(), {1}})).build(),
       "POPM email=a@b.c rating=1"},
      {"PCNT", TagBuilder(Version::V24).frame("PCNT", BigEndian32(12345)).build(), "PCNT count=12345"},
      {"UFID, printable", TagBuilder(Version::V23).frame("UFID", Concat({S("http://musicbrainz.org"), Z(), S("abc-123")})).build(),
       "UFID owner=http://musicbrainz.org identifier=abc-123"},
      {"UFID, binary", TagBuilder(Version::V23).frame("UFID", Concat({S("o"), Z(), {0x00, 0xAB, 0x10}})).build(),
       "UFID owner=o identifier_hex=00ab10"},
      {"PRIV", TagBuilder(Version::V23).frame("PRIV", Concat({S("WM/MediaClassPrimaryID"), Z(), Bytes(16, 7)})).build(),
       "PRIV owner=WM/MediaClassPrimaryID data_size=16"},
      {"GEOB", TagBuilder(Version::V23).frame("GEOB", Concat({Z(), S("text/plain"), Z(), S("a.txt"), Z(), S("notes"), Z(), S("abc")})).build(),
       "GEOB mime=text/plain file_name=a.txt description=notes data_size=3"},
      {"APIC", TagBuilder(Version::V23).picture("image/png", 3, "cover", png).build(),
       "APIC mime=image/png picture_type=3 description=cover data_size=40"},
      {"every picture listed",
       TagBuilder(Version::V24).picture("image/png", 4, "back", png).picture("image/jpeg", 3, "", FakeJpeg(20), kUtf16).build(),
       "APIC mime=image/png picture_type=4 description=back data_size=40 / "
       "APIC mime=image/jpeg picture_type=3 description= data_size=20"},
      {"v2.2 PIC", TagBuilder(Version::V22).picture("image/png", 3, "c", png).build(),
       "PIC mime=PNG picture_type=3 description=c data_size=40"},
      {"CHAP with its title",
       TagBuilder(Version::V23).frame("CHAP", Chapter("ch1", 0, 5000, SubFrame("TIT2", Concat({Z(), S("Intro")})))).build(),
       "CHAP element_id=ch1 start_ms=0 end_ms=5000 {TIT2 values=[Intro]}"},
      {"CHAP in a v2.4 tag, offsets given",
       TagBuilder(Version::V24).frame("CHAP", Concat({S("c"), Z(), BigEndian32(1), BigEndian32(2), BigEndian32(3),
                                                      BigEndian32(4)})).build(),
       "CHAP element_id=c start_ms=1 end_ms=2 start_offset=3 end_offset=4"},
      {"CTOC",
       TagBuilder(Version::V23).frame("CTOC", Concat({S("toc"), Z(), {0x03}, {2}, S("ch1"), Z(), S("ch2"), Z(),
                                                      SubFrame("TIT2", Concat({Z(), S("Contents")}))})).build(),
       "CTOC element_id=toc top_level=1 ordered=1 child_ids=[ch1|ch2] {TIT2 values=[Contents]}"},
      {"SYLT, two lines",
       TagBuilder(Version::V23).frame("SYLT", Concat({Z(), S("eng"), {2}, {1}, S("d"), Z(), S("la"), Z(), BigEndian32(10),
                                                      S("di"), Z(), BigEndian32(20)})).build(),
       "SYLT language=eng timestamp_format=2 content_type=1 description=d lines=2"},
      {"v2.2 ids",
       TagBuilder(Version::V22)
           .text("TT2", "t")
           .frame("COM", Concat({Z(), S("eng"), Z(), S("c")}))
           .frame("TXX", Concat({Z(), S("k"), Z(), S("v")}))
           .frame("WXX", Concat({Z(), Z(), S("u")}))
           .frame("POP", Concat({Z(), {5}}))
           .frame("CNT", BigEndian32(2))
           .frame("ULT", Concat({Z(), S("eng"), Z(), S("l")}))
           .build(),
       "TT2 values=[t] / COM language=eng description= text=c / TXX description=k values=[v] / "
       "WXX description= url=u / POP email= rating=5 / CNT count=2 / ULT language=eng description= text=l"},
      {"any other frame: its id and size", TagBuilder(Version::V23).frame("MCDI", Bytes(33, 1)).frame("XYZ1", {1, 2}).build(),
       "MCDI / XYZ1"},
  };
  // The last row expects bare ids, since the flat text does not show the size of a frame that is
  // not decoded; that is why the size is checked on the view itself below.
  for (const auto& c : cases) Check(c);

  // The sizes of frames not decoded are still given.
  const auto view = View(TagBuilder(Version::V23).frame("MCDI", Bytes(33, 1)).build());
  // Stops the test here when the frame is absent, because the next line indexes the list.
  ASSERT_EQ(view.frames.size(), 1u);
  // The size is that of the body, 33 bytes, without the 10-byte frame header.
  EXPECT_EQ(view.frames[0].size, 33u);
}

// The rule checked here is that fields read before the fault are kept, the fault is named after
// them, and the tag's next frame is still read (TALB after the broken CHAP). In the UTF-16 case
// the description bytes are FF FE, 61 00, 00: two zeros lie side by side but straddle a unit
// boundary, so they are no terminator. In the SYLT case the second line has two of its four time
// bytes, so lines=1.
TEST(FrameContent, FieldsThatLie) {
  // The first row is used again after the loop to check the warning, so a row put before it must
  // also be one that gives frame-malformed and nothing else.
  const FrameCase cases[] = {
      {"COMM without a description terminator",
       TagBuilder(Version::V23).frame("COMM", Concat({Z(), S("eng"), S("no end")})).build(),
       "COMM language=eng !description has no terminator"},
      {"COMM with only its encoding byte", TagBuilder(Version::V23).frame("COMM", Z()).build(), "COMM !no language"},
      {"an unknown text encoding", TagBuilder(Version::V23).frame("TXXX", Concat({{9}, S("d"), Z(), S("v")})).build(),
       "TXXX !unknown text encoding"},
      {"UTF-16 description with an odd single zero",
       TagBuilder(Version::V23).frame("COMM", Concat({{1}, S("eng"), {0xFF, 0xFE, 'a', 0, 0}})).build(),
       "COMM language=eng !description has no terminator"},
      {"POPM with a counter of nine bytes", TagBuilder(Version::V23).frame("POPM", Concat({Z(), {1}, Bytes(9, 1)})).build(),
       "POPM email= rating=1 !counter longer than 8 bytes"},
      {"POPM without its rating", TagBuilder(Version::V23).frame("POPM", Concat({S("e"), Z()})).build(),
       "POPM email=e !no rating"},
      {"APIC without a description terminator",
       TagBuilder(Version::V23).frame("APIC", Concat({Z(), S("image/png"), Z(), {3}, S("desc")})).build(),
       "APIC mime=image/png picture_type=3 !description has no terminator"},
      {"CHAP cut in its times", TagBuilder(Version::V23).frame("CHAP", Concat({S("c"), Z(), BigEndian32(1), {0, 0}})).build(),
       "CHAP element_id=c !chapter times cut short"},
      {"CHAP whose sub-frame runs past it",
       TagBuilder(Version::V23)
           .frame("CHAP", Chapter("c", 0, 1, Concat({SubFrame("TIT2", Concat({Z(), S("t")})), S("TPE1"), BigEndian32(400),
                                                     Z2(), Z(), S("x")})))
           .text("TALB", "after")
           .build(),
       "CHAP element_id=c start_ms=0 end_ms=1 {TIT2 values=[t]} !sub-frames run past the frame or cannot be read / "
       "TALB values=[after]"},
      {"CTOC claiming more children than it holds",
       TagBuilder(Version::V23).frame("CTOC", Concat({S("t"), Z(), {1}, {5}, S("a"), Z(), S("b"), Z()})).build(),
       "CTOC element_id=t top_level=0 ordered=1 child_ids=[a|b] !child ids run past the frame"},
      {"SYLT with its last line cut",
       TagBuilder(Version::V23).frame("SYLT", Concat({Z(), S("eng"), {2}, {1}, Z(), S("la"), Z(), BigEndian32(10),
                                                      S("di"), Z(), {0, 0}})).build(),
       "SYLT language=eng timestamp_format=2 content_type=1 description= lines=1 !last line cut short"},
      {"UFID identifier over 64 bytes", TagBuilder(Version::V23).frame("UFID", Concat({S("o"), Z(), Bytes(70, 'a')})).build(),
       "UFID owner=o identifier=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa !identifier longer than 64 bytes"},
  };
  for (const auto& c : cases) Check(c);
  // The lie is a warning on the tag.
  const auto view = View(cases[0].tag);
  // The comparison is with the whole list of codes, so it also shows that a frame with a bad field
  // is not reported as skipped or the tag as truncated.
  EXPECT_EQ(Codes(view), "frame-malformed");
}

TEST(FrameContent, SubFramesShareTheTagsDecompressionBound) {
  // Forty chapters, each with a compressed sub-frame of 1 MiB: read one by one, they would keep
  // 40 MiB inflated; through the tag's own bound (16 MiB) the later ones are unreadable.
  const Bytes payload = Concat({FromString("owner"), {0}, Bytes(size_t{1} << 20, 0)});
  // This is the v2.3 layout of a compressed frame: the decompressed size as four big-endian bytes,
  // then the zlib stream. The payload is 5 + 1 + 1,048,576 = 1,048,582 bytes.
  const Bytes compressed = Concat({BigEndian32(static_cast<uint32_t>(payload.size())), Compress(payload)});
  // The header is written by hand because SubFrame() writes zero flags, and here the second flag
  // byte needs 0x80, the v2.3 compression flag. The frame size counts the four size bytes as well
  // as the stream.
  const Bytes sub = Concat({FromString("PRIV"), BigEndian32(static_cast<uint32_t>(compressed.size())), {0x00, 0x80}, compressed});
  TagBuilder builder(Version::V23);
  // The chapters themselves are not compressed, so what is inflated here comes from their
  // sub-frames. Each has its own element id, c0 to c39.
  for (int i = 0; i < 40; ++i) builder.frame("CHAP", Chapter("c" + std::to_string(i), 0, 1, sub));
  const auto view = View(builder.build());
  // The bound costs sub-frames, not chapters: all forty must still be listed.
  ASSERT_EQ(view.frames.size(), 40u);
  size_t read = 0;
  // A chapter holds one sub-frame when it could be read and none when it could not, so the sum
  // counts the sub-frames that were inflated.
  for (const auto& chapter : view.frames) read += chapter.subFrames.size();
  // The lower limit catches a bound that refuses far too early, or sub-frames that are not read at
  // all.
  EXPECT_GE(read, 10u);
  // Sixteen payloads take 16 × 1,048,582 = 16,777,312 bytes, 96 more than 16 MiB, so the count
  // should end near 15 or 16. Without a shared bound it would be 40.
  EXPECT_LE(read, 16u);
  // The first chapter is within the bound and is read whole; data_size is the payload less "owner"
  // and its NUL.
  EXPECT_EQ(Describe(view.frames[0]), "CHAP element_id=c0 start_ms=0 end_ms=1 {PRIV owner=owner data_size=1048576}");
  // A chapter whose sub-frame was refused must say so with a fault, not look like a chapter that
  // has none.
  EXPECT_NE(Describe(view.frames[39]).find("!sub-frames"), std::string::npos);
}

// Nesting is followed one level down: the inner CHAP is decoded as a sub-frame, but what it
// contains is given as a byte count.
TEST(FrameContent, ChaptersInsideChaptersAreNotFollowed) {
  // The innermost TIT2 takes 10 header bytes, one encoding byte and the four letters of "deep",
  // which is the sub_frame_bytes=15 expected below.
  const Bytes inner = SubFrame("CHAP", Chapter("inner", 0, 1, SubFrame("TIT2", Concat({Z(), S("deep")}))));
  const auto view = View(TagBuilder(Version::V23).frame("CHAP", Chapter("outer", 0, 9, inner)).build());
  EXPECT_EQ(DescribeAll(view),
            "CHAP element_id=outer start_ms=0 end_ms=9 {CHAP element_id=inner start_ms=0 end_ms=1 sub_frame_bytes=15}");
}

TEST(FrameContent, AViewHoldsAtMostItsListValuesInAll) {
  // 40,000 values, then 40,000 more in a chapter's frame, then a table of contents: the view holds
  // 65,536 values in all, and marks the frames past that.
  Bytes values = {0};
  // The first byte is the encoding, then each value is 'a' and its NUL. The data ends with a
  // terminator, and the counts below show that this does not add an empty last value.
  for (int i = 0; i < 40000; ++i) values.insert(values.end(), {'a', 0});
  // TXXX has its own encoding byte ahead of the description, so the one that starts the list is
  // dropped with begin() + 1; the TPE1 sub-frame takes the list whole.
  const auto view = View(TagBuilder(Version::V23)
                             .frame("TXXX", Concat({Z(), S("d"), Z(), Bytes(values.begin() + 1, values.end())}))
                             .frame("CHAP", Chapter("c", 0, 1, SubFrame("TPE1", values)))
                             .frame("CTOC", Concat({S("t"), Z(), {3}, {1}, S("c"), Z()}))
                             .build());
  // These asserts guard the indexing that follows.
  ASSERT_EQ(view.frames.size(), 3u);
  ASSERT_EQ(view.frames[1].subFrames.size(), 1u);
  const auto& txxx = view.frames[0];
  const auto& tpe1 = view.frames[1].subFrames[0];
  // TXXX has a description and a value list, so its values are in fields[1]; TPE1 has the list
  // alone, in fields[0].
  ASSERT_EQ(txxx.fields.size(), 2u);
  ASSERT_EQ(tpe1.fields.size(), 1u);
  EXPECT_EQ(txxx.fields[1].texts.size(), 40000u);
  EXPECT_EQ(txxx.fault, "");
  // The allowance is shared and spent in frame order: TXXX took 40,000 of 65,536, which leaves
  // 25,536 for the sub-frame inside the chapter.
  EXPECT_EQ(tpe1.fields[0].texts.size(), 65536u - 40000u);
  EXPECT_EQ(tpe1.fault, "more values than a view holds: the rest left out");
  // Child ids are counted against the same allowance. This CTOC has a single one, and it is marked
  // because nothing is left by then.
  EXPECT_EQ(view.frames[2].fault, "more values than a view holds: the rest left out");
}

}  // namespace
}  // namespace id3test
