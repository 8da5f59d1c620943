/*
 * Parses the comma-separated words of ID3SCAN_DEBUG into a DebugHooks, and for a swap word
 * registers SwapEntry with EntryOpener; the replacement waits in gSwapTo, as the callback receives
 * only a path.
 */
#include "debug_hooks.h"

#include <sys/stat.h>  // mkfifo
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "walk/entry_open.h"

#ifndef ID3SCAN_TEST_HOOKS
#error "debug_hooks.cpp belongs to the test build of id3scan only"
#endif

namespace {

// Leaves *value alone when the prefix differs, so each word can be tried against every prefix;
// without digits after it, strtoull gives 0, the hook's "off".
bool NumberAfter(const std::string& word, const char* prefix, uint64_t* value) {
  const size_t length = std::strlen(prefix);
  if (word.compare(0, length, prefix) != 0) return false;
  *value = std::strtoull(word.c_str() + length, nullptr, 10);
  return true;
}

// What swap= replaces each folder entry by: "fifo", or the target of a symbolic link.
std::string gSwapTo;

void SwapEntry(const char* path) {
  // The name must be free first: mkfifo and symlink both fail on an existing one.
  unlink(path);
  if (gSwapTo == "fifo")
    (void)mkfifo(path, 0600);
  else
    (void)!symlink(gSwapTo.c_str(), path);
}

}  // namespace

DebugHooks ReadDebugHooks() {
  DebugHooks hooks;
  const char* text = std::getenv("ID3SCAN_DEBUG");
  if (text == nullptr) return hooks;
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string word = list.substr(start, end - start);
    if (word == "opens") hooks.countOpens = true;
    NumberAfter(word, "batch=", &hooks.batch);
    NumberAfter(word, "pause-after=", &hooks.pauseAfter);
    if (word == "swap=fifo") gSwapTo = "fifo";
    if (word.compare(0, 10, "swap=link:") == 0) gSwapTo = word.substr(10);
    // For "opens,batch=5" start goes 0, 6, 14, and 14 > 13 ends the loop.
    start = end + 1;
  }
  if (!gSwapTo.empty()) EntryOpener::setBeforeOpen(SwapEntry);
  return hooks;
}
