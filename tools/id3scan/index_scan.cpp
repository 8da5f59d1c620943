#include "index_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>  // strcmp, strerror
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index_db.h"
#include "index_path.h"
#include "output/progress.h"
#include "output/progress_total.h"
#include "read/file_scanner.h"
#include "read/scan_ring.h"
#include "text/text_escape.h"
#include "walk/path_source.h"
#include "walk/tree_walk.h"

namespace {

// Most files cost one stat here, far less than a hand-over between threads: a slot carries a run
// of files of the walk.
constexpr size_t kEntriesPerSlot = 128;
constexpr size_t kSlotsPerJob = 4;
// Rows the walk passed by that one merge of a slot collects before they go to the writer: a range
// of many such rows (a folder removed) is merged in runs, so that no slot grows with it.
constexpr size_t kGonePerRun = 256;
constexpr uint64_t kBatchRows = 20000;                 // rows per transaction, at most
constexpr auto kBatchTime = std::chrono::seconds(1);  // and at most this long between commits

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

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// The scan's shared state.
struct IndexRun {
  IndexRun(const Options& options, const IndexDb& db, int64_t scanNs) : options(options), db(db), scanNs(scanNs) {}
  const Options& options;
  const IndexDb& db;
  int64_t scanNs;                   // when the scan started: every row it writes says so
  bool firstScan = false;           // the index had no row: there is nothing to merge with
  std::atomic<bool> stop{false};    // a database error: the walk stops handing out files
  std::mutex errorMutex;
  std::string cursorError;          // the first error reading the stored rows, if any

  void cursorFailed(const std::string& error) {
    std::lock_guard<std::mutex> lock(errorMutex);
    if (cursorError.empty()) cursorError = error.empty() ? "unknown error" : error;
    stop.store(true);
  }
};

void SetMessage(IndexEntry* entry, const char* reason) {
  entry->message.clear();
  AppendDiagnostic(&entry->message, entry->path, reason);
}

void Fail(IndexEntry* entry, const char* reason) {
  entry->outcome = Outcome::kFailed;
  SetMessage(entry, reason);
}

void FillRecord(const TagView& tag, const struct stat& st, FileRecord* record) {
  record->size = st.st_size;
  record->mtimeNs = Nanoseconds(st.st_mtim);
  record->version = tag.version;
  for (size_t i = 0; i < kFieldCount; ++i) {
    record->hasField[i] = false;
    record->fields[i].clear();
  }
  for (size_t p = 0; p < tag.pairCount; ++p) {
    const char* key = tag.pairs[p].key != nullptr ? tag.pairs[p].key : "";
    const char* value = tag.pairs[p].value != nullptr ? tag.pairs[p].value : "";
    for (size_t i = 0; i < kFieldCount; ++i) {
      if (std::strcmp(key, kFieldColumns[i]) != 0) continue;
      // A key given twice (the library joins a frame's values itself, so this is rare) keeps both.
      if (record->hasField[i]) record->fields[i].append(" / ");
      record->hasField[i] = true;
      AppendValidUtf8(&record->fields[i], value, std::strlen(value));
      break;
    }
  }
  record->hasPicture = tag.picture != nullptr;
  record->mime.clear();
  record->pictureSize = 0;
  if (record->hasPicture) {
    AppendValidUtf8(&record->mime, tag.mime, std::strlen(tag.mime));
    record->pictureSize = static_cast<int64_t>(tag.pictureSize);
  }
}

// The workers' part: merges a slot's events with the stored rows of its range, and decides from
// each file's state what becomes of its row, reading the file if need be. The writer has one too,
// for the later runs of a slot with many rows passed by.
class IndexWorker {
 public:
  explicit IndexWorker(IndexRun* run) : mRun(run) {}
  IndexWorker(const IndexWorker&) = delete;
  IndexWorker& operator=(const IndexWorker&) = delete;
  ~IndexWorker() { closeFolder(); }

  void process(IndexSlot* slot) {
    for (size_t i = 0; i < slot->count; ++i) {
      IndexEntry& entry = slot->events[i];
      WalkKey(entry.path.data(), entry.path.size(), &entry.key);
    }
    slot->nextEvent = 0;
    slot->emitted = 0;
    slot->done = false;
    slot->resume = slot->low;
    merge(slot);
  }

