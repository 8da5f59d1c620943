// tag_view_dump [--merge-v1] FILE...: prints the tag view of each file as one line of JSON,
// {"path": ..., "version": ..., ...}. Exit status 0, 1 when a file could not be opened, 2 on a
// usage error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "media_framework/data_source.h"
#include "media_framework/id3.h"
#include "tag_view.h"
#include "tag_view_json.h"

namespace {

// A data source over an open file, read with pread; the reader reads the header, the tag and the
// last 128 bytes, never the whole file.
class FileSource : public android::DataSource {
 public:
  FileSource(int fd, android::off64_t size) : mFd(fd), mSize(size) {}
  android::status_t initCheck() const override { return android::OK; }
  int32_t readAt(android::off64_t offset, void* data, uint32_t size) override {
    if (offset < 0 || offset >= mSize) return 0;
    const ssize_t got = pread(mFd, data, size, offset);
    return got < 0 ? -1 : static_cast<int32_t>(got);
  }
  android::status_t getSize(android::off64_t* size) override {
    *size = mSize;
    return android::OK;
  }

 private:
  int mFd;
  android::off64_t mSize;
};

bool Dump(const char* path, bool mergeV1) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "tag_view_dump: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "tag_view_dump: %s: not a regular file\n", path);
    close(fd);
    return false;
  }
  tagview::TagView view;
  {
    android::sp<android::DataSource> source(new FileSource(fd, st.st_size));
    android::ID3 id3(source, false, 0, android::ID3::kReadV1Beside);
    view = tagview::ViewTag(id3);
  }
  close(fd);
  if (mergeV1) tagview::MergeV1(&view);
  std::string line = "{\"path\": ";
  tagview::AppendJsonString(path, &line);
  std::string body;
  tagview::AppendJson(view, &body);
  line += ", ";
  line.append(body, 1, std::string::npos);  // the view's object, after its "{"
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool mergeV1 = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--merge-v1") == 0) {
      mergeV1 = true;
    } else if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    } else {
      std::fprintf(stderr, "usage: tag_view_dump [--merge-v1] FILE...\n");
      return 2;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: tag_view_dump [--merge-v1] FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    if (!Dump(argv[i], mergeV1)) status = 1;
  }
  return status;
}
