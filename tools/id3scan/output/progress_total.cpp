#include "output/progress_total.h"

#include <unistd.h>

#include <string>

#include "walk/tree_walk.h"

namespace {

class CountSink : public WalkSink {
 public:
  void onWalk(WalkEvent event, const std::string&, int, FileOrigin) override { mCount += event == WalkEvent::kFile; }
  uint64_t count() const { return mCount; }

 private:
  uint64_t mCount = 0;
};

}  // namespace

uint64_t ProgressTotal(const Options& options) {
  // The total costs a walk of its own: only made when the line can show, and not for a list
  // that may be a pipe (it cannot be read twice).
  if (options.quiet || !options.filesFrom.empty() || isatty(STDERR_FILENO) != 1) return 0;
  CountSink counter;
  TreeWalk(&options.names, &counter).walk(options.paths);
  return counter.count();
}
