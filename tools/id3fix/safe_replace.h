// Replacing a user's file without ever leaving a mix of old and new: the new file is written beside
// the old one under a temporary name, read back and checked, flushed, and renamed over it; on every
// error path the temporary file goes and the old file stays as it was.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace id3fix {

// Temporary files are named kTempPrefix, the writing process's id, '-', eight hex digits, kTempSuffix.
constexpr char kTempPrefix[] = ".id3fix-";
constexpr char kTempSuffix[] = ".tmp";

// What identifies a file's version: a change to any of these means it changed since it was read.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t size = 0;
  int64_t mtimeSec = 0, mtimeNsec = 0;
  int64_t ctimeSec = 0, ctimeNsec = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
};
FileState StateOf(const struct stat& st);
bool SameVersion(const FileState& a, const FileState& b);

// A 64-bit digest of bytes, fed in pieces (not cryptographic: it tells a changed file from the one
// written, and a restored file from the original).
class Digest {
 public:
  void add(const uint8_t* data, size_t size);
  uint64_t value() const { return mHash ^ mLength; }

 private:
  uint64_t mHash = 0xcbf29ce484222325ull;
  uint64_t mLength = 0;
};

// A file named on the command line or found in a folder, opened for reading through its folder:
// the last component is never followed as a symbolic link.
class TargetFile {
 public:
  TargetFile() = default;
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  ~TargetFile();

  // Opens `path`. False with a reason, and *skip true for what is refused on purpose (a symbolic
  // link, not a regular file) rather than failed (it cannot be opened).
  // `folder`: open its folder too, as replacing it needs (folder() and folderFd() are meaningful
  // only then); reading alone does without.
  bool open(const std::string& path, std::string* reason, bool* skip, bool folder = true);
  // A reason the file must not be replaced (other hard links, read-only, immutable), or "".
  std::string refusal() const;
  // Reads size bytes at offset, whole or not at all.
  bool readAt(uint64_t offset, void* buffer, size_t size) const;

  const FileState& state() const { return mState; }
  int fd() const { return mFd; }
  int folderFd() const { return mFolderFd; }
  const std::string& name() const { return mName; }
  const std::string& folder() const { return mFolder; }

 private:
  int mFolderFd = -1;
  int mFd = -1;
  std::string mFolder, mName;
  FileState mState;
};

// The new file: `head`, then the old file's bytes [keepFrom, keepTo), then `tail`.
struct NewContent {
  const std::vector<uint8_t>* head;
  uint64_t keepFrom;
  uint64_t keepTo;
  const std::string* tail;  // may be null
  // Checks the head as read back from the written file; false with a reason.
  std::function<bool(const uint8_t* head, size_t size, std::string* reason)> checkHead;
  // Runs once the new file is written and checked, before the rename; false (with a reason) stops
  // the replacement. For the backup of the old bytes.
  std::function<bool(uint64_t newDigest, std::string* reason)> beforeRename;
};

enum class ReplaceResult { kReplaced, kChanged, kFailed };

// Writes the new content beside the file, checks it, and renames it over the file when the file is
// still the version opened. *written receives the new file's state and digest. Leaves no temporary
// file behind whatever happens.
ReplaceResult ReplaceFile(const TargetFile& file, const NewContent& content, FileState* written, uint64_t* digest,
                          std::string* reason);

// The digest of the whole file as it is now; false when it cannot be read.
bool DigestFile(const TargetFile& file, uint64_t* digest);

// Removes from the folder the temporary files of id3fix runs that are no longer running, owned by
// this user; returns how many. Only names of the temporary pattern, only regular files.
int RemoveStaleTemporaries(int folderFd);

// Splits a path into its folder ("." when none) and last component.
void SplitPath(const std::string& path, std::string* folder, std::string* name);

}  // namespace id3fix
