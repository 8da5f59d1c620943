#include "file_list.h"

#include <cerrno>
#include <cstring>

#include "options.h"
#include "path_source.h"
#include "tree_walk.h"

namespace id3fix {
namespace {

class Collect : public WalkSink {
 public:
  explicit Collect(std::vector<ListedFile>* files) : mFiles(files) {}
  void onWalk(WalkEvent event, const std::string& path, int errnum) override {
    if (event == WalkEvent::kLoop) return;  // reached again through a link: already listed
    mFiles->push_back(ListedFile{path, event == WalkEvent::kFile ? 0 : (errnum != 0 ? errnum : EIO)});
  }

 private:
  std::vector<ListedFile>* mFiles;
};

}  // namespace

bool ListFiles(const FixOptions& options, std::vector<ListedFile>* files, std::string* error) {
  Options scan;
  scan.paths = options.paths;
  scan.filesFrom = options.filesFrom;
  scan.nulSeparated = options.nulSeparated;
  scan.all = options.all;
  PathSource source(scan);
  if (const int e = source.open()) {
    *error = "cannot open " + options.filesFrom + ": " + std::strerror(e);
    return false;
  }
  std::vector<std::string> paths;
  std::string path;
  while (source.next(&path)) paths.push_back(path);
  Collect sink(files);
  TreeWalk walk(options.all, &sink);
  walk.walk(paths);
  if (source.readError() != 0) {
    *error = "cannot read " + options.filesFrom + ": " + std::strerror(source.readError());
    return false;
  }
  return true;
}

unsigned DefaultJobCount() { return DefaultJobs(); }

}  // namespace id3fix
