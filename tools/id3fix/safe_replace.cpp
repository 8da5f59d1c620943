/*
 * Opens a file, notes its version, and replaces it by writing a complete new file in the same
 * folder and renaming that over the old name. TargetFile holds the descriptors and the FileState
 * taken at opening; ReplaceFile copies from them, compares the result with its source, and checks
 * the version again just before the rename. A file to be replaced must therefore be opened with
 * its folder, and refusal() is for the caller to ask, since ReplaceFile does not. Temporary names
 * carry the process id, by which RemoveStaleTemporaries recognises what an interrupted run left
 * behind.
 */
#include "safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>  // FS_IOC_GETFLAGS, FS_IMMUTABLE_FL
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace id3fix {
namespace {

// Copying and comparing go through buffers of this size (1 MiB), so memory use does not grow with
// the audio.
constexpr size_t kCopyChunk = 1 << 20;

std::string Errno(const char* what, int errnum) { return std::string(what) + ": " + std::strerror(errnum); }

// A write may take only part of the data, so the loop goes on from where it stopped. A write of
// zero bytes sets errno, because callers build their message from it.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Uses pread, which leaves the descriptor's offset alone, so the new file can be read back from
// any place after it was written in sequence.
bool ReadAllAt(int fd, uint64_t offset, void* buffer, size_t size) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // shorter than it was: changed under us
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// The random part keeps apart the names one process makes; should two still collide, O_EXCL in
// ReplaceFile makes the creation fail. The format must stay in step with TemporaryOwner, which
// parses it.
std::string TemporaryName() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, "%s%ld-%08x%s", kTempPrefix, static_cast<long>(getpid()),
                static_cast<unsigned>(random() & 0xFFFFFFFFu), kTempSuffix);
  return name;
}

// The process id in a temporary name, or 0 when the name is not one.
long TemporaryOwner(const char* name) {
  const size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
  const size_t length = std::strlen(name);
  // The shortest name has one digit of process id, the dash and eight hex digits between prefix
  // and suffix. Checking the length first also keeps the suffix comparison inside the string.
  if (length < prefix + 1 + 1 + 8 + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
      std::strcmp(name + length - suffix, kTempSuffix) != 0) {
    return 0;
  }
  const char* p = name + prefix;
  long pid = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    pid = pid * 10 + (*p - '0');
    // Nothing above 2^30 is returned, so the cast to pid_t in RemoveStaleTemporaries loses
    // nothing.
    if (pid > 1L << 30) return 0;
  }
  if (*p != '-' || p == name + prefix) return 0;
  ++p;
  for (int i = 0; i < 8; ++i, ++p) {
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
  }
  // The suffix must follow the hex digits directly: .id3fix-4711-0a1b2c3d.tmp gives 4711, while a
  // ninth hex digit gives 0.
  return std::strcmp(p, kTempSuffix) == 0 ? pid : 0;
}

// Hook for the tests: ID3FIX_DEBUG=pause-before-rename stops before the final check of each file,
// says so on standard error, and goes on when a line arrives on standard input.
void DebugPause(const std::string& name) {
  static const bool pause = [] {
    const char* debug = std::getenv("ID3FIX_DEBUG");
    return debug != nullptr && std::strstr(debug, "pause-before-rename") != nullptr;
  }();
  if (!pause) return;
  std::fprintf(stderr, "id3fix: debug: paused before renaming over %s\n", name.c_str());
  std::fflush(stderr);
  char line[16];
  // End of input resumes as well, so a closed standard input does not hang the run.
  if (std::fgets(line, sizeof line, stdin) == nullptr) return;
}

}  // namespace

FileState StateOf(const struct stat& st) {
  FileState s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  s.mode = st.st_mode;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  s.links = st.st_nlink;
  return s;
}

// Mode, owner, group and link count are left out, yet a chmod, chown or new hard link still shows,
// since each updates the ctime.
bool SameVersion(const FileState& a, const FileState& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtimeSec == b.mtimeSec &&
         a.mtimeNsec == b.mtimeNsec && a.ctimeSec == b.ctimeSec && a.ctimeNsec == b.ctimeNsec;
}

// The state carries over between calls, so only the order of the bytes counts and not how they are
// cut up. ReplaceFile and DigestFile can thus use different pieces and agree on the same content.
void Digest::add(const uint8_t* data, size_t size) {
  uint64_t h = mHash;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  mHash = h;
  mLength += size;
}

// "/a.mp3" gives "/" and "a.mp3"; a path ending in a slash gives an empty name, which
// TargetFile::open refuses.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// Also closes what a failed open() left behind, as its error paths return without closing
// anything.
TargetFile::~TargetFile() {
  if (mFd >= 0) ::close(mFd);
  if (mFolderFd >= 0) ::close(mFolderFd);
}

