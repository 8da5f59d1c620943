// --backup and --restore: the bytes a repair replaced, kept in a folder of one file per repaired
// file, and put back byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "safe_replace.h"

namespace id3fix {

// What one backup file holds.
struct BackupRecord {
  std::string path;          // the repaired file, absolute
  uint64_t originalSize = 0;
  uint64_t originalDigest = 0;
  FileState repaired;        // the file as the repair left it
  uint64_t repairedDigest = 0;
  uint64_t repairedHead = 0; // bytes of the new tag at its start
  std::string head;          // the original's first bytes, which the new tag replaced
  std::string tail;          // the original's last bytes, removed by the repair (its ID3v1 tag), or ""
};

// Writes `record` as a new file in `folder` (created when missing) and flushes it and the folder.
// False with a reason.
bool WriteBackup(const std::string& folder, const BackupRecord& record, std::string* reason);

// The backup files of `folder`, in name order; false with a reason when it cannot be listed.
bool ListBackups(const std::string& folder, std::vector<std::string>* paths, std::string* reason);
// Reads one; false with a reason when it is not a backup this tool wrote whole.
bool ReadBackup(const std::string& path, BackupRecord* record, std::string* reason);

// The absolute form of a file's path: its folder resolved, its name as it is.
bool AbsolutePath(const TargetFile& file, std::string* path);

}  // namespace id3fix
