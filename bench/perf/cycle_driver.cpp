// Runs one warm-up cycle and then COUNT full cycles of one library over one workload, for counting
// instructions under callgrind: a run with COUNT 0 measures everything but the cycles (startup,
// writing the workloads, the warm-up), so (Ir(N) - Ir(0)) / N is the cost of one cycle.
//
//   id3p_perf_cycles LIBRARY WORKLOAD COUNT     LIBRARY: ours, taglib, libid3tag, id3tag_ucsdet or memcpy
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>  // strtoul

#include "cycle.h"
#include "workload.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LIBRARY WORKLOAD COUNT\n", argv[0]);
    return 2;
  }
  const id3perf::Library* library = id3perf::FindLibrary(argv[1]);
  const id3perf::Workload* workload = id3perf::FindWorkload(argv[2]);
  if (!library || !workload) {
    std::fprintf(stderr, "%s: unknown library or workload\n", argv[0]);
    return 2;
  }
  const unsigned long count = std::strtoul(argv[3], nullptr, 10);
  const uint8_t* data = workload->bytes.data();
  const size_t size = workload->bytes.size();

  id3perf::CycleResult result = library->cycle(data, size);
  size_t checksum = result.fields + result.textBytes + result.pictureBytes;
  for (unsigned long i = 0; i < count; ++i) {
    result = library->cycle(data, size);
    benchmark::DoNotOptimize(result);
    checksum += result.fields + result.textBytes + result.pictureBytes;
  }
  std::printf("%s %s %lu cycles: checksum %zu\n", library->name, workload->name, count, checksum);
  return 0;
}
