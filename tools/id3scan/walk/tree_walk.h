// Turns the command line's paths into the files to scan, in a stable order.
#pragma once

#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "walk/background_task.h"
#include "walk/name_filter.h"

// What the walk hands on, in order.
enum class WalkEvent {
  kFile,   // a file to scan
  kError,  // a path that could not be examined or opened; errnum says why
  kLoop,   // a folder reached again through a symbolic link inside itself: not entered
};

// How the walk came to a file: what opening it may follow (walk/entry_open.h).
enum class FileOrigin : unsigned char {
  kGiven,   // named on the command line or in a list: opened as named, a pipe or device included
  kFolder,  // a regular file in a folder, not through a symbolic link
  kLink,    // a regular file in a folder, reached through a symbolic link the walk followed
};

// Receives each event; path is valid during the call only. origin says how a kFile was found
// (kGiven for the other events).
class WalkSink {
 public:
  virtual ~WalkSink() = default;
  virtual void onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin origin) = 0;
};

// One folder's entries as the walk takes them: listed, sorted by the bytes of their names, links
// followed. A task, so that a worker can list a folder before the walk reaches it.
class FolderListing : public BackgroundTask {
 public:
  // What an entry is to the walk.
  enum class Kind : unsigned char { kFolder, kFile, kError };
  struct Entry {
    size_t name;  // offset of its NUL-terminated name in names()
    Kind kind;
    bool link;    // reached through a symbolic link
    int errnum;   // kError: why its type could not be found (a dangling link)
  };

  // Sets the folder to list next, and which regular files in it are taken.
  void reset(const std::string& path, const NameFilter* names);
  void run() override;

  const std::string& path() const { return mPath; }
  int openError() const { return mOpenError; }  // the folder could not be opened (errno), or 0
  int readError() const { return mReadError; }  // reading it failed part way (errno), or 0
  dev_t device() const { return mDevice; }
  ino_t inode() const { return mInode; }
  const std::vector<Entry>& entries() const { return mEntries; }
  const char* name(const Entry& entry) const { return mNames.data() + entry.name; }

 private:
  std::string mPath;
  const NameFilter* mFilter = nullptr;
  int mOpenError = 0;
  int mReadError = 0;
  dev_t mDevice = 0;
  ino_t mInode = 0;
  std::vector<char> mNames;  // kept with its capacity from one folder to the next
  std::vector<Entry> mEntries;
};

// Walks each path in turn. A path naming anything but a folder is a file (kGiven), whatever its
// name; files found in folders are kFolder or kLink, so that their opening follows no link the
// walk did not (walk/entry_open.h). A folder is walked depth first, entries sorted by the bytes of
// their names; symbolic links are followed except into a folder that is being walked already. In
// folders, only regular files whose names `names` wants are files (it must outlive the walk); an
// entry whose type cannot be found (a dangling link) is an error if its name would be taken. A folder is read whole and closed before its entries are walked: at
// most one descriptor is open at a time on this thread. With a task queue, up to `ahead` folders the
// walk will reach next are listed on other threads meanwhile (the events and their order stay the
// same).
class TreeWalk {
 public:
  TreeWalk(const NameFilter* names, WalkSink* sink, TaskQueue* tasks = nullptr, size_t ahead = 0)
      : mFilter(names), mSink(sink), mTasks(tasks), mAhead(tasks != nullptr ? ahead : 0) {}
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;
  void walk(const std::vector<std::string>& paths);

 private:
  // A folder being walked: its listing, and the listings of its subfolders posted ahead.
  struct Frame {
    FolderListing* listing;
    size_t toPost;  // the first entry not looked at for posting
    std::deque<std::pair<size_t, FolderListing*>> posted;  // entry index, listing; in entry order
  };

  void enter(FolderListing* listing);
  void postAhead();
  FolderListing* take(const std::string& path);
  void childPath(const FolderListing& folder, const FolderListing::Entry& entry, std::string* path) const;

  const NameFilter* mFilter;
  WalkSink* mSink;
  TaskQueue* mTasks;
  size_t mAhead;
  size_t mPosted = 0;  // listings posted and not taken by the walk yet
  std::vector<Frame> mFrames;  // the folders from the root down to the current one
  std::vector<std::unique_ptr<FolderListing>> mListings;  // every listing made, for reuse
  std::vector<FolderListing*> mFree;
  std::string mPath;  // the path of the event being handed on
};

// How many folders a walk with `jobs` workers lists ahead of itself: enough to keep them busy,
// few enough that the listings held (each a folder's names) stay a small multiple of one.
inline size_t ListingsAhead(unsigned jobs) { return jobs > 1 ? 2 * static_cast<size_t>(jobs) : 0; }
