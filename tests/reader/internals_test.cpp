// The reader's building blocks on their own: the cursor, synchsafe integers, unsynchronisation,
// the plain-size workaround and the inflater's bounds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "byte_reader.h"
#include "frame_walk.h"
#include "inflate.h"
#include "reader_limits.h"
#include "tag_builder.h"
#include "tag_header.h"
#include "text_decoding.h"
#include "unsync.h"
#include "utf8/utf8.h"

namespace id3test {
namespace {

using android::id3::ByteReader;

TEST(ByteReader, ReadsWholeOrNothing) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  ByteReader r(bytes, sizeof bytes);
  uint32_t u32 = 77;
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  ASSERT_TRUE(r.readU16(&u16));
  EXPECT_EQ(u16, 0x0102);
  EXPECT_FALSE(r.readU32(&u32));  // three bytes left
  EXPECT_EQ(u32, 77u);
  EXPECT_EQ(r.remaining(), 3u);
  ASSERT_TRUE(r.readU24(&u32));
  EXPECT_EQ(u32, 0x030405u);
  EXPECT_FALSE(r.readU8(&u8));
  EXPECT_FALSE(r.skip(1));
  EXPECT_TRUE(r.skip(0));
  ByteReader body;
  ByteReader s(bytes, sizeof bytes);
  EXPECT_FALSE(s.split(6, &body));
  EXPECT_FALSE(s.skip(SIZE_MAX));
  ASSERT_TRUE(s.split(2, &body));
  EXPECT_EQ(body.remaining(), 2u);
  EXPECT_EQ(s.remaining(), 3u);
  EXPECT_EQ(*s.current(), 3);
}

TEST(Synchsafe, DecodesOrRefuses) {
  const struct {
    const char* name;
    uint32_t raw;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"zero", 0, true, 0},
      {"carry into second group", 0x00000100, true, 128},
      {"largest", 0x7F7F7F7F, true, 0x0FFFFFFF},
      {"top bit set", 0x00000080, false, 0},
      {"top bit of the first byte", 0x80000000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t value = 12345;
    EXPECT_EQ(android::id3::DecodeSynchsafe32(c.raw, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(Unsynchronisation, UndoesInPlace) {
  const struct {
    const char* name;
    Bytes in;
    Bytes out;
  } cases[] = {
      {"nothing to undo", {1, 2, 3}, {1, 2, 3}},
      {"FF 00 E0", {0xFF, 0x00, 0xE0}, {0xFF, 0xE0}},
      {"FF 00 00", {0xFF, 0x00, 0x00}, {0xFF, 0x00}},
      {"FF 00 FF 00", {0xFF, 0x00, 0xFF, 0x00}, {0xFF, 0xFF}},
      {"final FF stays", {1, 0xFF}, {1, 0xFF}},
      {"FF FF 00", {0xFF, 0xFF, 0x00}, {0xFF, 0xFF}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = c.in;
    data.resize(android::id3::UndoUnsynchronisation(data.data(), data.size()));
    EXPECT_EQ(data, c.out);
  }
  // The writer's scheme and the reader's undo are inverses.
  Bytes all;
  for (int i = 0; i < 256; ++i) all.insert(all.end(), {0xFF, static_cast<uint8_t>(i)});
  Bytes round = Unsynchronise(all);
  round.resize(android::id3::UndoUnsynchronisation(round.data(), round.size()));
  EXPECT_EQ(round, all);
}

// Every set of kernels there is (the portable one alone today), each tested on the same inputs.
std::vector<std::pair<const char*, const android::id3::UnsyncKernels*>> KernelSets() {
  return {{"portable", &android::id3::PortableUnsyncKernels()}};
}

// Unsynchronised bytes of every shape the undo's steps have edges in: lengths around every block
// width, FF 00 runs of both phases, 0xFF crowds, one pair or one lone 0xFF at every offset across
// the first blocks (the blocks look one byte past their end for the 0x00 of a 0xFF there), pairs
// on each side of each block boundary, a 0xFF as the last byte, and pictures of each density.
std::vector<Bytes> UnsyncShapes() {
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  std::vector<Bytes> inputs;
  for (size_t length : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 66u, 100u, 127u, 128u,
                        129u, 130u, 255u, 256u, 257u, 258u, 513u, 1000u}) {
    for (size_t phase = 0; phase < 2; ++phase) {  // FF 00 runs starting on an even and an odd byte
      Bytes fill(phase, 0x41);
      while (fill.size() < length) fill.insert(fill.end(), {0xFF, 0x00});
      fill.resize(length);
      inputs.push_back(fill);
      for (size_t at = 0; at < std::min<size_t>(length, 64); at += 7) {  // the run broken by one byte
        Bytes broken = fill;
        broken[at] = 0x41;
        inputs.push_back(broken);
      }
    }
    Bytes mixed(length);
    for (auto& b : mixed) {
      const uint32_t r = next();
      b = r < 96 ? 0xFF : r < 192 ? 0x00 : static_cast<uint8_t>(r);
    }
    inputs.push_back(mixed);
    inputs.push_back(Bytes(length, 0xFF));
    inputs.push_back(Bytes(length, 0x00));
    Bytes endsWithFF(length, 0x41);
    endsWithFF.back() = 0xFF;
    inputs.push_back(endsWithFF);
  }
  for (size_t at = 0; at < 600; ++at) {
    for (uint8_t after : {0x00, 0xE0, 0xFF}) {
      Bytes one(600, 0x41);
      one[at] = 0xFF;
      if (at + 1 < one.size()) one[at + 1] = after;
      inputs.push_back(one);
    }
  }
  // Pairs across every boundary of 64-, 128- and 256-byte blocks, with spans of every length
  // between them, and one pair each side of the last block, which overlaps the one before.
  for (size_t gap : {1u, 2u, 3u, 8u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 255u, 256u, 257u}) {
    Bytes spaced(2048, 0x41);
    for (size_t at = gap; at + 1 < spaced.size(); at += gap + 2) {
      spaced[at] = 0xFF;
      spaced[at + 1] = 0x00;
    }
    inputs.push_back(spaced);
  }
  for (size_t length : {300u, 700u, 1500u}) {
    for (size_t back = 2; back < 300; back += 3) {
      Bytes late(length, 0x41);
      late[length - back] = 0xFF;
      late[length - back + 1] = 0x00;
      inputs.push_back(late);
    }
  }
  // Unsynchronised pictures of each density of 0xFF, from none to all: spans between lone 0xFF
  // bytes, crowds, and fill runs broken at random; real pictures (JPEG data, every 0xFF followed
  // by 0x00 before unsynchronisation) too.
  for (uint32_t ffIn256 : {0u, 1u, 8u, 77u, 200u, 256u}) {
    Bytes picture(5000), jpeg;
    for (auto& b : picture) {
      const uint32_t r = next();
      b = r < ffIn256 ? 0xFF : static_cast<uint8_t>(next() % 255);
      jpeg.push_back(b);
      if (b == 0xFF) jpeg.push_back(0x00);
    }
    inputs.push_back(Unsynchronise(picture));
    inputs.push_back(Unsynchronise(jpeg));
    inputs.push_back(picture);  // and bytes that were never unsynchronised
  }
  return inputs;
}

// Every kernel set gives the plain byte-by-byte rule's bytes, and each search finds the first pair,
// on every shape.
TEST(Unsynchronisation, AgreesWithTheByteRuleOnEveryShape) {
  const auto byteRule = [](const Bytes& in) {
    Bytes out;
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] == 0x00 && i > 0 && in[i - 1] == 0xFF) continue;
      out.push_back(in[i]);
    }
    return out;
  };
  const auto firstPair = [](const Bytes& in) {
    for (size_t i = 0; i + 1 < in.size(); ++i) {
      if (in[i] == 0xFF && in[i + 1] == 0x00) return i;
    }
    return in.size();
  };
  const std::vector<Bytes> inputs = UnsyncShapes();
  for (const auto& set : KernelSets()) {
    SCOPED_TRACE(set.first);
    for (size_t n = 0; n < inputs.size(); ++n) {
      SCOPED_TRACE(n);
      // Each input in a buffer of its own size, so that a read or write past it shows under ASan.
      std::unique_ptr<uint8_t[]> data(new uint8_t[std::max<size_t>(inputs[n].size(), 1)]);
      std::copy(inputs[n].begin(), inputs[n].end(), data.get());
      EXPECT_EQ(set.second->findPair(data.get(), inputs[n].size()), firstPair(inputs[n]));
      const size_t size = android::id3::UndoUnsynchronisation(data.get(), inputs[n].size(), *set.second);
      EXPECT_EQ(Bytes(data.get(), data.get() + size), byteRule(inputs[n]));
    }
  }
}

// The block copy stops at the first block that holds a pair's 0xFF (its 0x00 possibly the byte
// after the block) and says where the pair is, copies whole blocks only, and writes nothing past
// them.
TEST(Unsynchronisation, BlockCopyStopsAtThePair) {
  for (const auto& set : KernelSets()) {
    SCOPED_TRACE(set.first);
    const size_t block = set.second->block;
    for (size_t at : {size_t{0}, block - 1, block, 3 * block - 1, 3 * block + 5, size_t{4000}}) {
      SCOPED_TRACE(at);
      Bytes in(4 * block + 1, 0x41);
      if (at + 1 < in.size()) {
        in[at] = 0xFF;
        in[at + 1] = 0x00;
      }
      Bytes out(in.size(), 0x11);
      size_t pair = 0;
      const size_t copied = set.second->copyBlocks(in.data(), in.size(), out.data(), &pair);
      const bool inside = at + 1 < in.size();
      EXPECT_EQ(copied, inside ? at / block * block : 4 * block);
      EXPECT_EQ(pair, inside ? at : in.size());
      EXPECT_TRUE(std::equal(in.begin(), in.begin() + static_cast<long>(copied), out.begin()));
      EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(copied), out.end(), [](uint8_t b) { return b == 0x11; }));
    }
  }
}

