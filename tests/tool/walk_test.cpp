// The walk library (id3scan_walk): what the walk hands on, and what its opener opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>  // getenv
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "walk/entry_open.h"
#include "walk/tree_walk.h"

namespace {

// A folder of its own under TMPDIR, removed with what it holds.
class ScratchFolder {
 public:
  // mkdtemp fills in the name in place, so the pattern is copied only after the call. On failure
  // the path stays empty, which each test checks through root() before making anything.
  ScratchFolder() {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/walk-test-XXXXXX";
    mPath = mkdtemp(&pattern[0]) != nullptr ? pattern : "";
  }
  ~ScratchFolder() {
    std::error_code error;
    // remove_all deletes links without following them, so the links to /dev/null and back to this
    // folder do no harm. The error_code form does not throw for a file system error, which matters
    // in a destructor.
    if (!mPath.empty()) std::filesystem::remove_all(mPath, error);
  }
  std::string path(const std::string& name) const { return mPath + "/" + name; }
  // Writes exactly three bytes, the count the opener test expects to read back. O_EXCL makes a
  // name used twice a failure.
  void file(const std::string& name) const {
    const int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, "ID3", 3), 3);
    close(fd);
  }
  void fifo(const std::string& name) const { ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0) << name; }
  // The target is stored as given: a relative one is resolved from the folder of the link, so
  // "a.mp3" at music/b.mp3 means music/a.mp3.
  void link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(symlink(target.c_str(), path(name).c_str()), 0) << name;
  }
  const std::string& root() const { return mPath; }

 private:
  std::string mPath;
};

// Keeps the last part of the path and the origin of each file event, in the order they arrive, and
// drops other events.
class Recorder : public WalkSink {
 public:
  void onWalk(WalkEvent event, const std::string& path, int, FileOrigin origin) override {
    // For a path without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    if (event == WalkEvent::kFile) files.emplace_back(path.substr(path.rfind('/') + 1), origin);
  }
  std::vector<std::pair<std::string, FileOrigin>> files;
};

TEST(TreeWalk, SaysHowEachFileWasReached) {
  ScratchFolder tmp;
  ASSERT_FALSE(tmp.root().empty());
  ASSERT_EQ(mkdir(tmp.path("music").c_str(), 0700), 0);
  tmp.file("music/a.mp3");
  tmp.link("a.mp3", "music/b.mp3");
  // Its name ends like its neighbours', so it is its type that keeps it out.
  tmp.fifo("music/c.mp3");  // never a file of the walk
  tmp.file("given.mp3");
  Recorder recorder;
  const NameFilter audio;
  TreeWalk(&audio, &recorder).walk({tmp.path("music"), tmp.path("given.mp3")});
  const std::vector<std::pair<std::string, FileOrigin>> expected = {
      {"a.mp3", FileOrigin::kFolder}, {"b.mp3", FileOrigin::kLink}, {"given.mp3", FileOrigin::kGiven}};
  // The order counts too: the folder's entries by name, then the file given after it.
  EXPECT_EQ(recorder.files, expected);
}

TEST(EntryOpener, OpensOnlyRegularFilesFromFolders) {
  ScratchFolder tmp;
  ASSERT_FALSE(tmp.root().empty());
  tmp.file("file.mp3");
  tmp.fifo("fifo.mp3");
  tmp.link("file.mp3", "link-to-file.mp3");
  tmp.link("fifo.mp3", "link-to-fifo.mp3");
  tmp.link("/dev/null", "link-to-device.mp3");
  tmp.link(tmp.root(), "link-to-folder.mp3");
  ASSERT_EQ(mkdir(tmp.path("folder.mp3").c_str(), 0700), 0);
  struct Case {
    const char* name;
    FileOrigin origin;
    int error;  // 0: opened
  };
  // Every open below would block on a pipe opened for reading without O_NONBLOCK: a fault shows
  // as the test's timeout.
  const Case kCases[] = {
      {"file.mp3", FileOrigin::kFolder, 0},
      {"file.mp3", FileOrigin::kLink, 0},
      {"fifo.mp3", FileOrigin::kFolder, kNotRegularFile},
      {"fifo.mp3", FileOrigin::kLink, kNotRegularFile},
      {"folder.mp3", FileOrigin::kFolder, kNotRegularFile},
      {"link-to-file.mp3", FileOrigin::kFolder, kNotRegularFile},  // a link the walk did not follow
      {"link-to-file.mp3", FileOrigin::kLink, 0},
      {"link-to-fifo.mp3", FileOrigin::kLink, kNotRegularFile},
      {"link-to-device.mp3", FileOrigin::kFolder, kNotRegularFile},
      {"link-to-device.mp3", FileOrigin::kLink, kNotRegularFile},
      {"link-to-folder.mp3", FileOrigin::kLink, kNotRegularFile},
      {"missing.mp3", FileOrigin::kFolder, ENOENT},
      {"missing/x.mp3", FileOrigin::kFolder, ENOENT},  // a folder that cannot be opened
      {"file.mp3/x.mp3", FileOrigin::kFolder, ENOTDIR},
      {"file.mp3", FileOrigin::kGiven, 0},
      {"link-to-device.mp3", FileOrigin::kGiven, 0},  // named by the user: opened as named
  };
  // One opener serves all cases, so a refused open must not spoil a later one.
  EntryOpener opener;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " origin " + std::to_string(static_cast<int>(c.origin)));
    // A value no case expects, so that a failure which leaves the error unset is noticed.
    int error = 12345;
    const int fd = opener.open(tmp.path(c.name).c_str(), c.origin, &error);
    if (c.error == 0) {
      ASSERT_GE(fd, 0) << error;
      char head[4] = {};
      // The buffer has room for one byte more than the file holds, so 3 means the whole file, read
      // from its start. /dev/null is at its end at once and gives 0.
      EXPECT_EQ(read(fd, head, sizeof(head)), c.name == std::string("link-to-device.mp3") ? 0 : 3);
      close(fd);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
