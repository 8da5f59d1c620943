// The print scan's worker: reads a slot's file and formats its report.
#pragma once

#include "options.h"
#include "print/print_slot.h"
#include "read/file_scanner.h"

// One per thread. Fills slot->out (the report, or with --json the error object) and slot->err (the
// messages), marks a failure, and copies the picture when --cover wants it. A folder's entry that is
// no longer a regular file leaves both empty: it is skipped, as the walk skips such entries.
class PrintWorker {
 public:
  explicit PrintWorker(const Options& options) : mOptions(options) {}
  void process(PrintSlot* slot);

 private:
  void fail(PrintSlot* slot, const char* reason) const;

  const Options& mOptions;
  FileScanner mScanner;
};
