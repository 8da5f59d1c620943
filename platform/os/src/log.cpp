#include "os/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

int nLogLevel = 0;

namespace {

// Log messages carry text from files (tag values): control characters other than tab and line end
// are written as \xNN, so a crafted tag cannot drive the terminal that shows the log.
std::string Printable(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int LogOutput(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  std::string message(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&message[0], message.size(), format, again);
  va_end(again);
  const std::string shown = Printable(message.data(), static_cast<size_t>(length));
  return std::fwrite(shown.data(), 1, shown.size(), stderr) == shown.size() ? static_cast<int>(shown.size()) : -1;
}
