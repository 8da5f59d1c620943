// Command line of id3fix.
#pragma once

#include <string>
#include <vector>

namespace id3fix {

struct FixOptions {
  std::vector<std::string> paths;  // files and folders, in the order given
  bool write = false;              // apply the repairs; without it, a dry run
  bool json = false;               // one JSON object per file
  double minConfidence = 0.99;     // convert only when the page is at least this probable
  bool perFile = false;            // judge each file alone, not with its folder's
  bool removeV1 = false;           // drop the ID3v1 tag of a file that gets an ID3v2 tag from it
  std::string backupDir;           // "" for none: where the replaced bytes are kept
  std::string restoreDir;          // "" for none: put the originals of this backup folder back
  bool all = false;                // in folders, every regular file, not only audio extensions
  unsigned jobs = 0;               // 0 until defaulted to the number of cores
  bool quiet = false;              // no progress line
  bool help = false;
  std::string filesFrom;           // "" for none, "-" for standard input
  bool nulSeparated = false;
};

constexpr int kExitOk = 0;       // every file was repaired, left alone or skipped with a reason
constexpr int kExitFailure = 1;  // some file could not be read or repaired (the run went on)
constexpr int kExitUsage = 2;    // bad command line

extern const char kFixUsage[];

// Parses argv; false with a one-line reason in *error.
bool ParseFixOptions(int argc, char** argv, FixOptions* options, std::string* error);

}  // namespace id3fix
