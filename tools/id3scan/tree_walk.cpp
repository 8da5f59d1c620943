#include "tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>  // strcmp, strrchr

#include "ascii_case.h"

// 32-bit offsets and inode numbers fail on files of 2 GiB or more and on file systems whose folder
// positions or inode numbers need 64 bits: the build defines _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "id3scan needs 64-bit file offsets");

namespace {

struct Entry {
  std::string name;
  unsigned char type;  // d_type: DT_UNKNOWN when the file system does not say
};

}  // namespace

// Only the part after the last dot counts: "a.mp3.txt" is refused, and ".mp3" is accepted.
bool HasAudioExtension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  ++dot;
  return EqualsIgnoringCase(dot, "mp3") || EqualsIgnoringCase(dot, "mp2") || EqualsIgnoringCase(dot, "mpa") ||
         EqualsIgnoringCase(dot, "aac");
}

bool TreeWalk::wanted(const char* name) const { return mAll || HasAudioExtension(name); }

void TreeWalk::walk(const std::vector<std::string>& paths) {
  for (const std::string& given : paths) {
    struct stat st;
    if (stat(given.c_str(), &st) != 0) {
      mSink->onWalk(WalkEvent::kError, given, errno);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      mSink->onWalk(WalkEvent::kFile, given, 0);
      continue;
    }
    std::string path = given;
    walkFolder(&path);
  }
}

// *path is the folder on entry and on return; it is extended for each entry in between.
void TreeWalk::walkFolder(std::string* path) {
  DIR* dir = opendir(path->c_str());
  if (dir == nullptr) {
    mSink->onWalk(WalkEvent::kError, *path, errno);
    return;
  }
  struct stat self;
  if (fstat(dirfd(dir), &self) != 0) {
    const int error = errno;
    closedir(dir);
    mSink->onWalk(WalkEvent::kError, *path, error);
    return;
  }
  for (const auto& open : mOpen) {
    if (open.first == self.st_dev && open.second == self.st_ino) {
      closedir(dir);
      mSink->onWalk(WalkEvent::kLoop, *path, 0);
      return;
    }
  }

  // Read the whole folder and close it before going down: one descriptor however deep the tree.
  std::vector<Entry> entries;
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      readError = errno;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    // Names that cannot be files are dropped here, before they cost a string.
    if (d->d_type == DT_REG && !wanted(d->d_name)) continue;
    if (d->d_type != DT_REG && d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) continue;
    entries.push_back(Entry{d->d_name, d->d_type});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });

  mOpen.emplace_back(self.st_dev, self.st_ino);
  const size_t base = path->size();
  if (base == 0 || (*path)[base - 1] != '/') path->push_back('/');
  const size_t prefix = path->size();
  for (const Entry& entry : entries) {
    path->resize(prefix);
    path->append(entry.name);
    unsigned char type = entry.type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st;
      if (stat(path->c_str(), &st) != 0) {
        if (wanted(entry.name.c_str())) mSink->onWalk(WalkEvent::kError, *path, errno);
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR)
      walkFolder(path);
    else if (type == DT_REG && wanted(entry.name.c_str()))
      mSink->onWalk(WalkEvent::kFile, *path, 0);
  }
  mOpen.pop_back();
  path->resize(base);
  if (readError != 0) mSink->onWalk(WalkEvent::kError, *path, readError);
}
