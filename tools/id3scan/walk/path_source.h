// The paths a scan starts from: those on the command line, then those of the --files-from list.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// readError() of a newline-separated list holding a NUL byte. Not an errno value (those are positive).
constexpr int kListHoldsNul = -1;

// Hands out the paths one at a time, so that a list of any length costs one path of memory. In the
// list, each path ends with a newline, or with a NUL under -0; the last may lack its end; empty
// entries are skipped. A newline-separated list cannot hold names with a newline: -0 can.
class PathSource {
 public:
  // `paths` first, then the entries of the file `list` ("" for none, "-" for standard input),
  // each ending with NUL when nulSeparated, else with a newline. Keeps references to both.
  PathSource(const std::vector<std::string>& paths, const std::string& list, bool nulSeparated)
      : mPaths(paths), mListPath(list), mNulSeparated(nulSeparated) {}
  PathSource(const PathSource&) = delete;
  PathSource& operator=(const PathSource&) = delete;
  ~PathSource();

  // Opens the list ("-" is standard input), if there is one. Returns 0 or the errno of the open.
  int open();
  // Writes the next path to *path; false at the end of the paths, or when the list cannot be read
  // any further: then readError() is its errno, or kListHoldsNul for an entry of a newline-separated
  // list that holds a NUL (a list written by find -print0, given without -0): the list is refused
  // from that entry on rather than read as one name made of many.
  bool next(std::string* path);
  int readError() const { return mReadError; }
  // What readError() means, for a message.
  const char* readErrorText() const;
  // Whether the next read of the list may wait for a writer (a pipe, a terminal), so that what
  // the list has given so far should be handed on first.
  bool mayWait() const { return mMayWait; }

 private:
  const std::vector<std::string>& mPaths;
  const std::string& mListPath;
  bool mNulSeparated;
  size_t mNextArgument = 0;
  FILE* mList = nullptr;
  bool mOwnsList = false;
  int mReadError = 0;
  bool mMayWait = false;
};