// Decoded text goes through a writer that knows its room: at every room short of the whole text it
// writes only whole characters, a beginning of the full decoding, and not one byte past the room.
TEST(TextDecoding, NeverWritesPastTheRoom) {
  const struct {
    const char* name;
    uint8_t encoding;
    Bytes text;
  } cases[] = {
      {"latin-1", android::id3::kLatin1, FromString("caf\xE9 au lait")},
      {"UTF-8 of one to four bytes", android::id3::kUtf8, FromString("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5z")},
      {"UTF-8 with stray bytes, each three out", android::id3::kUtf8, {'a', 0x80, 0xFF, 0xC3, 'b'}},
      {"UTF-16 with a mark, a pair and a lone surrogate", android::id3::kUtf16,
       {0xFF, 0xFE, 'a', 0, 0xAC, 0x20, 0x3C, 0xD8, 0xB5, 0xDF, 0x00, 0xD8, 0, 0, 0xFE, 0xFF, 0, 'b', 0x41}},
      {"UTF-16BE", android::id3::kUtf16BE, {0x04, 0x1A, 0x04, 0x38, 0, 0}},
  };
  constexpr char kCanary = '\x5A';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteReader text(c.text.data(), c.text.size());
    const size_t room = android::id3::MaxDecodedSize(c.encoding, c.text.size());
    std::string full(room, '\0');
    android::ByteWriter whole(&full[0], room);
    ASSERT_TRUE(android::id3::DecodeText(c.encoding, text, &whole));
    full.resize(whole.size());
    for (size_t capacity = 0; capacity < full.size(); ++capacity) {
      SCOPED_TRACE(capacity);
      std::string buffer(capacity + 8, kCanary);
      android::ByteWriter writer(&buffer[0], capacity);
      EXPECT_FALSE(android::id3::DecodeText(c.encoding, text, &writer));
      EXPECT_LE(writer.size(), capacity);
      EXPECT_EQ(buffer.substr(capacity), std::string(8, kCanary));
      EXPECT_EQ(full.compare(0, writer.size(), buffer, 0, writer.size()), 0);
      if (c.encoding != android::id3::kLatin1) {  // cut between characters, never inside one
        EXPECT_TRUE(android::IsWellFormedUtf8(reinterpret_cast<const uint8_t*>(buffer.data()), writer.size()));
      }
    }
  }
  // An unknown encoding writes nothing.
  char none[4];
  android::ByteWriter writer(none, sizeof none);
  const uint8_t bytes[] = {'a', 'b'};
  EXPECT_FALSE(android::id3::DecodeText(4, ByteReader(bytes, sizeof bytes), &writer));
  EXPECT_EQ(writer.size(), 0u);
}