  // Goes on with the merge of the slot from where it stopped: up to its end, or until kGonePerRun
  // rows passed by are collected in slot->gone.
  void merge(IndexSlot* slot) {
    slot->goneCount = 0;
    IndexCursor* cursor = slot->merge && !mRun->firstScan ? openCursor() : nullptr;
    bool hasRow = false;
    if (cursor != nullptr) {
      cursor->seek(slot->resume, slot->high);
      hasRow = nextRow(cursor);
    }
    for (; slot->nextEvent < slot->count; ++slot->nextEvent) {
      IndexEntry& entry = slot->events[slot->nextEvent];
      while (hasRow && mRowKey < entry.key) {
        if (slot->goneCount == kGonePerRun) return pause(slot, cursor);
        addGone(slot);
        hasRow = nextRow(cursor);
      }
      // An event's key may be behind the rows passed (a folder that failed part way through is
      // reported after its entries): it has no row then.
      entry.stored = hasRow && mRowKey == entry.key;
      if (entry.stored) {
        entry.row = mRow;
        hasRow = nextRow(cursor);
      }
      process(&entry);
    }
    while (hasRow) {
      if (slot->goneCount == kGonePerRun) return pause(slot, cursor);
      addGone(slot);
      hasRow = nextRow(cursor);
    }
    if (cursor != nullptr) cursor->release();
    slot->done = true;
    // The folder is trusted for one run only: it may be renamed or replaced later in the scan.
    closeFolder();
  }

 private:
  IndexCursor* openCursor() {
    if (mCursor == nullptr && !mCursorFailed) {
      std::string error;
      mCursor = mRun->db.openCursor(&error);
      if (mCursor == nullptr) {
        mCursorFailed = true;
        mRun->cursorFailed(error);
      }
    }
    return mCursor.get();
  }

  bool nextRow(IndexCursor* cursor) {
    if (cursor->next(&mRowKey, &mRow)) return true;
    if (!cursor->error().empty()) mRun->cursorFailed(cursor->error());
    return false;
  }

  // Stops the run after the last row passed by; the next starts right after it.
  void pause(IndexSlot* slot, IndexCursor* cursor) {
    slot->resume = slot->gone[slot->goneCount - 1].key;
    slot->resume.push_back('\0');
    cursor->release();
    closeFolder();
  }

  void addGone(IndexSlot* slot) {
    if (slot->gone.size() <= slot->goneCount) slot->gone.resize(slot->goneCount + 1);
    IndexEntry& entry = slot->gone[slot->goneCount++];
    entry.item = Item::kGone;
    entry.key.assign(mRowKey);
    PathOfKey(mRowKey.data(), mRowKey.size(), &entry.path);
    process(&entry);
  }

  void process(IndexEntry* entry) {
    entry->message.clear();
    if (entry->item == Item::kGone) {
      struct stat st;
      const bool gone = statPath(entry->path, &st) == 0 ? !S_ISREG(st.st_mode) : errno == ENOENT || errno == ENOTDIR;
      entry->outcome = gone ? Outcome::kRemoved : Outcome::kKept;
      return;
    }
    switch (entry->event) {
      case WalkEvent::kFile: processFile(entry); break;
      case WalkEvent::kError: Fail(entry, std::strerror(entry->errnum)); break;
      case WalkEvent::kLoop:
        entry->outcome = Outcome::kNote;
        SetMessage(entry, "symbolic link loop, not followed");
        break;
    }
  }

  // stat(path), but through a descriptor of its folder kept for the run of files in it: the walk
  // of the whole path for each file costs more than the rest of a rescan.
  int statPath(const std::string& path, struct stat* st) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return stat(path.c_str(), st);
    const size_t folderLength = slash == 0 ? 1 : slash;
    if (!mFolderTried || mFolder.compare(0, std::string::npos, path, 0, folderLength) != 0) {
      closeFolder();
      mFolder.assign(path, 0, folderLength);
      mFolderFd = open(mFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      mFolderTried = true;
    }
    // A folder that cannot be opened (the rows of a removed folder) is tried once per run, not per file.
    if (mFolderFd < 0) return stat(path.c_str(), st);
    return fstatat(mFolderFd, path.c_str() + slash + 1, st, 0);
  }

  void closeFolder() {
    if (mFolderFd >= 0) close(mFolderFd);
    mFolderFd = -1;
    mFolderTried = false;
  }

