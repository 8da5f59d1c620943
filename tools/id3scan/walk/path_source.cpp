#include "walk/path_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>  // strerror

PathSource::~PathSource() {
  if (mOwnsList) std::fclose(mList);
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
  if (mList == nullptr || mReadError != 0) return false;
  const int end = mNulSeparated ? '\0' : '\n';
  // Read a byte at a time rather than by getdelim: a NUL in a list read by lines is refused as soon
  // as it comes, before a find -print0 list is taken into memory whole as one "line".
  path->clear();
  for (;;) {
    const int c = getc_unlocked(mList);
    if (c == EOF) {
      if (std::ferror(mList)) {
        mReadError = errno != 0 ? errno : EIO;
        return false;
      }
      return !path->empty();  // the last entry may lack its end
    }
    if (c == end) {
      if (path->empty()) continue;  // empty entries are skipped
      return true;
    }
    if (c == '\0') {
      mReadError = kListHoldsNul;
      return false;
    }
    path->push_back(static_cast<char>(c));
  }
}

const char* PathSource::readErrorText() const {
  if (mReadError == kListHoldsNul) return "holds a NUL byte, as a list from find -print0 does: give -0 to read it so";
  return std::strerror(mReadError);
}
