// Turns the command line's paths into the files to scan, in a stable order.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// What the walk hands on, in order.
enum class WalkEvent {
  kFile,   // a file to scan
  kError,  // a path that could not be examined or opened; errnum says why
  kLoop,   // a folder reached again through a symbolic link inside itself: not entered
};

// Receives each event; path is valid during the call only.
class WalkSink {
 public:
  virtual ~WalkSink() = default;
  virtual void onWalk(WalkEvent event, const std::string& path, int errnum) = 0;
};

// Walks each path in turn. A path naming anything but a folder is a file, whatever its name. A
// folder is walked depth first, entries sorted by the bytes of their names; symbolic links are
// followed except into a folder that is being walked already. In folders, only regular files
// whose names end in .mp3, .mp2, .mpa or .aac (any case) are files, or every regular file when
// `all`; an entry whose type cannot be found (a dangling link) is an error if its name would be
// taken. Only open folders use descriptors: at most one at a time.
class TreeWalk {
 public:
  TreeWalk(bool all, WalkSink* sink) : mAll(all), mSink(sink) {}
  void walk(const std::vector<std::string>& paths);

 private:
  void walkFolder(std::string* path);
  bool wanted(const char* name) const;

  bool mAll;
  WalkSink* mSink;
  std::vector<std::pair<dev_t, ino_t>> mOpen;  // the folders from the root down to the current one
};

// True for names ending in one of the audio extensions, in any case.
bool HasAudioExtension(const char* name);
