// Opens the files a walk hands on, so that only a regular file is ever read from a folder.
#pragma once

#include <cstdint>
#include <string>

#include "walk/tree_walk.h"  // FileOrigin

// What open() returns in *error for an entry that is no longer a regular file: skipped, as the
// walk skips pipes, sockets and devices. Not an errno value (those are positive).
constexpr int kNotRegularFile = -1;

// One per thread. An entry of a folder (kFolder, kLink) is opened through a descriptor of its
// folder, kept for the run of files in it: no path walk per file, and no following of a link the
// walk did not follow (O_NOFOLLOW for kFolder). It opens without waiting (O_NONBLOCK: a pipe swapped
// in since the walk cannot block the scan) and is checked by fstat to be a regular file before
// anything is read. A kGiven path is opened as named, as the user asked: a pipe or device is read.
class EntryOpener {
 public:
  EntryOpener() = default;
  EntryOpener(const EntryOpener&) = delete;
  EntryOpener& operator=(const EntryOpener&) = delete;
  ~EntryOpener();

  // Returns a read-only descriptor for path, which the caller closes, or -1 with the errno value of
  // the open in *error, or kNotRegularFile.
  // With size, the file's size from that fstat goes there (-1 for a kGiven path, not examined).
  int open(const char* path, FileOrigin origin, int* error, int64_t* size = nullptr);

  // Test builds only: a function called with each folder entry's path just before it is opened,
  // to change the entry in the window between the walk and the open. Null (the default): none.
  using BeforeOpen = void (*)(const char* path);
  static void setBeforeOpen(BeforeOpen hook);

 private:
  int folderFor(const char* path, size_t slash);

  std::string mFolder;
  int mFolderFd = -1;
  bool mFolderTried = false;  // mFolder holds the folder last opened, or tried and failed
};
