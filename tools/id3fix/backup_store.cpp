// A backup file: "ID3FIXB1", then the record's numbers as 64-bit little-endian integers and its
// strings each after its length, the same way; a digest of all of it last, so that a file cut
// short by a crash is not taken for a backup.
#include "backup_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace id3fix {
namespace {

constexpr char kMagic[] = "ID3FIXB1";
constexpr char kSuffix[] = ".id3fix-backup";
// The largest file ReadBackup accepts, 1 GiB, checked before memory is set aside for it.
constexpr uint64_t kMaxField = uint64_t{1} << 30;

// Lowest byte first, whatever the machine's own order: 0x0102 is written as 02 01 and six zero
// bytes.
void Put(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}
// The length in front lets a string hold any byte, zero included; an empty one takes just the
// eight bytes of its length.
void PutString(std::string* out, const std::string& s) {
  Put(out, s.size());
  out->append(s);
}

// A cursor over data it does not own, which must outlive it. mPos never passes the end, so the
// subtractions below cannot wrap.
class Reader {
 public:
  explicit Reader(const std::string& data) : mData(data) {}
  bool get(uint64_t* v) {
    if (mData.size() - mPos < 8) return false;
    *v = 0;
    // The cast to uint8_t comes first: a byte above 0x7F in a signed char would otherwise spread
    // ones over the higher bytes.
    for (int i = 0; i < 8; ++i) *v |= uint64_t{static_cast<uint8_t>(mData[mPos + i])} << (8 * i);
    mPos += 8;
    return true;
  }
  bool getString(std::string* s) {
    uint64_t n;
    // Compared with what is left, not added to mPos, because a huge length read from a damaged
    // file could wrap the sum.
    if (!get(&n) || n > mData.size() - mPos) return false;
    s->assign(mData, mPos, static_cast<size_t>(n));
    mPos += static_cast<size_t>(n);
    return true;
  }
  size_t pos() const { return mPos; }

 private:
  const std::string& mData;
  size_t mPos = 0;
};

// The order here is the file format: ReadBackup takes the fields back in the same order, so the
// two must change together. With empty strings the result is 112 bytes: 8 of magic, nine numbers,
// three lengths and the digest.
std::string Encode(const BackupRecord& r) {
  std::string out(kMagic, 8);
  PutString(&out, r.path);
  Put(&out, r.originalSize);
  Put(&out, r.originalDigest);
  Put(&out, r.repaired.device);
  Put(&out, r.repaired.inode);
  Put(&out, r.repaired.size);
  Put(&out, static_cast<uint64_t>(r.repaired.mtimeSec));
  Put(&out, static_cast<uint64_t>(r.repaired.mtimeNsec));
  Put(&out, r.repairedDigest);
  Put(&out, r.repairedHead);
  PutString(&out, r.head);
  PutString(&out, r.tail);
  Digest d;
  d.add(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  Put(&out, d.value());
  return out;
}

std::string Errno(const std::string& what, int errnum) { return what + ": " + std::strerror(errnum); }

}  // namespace

bool AbsolutePath(const TargetFile& file, std::string* path) {
  // Given no buffer, realpath allocates the result, which is freed below. Only the folder is
  // resolved, so a file that is itself a link keeps its own name.
  char* folder = ::realpath(file.folder().c_str(), nullptr);
  if (folder == nullptr) return false;
  *path = folder;
  std::free(folder);
  // The root folder already ends in a slash: "/" and "a.mp3" give "/a.mp3".
  if (path->back() != '/') *path += '/';
  *path += file.name();
  return true;
}

bool WriteBackup(const std::string& folder, const BackupRecord& record, std::string* reason) {
  // Makes one level only; the parent must exist. A folder already there is fine.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *reason = Errno("cannot create the backup folder " + folder, errno);
    return false;
  }
  // The calls below work relative to this descriptor, so they stay in one folder even if its path
  // is renamed meanwhile. It is also what fsync needs to flush the new entry.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *reason = Errno("cannot open the backup folder " + folder, errno);
    return false;
  }
  const std::string bytes = Encode(record);
  // The name starts with a digest of the path, so backups of the same file share a prefix and
  // differ in the number after it, from 000 to 999.
  Digest key;
  key.add(reinterpret_cast<const uint8_t*>(record.path.data()), record.path.size());
  // Written under a name ending in ".partial", flushed, then renamed to its own name: a backup
  // listed for --restore is always whole.
  bool ok = false;
  for (unsigned n = 0; n < 1000 && !ok; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%03u%s", static_cast<unsigned long long>(key.value()), n, kSuffix);
    struct stat st;
    // Without following links, so that even a dangling link counts as a name in use.
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    const std::string partial = std::string(name) + ".partial";
    const int fd = ::openat(dir, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A partial file of another run, or one left by a crash, holds this number; the next is
      // tried.
      if (errno == EEXIST) continue;
      *reason = Errno("cannot write a backup", errno);
      break;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    // Saved at once, as the calls that follow may change errno.
    const int writeErrno = errno;
    const bool flushed = done == bytes.size() && ::fsync(fd) == 0;
    const int flushErrno = errno;
    ::close(fd);
    // Renamed only after the flush, so the final name never stands for unwritten data.
    // RENAME_NOREPLACE fails with EEXIST where a plain rename would replace another backup.
    const bool named = flushed && ::renameat2(dir, partial.c_str(), dir, name, RENAME_NOREPLACE) == 0;
    if (!named) {
      const int e = !flushed ? (done == bytes.size() ? flushErrno : writeErrno) : errno;
      ::unlinkat(dir, partial.c_str(), 0);
      if (flushed && e == EEXIST) continue;  // another run took the name meanwhile
      *reason = Errno("cannot write a backup", e);
      break;
    }
    ::fsync(dir);  // the entry; a folder that cannot be flushed leaves that to the system
    ok = true;
  }
  ::close(dir);
  // Reached without a reason when all 1000 numbers were in use; the caller has to pass in an empty
  // string for this to be noticed.
  if (!ok && reason->empty()) *reason = "cannot name a backup";
  return ok;
}