  void processFile(IndexEntry* entry) {
    // The state is taken before the read: a change during the read then shows as a newer time
    // next scan, never as an old time over new content.
    struct stat st;
    if (statPath(entry->path, &st) != 0) return Fail(entry, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail(entry, "not a regular file");
    if (entry->stored && !mRun->options.rescan && st.st_size == entry->row.size &&
        Nanoseconds(st.st_mtim) == entry->row.mtimeNs && entry->row.mtimeNs < entry->row.scannedNs - kRacyWindowNs) {
      entry->outcome = Outcome::kUnchanged;
      return;
    }
    TagView tag;
    const int error = mScanner.scan(entry->path.c_str(), entry->origin, &tag);
    if (error != 0) return Fail(entry, ScanErrorText(error));
    FillRecord(tag, st, &entry->record);
    entry->outcome = entry->stored ? Outcome::kUpdated : Outcome::kAdded;
  }

  IndexRun* mRun;
  FileScanner mScanner;
  std::unique_ptr<IndexCursor> mCursor;
  bool mCursorFailed = false;
  std::string mRowKey;
  StoredFile mRow;
  std::string mFolder;
  int mFolderFd = -1;
  bool mFolderTried = false;  // mFolder holds the folder last opened, or tried and failed
};

// The walk's part: cuts the walk of each path into slots of events, each with the range of keys
// its rows are in, from the path's first key to its last; the workers merge them. Walk order is
// key order, except for the error of a folder that failed part way, which follows the folder's
// entries. A slot is cut just before an event in order, whose key is then the end of one range and
// the start of the next: only that key is made here, the workers make the rest.
class SegmentFeed : public WalkSink {
 public:
  SegmentFeed(SlotFeed<IndexSlot>* out, IndexRun* run) : mOut(out), mRun(run) {}

  // Before the walk of one path.
  void startRoot(const std::string& root) {
    mRoot = root;
    KeyRangeUnder(root, &mLow, &mHigh);
    mStarted = false;
    mSkip = false;
    mNextLow = false;
  }

  // After it: the last slot takes the rest of the range.
  void finishRoot() {
    if (mRun->stop.load(std::memory_order_relaxed)) return;
    if (mSkip && mSlot == nullptr) return;
    claim();
    publish(mHigh);
  }

  void onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin origin) override {
    if (mRun->stop.load(std::memory_order_relaxed)) return;
    if (!mStarted) {
      mStarted = true;
      // The path itself cannot be examined (missing, unreadable): its rows are left as they are.
      mSkip = event == WalkEvent::kError && path == mRoot;
    }
    if (mSlot != nullptr && mSlot->count >= kEntriesPerSlot && InOrder(event, path, mSlot->events[mSlot->count - 1])) {
      WalkKey(path.data(), path.size(), &mEnd);
      publish(mEnd);
    }
    IndexSlot& slot = claim();
    if (slot.events.size() <= slot.count) slot.events.resize(slot.count + 1);
    IndexEntry& entry = slot.events[slot.count++];
    entry.item = Item::kWalk;
    entry.event = event;
    entry.origin = origin;
    entry.errnum = errnum;
    entry.path.assign(path);
  }

 private:
  // False for the error of a folder that failed part way, reported after its entries: the event
  // before it is in that folder. Any other event comes after every event before it in key order.
  static bool InOrder(WalkEvent event, const std::string& path, const IndexEntry& previous) {
    return event != WalkEvent::kError || !IsBelow(previous.path, path);
  }

  IndexSlot& claim() {
    if (mSlot == nullptr) {
      mSlot = &mOut->claim();
      mSlot->count = 0;
      mSlot->merge = !mSkip;
      mSlot->low = mNextLow ? mEnd : mLow;
      mNextLow = false;
    }
    return *mSlot;
  }

  void publish(const std::string& high) {
    mSlot->high = high;
    mNextLow = &high == &mEnd;
    mOut->publish();
    mSlot = nullptr;
  }

  SlotFeed<IndexSlot>* mOut;
  IndexRun* mRun;
  IndexSlot* mSlot = nullptr;  // claimed, being filled
  std::string mRoot;
  std::string mLow;
  std::string mHigh;
  std::string mEnd;        // the high end of the last slot published, the low end of the next
  bool mNextLow = false;   // the next slot of this path starts at mEnd
  bool mStarted = false;
  bool mSkip = false;
};

struct Counts {
  uint64_t added = 0;
  uint64_t updated = 0;
  uint64_t unchanged = 0;
  uint64_t removed = 0;
  uint64_t failed = 0;
};

// The writer's part, in walk order: rows, messages, progress, commits.
class IndexEmitter {
 public:
  IndexEmitter(IndexDb* db, IndexRun* run, const DebugHooks& hooks, uint64_t total)
      : mDb(db),
        mRun(run),
        mHooks(hooks),
        mProgress(run->options.quiet ? 0 : total, false),
        mLastCommit(std::chrono::steady_clock::now()) {}

