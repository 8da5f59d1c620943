#include "walk/path_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>  // free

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
    path->assign(mLine, size);
    return true;
  }
}
