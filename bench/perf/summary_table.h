// The summary the benchmark prints last: per workload, the median cycle time of each library,
// ours against each, the heap allocations of ours, and whether each target is met.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cycle.h"
#include "workload.h"

namespace id3perf {

// Targets, as ratios of our median cycle time.
constexpr double kTextTargetVsPeer = 1.0 / 5;    // text: at least 5x faster than the fastest peer
constexpr double kHeavyTargetVsPeer = 1.0 / 10;  // unsynchronised, 200 frames: at least 10x
constexpr double kPictureTargetVsFloor = 1.3;    // picture: at most 1.3x the memcpy floor
constexpr double kUnsyncTargetVsFloor = 2.0;     // unsynchronised picture: at most 2x the memcpy floor
// Heap allocations per cycle: a fixed number for the handle, the reader and the detector, plus a
// few per pair reported.
constexpr double kAllocationBase = 10;
constexpr double kAllocationsPerPair = 3;

struct Measurement {
  bool present = false;
  double nsPerCycle = 0;      // median over the repetitions
  double allocations = 0;     // heap allocations per cycle
  double allocatedBytes = 0;  // bytes they ask for, per cycle
};

class SummaryTable {
 public:
  SummaryTable(const std::vector<Workload>& workloads, std::vector<std::vector<CycleResult>> reads);

  void record(size_t workload, size_t library, const Measurement& measurement);

  // What each library read from each workload: the same bytes must give the same fields.
  void printReads(std::FILE* out) const;
  // The summary; `heading` says how it was measured.
  void print(std::FILE* out, const std::string& heading) const;

 private:
  const std::vector<Workload>& mWorkloads;
  std::vector<std::vector<CycleResult>> mReads;  // [workload][library]
  std::vector<std::vector<Measurement>> mMeasurements;
};

}  // namespace id3perf
