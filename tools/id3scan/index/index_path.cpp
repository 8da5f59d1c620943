/*
 * Turns path text into absolute paths and into byte keys that sort in walk order, with the key
 * range covering a folder; only CurrentFolder asks the system.
 */
#include "index_path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

void AbsolutePath(const std::string& path, const std::string& cwd, std::string* out) {
  out->clear();
  const std::string* parts[2] = {&cwd, &path};
  const bool relative = path.empty() || path[0] != '/';
  // A relative path gets cwd's components first: "b/./c" in "/a" becomes "/a/b/c", and an empty
  // path becomes cwd itself.
  for (int i = relative ? 0 : 1; i < 2; ++i) {
    const std::string& text = *parts[i];
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('/', start);
      if (end == std::string::npos) end = text.size();
      const size_t length = end - start;
      if (length > 0 && !(length == 1 && text[start] == '.')) {
        out->push_back('/');
        out->append(text, start, length);
      }
      start = end + 1;
    }
  }
  if (out->empty()) out->push_back('/');
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE means only that the buffer is too small; any other errno is left for the caller.
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

void WalkKey(const char* path, size_t size, std::string* key) {
  key->assign(path, size);
  for (char& c : *key)
    if (c == '/') c = '\0';
}

void PathOfKey(const char* key, size_t size, std::string* path) {
  path->assign(key, size);
  for (char& c : *path)
    if (c == '\0') c = '/';
}

void KeyRangeUnder(const std::string& path, std::string* low, std::string* high) {
  WalkKey(path.data(), path.size(), low);
  *high = *low;
  if (!path.empty() && path.back() == '/') {
    // "/" (or any path given with its slash): everything that starts with it.
    high->back() = '\x01';
  } else {
    // For "/m/a" the range ends before "\0m\0a\x01": "/m/a/x" goes on with 0x00 and is inside,
    // "/m/ab" is outside.
    high->push_back('\x01');
  }
}

bool IsBelow(const std::string& path, const std::string& folder) {
  // For "/" length is 0, so path[0] is the slash tested.
  const size_t length = folder.size() - (!folder.empty() && folder.back() == '/');
  return path.size() > length + 1 && path.compare(0, length, folder, 0, length) == 0 && path[length] == '/';
}
