/*
 * Picks files by what follows the last dot of their names. Parse builds a lower-case list in a
 * local filter and assigns it only once the whole list is accepted, so a failed Parse leaves the
 * caller's filter unchanged.
 */
#include "walk/name_filter.h"

#include <cstring>  // strrchr

#include "text/ascii_case.h"

NameFilter::NameFilter() : mExtensions{"mp3", "mp2", "mpa", "aac"} {}

NameFilter NameFilter::Everything() {
  NameFilter filter;
  filter.mAll = true;
  filter.mExtensions.clear();
  return filter;
}

bool NameFilter::Parse(const std::string& list, NameFilter* filter, std::string* error) {
  NameFilter parsed;
  parsed.mExtensions.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    std::string extension = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    // An empty list arrives here as one empty extension, as does the end of "mp3,". An inner dot
    // could never match, since wants() compares only what follows the last dot.
    if (extension.empty() || extension.find_first_of("./") != std::string::npos) {
      *error = "invalid extension list '" + list + "' (names such as mp3,id3, separated by commas)";
      return false;
    }
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    parsed.mExtensions.push_back(extension);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *filter = parsed;
  return true;
}

bool NameFilter::wants(const char* name) const {
  if (mAll) return true;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  for (const std::string& extension : mExtensions)
    if (EqualsIgnoringCase(dot + 1, extension.c_str())) return true;
  return false;
}
