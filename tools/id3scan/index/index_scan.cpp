/*
 * Runs one index scan, from opening the database to the exit status. The paths given are walked
 * into slots of events, workers judge each event against the stored rows, and one emitter takes
 * the results. They share the IndexRun, whose stop flag ends the reading of paths early.
 * Afterwards the emitter is finished first, then the database is closed, and only then are the
 * counts printed.
 */
#include "index_scan.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "index_db.h"
#include "index_emitter.h"
#include "index_entry.h"
#include "index_feed.h"
#include "index_path.h"
#include "index_worker.h"
#include "output/progress_total.h"
#include "read/scan_ring.h"
#include "text/text_escape.h"
#include "walk/path_source.h"
#include "walk/tree_walk.h"

namespace {

constexpr size_t kSlotsPerJob = 4;

void SayAboutDb(const std::string& db, const std::string& text) {
  std::string line;
  AppendDiagnostic(&line, db, text);
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

// 1234567 as "1,234,567".
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so that the positions still to come do not shift: 1234567 becomes
  // "1234,567", then "1,234,567".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

int RunIndexScan(const Options& options, PathSource* paths, const DebugHooks& hooks) {
  // The start time is taken before any file is read; kRacyWindowNs is measured back from it.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);

  IndexDb db;
  std::string error;
  if (!db.open(options.dbPath, options.waitSeconds, &error)) {
    SayAboutDb(options.dbPath, error);
    return kExitFailure;
  }
  if (db.migratedFrom() > 0) {
    SayAboutDb(options.dbPath, "index migrated from schema version " + std::to_string(db.migratedFrom()) + " to " +
                                   std::to_string(kSchemaVersion));
  }
  IndexRun run(options, db, Nanoseconds(now));
  // Set before any worker exists, so they can read firstScan without a lock; when it is true they
  // open no cursor.
  if (!db.empty(&run.firstScan, &error)) {
    SayAboutDb(options.dbPath, "cannot read: " + error);
    db.close(false, &error);
    return kExitFailure;
  }

  const std::string cwd = CurrentFolder();
  // Saved at once, as later calls may overwrite errno; it is used only when cwd is empty.
  const int cwdError = errno;
  IndexEmitter emitter(&db, &run, hooks, ProgressTotal(options));
  RunPipeline<IndexSlot, IndexWorker>(
      options.jobs, kSlotsPerJob, [&] { return std::make_unique<IndexWorker>(&run); }, &emitter,
      [&](SlotFeed<IndexSlot>* out) {
        SegmentFeed feed(out, &run);
        std::vector<std::string> root(1);
        std::string given;
        while (!run.stop.load() && paths->next(&given)) {
          // No absolute path can be made here, so the path goes in as a root whose single event is
          // the error.
          if (given.empty() || (given[0] != '/' && cwd.empty())) {
            feed.startRoot(given);
            feed.onWalk(WalkEvent::kError, given, given.empty() ? ENOENT : cwdError, FileOrigin::kGiven);
            feed.finishRoot();
            continue;
          }
          AbsolutePath(given, cwd, &root[0]);
          feed.startRoot(root[0]);
          TreeWalk(&options.names, &feed, out, ListingsAhead(options.jobs)).walk(root);
          feed.finishRoot();
          // A list on a pipe may be written as things happen: what it gave is indexed at once.
          if (paths->mayWait()) out->handOverNow();
        }
      });
  const bool written = emitter.finish();
  std::string closeError;
  // Closing is told whether both the writing and the reading of rows went well.
  const bool closed = db.close(written && run.cursorError.empty(), &closeError);
  if (!run.cursorError.empty()) SayAboutDb(options.dbPath, "cannot read: " + run.cursorError);
  if (!written) {
    SayAboutDb(options.dbPath,
               Grouped(emitter.saved()) + " of " + Grouped(emitter.attempted()) + " changes saved: " + emitter.error());
  }
  if (!closeError.empty()) SayAboutDb(options.dbPath, closeError);
  const IndexCounts& c = emitter.counts();
  SayAboutDb(options.dbPath, std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated, " +
                                 std::to_string(c.unchanged) + " unchanged, " + std::to_string(c.removed) +
                                 " removed, " + std::to_string(c.failed) + " failed");
  // A failed close also fails the scan, whatever the counts say.
  if (!written || !closed || !run.cursorError.empty()) return kExitFailure;
  return c.failed > 0 ? kExitFailure : kExitOk;
}
