// The parse path against TagLib, libid3tag and the memcpy floor: every library runs the full
// cycle over the same written tags; the summary table comes last.
//
//   id3p_perf_bench [benchmark flags]    e.g. --benchmark_filter=ours/ --benchmark_repetitions=15
//
// Defaults: 25 repetitions of at least 0.02 s each, in random order across all benchmarks, aggregates
// only; the table takes the medians. Interleaving spreads each library's repetitions over the whole
// run, so that a slow spell of a shared machine falls on every library alike rather than on one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>  // atoi
#include <cstring>  // strncmp
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "cycle.h"
#include "machine_info.h"
#include "summary_table.h"
#include "workload.h"

namespace id3perf {
namespace {

constexpr const char* kDefaultFlags[] = {
    "--benchmark_repetitions=25",
    "--benchmark_min_time=0.02",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
};

void RunCycles(benchmark::State& state, const Library* library, const Workload* workload) {
  const uint8_t* data = workload->bytes.data();
  const size_t size = workload->bytes.size();
  const unsigned long long allocations = id3perf_allocation_count();
  const unsigned long long bytes = id3perf_allocated_bytes();
  for (auto _ : state) {
    CycleResult result = library->cycle(data, size);
    benchmark::DoNotOptimize(result);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
  state.counters["allocs"] = static_cast<double>(id3perf_allocation_count() - allocations) / iterations;
  state.counters["heap_bytes"] = static_cast<double>(id3perf_allocated_bytes() - bytes) / iterations;
}

struct Registered {
  std::string name;
  size_t workload;
  size_t library;
};

// The console output as usual, and every median into the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter(SummaryTable* table, const std::vector<Registered>* registered)
      : mTable(table), mRegistered(registered) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      for (const Registered& r : *mRegistered) {
        if (r.name != run.run_name.function_name) continue;
        Measurement m;
        m.present = true;
        m.nsPerCycle = run.GetAdjustedRealTime();
        const auto allocs = run.counters.find("allocs");
        if (allocs != run.counters.end()) m.allocations = allocs->second.value;
        const auto bytes = run.counters.find("heap_bytes");
        if (bytes != run.counters.end()) m.allocatedBytes = bytes->second.value;
        mTable->record(r.workload, r.library, m);
      }
    }
  }

 private:
  SummaryTable* mTable;
  const std::vector<Registered>* mRegistered;
};

int Repetitions(const std::vector<char*>& args) {
  int repetitions = 0;
  for (const char* arg : args) {
    if (std::strncmp(arg, "--benchmark_repetitions=", 24) == 0) repetitions = std::atoi(arg + 24);
  }
  return repetitions;
}

int Main(int argc, char** argv) {
  // Our defaults first, so that flags given on the command line win.
  std::vector<char*> args{argv[0]};
  for (const char* flag : kDefaultFlags) args.push_back(const_cast<char*>(flag));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  const int repetitions = Repetitions(args);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  const std::vector<Workload>& workloads = Workloads();
  std::vector<std::vector<CycleResult>> reads(workloads.size());
  for (size_t w = 0; w < workloads.size(); ++w) {
    for (const Library& library : kLibraries) {
      reads[w].push_back(library.cycle(workloads[w].bytes.data(), workloads[w].bytes.size()));
    }
  }
  SummaryTable table(workloads, reads);

  std::vector<Registered> registered;
  for (size_t w = 0; w < workloads.size(); ++w) {
    for (size_t l = 0; l < kLibraryCount; ++l) {
      registered.push_back({std::string(kLibraries[l].name) + "/" + workloads[w].name, w, l});
    }
  }
  for (const Registered& r : registered) {
    benchmark::RegisterBenchmark(r.name.c_str(), RunCycles, &kLibraries[r.library], &workloads[r.workload])
        ->Unit(benchmark::kNanosecond);
  }

  const std::string machine = MachineDescription();
  std::printf("machine: %s\n\n", machine.c_str());
  table.printReads(stdout);
  std::fflush(stdout);

  TableReporter reporter(&table, &registered);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::string heading =
      "Full cycle (create, parse, get size, get tags, get album art, get version, delete), ns per cycle, "
      "median of " + std::to_string(repetitions) + " repetitions\n" + "machine: " + machine +
      "\n/TagLib, /id3tag, /+ucsdet, /memcpy: our time over theirs (below 1: ours is faster). allocs, alloc KB: ours, "
      "per cycle; target <= " + std::to_string(static_cast<int>(kAllocationBase)) + " + " +
      std::to_string(static_cast<int>(kAllocationsPerPair)) + " per pair.\n";
  std::printf("\n");
  table.print(stdout, heading);
  return 0;
}

}  // namespace
}  // namespace id3perf

int main(int argc, char** argv) { return id3perf::Main(argc, argv); }