TEST(V24FrameSize, PlainReadingOnlyWhenItFits) {
  // The frame's bytes follow; "after" is what lies at each reading's end.
  const auto sizeFor = [](uint32_t raw, const Bytes& after) {
    return android::id3::V24FrameSize(raw, ByteReader(after.data(), after.size()));
  };
  Bytes at128(300, 'x');
  std::copy_n("TPE1", 4, at128.begin() + 128);
  Bytes at256(300, 'x');
  std::copy_n("TPE1", 4, at256.begin() + 256);
  Bytes both(300, 'x');
  std::copy_n("TPE1", 4, both.begin() + 128);
  std::copy_n("TALB", 4, both.begin() + 256);
  EXPECT_EQ(sizeFor(0x00000100, at128), 128u);   // synchsafe lands on a frame
  EXPECT_EQ(sizeFor(0x00000100, at256), 256u);   // only the plain reading does
  EXPECT_EQ(sizeFor(0x00000100, both), 128u);    // both do: the standard wins
  EXPECT_EQ(sizeFor(0x00000100, Bytes(300, 'x')), 128u);  // neither: synchsafe
  EXPECT_EQ(sizeFor(0x00000100, Bytes(256, 'x')), 256u);  // plain lands on the end
  EXPECT_EQ(sizeFor(0x000000C8, Bytes(300, 0)), 200u);    // not synchsafe at all
  EXPECT_EQ(sizeFor(0x00000005, Bytes(3, 0)), 5u);        // one reading only
  // UTF-16 text has lone zero bytes: they are no padding.
  Bytes utf16;
  for (int i = 0; i < 150; ++i) utf16.insert(utf16.end(), {0, 'a'});
  std::copy_n("TPE1", 4, utf16.begin() + 256);
  EXPECT_EQ(sizeFor(0x00000100, utf16), 256u);
  Bytes padded(300, 'x');
  std::fill(padded.begin() + 128, padded.end(), 0);
  EXPECT_EQ(sizeFor(0x00000100, padded), 128u);  // real padding after the synchsafe reading
}

