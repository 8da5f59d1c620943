// The print scan's worker: reads a slot's file and formats its report.
#pragma once

#include "options.h"
#include "output/report_format.h"
#include "print/print_slot.h"
#include "read/file_reader.h"

// One per thread. Fills slot->out (the report, or with --json or --csv the error's) and slot->err
// (the messages, and with -v a line per field read), marks a failure, and copies the picture when --cover wants it. A folder's entry that is
// no longer a regular file leaves both empty: it is skipped, as the walk skips such entries.
class PrintWorker {
 public:
  explicit PrintWorker(const Options& options);
  void process(PrintSlot* slot);

  // What to read of each file for what the reports show: the tag view only for the warnings, the
  // legacy page, --frames and --merge-v1, the audio only for its fields and the warnings.
  static ReadChoices ChoicesFor(const Options& options);

 private:
  void fail(PrintSlot* slot, const char* reason) const;

  const Options& mOptions;
  const ReportLayout mLayout;
  FileReader mReader;
  FileReport mReport;
};