bool TargetFile::open(const std::string& path, std::string* reason, bool* skip, bool folder) {
  *skip = false;
  SplitPath(path, &mFolder, &mName);
  if (mName.empty() || mName == "." || mName == "..") {
    *skip = true;
    *reason = "not a regular file";
    return false;
  }
  if (folder) {
    mFolderFd = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolderFd < 0) {
      *reason = Errno("cannot open its folder", errno);
      return false;
    }
  }
  if (!folder) {
    // Reading only: open without following a last symbolic link (ELOOP), then look at what opened;
    // one path lookup instead of two.
    mFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (mFd < 0) {
      *skip = errno == ELOOP;
      *reason = *skip ? "symbolic link: not written through (name the file it points to)" : Errno("cannot open", errno);
      return false;
    }
    // Asks the descriptor and not the path, so what is judged is what will be read. O_NONBLOCK
    // above keeps the open from waiting on a FIFO that has no writer.
    if (::fstat(mFd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      *skip = true;
      *reason = "not a regular file";
      return false;
    }
    mState = StateOf(opened);
    return true;
  }
  const int at = mFolderFd;
  const char* name = mName.c_str();
  struct stat st;
  // Looked up relative to the folder's descriptor, as the later rename is, so both act in the same
  // folder even if its path is renamed meanwhile.
  if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *reason = Errno("cannot examine", errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    *skip = true;
    *reason = "symbolic link: not written through (name the file it points to)";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *skip = true;
    *reason = "not a regular file";
    return false;
  }
  mFd = ::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (mFd < 0) {
    *reason = Errno("cannot open", errno);
    return false;
  }
  struct stat opened;
  // The name may have been given to another file between fstatat and openat; a different inode or
  // device shows it.
  if (::fstat(mFd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino ||
      opened.st_dev != st.st_dev) {
    *reason = "changed while being opened";
    return false;
  }
  mState = StateOf(opened);
  return true;
}

std::string TargetFile::refusal() const {
  // A rename changes one name only; the other links would go on showing the old content.
  if (mState.links > 1) return "has other hard links: replacing it would part them";
  // Has to be asked here, because a rename needs write permission on the folder and not on the
  // file. One write bit for anybody is enough to pass: 0444 is refused, 0644 is not.
  if ((mState.mode & 0222) == 0) return "read-only file";
  int flags = 0;
  // Where the file system does not support the flags the ioctl fails, and the file counts as
  // having none.
  if (::ioctl(mFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
    return "immutable or append-only file";
  }
  return "";
}

bool TargetFile::readAt(uint64_t offset, void* buffer, size_t size) const {
  return ReadAllAt(mFd, offset, buffer, size);
}

bool DigestFile(const TargetFile& file, uint64_t* digest) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) return false;
  std::vector<uint8_t> chunk(kCopyChunk);
  Digest d;
  // The size is taken now and not from state(). A file that shrinks during the loop makes the read
  // fail, and an empty one gives the digest of no bytes.
  for (uint64_t pos = 0, size = static_cast<uint64_t>(st.st_size); pos < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - pos));
    if (!ReadAllAt(file.fd(), pos, chunk.data(), n)) return false;
    d.add(chunk.data(), n);
    pos += n;
  }
  *digest = d.value();
  return true;
}

