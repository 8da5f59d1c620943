// The progress line on standard error: files done of total, rate, time left.
#pragma once

#include <chrono>
#include <cstdint>

class Progress {
 public:
  // Shown only when standard error is a terminal and there are more than kMinFiles files.
  static constexpr uint64_t kMinFiles = 50;
  Progress(uint64_t total, bool stdoutIsTerminal);

  bool enabled() const { return mEnabled; }
  // Records that `done` files are finished; redraws the line at most every tenth of a second.
  void update(uint64_t done);
  // Removes the line (it is drawn again on the next update).
  void clear();
  // Removes the line if standard output shares its terminal.
  void clearForStdout() {
    if (mStdoutIsTerminal) clear();
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool mEnabled;
  bool mStdoutIsTerminal;
  bool mShown = false;
  uint64_t mTotal;
  Clock::time_point mStart;
  Clock::time_point mLastDraw;
};
