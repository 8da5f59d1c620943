// Inputs built to hurt: lying sizes, bombs, floods of frames, odd sources. Each must stay inside
// the reader's bounds and leave the readable frames readable.
#include <gtest/gtest.h>

#include "reader_limits.h"
#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

using android::ID3;

TEST(Hostile, LyingSizesStayInsideTheBuffer) {
  FrameOptions huge23, huge24, huge22;
  huge23.declaredSize = 0xFFFFFFFF;
  huge24.declaredSize = 0x0FFFFFFF;
  huge22.declaredSize = 0xFFFFFF;
  const Bytes cases[] = {
      TagBuilder(Version::V23).text("TIT2", "A").declaredSize(0x0FFFFFFF).build(),
      TagBuilder(Version::V23).text("TIT2", "A").text("TPE1", "B", kLatin1, huge23).build(),
      TagBuilder(Version::V24).text("TIT2", "A").text("TPE1", "B", kLatin1, huge24).build(),
      TagBuilder(Version::V22).text("TT2", "A").text("TP1", "B", kLatin1, huge22).build(),
      TagBuilder(Version::V24).text("TIT2", "A").frame("TPE1", {}, [] { FrameOptions o; o.flags = 0x004F; return o; }()).build(),
  };
  for (const Bytes& tag : cases) {
    auto id3 = Read(tag);
    EXPECT_TRUE(id3->isValid());
    EXPECT_EQ(Text(*id3, tag[3] == 2 ? "TT2" : "TIT2"), "A");
    EXPECT_EQ(Text(*id3, tag[3] == 2 ? "TP1" : "TPE1"), std::nullopt);
  }
}

TEST(Hostile, HeaderOnlyAndZeroSizes) {
  for (Version v : {Version::V22, Version::V23, Version::V24}) {
    Bytes header = TagBuilder(v).text(v == Version::V22 ? "TT2" : "TIT2", "gone").build();
    header.resize(10);
    EXPECT_TRUE(Read(header)->isValid());
    EXPECT_TRUE(Read(TagBuilder(v).declaredSize(0).text("TIT2", "x").build())->isValid());
    EXPECT_EQ(Text(TagBuilder(v).declaredSize(0).text("TIT2", "x").build(), "TIT2"), std::nullopt);
  }
}

TEST(Hostile, DecompressionBombIsUnreadable) {
  // 17 MiB of zeros in a few kilobytes: past the bound for one frame.
  FrameOptions bomb;
  bomb.compress = true;
  const Bytes zeros(android::id3::kMaxDecompressedFrameSize + (1 << 20), 0);
  bomb.declaredDecompressedSize = 100;
  const Bytes tag = TagBuilder(Version::V23)
                        .frame("TIT2", zeros, bomb)
                        .text("TIT2", "after the bomb")
                        .text("TPE1", "artist")
                        .build();
  EXPECT_LT(tag.size(), 64u << 10);
  auto id3 = Read(tag);
  EXPECT_EQ(Text(*id3, "TIT2"), "after the bomb");
  EXPECT_EQ(Text(*id3, "TPE1"), "artist");
}

TEST(Hostile, ManyBombsShareOneBudget) {
  // Each frame inflates to 4 MiB: within the per-frame bound, but together far past the per-tag one.
  FrameOptions compressed;
  compressed.compress = true;
  Bytes big(4u << 20, 0);
  big[0] = 0;  // encoding byte: a valid text frame of NULs
  TagBuilder builder(Version::V24);
  for (int i = 0; i < 40; ++i) builder.frame("TXXX", big, compressed);
  builder.text("TIT2", "still here");
  auto id3 = Read(builder.build());
  EXPECT_EQ(Text(*id3, "TIT2"), "still here");
}

TEST(Hostile, SmallCompressedFramesAllInflate) {
  FrameOptions compressed;
  compressed.compress = true;
  TagBuilder builder(Version::V23);
  for (int i = 0; i < 300; ++i) builder.text("TXXX", "x", kLatin1, compressed);
  builder.text("TIT2", "last", kLatin1, compressed);
  EXPECT_EQ(Text(builder.build(), "TIT2"), "last");
}

