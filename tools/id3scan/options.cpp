#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

const char kUsage[] =
    "Usage: id3scan [options] PATH...\n"
    "       id3scan --db FILE [options] PATH...\n"
    "Prints the ID3 tag of each file, or with --db keeps an index of them in an SQLite database.\n"
    "Folders are walked recursively in sorted order; in them only .mp3, .mp2, .mpa and .aac files\n"
    "are read (any case) unless --all is given. Files named on the command line are always read.\n"
    "\n"
    "Options:\n"
    "  --json              one JSON object per file (JSON Lines) instead of text blocks\n"
    "  --cover DIR         write each file's picture into DIR, named after the audio file\n"
    "  --force             with --cover, overwrite pictures that already exist\n"
    "  --db FILE           create or update the SQLite database FILE instead of printing: a file\n"
    "                      unchanged since its row was written is not read again, and the rows of\n"
    "                      files gone from the PATHs scanned are removed\n"
    "  --rescan            with --db, read every file again\n"
    "  --wait SECONDS      with --db, wait up to SECONDS for another scan of FILE to end (default 10)\n"
    "  --files-from LIST   scan the paths listed in LIST too, one per line (\"-\": standard input)\n"
    "  -0, --null          with --files-from, the paths end with NUL, not a newline (find -print0)\n"
    "  -a, --all           in folders, read every regular file\n"
    "  -j, --jobs N        scan with N threads (default: the number of cores)\n"
    "  -q, --quiet         no progress display on standard error\n"
    "  -v, --verbose       print the parser library's debug messages on standard error\n"
    "  -h, --help          print this help and exit\n"
    "\n"
    "Exit status: 0 when everything was read, 1 when a file or folder could not be read or a picture\n"
    "not written (the scan goes on) or the database could not be used, 2 on a usage error.\n";

namespace {

constexpr unsigned long kMaxJobs = 1024;
constexpr unsigned long kMaxWaitSeconds = 24 * 3600;

enum LongOnly { kOptJson = 256, kOptCover, kOptForce, kOptDb, kOptRescan, kOptWait, kOptFilesFrom };

// A decimal number from `least` to `most`, nothing else.
bool ParseNumber(const char* text, unsigned long least, unsigned long most, unsigned* number) {
  if (*text < '0' || *text > '9') return false;  // strtoul would take " 4", "+4" and "-4"
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < least || value > most) return false;
  *number = static_cast<unsigned>(value);
  return true;
}

// The combinations that make no sense, as the message for the first one found; "" when none.
std::string Conflict(const Options& o, bool waitGiven) {
  if (o.force && o.coverDir.empty()) return "--force needs --cover";
  if (o.dbPath.empty()) {
    if (o.rescan) return "--rescan needs --db";
    if (waitGiven) return "--wait needs --db";
  } else {
    if (o.json) return "--db and --json cannot be combined";
    if (!o.coverDir.empty()) return "--db and --cover cannot be combined";
  }
  if (o.nulSeparated && o.filesFrom.empty()) return "-0 needs --files-from";
  return "";
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  static const option kLong[] = {
      {"json", no_argument, nullptr, kOptJson},   {"cover", required_argument, nullptr, kOptCover},
      {"force", no_argument, nullptr, kOptForce}, {"all", no_argument, nullptr, 'a'},
      {"jobs", required_argument, nullptr, 'j'},  {"quiet", no_argument, nullptr, 'q'},
      {"verbose", no_argument, nullptr, 'v'},     {"help", no_argument, nullptr, 'h'},
      {"db", required_argument, nullptr, kOptDb}, {"rescan", no_argument, nullptr, kOptRescan},
      {"wait", required_argument, nullptr, kOptWait}, {"files-from", required_argument, nullptr, kOptFilesFrom},
      {"null", no_argument, nullptr, '0'},        {nullptr, 0, nullptr, 0}};
  bool waitGiven = false;
  opterr = 0;  // messages are ours
  optind = 1;
  for (;;) {
    const int c = getopt_long(argc, argv, ":aj:qvh0", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kOptJson: options->json = true; break;
      case kOptCover:
        if (*optarg == '\0') {
          *error = "--cover needs a folder";
          return false;
        }
        options->coverDir = optarg;
        break;
      case kOptForce: options->force = true; break;
      case kOptDb:
        if (*optarg == '\0') {
          *error = "--db needs a file";
          return false;
        }
        options->dbPath = optarg;
        break;
      case kOptRescan: options->rescan = true; break;
      case kOptWait:
        if (!ParseNumber(optarg, 0, kMaxWaitSeconds, &options->waitSeconds)) {
          *error = std::string("invalid number of seconds '") + optarg + "' (0 to " + std::to_string(kMaxWaitSeconds) +
                   ")";
          return false;
        }
        waitGiven = true;
        break;
      case kOptFilesFrom:
        if (*optarg == '\0') {
          *error = "--files-from needs a file";
          return false;
        }
        options->filesFrom = optarg;
        break;
      case '0': options->nulSeparated = true; break;
      case 'a': options->all = true; break;
      case 'j':
        if (!ParseNumber(optarg, 1, kMaxJobs, &options->jobs)) {
          *error = std::string("invalid number of jobs '") + optarg + "' (1 to " + std::to_string(kMaxJobs) + ")";
          return false;
        }
        break;
      case 'q': options->quiet = true; break;
      case 'v': options->verbose = true; break;
      case 'h': options->help = true; break;
      case ':':
        *error = std::string("option '") + argv[optind - 1] + "' needs an argument";
        return false;
      default:
        // A bad letter inside "-xyz" is in optopt; a bad long option is the word just passed.
        if (optopt > 0 && optopt < 128 && argv[optind - 1][1] != '-')
          *error = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
        else
          *error = std::string("unknown option '") + argv[optind - 1] + "'";
        return false;
    }
  }
  for (int i = optind; i < argc; ++i) options->paths.emplace_back(argv[i]);
  if (options->help) return true;
  if (options->paths.empty() && options->filesFrom.empty()) {
    *error = "no PATH given";
    return false;
  }
  *error = Conflict(*options, waitGiven);
  if (!error->empty()) return false;
  if (options->jobs == 0) options->jobs = DefaultJobs();
  return true;
}
