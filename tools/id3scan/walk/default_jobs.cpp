/*
 * Counts the cores in the process's affinity mask, falling back to the hardware's count, then to
 * 1.
 */
#include "walk/default_jobs.h"

#include <sched.h>  // sched_getaffinity

#include <thread>

unsigned DefaultJobs() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}
