/*
 * Applies each finished slot: the picture first, since a failed write still adds its message to
 * the slot's errors, then those errors, then the report. Failure is sticky, so one failed slot
 * decides what finish() returns. On a terminal, tick() flushes pending output at most once every
 * 100 ms.
 */
#include "print/print_emitter.h"

#include <unistd.h>

#include <string>

#include "output/report_format.h"
#include "text/text_escape.h"

// The class's declaration order matters here: mProgress reads mStdoutIsTerminal, and mSink is
// given the address of mProgress.
PrintEmitter::PrintEmitter(const Options& options, CoverWriter* covers, uint64_t total)
    : mCovers(covers),
      mStdoutIsTerminal(isatty(STDOUT_FILENO) == 1),
      mProgress(options.quiet ? 0 : total, mStdoutIsTerminal),
      mSink(&mProgress),
      mLastFlush(std::chrono::steady_clock::now()) {
  if (options.csv) {
    std::string header;
    AppendCsvHeader(&header, options.fields);
    mSink.append(header);
  }
}

void PrintEmitter::emit(PrintSlot* slot) {
  if (slot->hasPicture) {
    std::string written;
    std::string error;
    if (!mCovers->write(slot->path, slot->mime.c_str(), slot->picture.data(), slot->picture.size(), &written,
                        &error)) {
      AppendDiagnostic(&slot->err, written, error);
      slot->failed = true;
    }
  }
  if (!slot->err.empty()) WriteError(&mSink, &mProgress, slot->err);
  mSink.append(slot->out);
  if (slot->failed) mStatus = kExitFailure;
  if (slot->event == WalkEvent::kFile) ++mDone;
  tick();
}

void PrintEmitter::tick() {
  mProgress.update(mDone);
  if (!mStdoutIsTerminal || !mSink.hasPending()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - mLastFlush < std::chrono::milliseconds(100)) return;
  mLastFlush = now;
  mSink.flush();
}

int PrintEmitter::finish() {
  mSink.flush();
  mProgress.clear();
  return mStatus;
}
