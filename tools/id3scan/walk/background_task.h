// Work a thread hands to others ahead of its need for it, and waits for later.
#pragma once

// One piece of such work. run() must not wait for the thread that posted it.
class BackgroundTask {
 public:
  virtual ~BackgroundTask() = default;
  virtual void run() = 0;

  enum class State { kIdle, kQueued, kRunning, kDone };
  State state = State::kIdle;  // kept by the TaskQueue
};

// Where tasks go. A task is posted at most once before it is awaited; await() returns once it has
// run, running it on the caller's thread when no other thread has taken it yet.
class TaskQueue {
 public:
  virtual ~TaskQueue() = default;
  virtual void post(BackgroundTask* task) { task->state = BackgroundTask::State::kQueued; }
  virtual void await(BackgroundTask* task) {
    if (task->state != BackgroundTask::State::kDone) task->run();
    task->state = BackgroundTask::State::kDone;
  }
};
