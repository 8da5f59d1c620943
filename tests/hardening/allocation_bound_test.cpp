// One parse allocates at most the buffer's length plus a fixed amount, whatever the tag says.
//
// The fixed amount follows from the reader's bounds: the decompressed frames it may keep, the frame
// index at its largest (with the growth of the vector holding it and one kept buffer per frame),
// and a margin for the reader's and the detector's small records and zlib's state:
//
//   kFixedAllowance = kMaxDecompressedTotal + kMaxFrameCount * kPerFrameAllowance + kSmallAllowance
//
// The text of the nine fields comes on top: their values are the parse's output, decoded by the
// reader, copied into the detector and converted to UTF-8 there, so a tag that is one huge text
// frame costs a few times that frame: about 4x for UTF-16 and UTF-8, 8x for legacy text, whose
// conversion doubles it (see TextFieldsCostAFewTimesTheirSize).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

#include "counting_allocator.h"
#include "id3_parser.h"
#include "reader_limits.h"  // the reader's bounds
#include "tag_builder.h"

namespace {

using id3hard::HeapUse;
using id3test::Bytes;
using id3test::Encoding;
using id3test::FrameOptions;
using id3test::TagBuilder;
using id3test::Version;
namespace bounds = android::id3;

// An index record and its share of the vector's growth, one kept decompressed buffer's pointer and
// the allocator's rounding of a one-byte buffer.
constexpr size_t kPerFrameAllowance = 96;
constexpr size_t kSmallAllowance = size_t{1} << 20;
constexpr size_t kFixedAllowance =
    bounds::kMaxDecompressedTotal + bounds::kMaxFrameCount * kPerFrameAllowance + kSmallAllowance;

constexpr size_t kMiB = size_t{1} << 20;

struct Measured {
  int result;
  HeapUse use;
};

// Parses `bytes` with a fresh handle and counts the heap during the parse call only.
Measured MeasureParse(const Bytes& bytes, bool v2Only) {
  void* handle = nullptr;
  ID3ParserCreatParser(&handle);
  id3hard::BeginHeapWindow();
  const auto length = static_cast<unsigned>(bytes.size());
  const int result = v2Only ? ID3ParserParseV2(handle, bytes.data(), length)
                            : ID3ParserParseV1(handle, bytes.data(), length);
  const HeapUse use = id3hard::EndHeapWindow();
  ID3ParserDeleteParser(handle);
  return {result, use};
}

// A zlib stream that inflates to `size` zero bytes.
const Bytes& ZeroBomb(size_t size) {
  static std::vector<std::pair<size_t, Bytes>> cache;
  for (const auto& entry : cache) {
    if (entry.first == size) return entry.second;
  }
  cache.emplace_back(size, id3test::Compress(Bytes(size, 0)));
  return cache.back().second;
}

// A v2.3 frame header and body, written by hand so that no size needs to be true.
Bytes V23Frame(const char* id, uint32_t size, uint16_t flags, const Bytes& body) {
  return id3test::Concat({id3test::FromString(id), id3test::BigEndian32(size),
                          Bytes{static_cast<uint8_t>(flags >> 8), static_cast<uint8_t>(flags)}, body});
}

// A frame list made of `count` copies of one frame, copied in doubling runs (cheap in Debug builds).
Bytes Repeat(const Bytes& frame, size_t count) {
  Bytes out(frame.size() * count);
  if (out.empty()) return out;
  std::memcpy(out.data(), frame.data(), frame.size());
  for (size_t done = frame.size(); done < out.size();) {
    const size_t n = std::min(done, out.size() - done);
    std::memcpy(out.data() + done, out.data(), n);
    done += n;
  }
  return out;
}

// v2.3 compressed frame: 4-byte decompressed size, then the stream.
Bytes CompressedV23(const char* id, uint32_t declared, const Bytes& stream) {
  const Bytes body = id3test::Concat({id3test::BigEndian32(declared), stream});
  return V23Frame(id, static_cast<uint32_t>(body.size()), 0x0080, body);
}

Bytes TagOf(Version version, const Bytes& frames) { return TagBuilder(version).raw(frames).build(); }

struct Case {
  const char* name;
  Bytes bytes;
};

// Valgrind has its own allocator and makes the large inputs slow; memory errors are its job there,
// and the sanitizer and plain builds measure the bounds.
#define SKIP_UNDER_VALGRIND() \
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "heap counts are measured outside valgrind"

std::vector<Case> MakeHostileCases() {
  std::vector<Case> cases;
  const Bytes bomb = ZeroBomb(64 * kMiB);  // inflates to four times the bound of one frame

  cases.push_back({"decompression bomb, true declared size", TagOf(Version::V23, CompressedV23("TIT2", 64 * kMiB, bomb))});
  cases.push_back({"decompression bomb, declared size 16", TagOf(Version::V23, CompressedV23("TIT2", 16, bomb))});
  cases.push_back({"decompression bomb, declared size 4 GiB", TagOf(Version::V23, CompressedV23("TIT2", 0xFFFFFFFF, bomb))});
  {
    // Compressed, with a data-length indicator claiming the largest size it can hold.
    const Bytes body = id3test::Concat({id3test::Synchsafe(0x0FFFFFFF), bomb});
    const Bytes frame = id3test::Concat({id3test::FromString("TALB"),
                                         id3test::Synchsafe(static_cast<uint32_t>(body.size())), Bytes{0, 0x09}, body});
    cases.push_back({"v2.4 bomb with largest data-length indicator", TagOf(Version::V24, frame)});
  }
  // Each stream just under the bound: every one inflates, until the tag's total is spent.
  cases.push_back({"forty frames of 15 MiB each",
                   TagOf(Version::V23, Repeat(CompressedV23("TXXX", 15 * kMiB, ZeroBomb(15 * kMiB)), 40))});
  cases.push_back({"forty bombs in one tag", TagOf(Version::V23, Repeat(CompressedV23("TPE1", 0, bomb), 40))});
  {
    // A plausible declared size over a stream that breaks at once: the buffer is sized, then dropped.
    Bytes broken = {0x78, 0x9C};
    broken.resize(16 * 1024, 0xFF);
    cases.push_back({"two hundred broken streams declaring 16 MiB",
                     TagOf(Version::V23, Repeat(CompressedV23("TCOM", 16 * kMiB, broken), 200))});
  }
  cases.push_back({"100,000 compressed one-byte frames",
                   TagOf(Version::V23, Repeat(CompressedV23("TXXX", 1, id3test::Compress({'x'})), 100000))});
  cases.push_back({"100,000 tiny frames", TagOf(Version::V23, Repeat(V23Frame("TXXX", 1, 0, {'x'}), 100000))});
  cases.push_back({"100,000 tiny v2.2 frames",
                   TagBuilder(Version::V22).raw(Repeat(Bytes{'T', 'X', 'X', 0, 0, 1, 'x'}, 100000)).build()});
  cases.push_back({"100,000 empty frames", TagOf(Version::V23, Repeat(V23Frame("TIT2", 0, 0, {}), 100000))});
  cases.push_back({"tag claiming 256 MiB", TagBuilder(Version::V24).text("TIT2", "Title").declaredSize(0x0FFFFFFF).build()});
  cases.push_back({"size bytes with the top bit set",
                   TagBuilder(Version::V23).text("TIT2", "Title").headerSizeBytes(0xFF, 0xFF, 0xFF, 0xFF).build()});
  cases.push_back({"frame claiming 4 GiB", TagOf(Version::V23, V23Frame("TIT2", 0xFFFFFFFF, 0, {0, 'T'}))});
  cases.push_back({"v2.4 frame claiming 256 MiB",
                   TagBuilder(Version::V24).raw(id3test::Concat({id3test::FromString("TIT2"), id3test::Synchsafe(0x0FFFFFFF),
                                                                 Bytes{0, 0, 0, 'T'}})).build()});
  cases.push_back({"extended header claiming 4 GiB",
                   TagBuilder(Version::V23).extendedHeader().extendedHeaderDeclaredSize(0xFFFFFFFF).text("TIT2", "T").build()});
  // Written unsynchronised already (FF 00 00 undoes to FF 00), with the tag's flag set.
  cases.push_back({"6 MiB of unsynchronised FF 00 pairs",
                   TagBuilder(Version::V23).headerFlags(0x80).raw(Repeat(Bytes{0xFF, 0x00, 0x00}, 2 * kMiB)).build()});
  {
    Bytes v1only(8 * kMiB, 0xAB);
    const Bytes v1 = id3test::MakeV1("Title", "Artist", "Album", "2001", "", 3, 17);
    std::copy(v1.begin(), v1.end(), v1only.end() - 128);
    cases.push_back({"ID3v1 at the end of 8 MiB", v1only});
  }
  cases.push_back({"8 MiB without a tag", Bytes(8 * kMiB, 0x55)});
  return cases;
}

const std::vector<Case>& HostileCases() {
  static const std::vector<Case> cases = MakeHostileCases();
  return cases;
}

TEST(AllocationBound, HostileTagsCostAtMostTheirLengthPlusAFixedAmount) {
  SKIP_UNDER_VALGRIND();
  ASSERT_TRUE(id3hard::CountsMalloc());
  for (const Case& c : HostileCases()) {
    for (bool v2Only : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (v2Only ? " (ParseV2)" : " (ParseV1)"));
      const Measured m = MeasureParse(c.bytes, v2Only);
      std::printf("[ heap     ] %-48s %-8s length %9zu  peak %9zu  total %11zu  calls %7zu\n", c.name,
                  v2Only ? "ParseV2" : "ParseV1", c.bytes.size(), m.use.peakLive, m.use.allocated,
                  m.use.calls);
      EXPECT_LE(m.use.peakLive, c.bytes.size() + kFixedAllowance);
    }
  }
}

