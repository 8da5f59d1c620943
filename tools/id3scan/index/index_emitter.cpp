#include "index_emitter.h"

#include <signal.h>  // pause
#include <unistd.h>

namespace {

constexpr uint64_t kBatchRows = 20000;                // rows per transaction, at most
constexpr auto kBatchTime = std::chrono::seconds(1);  // and at most this long between commits

}  // namespace

IndexEmitter::IndexEmitter(IndexDb* db, IndexRun* run, const DebugHooks& hooks, uint64_t total)
    : mDb(db),
      mRun(run),
      mHooks(hooks),
      mProgress(run->options.quiet ? 0 : total, false),
      mLastCommit(std::chrono::steady_clock::now()) {}

void IndexEmitter::emit(IndexSlot* slot) {
  for (;;) {
    for (; slot->emitted < slot->nextEvent && !mFailed; ++slot->emitted) emit(&slot->events[slot->emitted]);
    for (size_t i = 0; i < slot->goneCount && !mFailed; ++i) emit(&slot->gone[i]);
    if (slot->done || mFailed) break;
    // Many rows passed by in one range: the rest of it is merged here, a run at a time.
    if (mRest == nullptr) mRest = std::make_unique<IndexWorker>(mRun);
    mRest->merge(slot);
  }
  tick();
}

void IndexEmitter::tick() {
  if (mFailed) return;
  mProgress.update(mDone);
  const bool due = mHooks.batch > 0
                       ? mDb->pending() >= mHooks.batch
                       : mDb->pending() >= kBatchRows ||
                             (mDb->pending() > 0 && std::chrono::steady_clock::now() - mLastCommit >= kBatchTime);
  if (due) commit();
}

bool IndexEmitter::finish() {
  if (!mFailed) commit();
  mProgress.clear();
  mRest.reset();  // its cursor is closed before the database
  return !mFailed;
}

void IndexEmitter::emit(IndexEntry* entry) {
  switch (entry->outcome) {
    case Outcome::kAdded:
    case Outcome::kUpdated: {
      // A file under two of the paths given is looked at by each; its row is written and counted
      // once, and the second look counts as unchanged (as it does when the first was committed).
      bool changed = false;
      if (!mDb->put(entry->path, entry->record, mRun->scanNs, &changed)) return fail(true);
      if (changed) {
        ++(entry->outcome == Outcome::kAdded ? mPending.added : mPending.updated);
        ++mAttempted;
      } else {
        ++mCounts.unchanged;
      }
      written();
      break;
    }
    case Outcome::kRemoved: {
      // Likewise a row under two of the paths given is looked at by each; it counts once.
      bool removed = false;
      if (!mDb->remove(entry->key, &removed)) return fail(true);
      mPending.removed += removed;
      mAttempted += removed;
      written();
      break;
    }
    case Outcome::kUnchanged: ++mCounts.unchanged; break;
    case Outcome::kFailed: ++mCounts.failed; break;
    case Outcome::kKept:
    case Outcome::kNote: break;
  }
  if (!entry->message.empty()) say(entry->message);
  if (entry->item == Item::kWalk && entry->event == WalkEvent::kFile) ++mDone;
  if (mHooks.batch > 0 && mDb->pending() >= mHooks.batch) commit();
}

void IndexEmitter::written() {
  if (mHooks.pauseAfter == 0 || ++mWritten != mHooks.pauseAfter) return;
  say("id3scan: debug: paused\n");
  for (;;) pause();  // until killed
}

void IndexEmitter::commit() {
  if (!mDb->commit()) return fail(false);
  mCounts.added += mPending.added;
  mCounts.updated += mPending.updated;
  mCounts.removed += mPending.removed;
  mSaved += mPending.added + mPending.updated + mPending.removed;
  mPending = IndexCounts();
  mLastCommit = std::chrono::steady_clock::now();
}

// The open transaction is lost: its rows are not counted. A row that failed to be written was one
// more change.
void IndexEmitter::fail(bool inWrite) {
  mAttempted += inWrite;
  mFailed = true;
  mError = mDb->error();
  mPending = IndexCounts();
  mRun->stop.store(true);
}

void IndexEmitter::say(const std::string& text) {
  mProgress.clear();
  (void)!write(STDERR_FILENO, text.data(), text.size());
}
