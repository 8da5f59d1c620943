// The undo of unsynchronisation alone, per kernel set (portable),
// over pictures of each kind the parse benchmarks hold and one of JPEG data (every 0xFF followed by
// 0x00 before unsynchronisation, as JPEG stores it). Each iteration copies the bytes into place
// and undoes them there; the copy alone is the first row, to subtract.
//
//   id3p_unsync_kernels_bench [benchmark flags]    e.g. --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <cstring>  // memcpy
#include <random>
#include <string>
#include <vector>

#include "tag_builder.h"
#include "unsync.h"

namespace {

using id3test::Bytes;

// `size` bytes, each 0xFF with chance `ffShare` and otherwise uniform over the other 255 values,
// from a fixed seed; with `jpeg`, a 0x00 after each 0xFF. Then unsynchronised.
Bytes Picture(size_t size, double ffShare, bool jpeg) {
  std::mt19937 random(20261224);
  std::bernoulli_distribution isFF(ffShare);
  std::uniform_int_distribution<int> other(0x00, 0xFE);
  Bytes picture;
  while (picture.size() < size) {
    const bool ff = isFF(random);
    picture.push_back(ff ? 0xFF : static_cast<uint8_t>(other(random)));
    if (ff && jpeg) picture.push_back(0x00);
  }
  return id3test::Unsynchronise(picture);
}

void Undo(benchmark::State& state, const Bytes* input, const android::id3::UnsyncKernels* kernels) {
  Bytes data(input->size());
  for (auto _ : state) {
    std::memcpy(data.data(), input->data(), input->size());
    size_t size = input->size();
    if (kernels) size = android::id3::UndoUnsynchronisation(data.data(), data.size(), *kernels);
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input->size()));
}

}  // namespace

int main(int argc, char** argv) {
  static const struct {
    const char* name;
    Bytes bytes;
  } kPictures[] = {
      {"rnd_300k", Picture(300000, 1.0 / 256, false)},
      {"jpeg_300k", Picture(300000, 1.0 / 256, true)},
      {"ff30_100k", Picture(100000, 0.3, false)},
      {"fill_100k", Picture(100000, 1.0, false)},
  };
  const std::pair<const char*, const android::id3::UnsyncKernels*> kSets[] = {
      {"copy_only", nullptr},
      {"portable", &android::id3::PortableUnsyncKernels()},
  };
  for (const auto& picture : kPictures) {
    for (const auto& set : kSets) {
      benchmark::RegisterBenchmark((std::string(set.first) + "/" + picture.name).c_str(), Undo, &picture.bytes,
                                   set.second);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