// Everything a parse allocates, freed or not: the tag's copy, the decompression attempts (each
// allocation is output zlib wrote, or kept, within the per-tag work bound), zlib's own state for each
// compressed frame, and the index.
TEST(AllocationBound, TotalAllocatedIsBoundedToo) {
  SKIP_UNDER_VALGRIND();
  constexpr size_t kZlibStatePerFrame = 16 * 1024;
  constexpr size_t kTotalAllowance = 2 * bounds::kMaxInflateWork + bounds::kMaxDecompressedTotal +
                                     bounds::kMaxFrameCount * kZlibStatePerFrame + kSmallAllowance;
  for (const Case& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    const Measured m = MeasureParse(c.bytes, false);
    EXPECT_LE(m.use.allocated, 2 * c.bytes.size() + kTotalAllowance);
  }
}

// The decompression bounds are spent per tag: many bombs inflate no more in total than one may keep.
TEST(AllocationBound, DecompressedFramesStayWithinTheTagsTotal) {
  SKIP_UNDER_VALGRIND();
  const Bytes tag = TagOf(Version::V23, Repeat(CompressedV23("TXXX", 15 * kMiB, ZeroBomb(15 * kMiB)), 40));
  const Measured m = MeasureParse(tag, false);
  EXPECT_EQ(m.result, 1);
  EXPECT_LE(m.use.peakLive, tag.size() + bounds::kMaxDecompressedTotal + kSmallAllowance);
}

