// id3scan --db: brings an index database up to date with the paths scanned.
#pragma once

#include <cstdint>

#include "debug_hooks.h"
#include "options.h"

class PathSource;

// Walks the paths (made absolute) as the print scan does and, against the rows stored under each:
// a file whose size and modification time are those of its row is not opened (unless --rescan);
// a new or changed file is read and its row written; a row under the path that the walk did not
// reach is removed when its file is gone (no longer there, or no longer a regular file). Rows
// under a path that cannot be examined at all are kept, so that a disk that is not mounted does
// not empty the index. Prints the counts on standard error: rows added, updated and removed count
// only once committed; after a database error, a line says how many of the changes were saved and
// why the rest were not. Returns the exit status: 1 when a file could not be read or the database
// not used.
int RunIndexScan(const Options& options, PathSource* paths, const DebugHooks& hooks);

// A row is trusted only when its file's modification time is older than this before the scan
// that wrote it: a change within the same tick of a coarse file system clock (FAT counts in two
// seconds) would not move the time, so such a file is read again by the next scan.
constexpr int64_t kRacyWindowNs = 3000000000LL;
