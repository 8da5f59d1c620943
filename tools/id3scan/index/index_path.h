// Paths as the index stores them, and the order in which the walk hands them out.
#pragma once

#include <string>

// Writes to *out the absolute form of path: a relative path is taken from the folder cwd (itself
// absolute); "." components, empty components (repeated slashes) and a trailing slash are dropped.
// ".." is kept: behind a symbolic link it does not mean the folder the text names.
void AbsolutePath(const std::string& path, const std::string& cwd, std::string* out);

// The current folder, or "" with errno set when it cannot be found.
std::string CurrentFolder();

// The walk-order key of a path: its bytes with every '/' as 0x00. Names hold neither '/' nor NUL,
// so comparing keys as bytes compares paths component by component, each component by its bytes:
// the order of a depth-first walk whose folder entries are sorted by the bytes of their names.
// "a/x" comes before "a b" here, as the walk reaches it, though '/' is after ' ' as a byte.
void WalkKey(const char* path, size_t size, std::string* key);

// The path of a key: the reverse of WalkKey.
void PathOfKey(const char* key, size_t size, std::string* path);

// The keys of a PATH and of everything under it, as the half-open range [*low, *high). For "/"
// that is every absolute path; otherwise the path itself and what is below "path/".
void KeyRangeUnder(const std::string& path, std::string* low, std::string* high);

// True when path lies below the folder `folder` (an absolute path, "/" or without a trailing
// slash): "/m/a/x" is below "/m/a" and "/", "/m/a" and "/m/ab" are not below "/m/a".
bool IsBelow(const std::string& path, const std::string& folder);
