#include "walk/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>  // strcmp

// 32-bit offsets and inode numbers fail on files of 2 GiB or more and on file systems whose folder
// positions or inode numbers need 64 bits: the build defines _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "id3scan needs 64-bit file offsets");

void FolderListing::reset(const std::string& path, const NameFilter* names) {
  mPath = path;
  mFilter = names;
  state = State::kIdle;
}

void FolderListing::run() {
  mOpenError = 0;
  mReadError = 0;
  mNames.clear();
  mEntries.clear();
  DIR* dir = opendir(mPath.c_str());
  if (dir == nullptr) {
    mOpenError = errno;
    return;
  }
  struct stat self;
  if (fstat(dirfd(dir), &self) != 0) {
    mOpenError = errno;
    closedir(dir);
    return;
  }
  mDevice = self.st_dev;
  mInode = self.st_ino;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      mReadError = errno;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    Kind kind;
    bool link = d->d_type == DT_LNK;
    if (d->d_type == DT_DIR) {
      kind = Kind::kFolder;
    } else if (d->d_type == DT_REG) {
      // Names that cannot be files are dropped here, before they cost any room.
      if (!mFilter->wants(d->d_name)) continue;
      kind = Kind::kFile;
    } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      // What it leads to, through the open folder: a link is followed. A file system that gives
      // no types is asked first whether the entry is a link, so that its opening knows.
      struct stat st;
      int got = fstatat(dirfd(dir), d->d_name, &st, link ? 0 : AT_SYMLINK_NOFOLLOW);
      if (got == 0 && S_ISLNK(st.st_mode)) {
        link = true;
        got = fstatat(dirfd(dir), d->d_name, &st, 0);
      }
      if (got != 0) {
        if (!mFilter->wants(d->d_name)) continue;
        mEntries.push_back(Entry{mNames.size(), Kind::kError, link, errno});
        mNames.insert(mNames.end(), d->d_name, d->d_name + std::strlen(d->d_name) + 1);
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        kind = Kind::kFolder;
      } else if (S_ISREG(st.st_mode) && mFilter->wants(d->d_name)) {
        kind = Kind::kFile;
      } else {
        continue;
      }
    } else {
      continue;  // pipes, sockets and devices are never handed on
    }
    mEntries.push_back(Entry{mNames.size(), kind, link, 0});
    mNames.insert(mNames.end(), d->d_name, d->d_name + std::strlen(d->d_name) + 1);
  }
  closedir(dir);
  const char* names = mNames.data();
  std::sort(mEntries.begin(), mEntries.end(),
            [names](const Entry& a, const Entry& b) { return std::strcmp(names + a.name, names + b.name) < 0; });
}

FolderListing* TreeWalk::take(const std::string& path) {
  if (mFree.empty()) {
    mListings.push_back(std::make_unique<FolderListing>());
    mFree.push_back(mListings.back().get());
  }
  FolderListing* listing = mFree.back();
  mFree.pop_back();
  listing->reset(path, mFilter);
  return listing;
}

void TreeWalk::childPath(const FolderListing& folder, const FolderListing::Entry& entry, std::string* path) const {
  path->assign(folder.path());
  if (path->empty() || path->back() != '/') path->push_back('/');
  path->append(folder.name(entry));
}

void TreeWalk::walk(const std::vector<std::string>& paths) {
  for (const std::string& given : paths) {
    struct stat st;
    if (stat(given.c_str(), &st) != 0) {
      mSink->onWalk(WalkEvent::kError, given, errno, FileOrigin::kGiven);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      mSink->onWalk(WalkEvent::kFile, given, 0, FileOrigin::kGiven);
      continue;
    }
    FolderListing* listing = take(given);
    listing->run();
    enter(listing);
  }
}

// Posts the listings of the folders the walk reaches next, nearest first, up to mAhead of them:
// the subfolders of the deepest folder come before the rest of its parent's.
void TreeWalk::postAhead() {
  for (size_t depth = mFrames.size(); depth-- > 0 && mPosted < mAhead;) {
    Frame& frame = mFrames[depth];
    const auto& entries = frame.listing->entries();
    for (; frame.toPost < entries.size() && mPosted < mAhead; ++frame.toPost) {
      const FolderListing::Entry& entry = entries[frame.toPost];
      if (entry.kind != FolderListing::Kind::kFolder) continue;
      childPath(*frame.listing, entry, &mPath);
      FolderListing* listing = take(mPath);
      frame.posted.emplace_back(frame.toPost, listing);
      ++mPosted;
      mTasks->post(listing);
    }
  }
}

// Walks a listed folder, then gives its listing back.
void TreeWalk::enter(FolderListing* listing) {
  if (listing->openError() != 0) {
    mSink->onWalk(WalkEvent::kError, listing->path(), listing->openError(), FileOrigin::kGiven);
    mFree.push_back(listing);
    return;
  }
  for (const Frame& open : mFrames) {
    if (open.listing->device() == listing->device() && open.listing->inode() == listing->inode()) {
      mSink->onWalk(WalkEvent::kLoop, listing->path(), 0, FileOrigin::kGiven);
      mFree.push_back(listing);
      return;
    }
  }
  mFrames.push_back(Frame{listing, 0, {}});
  postAhead();
  const auto& entries = listing->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const FolderListing::Entry& entry = entries[i];
    childPath(*listing, entry, &mPath);
    switch (entry.kind) {
      case FolderListing::Kind::kFile:
        mSink->onWalk(WalkEvent::kFile, mPath, 0, entry.link ? FileOrigin::kLink : FileOrigin::kFolder);
        break;
      case FolderListing::Kind::kError: mSink->onWalk(WalkEvent::kError, mPath, entry.errnum, FileOrigin::kGiven); break;
      case FolderListing::Kind::kFolder: {
        Frame& frame = mFrames.back();
        FolderListing* sub;
        if (!frame.posted.empty() && frame.posted.front().first == i) {
          sub = frame.posted.front().second;
          frame.posted.pop_front();
          --mPosted;
          mTasks->await(sub);
        } else {
          if (frame.toPost <= i) frame.toPost = i + 1;  // listed here, never posted
          sub = take(mPath);
          sub->run();
        }
        enter(sub);
        postAhead();
        break;
      }
    }
  }
  mFrames.pop_back();
  if (listing->readError() != 0) mSink->onWalk(WalkEvent::kError, listing->path(), listing->readError(), FileOrigin::kGiven);
  mFree.push_back(listing);
}