TEST(Hostile, FloodOfTinyFrames) {
  // 100,000 frames of one byte: the index stops at its bound, the earlier frames stand.
  TagBuilder builder(Version::V23);
  builder.text("TIT2", "first");
  for (int i = 0; i < 100000; ++i) builder.frame("TXXX", {0});
  builder.text("TPE1", "past the bound");
  auto id3 = Read(builder.build());
  EXPECT_EQ(Text(*id3, "TIT2"), "first");
  EXPECT_EQ(Text(*id3, "TXXX"), "");
  EXPECT_EQ(Text(*id3, "TPE1"), std::nullopt);
}

TEST(Hostile, FloodOfEmptyFramesIsWalkedOver) {
  // Size-0 frames are not indexed, so they do not count against the index bound.
  TagBuilder builder(Version::V24);
  for (int i = 0; i < 100000; ++i) builder.frame("TXXX", {});
  builder.text("TIT2", "after");
  EXPECT_EQ(Text(builder.build(), "TIT2"), "after");
}

TEST(Hostile, BadIdsAreSteppedOverInLinearTime) {
  // 100,000 frames of odd ids, each leading to an empty frame that leads to the next: every one is
  // stepped over, none is indexed, and the frame after them is found.
  for (Version v : {Version::V22, Version::V23, Version::V24}) {
    SCOPED_TRACE(static_cast<int>(v));
    const bool v22 = v == Version::V22;
    TagBuilder builder(v);
    for (int i = 0; i < 50000; ++i) builder.frame(v22 ? "t+l" : "t+lb", {1}).frame(v22 ? "TXX" : "TXXX", {});
    builder.text(v22 ? "TT2" : "TIT2", "after");
    EXPECT_EQ(Text(builder.build(), v22 ? "TT2" : "TIT2"), "after");
  }
  // A run of bad ids each leading to the next ends at the first: a bad id is no frame to lead to.
  TagBuilder run(Version::V23);
  run.text("TIT2", "before");
  for (int i = 0; i < 50000; ++i) run.frame("t+lb", {1});
  run.text("TPE1", "after");
  auto id3 = Read(run.build());
  EXPECT_EQ(Text(*id3, "TIT2"), "before");
  EXPECT_EQ(Text(*id3, "TPE1"), std::nullopt);
}

TEST(Hostile, BadIdsPointingAtTheEdge) {
  // A bad id whose size reaches exactly the end of the tag is stepped over; one byte more, or a
  // size that wraps, and the walk ends. Nothing is read past the tag, also where the buffer goes on.
  for (Version v : {Version::V22, Version::V23, Version::V24}) {
    const bool v22 = v == Version::V22;
    const char* title = v22 ? "TT2" : "TIT2";
    for (uint32_t extra : {0u, 1u, 2u, 0xFFFFFFu}) {
      SCOPED_TRACE(extra);
      FrameOptions lie;
      lie.declaredSize = 4 + extra;
      const Bytes tag = TagBuilder(v).text(title, "A").frame(v22 ? "t-1" : "t+lb", {1, 2, 3, 4}, lie).build();
      for (const Bytes& bytes : {tag, Concat({tag, Bytes(64, 'T')})}) {
        auto id3 = Read(bytes);
        EXPECT_TRUE(id3->isValid());
        EXPECT_EQ(Text(*id3, title), "A");
      }
    }
  }
}

TEST(Hostile, NulPaddedIdsInAV22Tag) {
  // ID3v2.2 ids are three bytes: "TT2\0" there is "TT2" with a size beginning with a zero byte, and
  // an id holding a NUL is a bad id, never mapped to an ID3v2.3 id.
  const Bytes cases[] = {
      TagBuilder(Version::V22).raw({'T', 'T', '2', 0, 0, 0, 2, 0, 0, 0, 'x'}).text("TP1", "B").build(),
      TagBuilder(Version::V22).raw({'T', 'P', 0, 0, 0, 2, 0, 'x'}).text("TP1", "B").build(),
      TagBuilder(Version::V22).frame("TP", Bytes(3, 0)).text("TP1", "B").build(),
      TagBuilder(Version::V22).frame("T", {0, 'x'}, [] { FrameOptions o; o.declaredSize = 0xFFFFFF; return o; }())
          .text("TP1", "B").build(),
  };
  for (const Bytes& tag : cases) {
    auto id3 = Read(tag);
    EXPECT_TRUE(id3->isValid());
    EXPECT_EQ(Text(*id3, "TPE1"), std::nullopt);
    EXPECT_EQ(Text(*id3, "TT2").value_or(""), "");
  }
}

