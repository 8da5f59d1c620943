#include "os/log.h"

#include <cstdarg>
#include <cstdio>

int nLogLevel = 0;

int LogOutput(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vfprintf(stderr, format, args);
  va_end(args);
  return written;
}
