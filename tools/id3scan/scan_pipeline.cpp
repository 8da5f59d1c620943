#include "scan_pipeline.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>  // strerror, strlen
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cover_writer.h"
#include "file_scanner.h"
#include "output_sink.h"
#include "progress.h"
#include "report_format.h"
#include "text_escape.h"
#include "tree_walk.h"

namespace {

constexpr size_t kSlotsPerJob = 64;
constexpr size_t kCoverSlotsPerJob = 4;  // each may hold a picture of up to a few MiB

// One walk event on its way to the output. Strings and the picture keep their capacity when the
// slot is reused, so a long scan settles into no allocation per file.
struct Slot {
  WalkEvent event = WalkEvent::kFile;
  int errnum = 0;
  std::string path;
  std::string out;   // for standard output
  std::string err;   // for standard error
  bool failed = false;
  bool hasPicture = false;
  std::vector<unsigned char> picture;
  std::string mime;
};

void AppendFailure(Slot* slot, const Options& options, const char* reason) {
  slot->err.append("id3scan: ");
  AppendPrintable(&slot->err, slot->path.data(), slot->path.size());
  slot->err.append(": ");
  slot->err.append(reason);
  slot->err.push_back('\n');
  slot->failed = true;
  if (options.json) AppendJsonError(&slot->out, slot->path, reason);
}

// The worker's part: read the file and format its report.
void ProcessSlot(Slot* slot, FileScanner* scanner, const Options& options) {
  slot->out.clear();
  slot->err.clear();
  slot->failed = false;
  slot->hasPicture = false;
  switch (slot->event) {
    case WalkEvent::kFile: {
      TagView tag;
      const int error = scanner->scan(slot->path.c_str(), &tag);
      if (error != 0) {
        AppendFailure(slot, options, std::strerror(error));
        break;
      }
      if (options.json)
        AppendJsonReport(&slot->out, slot->path, tag);
      else
        AppendTextReport(&slot->out, slot->path, tag);
      if (!options.coverDir.empty() && tag.picture != nullptr) {
        slot->picture.assign(tag.picture, tag.picture + tag.pictureSize);
        slot->mime.assign(tag.mime);
        slot->hasPicture = true;
      }
      break;
    }
    case WalkEvent::kError:
      AppendFailure(slot, options, std::strerror(slot->errnum));
      break;
    case WalkEvent::kLoop:
      slot->err.append("id3scan: ");
      AppendPrintable(&slot->err, slot->path.data(), slot->path.size());
      slot->err.append(": symbolic link loop, not followed\n");
      break;
  }
}

// The writer's part, in walk order: pictures, messages, reports, progress.
class Emitter {
 public:
  Emitter(const Options& options, CoverWriter* covers, uint64_t total)
      : mCovers(covers),
        mStdoutIsTerminal(isatty(STDOUT_FILENO) == 1),
        mProgress(options.quiet ? 0 : total, mStdoutIsTerminal),
        mSink(&mProgress),
        mLastFlush(std::chrono::steady_clock::now()) {}

  void emit(Slot* slot) {
    if (slot->hasPicture) {
      std::string written;
      std::string error;
      if (!mCovers->write(slot->path, slot->mime.c_str(), slot->picture.data(), slot->picture.size(), &written,
                          &error)) {
        slot->err.append("id3scan: ");
        AppendPrintable(&slot->err, written.data(), written.size());
        slot->err.append(": ");
        slot->err.append(error);
        slot->err.push_back('\n');
        slot->failed = true;
      }
    }
    if (!slot->err.empty()) WriteError(&mSink, &mProgress, slot->err);
    mSink.append(slot->out);
    if (slot->failed) mStatus = kExitFailure;
    if (slot->event == WalkEvent::kFile) ++mDone;
    tick();
  }

  // Called between files and while waiting for one: keeps a terminal's output and progress fresh.
  void tick() {
    mProgress.update(mDone);
    if (!mStdoutIsTerminal || !mSink.hasPending()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastFlush < std::chrono::milliseconds(100)) return;
    mLastFlush = now;
    mSink.flush();
  }

  int finish() {
    mSink.flush();
    mProgress.clear();
    return mStatus;
  }

 private:
  CoverWriter* mCovers;
  bool mStdoutIsTerminal;
  Progress mProgress;
  OutputSink mSink;
  std::chrono::steady_clock::time_point mLastFlush;
  uint64_t mDone = 0;
  int mStatus = kExitOk;
};

class CountSink : public WalkSink {
 public:
  void onWalk(WalkEvent event, const std::string&, int) override { mCount += event == WalkEvent::kFile; }
  uint64_t count() const { return mCount; }

 private:
  uint64_t mCount = 0;
};

// One job: walk, read and write on this thread.
class SequentialSink : public WalkSink {
 public:
  SequentialSink(const Options& options, Emitter* emitter) : mOptions(options), mEmitter(emitter) {}
  void onWalk(WalkEvent event, const std::string& path, int errnum) override {
    mSlot.event = event;
    mSlot.path.assign(path);
    mSlot.errnum = errnum;
    ProcessSlot(&mSlot, &mScanner, mOptions);
    mEmitter->emit(&mSlot);
  }

