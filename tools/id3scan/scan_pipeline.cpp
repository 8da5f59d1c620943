#include "scan_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// Smaller than kSlotsPerJob to bound the memory that waiting pictures take up.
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
  // These two are valid only while hasPicture is true: ProcessSlot resets the flag but leaves the
  // old bytes in place.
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
  // The members are initialised in the order they are declared, which must stay so: mProgress
  // takes mStdoutIsTerminal and mSink takes the address of mProgress. Under --quiet the total
  // passed is 0, which turns the line off.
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
    // Output to a file or pipe is not flushed by time: it waits for a full buffer, an error
    // message or finish().
    if (!mStdoutIsTerminal || !mSink.hasPending()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastFlush < std::chrono::milliseconds(100)) return;
    mLastFlush = now;
    mSink.flush();
  }

  // To be called once all slots are emitted, as the last buffered reports are written only here.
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
// lives in slot s % size; the walk may run at most size slots ahead of the writer. Each side moves
// slots in runs of up to kRun per lock, so that the lock is not what limits many cores.
class Ring : public WalkSink {
 public:
  Ring(size_t size, unsigned workers) : mSlots(size), mDone(size, 0), mWorkers(workers) {}

  // The walk's side: fills free slots and hands them to the workers in runs, or at once when a
  // worker is idle.
  void onWalk(WalkEvent event, const std::string& path, int errnum) override {
    if (mWalkFree == 0) publish(true);
    Slot& slot = mSlots[(mWalkNext++) % mSlots.size()];
    slot.event = event;
    slot.path.assign(path);
    slot.errnum = errnum;
    --mWalkFree;
    if (mWalkNext - mPublished >= kRun || mWorkersWaiting.load(std::memory_order_relaxed) > 0) publish(false);
  }

  void finishWalk() {
    publish(false);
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
        mWorkersWaiting.fetch_add(1, std::memory_order_relaxed);
        mForWorkers.wait(lock);
        mWorkersWaiting.fetch_sub(1, std::memory_order_relaxed);
      }
      if (mClaimed == mProduced) return;
      // A share of what is waiting, so that a short queue still spreads over the workers.
      const uint64_t waiting = mProduced - mClaimed;
      const uint64_t run = std::min<uint64_t>(kRun, std::max<uint64_t>(1, waiting / (2 * mWorkers)));
      const uint64_t first = mClaimed;
      mClaimed += run;
      lock.unlock();
      for (uint64_t seq = first; seq < first + run; ++seq) ProcessSlot(&mSlots[seq % mSlots.size()], &scanner, options);
      lock.lock();
      for (uint64_t seq = first; seq < first + run; ++seq) mDone[seq % mSlots.size()] = 1;
      if (mWriterWaiting && mEmitted >= first && mEmitted < first + run) mForWriter.notify_one();
    }
  }

  // The writer's side: emits slots in sequence until the walk is done and every slot is out.
  void write(Emitter* emitter) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      uint64_t ready = 0;
      while (mEmitted + ready < mProduced && mDone[(mEmitted + ready) % mSlots.size()]) ++ready;
      if (ready > 0) {
        const uint64_t first = mEmitted;
        lock.unlock();
        for (uint64_t seq = first; seq < first + ready; ++seq) emitter->emit(&mSlots[seq % mSlots.size()]);
        lock.lock();
        for (uint64_t seq = first; seq < first + ready; ++seq) mDone[seq % mSlots.size()] = 0;
        mEmitted += ready;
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
  static constexpr uint64_t kRun = 16;

  // Hands the filled slots to the workers; with `wait`, then waits until a slot is free. Learns how
  // many slots the walk may fill before it needs the lock again.
  void publish(bool wait) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWalkNext != mProduced) {
      mProduced = mWalkNext;
      if (mWorkersWaiting.load(std::memory_order_relaxed) > 0) mForWorkers.notify_all();
    }
    while (wait && mProduced - mEmitted >= mSlots.size()) {
      mWalkerWaiting = true;
      mForWalker.wait(lock);
      mWalkerWaiting = false;
    }
    mPublished = mProduced;
    mWalkFree = mSlots.size() - (mProduced - mEmitted);
  }

  std::mutex mMutex;
  std::condition_variable mForWalker;
  std::condition_variable mForWorkers;
  std::condition_variable mForWriter;
  std::vector<Slot> mSlots;
  std::vector<char> mDone;  // per slot: processed, waiting for the writer
  const unsigned mWorkers;
  // Under the lock.
  uint64_t mProduced = 0;
  uint64_t mClaimed = 0;
  uint64_t mEmitted = 0;
  bool mWalkDone = false;
  bool mWalkerWaiting = false;
  bool mWriterWaiting = false;
  std::atomic<int> mWorkersWaiting{0};  // also read by the walk without the lock, as a hint
  // The walk's own.
  uint64_t mWalkNext = 0;   // the next sequence number to fill
  uint64_t mPublished = 0;  // mProduced as of the last publish
  size_t mWalkFree = 0;     // slots the walk may fill without asking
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
  Ring ring(perJob * options.jobs, options.jobs);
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
