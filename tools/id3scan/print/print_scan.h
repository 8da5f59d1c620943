// The print scan: walk, read and format on worker threads, write in input order.
#pragma once

#include "options.h"

class PathSource;

// Scans the paths and writes the reports to standard output in the order of the walk, whatever
// the number of jobs; errors go to standard error as they come up in that order; with --cover,
// writes the pictures. With more than one job, the walk, each worker and the writer have a thread
// each, and at most a fixed window of files is between walk and output, so memory does not grow
// with the number of files. Returns the exit status.
int RunPrint(const Options& options, PathSource* paths);
