/*
 * Gathers report text into blocks for standard output and puts error messages on standard error in
 * step with it. Both go through one write loop, which ends the process when standard output fails.
 * An error first flushes what is pending, so on a shared terminal it appears after the reports
 * that came before it.
 */
#include "output/output_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>  // strerror

#include "output/progress.h"

namespace {

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EPIPE is seen here only if SIGPIPE does not end the process first.
      if (fd == STDOUT_FILENO && errno == EPIPE) _exit(0);  // the reader has what it wanted
      if (fd == STDOUT_FILENO) {
        const char* reason = std::strerror(errno);
        const char prefix[] = "id3scan: standard output: ";
        (void)!write(STDERR_FILENO, prefix, sizeof(prefix) - 1);
        (void)!write(STDERR_FILENO, reason, std::strlen(reason));
        (void)!write(STDERR_FILENO, "\n", 1);
        _exit(1);
      }
      return;  // standard error itself failed: nowhere left to say so
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

void OutputSink::append(const std::string& text) {
  if (mBuffer.size() + text.size() > kCapacity) {
    flush();
    if (text.size() > kCapacity) {
      // Text larger than the whole buffer goes straight out; the flush before it keeps the order.
      WriteAll(STDOUT_FILENO, text.data(), text.size());
      return;
    }
  }
  mBuffer.append(text);
}

void OutputSink::flush() {
  if (mBuffer.empty()) return;
  if (mProgress != nullptr) mProgress->clearForStdout();
  WriteAll(STDOUT_FILENO, mBuffer.data(), mBuffer.size());
  mBuffer.clear();
}

void WriteError(OutputSink* out, Progress* progress, const std::string& text) {
  out->flush();
  if (progress != nullptr) progress->clear();
  WriteAll(STDERR_FILENO, text.data(), text.size());
}