 private:
  const Options& mOptions;
  Emitter* mEmitter;
  FileScanner mScanner;
  Slot mSlot;
};

// A ring of slots between the walk (one thread), the workers and the writer. Sequence number s
// lives in slot s % size; the walk may run at most size slots ahead of the writer.
class Ring : public WalkSink {
 public:
  explicit Ring(size_t size) : mSlots(size), mDone(size, 0) {}

  // The walk's side: waits for a free slot, fills it and hands it to the workers.
  void onWalk(WalkEvent event, const std::string& path, int errnum) override {
    std::unique_lock<std::mutex> lock(mMutex);
    while (mProduced - mEmitted >= mSlots.size()) {
      mWalkerWaiting = true;
      mForWalker.wait(lock);
      mWalkerWaiting = false;
    }
    Slot& slot = mSlots[mProduced % mSlots.size()];
    lock.unlock();  // the slot is the walk's alone until published
    slot.event = event;
    slot.path.assign(path);
    slot.errnum = errnum;
    lock.lock();
    ++mProduced;
    if (mWorkersWaiting > 0) mForWorkers.notify_one();
  }

  void finishWalk() {
    std::lock_guard<std::mutex> lock(mMutex);
    mWalkDone = true;
    mForWorkers.notify_all();
    mForWriter.notify_one();
  }

  void work(const Options& options) {
    FileScanner scanner;
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      while (mClaimed == mProduced && !mWalkDone) {
        ++mWorkersWaiting;
        mForWorkers.wait(lock);
        --mWorkersWaiting;
      }
      if (mClaimed == mProduced) return;
      const uint64_t seq = mClaimed++;
      const size_t index = seq % mSlots.size();
      lock.unlock();
      ProcessSlot(&mSlots[index], &scanner, options);
      lock.lock();
      mDone[index] = 1;
      if (mWriterWaiting && seq == mEmitted) mForWriter.notify_one();
    }
  }

  // The writer's side: emits slots in sequence until the walk is done and every slot is out.
  void write(Emitter* emitter) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      const size_t index = mEmitted % mSlots.size();
      if (mEmitted < mProduced && mDone[index]) {
        lock.unlock();
        emitter->emit(&mSlots[index]);
        lock.lock();
        mDone[index] = 0;
        ++mEmitted;
        if (mWalkerWaiting) mForWalker.notify_one();
        continue;
      }
      if (mWalkDone && mEmitted == mProduced) return;
      mWriterWaiting = true;
      const bool woken = mForWriter.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::no_timeout;
      mWriterWaiting = false;
      if (!woken) {
        lock.unlock();
        emitter->tick();
        lock.lock();
      }
    }
  }

 private:
  std::mutex mMutex;
  std::condition_variable mForWalker;
  std::condition_variable mForWorkers;
  std::condition_variable mForWriter;
  std::vector<Slot> mSlots;
  std::vector<char> mDone;  // per slot: processed, waiting for the writer
  uint64_t mProduced = 0;
  uint64_t mClaimed = 0;
  uint64_t mEmitted = 0;
  bool mWalkDone = false;
  bool mWalkerWaiting = false;
  bool mWriterWaiting = false;
  int mWorkersWaiting = 0;
};

}  // namespace

int RunScan(const Options& options) {
  CoverWriter covers;
  if (!options.coverDir.empty()) {
    const int error = covers.open(options.coverDir, options.force);
    if (error != 0) {
      std::string message = "id3scan: ";
      AppendPrintable(&message, options.coverDir.data(), options.coverDir.size());
      message.append(": ");
      message.append(std::strerror(error));
      message.push_back('\n');
      (void)!write(STDERR_FILENO, message.data(), message.size());
      return kExitFailure;
    }
  }

  // The total for the progress line costs a walk of its own: only made when the line can show.
  uint64_t total = 0;
  if (!options.quiet && isatty(STDERR_FILENO) == 1) {
    CountSink counter;
    TreeWalk(options.all, &counter).walk(options.paths);
    total = counter.count();
  }
  Emitter emitter(options, &covers, total);

  if (options.jobs <= 1) {
    SequentialSink sink(options, &emitter);
    TreeWalk(options.all, &sink).walk(options.paths);
    return emitter.finish();
  }

  const size_t perJob = options.coverDir.empty() ? kSlotsPerJob : kCoverSlotsPerJob;
  Ring ring(perJob * options.jobs);
  std::thread walker([&] {
    TreeWalk(options.all, &ring).walk(options.paths);
    ring.finishWalk();
  });
  std::vector<std::thread> workers;
  workers.reserve(options.jobs);
  for (unsigned i = 0; i < options.jobs; ++i) workers.emplace_back([&] { ring.work(options); });
  ring.write(&emitter);
  walker.join();
  for (std::thread& worker : workers) worker.join();
  return emitter.finish();
}