// What a parse keeps once it returns (the reader of the last parse and the pairs) is bounded the
// same way.
TEST(AllocationBound, WhatTheHandleKeepsIsBoundedToo) {
  SKIP_UNDER_VALGRIND();
  for (const Case& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    void* handle = nullptr;
    ID3ParserCreatParser(&handle);
    id3hard::BeginHeapWindow();
    ID3ParserParseV1(handle, c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    const HeapUse use = id3hard::EndHeapWindow();
    EXPECT_LE(use.retained, static_cast<long long>(c.bytes.size() + kFixedAllowance));
    ID3ParserDeleteParser(handle);
  }
}

// Text is the parse's output: each of the nine values is decoded, stored and converted to UTF-8.
// The heap a parse needs grows with the text it yields, by a small constant factor of its size.
TEST(AllocationBound, TextFieldsCostAFewTimesTheirSize) {
  SKIP_UNDER_VALGRIND();
  constexpr size_t kTextFactor = 10;
  struct TextCase {
    const char* name;
    Bytes bytes;
  };
  std::string cyrillic;
  while (cyrillic.size() < kMiB) cyrillic += "\xD0\x96";  // U+0416
  std::string hanzi;
  while (hanzi.size() < kMiB) hanzi += "\xE4\xB8\xAD";  // U+4E2D
  std::string genre;
  while (genre.size() < kMiB) genre += "(17)";
  const TextCase kCases[] = {
      {"1 MiB UTF-16 title", TagBuilder(Version::V23).text("TIT2", cyrillic, id3test::kUtf16).build()},
      {"1 MiB UTF-8 title", TagBuilder(Version::V24).text("TIT2", hanzi, id3test::kUtf8).build()},
      {"1 MiB of genre references", TagBuilder(Version::V24).text("TCON", genre).build()},
      {"256 KiB legacy title", TagBuilder(Version::V23).text("TIT2", std::string(256 * 1024, '\xE9')).build()},
      {"nine 32 KiB legacy fields", [&] {
         TagBuilder b(Version::V23);
         for (const char* id : {"TALB", "TPE1", "TPE2", "TCOM", "TCON", "TIT2", "TYER", "TRCK", "TPOS"}) {
           b.text(id, std::string(32 * 1024, '\xC4'));
         }
         return b.build();
       }()},
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Measured m = MeasureParse(c.bytes, false);
    std::printf("[ heap     ] %-48s length %9zu  peak %9zu  total %11zu  (%.2f x length)\n", c.name,
                c.bytes.size(), m.use.peakLive, m.use.allocated,
                static_cast<double>(m.use.peakLive) / static_cast<double>(c.bytes.size()));
    EXPECT_EQ(m.result, 1);
    EXPECT_LE(m.use.peakLive, kTextFactor * c.bytes.size() + kSmallAllowance);
  }
}

}  // namespace
