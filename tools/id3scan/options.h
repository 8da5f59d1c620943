// Command line of id3scan.
#pragma once

#include <string>
#include <vector>

#include "output/field_list.h"
#include "walk/default_jobs.h"  // DefaultJobs, for the default of --jobs
#include "walk/name_filter.h"

struct Options {
  std::vector<std::string> paths;  // files and folders, in the order given
  bool json = false;               // JSON Lines instead of text blocks
  bool csv = false;                // CSV instead of text blocks
  std::vector<Field> fields;       // what each report shows, in order; --fields or the format's default
  bool frames = false;             // every frame and the ID3v1 section too (text and JSON)
  bool mergeV1 = false;            // the nine fields the ID3v2 tag lacks filled from its ID3v1 tag
  bool exactDuration = false;      // count every MPEG frame (reads the whole file)
  std::string coverDir;            // "" when pictures are not written
  bool force = false;              // overwrite existing pictures in coverDir
  bool all = false;                // in folders, read every regular file, not only audio extensions
  NameFilter names;                // in folders, the files read: --ext, --all or the audio extensions
  unsigned jobs = 0;               // worker threads; 0 until defaulted to the number of cores
  bool quiet = false;              // no progress display
  bool verbose = false;            // library log level 5
  bool help = false;
  std::string dbPath;              // with --db: the index to create or update, instead of printing
  bool rescan = false;             // with --db: read every file, changed or not
  unsigned waitSeconds = 10;       // with --db: how long to wait for another scan of the database
  std::string filesFrom;           // "" for none, "-" for standard input: more paths, one per entry
  bool nulSeparated = false;       // the entries of filesFrom end with NUL instead of a newline
};

// The form of the reports: text, --json or --csv.
inline ReportFormat FormatOf(const Options& o) {
  return o.json ? ReportFormat::kJson : o.csv ? ReportFormat::kCsv : ReportFormat::kText;
}

// Exit statuses.
constexpr int kExitOk = 0;        // every file and folder was read
constexpr int kExitFailure = 1;   // something could not be read or written; the scan went on
constexpr int kExitUsage = 2;     // bad command line

// The text printed by --help.
extern const char kUsage[];

// Parses argv. Returns true with *options filled, or false with a one-line reason in *error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
