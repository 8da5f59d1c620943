/*
 * Turns an audio file's path and a picture's MIME type into a file name and stores the picture's
 * bytes under it in one folder. open() has to succeed before write(), since write() creates files
 * relative to the descriptor that open() obtains and the destructor closes. Names given out stay
 * recorded as long as the object lives, so two pictures of one run never get the same name.
 */
#include "output/cover_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>  // strerror

#include "text/ascii_case.h"

const char* ExtensionForMime(const char* mime) {
  struct Type {
    const char* mime;
    const char* extension;
  };
  // ID3v2.2 names the format in three letters ("JPG", "PNG") rather than by MIME type.
  static const Type kTypes[] = {
      {"image/jpeg", "jpg"}, {"image/jpg", "jpg"},     {"image/pjpeg", "jpg"}, {"jpg", "jpg"},
      {"image/png", "png"},  {"image/x-png", "png"},   {"png", "png"},         {"image/gif", "gif"},
      {"gif", "gif"},        {"image/bmp", "bmp"},     {"image/x-ms-bmp", "bmp"}, {"bmp", "bmp"},
      {"image/webp", "webp"}};
  for (const Type& type : kTypes)
    if (EqualsIgnoringCase(mime, type.mime)) return type.extension;
  return "bin";
}

std::string CoverStem(const std::string& audioPath) {
  size_t end = audioPath.size();
  while (end > 0 && audioPath[end - 1] == '/') --end;
  // The search starts at the last character kept: for "a/b/" end is 3, the slash found is at 1,
  // and the stem is "b".
  const size_t slash = audioPath.rfind('/', end == 0 ? 0 : end - 1);
  const size_t begin = (slash == std::string::npos || end == 0) ? 0 : slash + 1;
  std::string stem = audioPath.substr(begin, end - begin);
  const size_t dot = stem.rfind('.');
  // A dot in front starts no extension: ".mp3" stays whole here and becomes "_mp3" below.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  for (char& c : stem)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/') c = '_';
  if (!stem.empty() && stem[0] == '.') stem[0] = '_';
  if (stem.size() > kMaxStem) {
    size_t cut = kMaxStem;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
    stem.resize(cut);
  }
  if (stem.empty()) stem = "cover";
  return stem;
}

CoverWriter::~CoverWriter() {
  if (mDir >= 0) close(mDir);
}

int CoverWriter::open(const std::string& dir, bool force) {
  mForce = force;
  mDirPath = dir;
  // EEXIST also comes back when the path is a plain file; O_DIRECTORY then makes the open below
  // fail.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  mDir = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return mDir >= 0 ? 0 : errno;
}

bool CoverWriter::write(const std::string& audioPath, const char* mime, const unsigned char* data, size_t size,
                        std::string* written, std::string* error) {
  const std::string stem = CoverStem(audioPath);
  const std::string extension = ExtensionForMime(mime);
  std::string name = stem + "." + extension;
  // The name stays taken even when the write below fails, so the numbering does not depend on what
  // could be written.
  for (unsigned n = 2; !mTaken.insert(name).second; ++n) name = stem + "-" + std::to_string(n) + "." + extension;
  *written = mDirPath;
  if (written->empty() || written->back() != '/') written->push_back('/');
  written->append(name);

  // O_NONBLOCK: a FIFO planted under the name fails instead of blocking the scan.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (mForce ? O_TRUNC : O_EXCL);
  const int fd = openat(mDir, name.c_str(), flags, 0666);
  if (fd < 0) {
    *error = errno == EEXIST ? "exists, not overwritten (--force overwrites it)" : std::strerror(errno);
    return false;
  }
  struct stat st;
  // With force there is no O_EXCL, so a device or a FIFO that has a reader could have been opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = "exists and is not a regular file";
    return false;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes would repeat this loop for ever, so it ends as EIO.
    if (n <= 0) {
      *error = std::strerror(n < 0 ? errno : EIO);
      close(fd);
      unlinkat(mDir, name.c_str(), 0);  // no half picture left behind
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so the picture counts as written after
  // this alone.
  if (close(fd) != 0) {
    *error = std::strerror(errno);
    unlinkat(mDir, name.c_str(), 0);
    return false;
  }
  return true;
}
