// What the parts of an index scan hand one another: the walk's events and the stored rows it passed
// by, in slots; and the state the whole scan shares.
#pragma once

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "index_db.h"
#include "options.h"
#include "walk/tree_walk.h"

// Most files cost one stat here, far less than a hand-over between threads: a slot carries a run
// of files of the walk.
constexpr size_t kEntriesPerSlot = 128;
// Rows the walk passed by that one merge of a slot collects before they go to the writer: a range
// of many such rows (a folder removed) is merged in runs, so that no slot grows with it.
constexpr size_t kGonePerRun = 256;

enum class Item {
  kWalk,  // a walk event
  kGone,  // a stored row the walk passed without reaching its file
};

enum class Outcome { kAdded, kUpdated, kUnchanged, kRemoved, kKept, kFailed, kNote };

struct IndexEntry {
  Item item = Item::kWalk;
  WalkEvent event = WalkEvent::kFile;
  FileOrigin origin = FileOrigin::kGiven;
  int errnum = 0;
  std::string path;
  std::string key;      // the walk key of path
  bool stored = false;  // kWalk: the file has a row, described by `row`
  StoredFile row;
  // The worker's verdict.
  Outcome outcome = Outcome::kNote;
  std::string message;  // for standard error
  FileRecord record;    // kAdded, kUpdated
};

// A run of walk events and the range of keys [low, high) whose stored rows are merged with them.
// The slots of one path cover its range without gaps or overlaps, in walk order, so each can be
// merged on its own: a row in the range is either an event's or one the walk passed by.
struct IndexSlot {
  bool merge = true;  // false: the path cannot be examined at all, and its rows stay as they are
  std::string low;
  std::string high;
  std::vector<IndexEntry> events;  // about kEntriesPerSlot; keeps its strings' capacity
  size_t count = 0;
  // How far the merge is: the events before nextEvent are processed, and the rows it passed by
  // since the last run are in gone; the next run starts at the key `resume`.
  size_t nextEvent = 0;
  size_t emitted = 0;  // the writer's: events before this are written
  bool done = false;
  std::string resume;
  std::vector<IndexEntry> gone;
  size_t goneCount = 0;
};

inline int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// The scan's shared state.
struct IndexRun {
  IndexRun(const Options& options, const IndexDb& db, int64_t scanNs) : options(options), db(db), scanNs(scanNs) {}
  const Options& options;
  const IndexDb& db;
  int64_t scanNs;                 // when the scan started: every row it writes says so
  bool firstScan = false;         // the index had no row: there is nothing to merge with
  std::atomic<bool> stop{false};  // a database error: the walk stops handing out files
  std::mutex errorMutex;
  std::string cursorError;  // the first error reading the stored rows, if any

  void cursorFailed(const std::string& error) {
    std::lock_guard<std::mutex> lock(errorMutex);
    if (cursorError.empty()) cursorError = error.empty() ? "unknown error" : error;
    stop.store(true);
  }
};
