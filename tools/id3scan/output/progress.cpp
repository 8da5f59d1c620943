/*
 * Draws and erases a one-line count of finished files on standard error, with a rate and an
 * estimate of the time left while files remain.
 */
#include "output/progress.h"

#include <unistd.h>

#include <cstdio>  // snprintf

Progress::Progress(uint64_t total, bool stdoutIsTerminal)
    : mEnabled(total > kMinFiles && isatty(STDERR_FILENO) == 1),
      mStdoutIsTerminal(stdoutIsTerminal),
      mTotal(total),
      mStart(Clock::now()),
      mLastDraw(mStart) {}

void Progress::update(uint64_t done) {
  if (!mEnabled) return;
  const Clock::time_point now = Clock::now();
  // The update that reaches the total is drawn however soon it comes, so the line does not stop
  // short of it.
  if (now - mLastDraw < std::chrono::milliseconds(100) && done < mTotal) return;
  mLastDraw = now;
  if (done > mTotal) mTotal = done;  // the tree grew since it was counted
  const double seconds = std::chrono::duration<double>(now - mStart).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char line[160];
  int length;
  if (rate > 0 && done < mTotal) {
    // The rate is the average since the start, and adding 0.5 rounds to whole seconds: 400 of 1000
    // files in 8 s is 50 files/s, so 600 / 50 = 12 s, shown as 0:12.
    const auto left = static_cast<unsigned long long>(static_cast<double>(mTotal - done) / rate + 0.5);
    length = std::snprintf(line, sizeof(line), "\r\x1b[K%llu/%llu files  %.0f files/s  %llu:%02llu left",
                           static_cast<unsigned long long>(done), static_cast<unsigned long long>(mTotal), rate,
                           left / 60, left % 60);
  } else {
    length = std::snprintf(line, sizeof(line), "\r\x1b[K%llu/%llu files", static_cast<unsigned long long>(done),
                           static_cast<unsigned long long>(mTotal));
  }
  if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
  mShown = true;
}

void Progress::clear() {
  if (!mShown) return;
  (void)!write(STDERR_FILENO, "\r\x1b[K", 4);
  mShown = false;
}
