// Runs the scan: walk, read and format on worker threads, write in input order.
#pragma once

#include <cstdint>

#include "options.h"

class PathSource;
class TaskQueue;
class WalkSink;

// Scans the paths of the command line and of the --files-from list. Without --db, writes the
// reports to standard output in the order of the walk, whatever the number of jobs; errors go to
// standard error as they come up in that order. With more than one job, the walk, each worker and
// the writer have a thread each, and at most a fixed window of files is between walk and output,
// so memory does not grow with the number of files. With --db, updates the index instead
// (RunIndexScan). Returns the exit status.
int RunScan(const Options& options);

// Walks each path of paths in turn, handing the events to sink; with tasks, up to `ahead` folders
// are listed on other threads before the walk reaches them.
void WalkPaths(PathSource* paths, bool all, WalkSink* sink, TaskQueue* tasks = nullptr, size_t ahead = 0);

// The number of files for the progress line, or 0 when there is to be none.
uint64_t ProgressTotal(const Options& options);