ReplaceResult ReplaceFile(const TargetFile& file, const NewContent& content, FileState* written, uint64_t* digest,
                          std::string* reason) {
  const int folder = file.folderFd();
  const std::string temp = TemporaryName();
  // Created in the same folder because a rename cannot cross file systems. Mode 0600 keeps the
  // content private until the old mode is set.
  const int out = ::openat(folder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    *reason = Errno("cannot create a file beside it", errno);
    return ReplaceResult::kFailed;
  }
  ReplaceResult result = ReplaceResult::kFailed;
  auto fail = [&](const std::string& why) {
    *reason = why;
    return false;
  };
  auto run = [&]() -> bool {
    const FileState& old = file.state();
    if ((old.owner != geteuid() || old.group != getegid()) && ::fchown(out, old.owner, old.group) != 0) {
      return fail(Errno("cannot keep the file's owner", errno));
    }
    // Comes after fchown, which can clear the set-user-ID and set-group-ID bits that 07777
    // includes.
    if (::fchmod(out, old.mode & 07777) != 0) return fail(Errno("cannot keep the file's mode", errno));
    Digest d;
    const std::vector<uint8_t>& head = *content.head;
    if (!WriteAll(out, head.data(), head.size())) return fail(Errno("cannot write", errno));
    d.add(head.data(), head.size());
    std::vector<uint8_t> chunk(kCopyChunk), again(kCopyChunk);
    for (uint64_t pos = content.keepFrom; pos < content.keepTo;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), content.keepTo - pos));
      if (!ReadAllAt(file.fd(), pos, chunk.data(), n)) return fail(Errno("cannot read", errno));
      if (!WriteAll(out, chunk.data(), n)) return fail(Errno("cannot write", errno));
      d.add(chunk.data(), n);
      pos += n;
    }
    if (content.tail != nullptr) {
      const auto* t = reinterpret_cast<const uint8_t*>(content.tail->data());
      if (!WriteAll(out, t, content.tail->size())) return fail(Errno("cannot write", errno));
      d.add(t, content.tail->size());
    }
    // Flushed before the rename, so that after a crash the name does not lead to data that never
    // reached the disk.
    if (::fsync(out) != 0) return fail(Errno("cannot flush", errno));

    // Read back what is on disk: the head checked, the rest compared with the old file.
    std::vector<uint8_t> readHead(head.size());
    if (!ReadAllAt(out, 0, readHead.data(), readHead.size()) || readHead != head) {
      return fail("read back: the tag written differs");
    }
    // checkHead fills in the reason itself, so fail() is not used here.
    if (content.checkHead && !content.checkHead(readHead.data(), readHead.size(), reason)) return false;
    // pos runs in the old file and at in the new one: with a head of 2048 bytes and keepFrom 1024,
    // old byte 1024 is compared with new byte 2048.
    uint64_t at = head.size();
    for (uint64_t pos = content.keepFrom; pos < content.keepTo;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), content.keepTo - pos));
      if (!ReadAllAt(file.fd(), pos, chunk.data(), n) || !ReadAllAt(out, at, again.data(), n) ||
          std::memcmp(chunk.data(), again.data(), n) != 0) {
        return fail("read back: the audio written differs");
      }
      pos += n;
      at += n;
    }
    if (content.tail != nullptr) {
      std::string t(content.tail->size(), '\0');
      if (!ReadAllAt(out, at, &t[0], t.size()) || t != *content.tail) return fail("read back: the end written differs");
      at += t.size();
    }
    struct stat st;
    if (::fstat(out, &st) != 0 || static_cast<uint64_t>(st.st_size) != at) return fail("read back: wrong size");
    *written = StateOf(st);
    *digest = d.value();

    DebugPause(file.name());
    // The file must still be the version read: the same inode under the name, unchanged.
    struct stat now, byName;
    // Two looks are needed: the descriptor shows an edit made in place, the name shows that
    // another file was put there.
    if (::fstat(file.fd(), &now) != 0 || ::fstatat(folder, file.name().c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameVersion(StateOf(now), old) || !SameVersion(StateOf(byName), old)) {
      result = ReplaceResult::kChanged;
      return fail("changed since it was read: left as it is");
    }
    // The rename can still fail after this has succeeded, so a backup made here may belong to a
    // file that was not replaced.
    if (content.beforeRename && !content.beforeRename(*digest, reason)) return false;
    if (::renameat(folder, temp.c_str(), folder, file.name().c_str()) != 0) {
      return fail(Errno("cannot rename over it", errno));
    }
    result = ReplaceResult::kReplaced;
    // Not reported as a failure, since that would tell the caller the old file is still in place.
    if (::fsync(folder) != 0) {
      // The rename is done; a folder that cannot be flushed only leaves its durability to the system.
    }
    return true;
  };
  const bool ok = run();
  ::close(out);
  if (!ok) {
    ::unlinkat(folder, temp.c_str(), 0);
    if (result == ReplaceResult::kReplaced) result = ReplaceResult::kFailed;
  }
  return ok ? ReplaceResult::kReplaced : result;
}

int RemoveStaleTemporaries(int folderFd) {
  // Opens the folder anew, because closedir closes the descriptor it was given and folderFd
  // belongs to the caller.
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  // Names are collected first and removed after the folder is closed, so that it does not change
  // while being read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = TemporaryOwner(entry->d_name);
    if (pid == 0) continue;
    // Signal 0 only asks whether the process exists. EPERM means it does, under another user, so
    // ESRCH alone counts as gone; a process id in use again merely keeps the file for a later run.
    if (pid != getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;  // still running
    if (pid == getpid()) continue;  // ours: removed by the run that made it
    struct stat st;
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
      continue;
    }
    stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : stale) removed += ::unlinkat(folderFd, name.c_str(), 0) == 0 ? 1 : 0;
  return removed;
}

}  // namespace id3fix
