// The print scan's writer: on the caller's thread, in walk order.
#pragma once

#include <chrono>
#include <cstdint>

#include "options.h"
#include "output/cover_writer.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "print/print_slot.h"

class PrintEmitter {
 public:
  // covers must be open when --cover is given; total is the progress line's (0: none).
  PrintEmitter(const Options& options, CoverWriter* covers, uint64_t total);

  // Writes the slot's picture, then its messages and its report; records a failure for finish().
  void emit(PrintSlot* slot);
  // Called between files and while waiting for one: keeps a terminal's output and progress fresh.
  void tick();
  // Flushes the output and removes the progress line. Returns the exit status of the scan.
  int finish();

 private:
  CoverWriter* mCovers;
  bool mStdoutIsTerminal;
  Progress mProgress;
  OutputSink mSink;
  std::chrono::steady_clock::time_point mLastFlush;
  uint64_t mDone = 0;
  int mStatus = kExitOk;
};
