// The scan's threads: the walk fills slots in order, workers process them in any order, and the
// caller's thread emits them in order. Memory is a fixed ring of slots, whatever the number of files.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <deque>
#include <vector>

#include "walk/background_task.h"

// Where the walk puts its events: claim() the next slot, fill it, publish() it. Tasks posted to it
// (listing a folder ahead of the walk) run on a worker, before any slot, when there are workers.
template <typename Slot>
class SlotFeed : public TaskQueue {
 public:
  virtual ~SlotFeed() = default;
  virtual Slot& claim() = 0;
  virtual void publish() = 0;
  // Hands the published slots on at once instead of in runs: the walk may wait a long time now.
  virtual void handOverNow() {}
};

// One job: each slot is processed and emitted as soon as it is published, on the walk's thread.
template <typename Slot, typename Worker, typename Emitter>
class InlineFeed : public SlotFeed<Slot> {
 public:
  InlineFeed(Worker* worker, Emitter* emitter) : mWorker(worker), mEmitter(emitter) {}
  Slot& claim() override { return mSlot; }
  void publish() override {
    mWorker->process(&mSlot);
    mEmitter->emit(&mSlot);
  }

 private:
  Worker* mWorker;
  Emitter* mEmitter;
  Slot mSlot;
};

// A ring of slots between the walk (one thread), the workers and the writer. Sequence number s
// lives in slot s % size; the walk may run at most size slots ahead of the writer. Each side moves
// slots in runs of up to kRun per lock, so that the lock is not what limits many cores. Slots keep
// their strings' capacity when reused, so a long scan settles into no allocation per file.
template <typename Slot>
class Ring : public SlotFeed<Slot> {
 public:
  Ring(size_t size, unsigned workers) : mSlots(size), mDone(size, 0), mWorkers(workers) {}

  // The walk's side: fills free slots and hands them to the workers in runs, or at once when a
  // worker is idle.
  Slot& claim() override {
    if (mWalkFree == 0) handOver(true);
    return mSlots[mWalkNext % mSlots.size()];
  }
  void publish() override {
    ++mWalkNext;
    --mWalkFree;
    if (mWalkNext - mPublished >= kRun || mWorkersWaiting.load(std::memory_order_relaxed) > 0) handOver(false);
  }

  void handOverNow() override { handOver(false); }

  void post(BackgroundTask* task) override {
    std::lock_guard<std::mutex> lock(mMutex);
    task->state = BackgroundTask::State::kQueued;
    mTasks.push_back(task);
    if (mWorkersWaiting.load(std::memory_order_relaxed) > 0) mForWorkers.notify_one();
  }

  void await(BackgroundTask* task) override {
    std::unique_lock<std::mutex> lock(mMutex);
    if (task->state == BackgroundTask::State::kQueued) {
      // Not taken yet: the walk runs it itself rather than wait for a worker.
      for (auto it = mTasks.begin(); it != mTasks.end(); ++it) {
        if (*it != task) continue;
        mTasks.erase(it);
        break;
      }
      task->state = BackgroundTask::State::kRunning;
      lock.unlock();
      task->run();
      lock.lock();
      task->state = BackgroundTask::State::kDone;
      return;
    }
    while (task->state != BackgroundTask::State::kDone) {
      mWalkerWaiting = true;
      mForWalker.wait(lock);
      mWalkerWaiting = false;
    }
  }

  void finishWalk() {
    handOver(false);
    std::lock_guard<std::mutex> lock(mMutex);
    mWalkDone = true;
    mForWorkers.notify_all();
    mForWriter.notify_one();
  }

  // A worker's side: worker->process(slot) for the slots it claims, until the walk is done.
  template <typename Worker>
  void work(Worker* worker) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      while (mTasks.empty() && mClaimed == mProduced && !mWalkDone) {
        mWorkersWaiting.fetch_add(1, std::memory_order_relaxed);
        mForWorkers.wait(lock);
        mWorkersWaiting.fetch_sub(1, std::memory_order_relaxed);
      }
      if (!mTasks.empty()) {
        // The walk waits for tasks; slots wait in the ring anyway.
        BackgroundTask* task = mTasks.front();
        mTasks.pop_front();
        task->state = BackgroundTask::State::kRunning;
        lock.unlock();
        task->run();
        lock.lock();
        task->state = BackgroundTask::State::kDone;
        if (mWalkerWaiting) mForWalker.notify_one();
        continue;
      }
      if (mClaimed == mProduced) return;
      // A share of what is waiting, so that a short queue still spreads over the workers.
      const uint64_t waiting = mProduced - mClaimed;
      const uint64_t run = std::min<uint64_t>(kRun, std::max<uint64_t>(1, waiting / (2 * mWorkers)));
      const uint64_t first = mClaimed;
      mClaimed += run;
      lock.unlock();
      for (uint64_t seq = first; seq < first + run; ++seq) worker->process(&mSlots[seq % mSlots.size()]);
      lock.lock();
      for (uint64_t seq = first; seq < first + run; ++seq) mDone[seq % mSlots.size()] = 1;
      if (mWriterWaiting && mEmitted >= first && mEmitted < first + run) mForWriter.notify_one();
    }
  }

  // The writer's side: emitter->emit(slot) in sequence until the walk is done and every slot is
  // out; emitter->tick() when nothing has come for a tenth of a second.
  template <typename Emitter>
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
  void handOver(bool wait) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWalkNext != mProduced) {
      // As many workers as there are new slots: waking them all for one slot costs more than the
      // slot when its work is small.
      const uint64_t added = mWalkNext - mProduced;
      mProduced = mWalkNext;
      const int waiting = mWorkersWaiting.load(std::memory_order_relaxed);
      if (added >= static_cast<uint64_t>(waiting)) {
        if (waiting > 0) mForWorkers.notify_all();
      } else {
        for (uint64_t i = 0; i < added; ++i) mForWorkers.notify_one();
      }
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
  std::deque<BackgroundTask*> mTasks;  // posted, not taken yet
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
  uint64_t mPublished = 0;  // mProduced as of the last hand-over
  size_t mWalkFree = 0;     // slots the walk may fill without asking
};

// Runs a scan: feed(SlotFeed<Slot>*) walks and publishes slots; each is processed by a Worker
// (made by makeWorker(), one per thread) and then emitted by the emitter, in publication order.
// With one job everything runs on the caller's thread; otherwise the feed has a thread, each of
// `jobs` workers one, and the emitter runs on the caller's thread.
template <typename Slot, typename Worker, typename Emitter, typename MakeWorker, typename Feed>
void RunPipeline(unsigned jobs, size_t slotsPerJob, MakeWorker makeWorker, Emitter* emitter, Feed feed) {
  if (jobs <= 1) {
    std::unique_ptr<Worker> worker = makeWorker();
    InlineFeed<Slot, Worker, Emitter> inlineFeed(worker.get(), emitter);
    feed(static_cast<SlotFeed<Slot>*>(&inlineFeed));
    return;
  }
  Ring<Slot> ring(slotsPerJob * jobs, jobs);
  std::thread walker([&] {
    feed(static_cast<SlotFeed<Slot>*>(&ring));
    ring.finishWalk();
  });
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  for (unsigned i = 0; i < jobs; ++i) {
    workers.emplace_back([&] {
      std::unique_ptr<Worker> worker = makeWorker();
      ring.work(worker.get());
    });
  }
  ring.write(emitter);
  walker.join();
  for (std::thread& worker : workers) worker.join();
}
