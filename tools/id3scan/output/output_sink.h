// Buffered standard output. A reader that goes away (id3scan … | head) ends the program quietly
// with status 0; any other write error ends it with a message and status 1.
#pragma once

#include <cstddef>
#include <string>

class Progress;

class OutputSink {
 public:
  explicit OutputSink(Progress* progress) : mProgress(progress) { mBuffer.reserve(kCapacity); }

  // Buffers text; writes the buffer out when it is full.
  void append(const std::string& text);
  // Writes out what is buffered.
  void flush();
  bool hasPending() const { return !mBuffer.empty(); }

 private:
  static constexpr size_t kCapacity = 64 * 1024;
  std::string mBuffer;
  Progress* mProgress;  // its line is cleared before output reaches a shared terminal
};

// Writes text to standard error (after the pending output and without the progress line), as a
// report of something that went wrong.
void WriteError(OutputSink* out, Progress* progress, const std::string& text);
