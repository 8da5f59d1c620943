// The writer's part of an index scan.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "debug_hooks.h"
#include "index_db.h"
#include "index_entry.h"
#include "index_worker.h"
#include "output/progress.h"

// What a scan did. added, updated and removed count rows committed, never rows of a transaction
// that was rolled back; unchanged and failed count files as they were looked at.
struct IndexCounts {
  uint64_t added = 0;
  uint64_t updated = 0;
  uint64_t unchanged = 0;
  uint64_t removed = 0;
  uint64_t failed = 0;
};

// Takes the slots in walk order and writes their rows, prints their messages, draws the progress
// line and commits by count and time. At the first database error it stops the scan (through the
// run) and writes nothing more.
class IndexEmitter {
 public:
  IndexEmitter(IndexDb* db, IndexRun* run, const DebugHooks& hooks, uint64_t total);

  void emit(IndexSlot* slot);
  // Called when no slot has come for a while: redraws the progress line, commits when it is time.
  void tick();
  // Commits what is left. Returns false when the database failed at some point.
  bool finish();

  const IndexCounts& counts() const { return mCounts; }
  // Row changes committed, and those the scan had made when it failed (the committed ones, those
  // rolled back and the one that failed).
  uint64_t saved() const { return mSaved; }
  uint64_t attempted() const { return mAttempted; }
  const std::string& error() const { return mError; }

 private:
  void emit(IndexEntry* entry);
  void written();
  void commit();
  void fail(bool inWrite);
  void say(const std::string& text);

  IndexDb* mDb;
  IndexRun* mRun;
  std::unique_ptr<IndexWorker> mRest;  // merges what a worker left of a slot
  const DebugHooks& mHooks;
  Progress mProgress;
  std::chrono::steady_clock::time_point mLastCommit;
  IndexCounts mCounts;
  IndexCounts mPending;  // added, updated and removed in the open transaction
  uint64_t mSaved = 0;
  uint64_t mAttempted = 0;
  uint64_t mDone = 0;
  uint64_t mWritten = 0;
  bool mFailed = false;
  std::string mError;
};
