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

#include "file_scanner.h"
#include "index_db.h"
#include "index_path.h"
#include "path_source.h"
#include "progress.h"
#include "scan_pipeline.h"
#include "scan_ring.h"
#include "text_escape.h"
#include "tree_walk.h"

namespace {

// Most files cost one stat here, far less than a hand-over between threads: a slot carries a run
// of files of the walk.
constexpr size_t kEntriesPerSlot = 64;
constexpr size_t kSlotsPerJob = 4;
constexpr uint64_t kBatchRows = 20000;                 // rows per transaction, at most
constexpr auto kBatchTime = std::chrono::seconds(1);  // and at most this long between commits
constexpr uint64_t kReleaseEvery = 4096;              // walk events per read transaction of the cursor

enum class Item {
  kWalk,  // a walk event
  kGone,  // a stored row the walk passed without reaching its file
};

enum class Outcome { kAdded, kUpdated, kUnchanged, kRemoved, kKept, kFailed, kNote };

struct IndexEntry {
  Item item = Item::kWalk;
  WalkEvent event = WalkEvent::kFile;
  int errnum = 0;
  std::string path;
  std::string key;      // kGone: the row's walk key
  bool stored = false;  // kWalk: the file has a row, described by `row`
  StoredFile row;
  // The worker's verdict.
  Outcome outcome = Outcome::kNote;
  std::string message;  // for standard error
  FileRecord record;    // kAdded, kUpdated
};

struct IndexSlot {
  std::vector<IndexEntry> entries;  // grows to kEntriesPerSlot and keeps its strings' capacity
  size_t count = 0;
};

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// The scan's shared state.
struct IndexRun {
  IndexRun(const Options& options, int64_t scanNs) : options(options), scanNs(scanNs) {}
  const Options& options;
  int64_t scanNs;                   // when the scan started: every row it writes says so
  std::atomic<bool> stop{false};    // a database error: the walk stops handing out files
  std::mutex errorMutex;
  std::string cursorError;          // the walk's database error, if any
};

void SetMessage(IndexEntry* entry, const char* reason) {
  entry->message.assign("id3scan: ");
  AppendPrintable(&entry->message, entry->path.data(), entry->path.size());
  entry->message.append(": ");
  entry->message.append(reason);
  entry->message.push_back('\n');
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

// The workers' part: decide from the file's state what becomes of its row, reading it if need be.
class IndexWorker {
 public:
  explicit IndexWorker(const IndexRun& run) : mRun(run) {}
  IndexWorker(const IndexWorker&) = delete;
  IndexWorker& operator=(const IndexWorker&) = delete;
  ~IndexWorker() { closeFolder(); }

  void process(IndexSlot* slot) {
    for (size_t i = 0; i < slot->count; ++i) process(&slot->entries[i]);
    // The folder is trusted for one slot only: it may be renamed or replaced later in the scan.
    closeFolder();
  }

 private:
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
    if (mFolderFd < 0 || mFolder.compare(0, std::string::npos, path, 0, folderLength) != 0) {
      closeFolder();
      mFolder.assign(path, 0, folderLength);
      mFolderFd = open(mFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (mFolderFd < 0) return stat(path.c_str(), st);
    }
    return fstatat(mFolderFd, path.c_str() + slash + 1, st, 0);
  }

  void closeFolder() {
    if (mFolderFd >= 0) close(mFolderFd);
    mFolderFd = -1;
  }

  void processFile(IndexEntry* entry) {
    // The state is taken before the read: a change during the read then shows as a newer time
    // next scan, never as an old time over new content.
    struct stat st;
    if (statPath(entry->path, &st) != 0) return Fail(entry, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail(entry, "not a regular file");
    if (entry->stored && !mRun.options.rescan && st.st_size == entry->row.size &&
        Nanoseconds(st.st_mtim) == entry->row.mtimeNs && entry->row.mtimeNs < entry->row.scannedNs - kRacyWindowNs) {
      entry->outcome = Outcome::kUnchanged;
      return;
    }
    TagView tag;
    const int error = mScanner.scan(entry->path.c_str(), &tag);
    if (error != 0) return Fail(entry, std::strerror(error));
    FillRecord(tag, st, &entry->record);
    entry->outcome = entry->stored ? Outcome::kUpdated : Outcome::kAdded;
  }

  const IndexRun& mRun;
  FileScanner mScanner;
  std::string mFolder;
  int mFolderFd = -1;
};

// The walk's part: merges the walk with the stored rows under each path, both in walk order, so
// that each file gets its row's state and each row the walk passes by is looked at again. One
// pass over each; memory does not depend on the number of files or rows.
class MergeFeed : public WalkSink {
 public:
  MergeFeed(SlotFeed<IndexSlot>* out, IndexCursor* cursor, IndexRun* run) : mOut(out), mCursor(cursor), mRun(run) {}

  // Before the walk of one path.
  void startRoot(const std::string& root) {
    mRoot = root;
    KeyRangeUnder(root, &mLow, &mHigh);
    mStarted = false;
    mSkip = false;
    mMaxKey.clear();
  }

  // Hands on the slot being filled.
  void flush() {
    if (mSlot == nullptr) return;
    mOut->publish();
    mSlot = nullptr;
  }

  // After it: the rows not reached are looked at.
  void finishRoot() {
    if (!mStarted) start(mLow);
    if (!mSkip) drainBelow(nullptr);
    mCursor->release();
  }

  void onWalk(WalkEvent event, const std::string& path, int errnum) override {
    if (mRun->stop.load(std::memory_order_relaxed)) return;
    if (!mStarted) {
      // The path itself cannot be examined (missing, unreadable): its rows are left as they are.
      mSkip = event == WalkEvent::kError && path == mRoot;
      start(mLow);
    }
    WalkKey(path.data(), path.size(), &mKey);
    bool stored = false;
    StoredFile row;
    if (!mSkip) {
      drainBelow(&mKey);
      if (mHasRow && mRowKey == mKey) {
        stored = true;
        row = mRow;
        advance();
      }
    }
    IndexEntry& entry = add();
    entry.item = Item::kWalk;
    entry.event = event;
    entry.errnum = errnum;
    entry.path.assign(path);
    entry.stored = stored;
    entry.row = row;
    added();
    if (mKey > mMaxKey) mMaxKey = mKey;
    // Now and then a fresh read transaction, so that the WAL does not grow for the whole scan.
    // Every row the writer has touched is at or before mMaxKey, so resuming after it is exact.
    if (!mSkip && ++mSinceStart >= kReleaseEvery) {
      mCursor->release();
      std::string resume = mMaxKey;
      resume.push_back('\0');
      start(resume > mLow ? resume : mLow);
    }
  }

 private:
  IndexEntry& add() {
    if (mSlot == nullptr) {
      mSlot = &mOut->claim();
      mSlot->count = 0;
    }
    if (mSlot->entries.size() <= mSlot->count) mSlot->entries.resize(mSlot->count + 1);
    return mSlot->entries[mSlot->count];
  }

  void added() {
    if (++mSlot->count == kEntriesPerSlot) flush();
  }

  void start(const std::string& low) {
    mStarted = true;
    mSinceStart = 0;
    mCursor->seek(low, mHigh);
    advance();
  }

  void advance() {
    mHasRow = mCursor->next(&mRowKey, &mRow);
    if (!mHasRow && !mCursor->error().empty()) {
      std::lock_guard<std::mutex> lock(mRun->errorMutex);
      mRun->cursorError = mCursor->error();
      mRun->stop.store(true);
    }
  }

  // Hands out, as gone candidates, the rows before key (all of them for null).
  void drainBelow(const std::string* key) {
    while (mHasRow && (key == nullptr || mRowKey < *key)) {
      if (mRun->stop.load(std::memory_order_relaxed)) return;
      IndexEntry& entry = add();
      entry.item = Item::kGone;
      entry.key.assign(mRowKey);
      PathOfKey(mRowKey.data(), mRowKey.size(), &entry.path);
      added();
      advance();
    }
  }

  SlotFeed<IndexSlot>* mOut;
  IndexSlot* mSlot = nullptr;  // claimed, being filled
  IndexCursor* mCursor;
  IndexRun* mRun;
  std::string mRoot;
  std::string mLow;
  std::string mHigh;
  bool mStarted = false;
  bool mSkip = false;
  uint64_t mSinceStart = 0;
  std::string mKey;
  std::string mMaxKey;
  bool mHasRow = false;
  std::string mRowKey;
  StoredFile mRow;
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
    for (size_t i = 0; i < slot->count && !mFailed; ++i) emit(&slot->entries[i]);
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
  std::string line = "id3scan: ";
  AppendPrintable(&line, db.data(), db.size());
  line.append(": ");
  line.append(text);
  line.push_back('\n');
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

int RunIndexScan(const Options& options, PathSource* paths, const DebugHooks& hooks) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  IndexRun run(options, Nanoseconds(now));

  IndexDb db;
  std::string error;
  if (!db.open(options.dbPath, options.waitSeconds, &error)) {
    SayAboutDb(options.dbPath, error);
    return kExitFailure;
  }
  IndexCursor* cursor = db.openCursor(&error);
  if (cursor == nullptr) {
    SayAboutDb(options.dbPath, error);
    return kExitFailure;
  }

  const std::string cwd = CurrentFolder();
  const int cwdError = errno;
  IndexEmitter emitter(&db, &run, hooks, ProgressTotal(options));
  RunPipeline<IndexSlot, IndexWorker>(
      options.jobs, kSlotsPerJob, [&] { return std::make_unique<IndexWorker>(run); }, &emitter,
      [&](SlotFeed<IndexSlot>* out) {
        MergeFeed feed(out, cursor, &run);
        std::vector<std::string> root(1);
        std::string given;
        while (!run.stop.load() && paths->next(&given)) {
          if (given.empty() || (given[0] != '/' && cwd.empty())) {
            feed.startRoot(given);
            feed.onWalk(WalkEvent::kError, given, given.empty() ? ENOENT : cwdError);
            continue;
          }
          AbsolutePath(given, cwd, &root[0]);
          feed.startRoot(root[0]);
          TreeWalk(options.all, &feed).walk(root);
          feed.finishRoot();
          // A list on a pipe may be written as things happen: what it gave is indexed at once.
          if (paths->mayWait()) {
            feed.flush();
            out->handOverNow();
          }
        }
        feed.flush();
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
