/*
 * Turns the paths of the options into a stream of ListedFile values, handed to a callback.
 * ListFiles first reads all the starting paths, then walks them, and Collect translates each walk
 * event into a call. With more than one job, ListingThreads runs the walk's folder listings ahead
 * on other threads. Its queue and the state of each task are shared under one mutex, which is
 * released while a task runs.
 */
#include "file_list.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "walk/default_jobs.h"
#include "walk/name_filter.h"
#include "walk/path_source.h"
#include "walk/tree_walk.h"

namespace id3fix {
namespace {

class Collect : public WalkSink {
 public:
  explicit Collect(const std::function<void(ListedFile&&)>& listed) : mListed(listed) {}
  void onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin) override {
    if (event == WalkEvent::kLoop) return;  // reached again through a link: already listed
    // An error of 0 marks a usable file, so an event other than a file that brings no errno is
    // given EIO.
    mListed(ListedFile{path, event == WalkEvent::kFile ? 0 : (errnum != 0 ? errnum : EIO)});
  }

 private:
  const std::function<void(ListedFile&&)>& mListed;
};

// Lists folders ahead of the walk on a few threads of its own. A task awaited before a thread took it
// runs on the walk's thread.
class ListingThreads : public TaskQueue {
 public:
  explicit ListingThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) mThreads.emplace_back([this] { serve(); });
  }
  ~ListingThreads() override {
    {
      // Set under the mutex, so that a thread about to sleep cannot miss the wake-up.
      std::lock_guard<std::mutex> lock(mMutex);
      mStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mThreads) t.join();
  }
  // Only the pointer is queued, and serve() reads the state through it even after await() ran the
  // task, so a task must live until it is popped.
  void post(BackgroundTask* task) override {
    std::lock_guard<std::mutex> lock(mMutex);
    task->state = BackgroundTask::State::kQueued;
    mQueue.push_back(task);
    mWake.notify_one();
  }
  void await(BackgroundTask* task) override {
    std::unique_lock<std::mutex> lock(mMutex);
    if (task->state == BackgroundTask::State::kQueued) {
      task->state = BackgroundTask::State::kRunning;
      lock.unlock();
      task->run();
      lock.lock();
      task->state = BackgroundTask::State::kDone;
      return;
    }
    // Some thread has the task already, or has finished it. One that was never posted would be
    // waited for without end.
    mDone.wait(lock, [task] { return task->state == BackgroundTask::State::kDone; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
      // Tested before the queue: tasks still waiting at shutdown are dropped, not run.
      if (mStop) return;
      BackgroundTask* task = mQueue.front();
      mQueue.pop_front();
      if (task->state != BackgroundTask::State::kQueued) continue;  // taken by await()
      task->state = BackgroundTask::State::kRunning;
      lock.unlock();
      task->run();
      lock.lock();
      task->state = BackgroundTask::State::kDone;
      // Waiters for different tasks share this condition, so all are woken and each checks its
      // own.
      mDone.notify_all();
    }
  }

  std::mutex mMutex;
  std::condition_variable mWake, mDone;
  std::deque<BackgroundTask*> mQueue;
  bool mStop = false;
  // Declared last, so the mutex, conditions and queue exist before the first thread uses them.
  std::vector<std::thread> mThreads;
};

}  // namespace

bool ListFiles(const FixOptions& options, const std::function<void(ListedFile&&)>& listed, std::string* error) {
  PathSource source(options.paths, options.filesFrom, options.nulSeparated);
  if (const int e = source.open()) {
    *error = "cannot open " + options.filesFrom + ": " + std::strerror(e);
    return false;
  }
  std::vector<std::string> paths;
  std::string path;
  while (source.next(&path)) paths.push_back(path);
  Collect sink(listed);
  const NameFilter names = options.all ? NameFilter::Everything() : NameFilter();
  const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultJobs();
  if (jobs > 1) {
    // Outlives the TreeWalk below, a temporary gone at the end of its statement.
    ListingThreads threads(jobs);
    TreeWalk(&names, &sink, &threads, ListingsAhead(jobs)).walk(paths);
  } else {
    TreeWalk(&names, &sink).walk(paths);
  }
  // Checked after the walk: the paths read before the error have been listed by then, even though
  // the result is false.
  if (source.readError() != 0) {
    *error = "cannot read " + options.filesFrom + ": " + source.readErrorText();
    return false;
  }
  return true;
}

unsigned DefaultJobCount() { return DefaultJobs(); }

}  // namespace id3fix
