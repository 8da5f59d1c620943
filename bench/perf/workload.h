// The fixed workload of the parse-path benchmarks: tags written by the test tag writer, the same
// bytes for every library measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace id3perf {

// What a workload is measured against in the summary table.
enum class Goal {
  kText,        // text, or a picture dense in 0xFF to unsynchronise: at least 5x faster than the fastest peer
  kPicture,     // a large picture: at most 1.3x one memcpy of the tag bytes
  kHeavy,       // unsynchronised 0xFF fill or many frames: at least 10x faster than the fastest peer
  kUnsyncFloor, // an unsynchronised picture of ordinary bytes: at most 2x one memcpy of the tag bytes
};

struct Workload {
  const char* name;         // short name, used in benchmark names and on the command line
  const char* description;  // one line for the table
  Goal goal;
  std::vector<uint8_t> bytes;  // the buffer a caller hands to the parser
};

// The workloads, written on first use and kept for the life of the process, in table order.
const std::vector<Workload>& Workloads();

// The workload of that name, or null.
const Workload* FindWorkload(const char* name);

}  // namespace id3perf