bool ListBackups(const std::string& folder, std::vector<std::string>* paths, std::string* reason) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    *reason = Errno("cannot open " + folder, errno);
    return false;
  }
  const size_t suffix = sizeof kSuffix - 1;
  while (const dirent* e = ::readdir(dir)) {
    const size_t n = std::strlen(e->d_name);
    // Names ending in ".partial" fail this test, so unfinished backups are not listed.
    if (n > suffix && std::strcmp(e->d_name + n - suffix, kSuffix) == 0) paths->push_back(folder + "/" + e->d_name);
  }
  ::closedir(dir);
  // The number has three digits, so name order puts the backups of one path in number order.
  std::sort(paths->begin(), paths->end());
  return true;
}

bool ReadBackup(const std::string& path, BackupRecord* r, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxField) {
    *reason = "cannot read the backup " + path;
    if (fd >= 0) ::close(fd);
    return false;
  }
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, &data[done], data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank since fstat ends the loop early, and the size check below refuses it.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  *reason = "not a whole backup: " + path;
  // Sixteen bytes are the magic and the digest; with fewer, the subtraction of 8 below could wrap.
  if (done != data.size() || data.size() < 16 || data.compare(0, 8, kMagic) != 0) return false;
  Digest d;
  d.add(reinterpret_cast<const uint8_t*>(data.data()), data.size() - 8);
  Reader in(data);
  uint64_t magic, v[9], digest;
  // The magic was compared above and is read as a number only to step over it.
  if (!in.get(&magic) || !in.getString(&r->path)) return false;
  for (uint64_t& x : v) {
    if (!in.get(&x)) return false;
  }
  // The strings must end exactly where the digest begins, so extra bytes are refused. On failure
  // the record may already hold a path, head or tail and must not be used.
  if (!in.getString(&r->head) || !in.getString(&r->tail) || in.pos() != data.size() - 8 || !in.get(&digest) ||
      digest != d.value()) {
    return false;
  }
  r->originalSize = v[0];
  r->originalDigest = v[1];
  r->repaired.device = static_cast<dev_t>(v[2]);
  r->repaired.inode = static_cast<ino_t>(v[3]);
  r->repaired.size = v[4];
  r->repaired.mtimeSec = static_cast<int64_t>(v[5]);
  r->repaired.mtimeNsec = static_cast<int64_t>(v[6]);
  r->repairedDigest = v[7];
  r->repairedHead = v[8];
  reason->clear();
  return true;
}

}  // namespace id3fix