TEST(Hostile, UnsynchronisationEverywhere) {
  // A tag of 0xFF bytes with the unsynchronisation flag: nothing to undo, nothing read past it.
  Bytes tag = TagBuilder(Version::V23).headerFlags(0x80).raw(Bytes(300, 0xFF)).build();
  EXPECT_TRUE(Read(tag)->isValid());
  tag = TagBuilder(Version::V23).headerFlags(0x80).raw(Bytes(300, 0x00)).build();
  EXPECT_TRUE(Read(tag)->isValid());
  Bytes alternating;
  for (int i = 0; i < 500; ++i) alternating.insert(alternating.end(), {0xFF, 0x00});
  FrameOptions unsync;
  unsync.flags = 0x0002;  // the flag alone: the bytes are written as they are
  const Bytes v24 = TagBuilder(Version::V24).frame("TIT2", Concat({{0}, alternating}), unsync).build();
  EXPECT_EQ(Text(v24, "TIT2"), std::string(500, '\xFF'));
}

TEST(Hostile, OddSources) {
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", "Title").padding(3000).build();
  const Bytes v1 = Concat({Bytes(200, 1), MakeV1("v1", "", "", "", "", 0, 0)});
  {
    android::sp<android::DataSource> source(new StingySource(tag, 7, -1));
    ID3 id3(source, false, 0);
    EXPECT_EQ(Text(id3, "TIT2"), "Title");
  }
  {
    android::sp<android::DataSource> source(new StingySource(v1, 5, -1));
    ID3 id3(source, false, 0);
    EXPECT_EQ(Text(id3, "TIT2"), "v1");
  }
  for (int failAfter : {0, 1, 2}) {
    SCOPED_TRACE(failAfter);
    android::sp<android::DataSource> source(new StingySource(tag, 1 << 20, failAfter));
    ID3 id3(source, false, 0);  // a failing source is a short one
    if (failAfter == 0) {
      EXPECT_FALSE(id3.isValid());
    }
    EXPECT_EQ(Text(id3, "TIT2").has_value(), failAfter == 2);
  }
}

// A source that reads as its bytes say but gives a size of its own.
class SizeSource : public VectorSource {
 public:
  SizeSource(std::vector<uint8_t> bytes, android::off64_t size) : VectorSource(std::move(bytes)), mSize(size) {}
  android::status_t getSize(android::off64_t* size) override {
    *size = mSize;
    return android::OK;
  }

 private:
  android::off64_t mSize;
};

TEST(Hostile, SourceSizeEndingInsideTheHeader) {
  // A size short of the header's end leaves nothing of the body to copy, not a wrapped length.
  const Bytes tag = TagBuilder(Version::V23).text("TIT2", "Title").build();
  for (android::off64_t size : {0, 5, 9, 10}) {
    SCOPED_TRACE(size);
    android::sp<android::DataSource> source(new SizeSource(tag, size));
    ID3 id3(source, true, 0);
    EXPECT_EQ(Text(id3, "TIT2"), std::nullopt);
  }
}

TEST(Hostile, PictureFramesThatLie) {
  const Bytes cases[] = {
      TagBuilder(Version::V23).frame("APIC", {0}).build(),
      TagBuilder(Version::V23).frame("APIC", {0, 'i', 'm', 'g'}).build(),
      TagBuilder(Version::V23).frame("APIC", {0, 0}).build(),
      TagBuilder(Version::V23).frame("APIC", {0, 0, 3}).build(),
      TagBuilder(Version::V23).frame("APIC", {0, 0, 3, 0}).build(),
      TagBuilder(Version::V23).frame("APIC", {1, 0, 3, 0}).build(),
      TagBuilder(Version::V23).frame("APIC", {1, 0, 3, 0, 0}).build(),
      TagBuilder(Version::V22).frame("PIC", {0, 'J', 'P'}).build(),
      TagBuilder(Version::V22).frame("PIC", {0, 'J', 'P', 'G', 3, 0}).build(),
  };
  for (const Bytes& tag : cases) {
    const Art art = AlbumArt(*Read(tag));
    EXPECT_EQ(art.data, nullptr);
    EXPECT_EQ(art.size, 0u);
  }
  // The smallest picture there is: one byte.
  const Art one = AlbumArt(*Read(TagBuilder(Version::V23).frame("APIC", {0, 0, 3, 0, 0x42}).build()));
  EXPECT_EQ(one.bytes(), Bytes{0x42});
  EXPECT_EQ(one.mime, "");
}

}  // namespace
}  // namespace id3test
