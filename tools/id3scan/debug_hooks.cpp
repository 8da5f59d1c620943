/*
 * Splits an environment variable at its commas and turns the words it knows into settings, leaving
 * the defaults when the variable is not set.
 */
#include "debug_hooks.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool NumberAfter(const std::string& word, const char* prefix, uint64_t* value) {
  const size_t length = std::strlen(prefix);
  if (word.compare(0, length, prefix) != 0) return false;
  *value = std::strtoull(word.c_str() + length, nullptr, 10);
  return true;
}

}  // namespace

DebugHooks ReadDebugHooks() {
  DebugHooks hooks;
  const char* text = std::getenv("ID3SCAN_DEBUG");
  if (text == nullptr) return hooks;
  std::string list(text);
  size_t start = 0;
  // For "opens,batch=3", of 13 characters, start goes 0, 6, 14, and 14 ends the loop. An empty
  // word matches nothing.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string word = list.substr(start, end - start);
    if (word == "opens") hooks.countOpens = true;
    NumberAfter(word, "batch=", &hooks.batch);
    NumberAfter(word, "pause-after=", &hooks.pauseAfter);
    start = end + 1;
  }
  return hooks;
}
