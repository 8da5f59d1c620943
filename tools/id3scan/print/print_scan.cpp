#include "print/print_scan.h"

#include <unistd.h>

#include <cstring>  // strerror
#include <memory>
#include <string>
#include <vector>

#include "output/cover_writer.h"
#include "output/progress_total.h"
#include "print/print_emitter.h"
#include "print/print_slot.h"
#include "print/print_worker.h"
#include "read/scan_ring.h"
#include "text/text_escape.h"
#include "walk/path_source.h"
#include "walk/tree_walk.h"

namespace {

constexpr size_t kSlotsPerJob = 64;
constexpr size_t kCoverSlotsPerJob = 4;  // each may hold a picture of up to a few MiB

// The walk's part: puts each walk event into the next slot.
class PrintFeed : public WalkSink {
 public:
  explicit PrintFeed(SlotFeed<PrintSlot>* out) : mOut(out) {}
  void onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin origin) override {
    PrintSlot& slot = mOut->claim();
    slot.event = event;
    slot.origin = origin;
    slot.path.assign(path);
    slot.errnum = errnum;
    mOut->publish();
  }

 private:
  SlotFeed<PrintSlot>* mOut;
};

// Walks each path of paths in turn; with tasks, up to `ahead` folders are listed on other threads
// before the walk reaches them.
void WalkPaths(PathSource* paths, const NameFilter* names, WalkSink* sink, TaskQueue* tasks, size_t ahead) {
  std::vector<std::string> one(1);
  while (paths->next(&one[0])) TreeWalk(names, sink, tasks, ahead).walk(one);
}

}  // namespace

int RunPrint(const Options& options, PathSource* paths) {
  CoverWriter covers;
  if (!options.coverDir.empty()) {
    const int error = covers.open(options.coverDir, options.force);
    if (error != 0) {
      std::string message;
      AppendDiagnostic(&message, options.coverDir, std::strerror(error));
      (void)!write(STDERR_FILENO, message.data(), message.size());
      return kExitFailure;
    }
  }
  PrintEmitter emitter(options, &covers, ProgressTotal(options));
  const size_t perJob = options.coverDir.empty() ? kSlotsPerJob : kCoverSlotsPerJob;
  RunPipeline<PrintSlot, PrintWorker>(
      options.jobs, perJob, [&] { return std::make_unique<PrintWorker>(options); }, &emitter,
      [&](SlotFeed<PrintSlot>* out) {
        PrintFeed feed(out);
        WalkPaths(paths, &options.names, &feed, out, ListingsAhead(options.jobs));
      });
  return emitter.finish();
}