TEST(Inflater, HonoursItsBounds) {
  android::id3::Inflater inflater;
  const uint8_t* out = nullptr;
  uint32_t size = 0;
  const Bytes text = FromString("hello hello hello");
  const Bytes stream = Compress(text);
  for (uint32_t hint : {0u, 1u, 17u, 18u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(hint);
    ASSERT_TRUE(inflater.inflate(stream.data(), stream.size(), hint, &out, &size));
    EXPECT_EQ(Bytes(out, out + size), text);
  }
  const Bytes bomb = Compress(Bytes(android::id3::kMaxDecompressedFrameSize + 1, 'a'));
  EXPECT_FALSE(inflater.inflate(bomb.data(), bomb.size(), 0, &out, &size));
  EXPECT_FALSE(inflater.inflate(bomb.data(), bomb.size(), 0xFFFFFFFF, &out, &size));
  EXPECT_TRUE(inflater.inflate(stream.data(), stream.size(), 0, &out, &size));

  android::id3::Inflater fresh;
  const Bytes exact = Compress(Bytes(android::id3::kMaxDecompressedTotal, 'a'));
  EXPECT_TRUE(fresh.inflate(exact.data(), exact.size(), 0, &out, &size));
  EXPECT_EQ(size, android::id3::kMaxDecompressedTotal);
  // The tag's total is spent: even a small frame no longer inflates.
  EXPECT_FALSE(fresh.inflate(stream.data(), stream.size(), 0, &out, &size));
}

TEST(Inflater, EmptyStreamInflatesToNothing) {
  android::id3::Inflater inflater;
  const Bytes stream = Compress({});
  const uint8_t* out = reinterpret_cast<const uint8_t*>(1);
  uint32_t size = 9;
  ASSERT_TRUE(inflater.inflate(stream.data(), stream.size(), 0, &out, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace id3test
