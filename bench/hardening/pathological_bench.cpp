// Parse time against tag size on pathological tags, each written at 1x, 4x, 16x and 64x its base
// size. Linear time shows as a flat "per_byte" column (seconds per byte of tag) down each family.
//
//   build/bench/bench/hardening/id3p_hardening_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "id3_parser.h"
#include "tag_builder.h"

namespace {

using id3test::Bytes;
using id3test::FrameOptions;
using id3test::TagBuilder;
using id3test::Version;

// A frame list made of `count` copies of one frame.
Bytes Repeat(const Bytes& unit, size_t count) {
  Bytes out;
  out.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// 1,000 one-byte frames per unit of scale (64,000 at 64x: under the frame-count bound, so every
// one is indexed).
Bytes ManyFrames(int scale) {
  const Bytes frame = {'T', 'X', 'X', 'X', 0, 0, 0, 1, 0, 0, 'x'};
  return TagBuilder(Version::V23).text("TIT2", "Title").raw(Repeat(frame, 1000 * scale)).build();
}

// ID3v2.4 frames whose sizes are plain integers above 127: every one is read both ways before the
// plain reading is taken.
Bytes PlainSizeFrames(int scale) {
  FrameOptions plain;
  plain.plainSize = true;
  TagBuilder b(Version::V24);
  for (int i = 0; i < 250 * scale; ++i) b.frame("TXXX", Bytes(200, 'a'), plain);
  return b.text("TIT2", "Title").build();
}

// Tag-level unsynchronisation over a frame of 0xFF 0x00 pairs: 32 KiB of pairs per unit.
Bytes UnsyncRun(int scale) {
  return TagBuilder(Version::V23).unsynchronise().frame("TXXX", Repeat({0xFF, 0x00}, 16384 * scale)).build();
}

// The same in ID3v2.4, undone frame by frame.
Bytes UnsyncRunV24(int scale) {
  FrameOptions unsync;
  unsync.unsync = true;
  return TagBuilder(Version::V24).frame("TIT2", Repeat({3, 0xFF, 0x00, 0xFF, 0xE0}, 8192 * scale), unsync).build();
}

// A genre of "(17)" references, 16 KiB per unit.
Bytes GenreReferences(int scale) {
  std::string genre;
  while (genre.size() < size_t{16384} * scale) genre += "(17)";
  return TagBuilder(Version::V23).text("TCON", genre).build();
}

// A genre of NUL-separated numbers in ID3v2.4, 16 KiB per unit.
Bytes GenreList(int scale) {
  std::vector<std::string> values(4096 * scale, "17");
  return TagBuilder(Version::V24).textList("TCON", values).build();
}

// Small compressed frames, 500 per unit.
Bytes CompressedFrames(int scale) {
  FrameOptions zlib;
  zlib.compress = true;
  TagBuilder b(Version::V23);
  for (int i = 0; i < 500 * scale; ++i) b.text("TXXX", "compressed text frame", id3test::kLatin1, zlib);
  return b.text("TIT2", "Title").build();
}

// One UTF-16 title of 16 KiB per unit.
Bytes Utf16Title(int scale) {
  std::string text;
  while (text.size() < size_t{16384} * scale) text += "\xD0\x96\xE4\xB8\xAD";
  return TagBuilder(Version::V23).text("TIT2", text, id3test::kUtf16).build();
}

// One legacy (code page) title of 4 KiB per unit, for the encoding detector.
Bytes LegacyTitle(int scale) {
  std::string text;
  while (text.size() < size_t{4096} * scale) text += "\xC4\xE3\xBA\xC3 \xCA\xC0\xBD\xE7 ";
  return TagBuilder(Version::V23).text("TIT2", text).build();
}

// A picture of 64 KiB per unit after a UTF-16 description.
Bytes LargePicture(int scale) {
  return TagBuilder(Version::V23)
      .picture("image/jpeg", 3, "cover", id3test::FakeJpeg(65536 * scale), id3test::kUtf16)
      .build();
}

void Parse(benchmark::State& state, Bytes (*make)(int)) {
  const Bytes tag = make(static_cast<int>(state.range(0)));
  const auto length = static_cast<unsigned>(tag.size());
  for (auto _ : state) {
    void* handle = nullptr;
    ID3ParserCreatParser(&handle);
    benchmark::DoNotOptimize(ID3ParserParseV1(handle, tag.data(), length));
    ID3ParserDeleteParser(handle);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
  state.counters["tag_bytes"] = static_cast<double>(length);
  state.counters["per_byte"] =
      benchmark::Counter(static_cast<double>(length), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

#define PATHOLOGICAL(name) \
  BENCHMARK_CAPTURE(Parse, name, name)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMicrosecond)

PATHOLOGICAL(ManyFrames);
PATHOLOGICAL(PlainSizeFrames);
PATHOLOGICAL(UnsyncRun);
PATHOLOGICAL(UnsyncRunV24);
PATHOLOGICAL(GenreReferences);
PATHOLOGICAL(GenreList);
PATHOLOGICAL(CompressedFrames);
PATHOLOGICAL(Utf16Title);
PATHOLOGICAL(LegacyTitle);
PATHOLOGICAL(LargePicture);

}  // namespace
