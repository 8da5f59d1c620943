#include "walk/path_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>  // free
#include <cstring>  // memchr, strerror

PathSource::~PathSource() {
  if (mOwnsList) std::fclose(mList);
  std::free(mLine);
}

int PathSource::open() {
  if (mListPath.empty()) return 0;
  if (mListPath == "-") {
    mList = stdin;
  } else {
    mList = std::fopen(mListPath.c_str(), "rbe");  // e: close on exec
    if (mList == nullptr) return errno;
    mOwnsList = true;
  }
  struct stat st;
  mMayWait = fstat(fileno(mList), &st) != 0 || !S_ISREG(st.st_mode);
  return 0;
}

bool PathSource::next(std::string* path) {
  if (mNextArgument < mPaths.size()) {
    *path = mPaths[mNextArgument++];
    return true;
  }
  if (mList == nullptr) return false;
  const int end = mNulSeparated ? '\0' : '\n';
  for (;;) {
    errno = 0;
    const ssize_t length = getdelim(&mLine, &mLineCapacity, end, mList);
    if (length < 0) {
      if (std::ferror(mList)) mReadError = errno != 0 ? errno : EIO;
      return false;
    }
    size_t size = static_cast<size_t>(length);
    if (size > 0 && mLine[size - 1] == static_cast<char>(end)) --size;
    if (size == 0) continue;
    if (!mNulSeparated && std::memchr(mLine, '\0', size) != nullptr) {
      mReadError = kListHoldsNul;
      return false;
    }
    path->assign(mLine, size);
    return true;
  }
}

const char* PathSource::readErrorText() const {
  if (mReadError == kListHoldsNul) return "holds a NUL byte, as a list from find -print0 does: give -0 to read it so";
  return std::strerror(mReadError);
}