  void emit(IndexSlot* slot) {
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

  void tick() {
    if (mFailed) return;
    mProgress.update(mDone);
    const bool due = mHooks.batch > 0 ? mDb->pending() >= mHooks.batch
                                      : mDb->pending() >= kBatchRows ||
                                            (mDb->pending() > 0 &&
                                             std::chrono::steady_clock::now() - mLastCommit >= kBatchTime);
    if (due) commit();
  }

  // Commits what is left. Returns false when the database failed at some point.
  bool finish() {
    if (!mFailed) commit();
    mProgress.clear();
    return !mFailed;
  }

  const Counts& counts() const { return mCounts; }
  const std::string& error() const { return mError; }

 private:
  void emit(IndexEntry* entry) {
    switch (entry->outcome) {
      case Outcome::kAdded:
      case Outcome::kUpdated:
        if (!mDb->put(entry->path, entry->record, mRun->scanNs)) return fail();
        ++(entry->outcome == Outcome::kAdded ? mCounts.added : mCounts.updated);
        written();
        break;
      case Outcome::kRemoved: {
        // A row under two of the paths given is looked at by each; it counts once.
        bool removed = false;
        if (!mDb->remove(entry->key, &removed)) return fail();
        mCounts.removed += removed;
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

  void written() {
    if (mHooks.pauseAfter == 0 || ++mWritten != mHooks.pauseAfter) return;
    say("id3scan: debug: paused\n");
    for (;;) pause();  // until killed
  }

  void commit() {
    if (!mDb->commit()) return fail();
    mLastCommit = std::chrono::steady_clock::now();
  }

  void fail() {
    mFailed = true;
    mError = mDb->error();
    mRun->stop.store(true);
  }

  void say(const std::string& text) {
    mProgress.clear();
    (void)!write(STDERR_FILENO, text.data(), text.size());
  }

  IndexDb* mDb;
  IndexRun* mRun;
  std::unique_ptr<IndexWorker> mRest;  // merges what a worker left of a slot
  const DebugHooks& mHooks;
  Progress mProgress;
  std::chrono::steady_clock::time_point mLastCommit;
  Counts mCounts;
  uint64_t mDone = 0;
  uint64_t mWritten = 0;
  bool mFailed = false;
  std::string mError;
};

void SayAboutDb(const std::string& db, const std::string& text) {
  std::string line;
  AppendDiagnostic(&line, db, text);
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

int RunIndexScan(const Options& options, PathSource* paths, const DebugHooks& hooks) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);

  IndexDb db;
  std::string error;
  if (!db.open(options.dbPath, options.waitSeconds, &error)) {
    SayAboutDb(options.dbPath, error);
    return kExitFailure;
  }
  IndexRun run(options, db, Nanoseconds(now));
  if (!db.empty(&run.firstScan, &error)) {
    SayAboutDb(options.dbPath, "cannot read: " + error);
    return kExitFailure;
  }

  const std::string cwd = CurrentFolder();
  const int cwdError = errno;
  IndexEmitter emitter(&db, &run, hooks, ProgressTotal(options));
  RunPipeline<IndexSlot, IndexWorker>(
      options.jobs, kSlotsPerJob, [&] { return std::make_unique<IndexWorker>(&run); }, &emitter,
      [&](SlotFeed<IndexSlot>* out) {
        SegmentFeed feed(out, &run);
        std::vector<std::string> root(1);
        std::string given;
        while (!run.stop.load() && paths->next(&given)) {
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
  if (!run.cursorError.empty()) SayAboutDb(options.dbPath, "cannot read: " + run.cursorError);
  if (!written) SayAboutDb(options.dbPath, emitter.error());
  const Counts& c = emitter.counts();
  SayAboutDb(options.dbPath, std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated, " +
                                 std::to_string(c.unchanged) + " unchanged, " + std::to_string(c.removed) +
                                 " removed, " + std::to_string(c.failed) + " failed");
  if (!written || !run.cursorError.empty()) return kExitFailure;
  return c.failed > 0 ? kExitFailure : kExitOk;
}
