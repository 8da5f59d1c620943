// Counts the heap allocations of the whole process (the parser's shared library and the peers
// included): the benchmark binary defines malloc and its siblings and forwards them to glibc's.
// operator new reaches malloc, so C++ allocations are counted too. Not thread-safe: the
// benchmarks run on one thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Allocations (malloc, calloc, realloc, the aligned ones) since the process started.
unsigned long long id3perf_allocation_count(void);
// Bytes those allocations asked for.
unsigned long long id3perf_allocated_bytes(void);

#ifdef __cplusplus
}
#endif
