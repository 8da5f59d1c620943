#include "walk/entry_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>  // memcmp, strrchr

namespace {

std::atomic<EntryOpener::BeforeOpen> gBeforeOpen{nullptr};

}  // namespace

void EntryOpener::setBeforeOpen(BeforeOpen hook) { gBeforeOpen.store(hook); }

EntryOpener::~EntryOpener() {
  if (mFolderFd >= 0) close(mFolderFd);
}

// The descriptor of the folder path[0, slash), or -1 when it cannot be opened; a folder that cannot
// be opened is tried once per run of its files, not per file.
int EntryOpener::folderFor(const char* path, size_t slash) {
  const size_t length = slash == 0 ? 1 : slash;  // "/name": the root
  if (mFolderTried && mFolder.size() == length && std::memcmp(path, mFolder.data(), length) == 0) return mFolderFd;
  if (mFolderFd >= 0) close(mFolderFd);
  mFolder.assign(path, length);
  mFolderFd = ::open(mFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  mFolderTried = true;
  return mFolderFd;
}

int EntryOpener::open(const char* path, FileOrigin origin, int* error, int64_t* size) {
  constexpr int kRead = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  if (size != nullptr) *size = -1;
  if (origin == FileOrigin::kGiven) {
    const int fd = ::open(path, kRead);
    if (fd < 0) *error = errno;
    return fd;
  }
  if (const BeforeOpen hook = gBeforeOpen.load(std::memory_order_relaxed)) hook(path);
  const int flags = kRead | O_NONBLOCK | (origin == FileOrigin::kFolder ? O_NOFOLLOW : 0);
  const char* last = std::strrchr(path, '/');
  const int folder = last == nullptr || last[1] == '\0' ? -1 : folderFor(path, static_cast<size_t>(last - path));
  // Without the folder's descriptor the whole path is opened: the same checks, one path walk more.
  const int fd = folder >= 0 ? openat(folder, last + 1, flags) : ::open(path, flags);
  if (fd < 0) {
    // ELOOP under O_NOFOLLOW: the file became a link since the walk, which it did not follow.
    *error = errno == ELOOP && origin == FileOrigin::kFolder ? kNotRegularFile : errno;
    return -1;
  }
  struct stat st;
  const int statError = fstat(fd, &st) != 0 ? errno : 0;
  if (statError != 0 || !S_ISREG(st.st_mode)) {
    *error = statError != 0 ? statError : kNotRegularFile;
    close(fd);
    return -1;
  }
  if (size != nullptr) *size = st.st_size;
  return fd;  // O_NONBLOCK stays: reads of a regular file never wait, so it changes nothing
}
