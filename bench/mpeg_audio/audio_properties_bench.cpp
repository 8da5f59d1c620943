// The audio properties read per file: the default mode (first frames and VBR header) on streams of
// each kind, from memory and from a file through pread, and the exact mode's count per byte.
//
//   build/bench/bench/mpeg_audio/id3p_mpeg_audio_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio_properties.h"
#include "mpeg_stream.h"

namespace {

using namespace mpegtest;

// About 5 MB each: a five-minute song at 128 kbit/s.
constexpr size_t kFrames = 12000;

Bytes Cbr() { return Frames(kM1L3_128k_44k, kFrames); }
Bytes XingVbr() {
  return Cat({XingFrame(kM1L3_128k_44k, "Xing", 2 * kFrames, 417 + kFrames * (417 + 1044), LameFields()),
              Frames(kM1L3_128k_44k, kFrames), Frames(kM1L3_320k_44k, kFrames)});
}
// The worst start: 64 KiB of false sync words before the first frame.
Bytes JunkFirst() {
  Bytes junk;
  while (junk.size() < 64 * 1024 - 4) junk.insert(junk.end(), {0xFF, 0xFB, 0x90, 0x64});
  return Cat({junk, Frames(kM1L3_128k_44k, kFrames)});
}

const Bytes& Stream(int64_t which) {
  static const Bytes kStreams[] = {Cbr(), XingVbr(), JunkFirst()};
  return kStreams[which];
}
const char* const kNames[] = {"cbr-estimate", "xing-vbr", "junk-first"};

void Read(benchmark::State& state, mpeg_audio::ByteSource* source, bool exact, uint64_t bytes) {
  mpeg_audio::AudioOptions options;
  options.exact = exact;
  for (auto _ : state) {
    mpeg_audio::AudioProperties audio;
    benchmark::DoNotOptimize(mpeg_audio::ReadAudioProperties(source, options, &audio));
    benchmark::DoNotOptimize(audio.durationMs);
  }
  state.SetItemsProcessed(state.iterations());  // files
  if (exact) state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_HeadersFromMemory(benchmark::State& state) {
  const Bytes& s = Stream(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  mpeg_audio::MemorySource source(s.data(), s.size());
  Read(state, &source, false, s.size());
}
BENCHMARK(BM_HeadersFromMemory)->DenseRange(0, 2);

void BM_HeadersFromFile(benchmark::State& state) {
  const Bytes& s = Stream(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  char path[] = "/tmp/id3p-audio-bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) {
    state.SkipWithError("cannot write a temporary file");
    return;
  }
  unlink(path);
  mpeg_audio::FdSource source(fd);
  Read(state, &source, false, s.size());
  close(fd);
}
BENCHMARK(BM_HeadersFromFile)->DenseRange(0, 2);

void BM_ExactFromMemory(benchmark::State& state) {
  const Bytes& s = Stream(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  mpeg_audio::MemorySource source(s.data(), s.size());
  Read(state, &source, true, s.size());
}
BENCHMARK(BM_ExactFromMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
