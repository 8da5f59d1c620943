#include "options.h"

#include <getopt.h>
#include <sched.h>  // sched_getaffinity

#include <cerrno>
#include <cstdlib>
#include <thread>

const char kUsage[] =
    "Usage: id3scan [options] PATH...\n"
    "Prints the ID3 tag of each file. Folders are walked recursively in sorted order; in them only\n"
    ".mp3, .mp2, .mpa and .aac files are read (any case) unless --all is given. Files named on the\n"
    "command line are always read.\n"
    "\n"
    "Options:\n"
    "  --json          one JSON object per file (JSON Lines) instead of text blocks\n"
    "  --cover DIR     write each file's picture into DIR, named after the audio file\n"
    "  --force         with --cover, overwrite pictures that already exist\n"
    "  -a, --all       in folders, read every regular file\n"
    "  -j, --jobs N    scan with N threads (default: the number of cores)\n"
    "  -q, --quiet     no progress display on standard error\n"
    "  -v, --verbose   print the parser library's debug messages on standard error\n"
    "  -h, --help      print this help and exit\n"
    "\n"
    "Exit status: 0 when everything was read, 1 when a file or folder could not be read or a picture\n"
    "not written (the scan goes on), 2 on a usage error.\n";

namespace {

constexpr unsigned long kMaxJobs = 1024;

enum LongOnly { kOptJson = 256, kOptCover, kOptForce };

bool ParseJobs(const char* text, unsigned* jobs) {
  if (*text < '0' || *text > '9') return false;  // strtoul would take " 4", "+4" and "-4"
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0 || value > kMaxJobs) return false;
  *jobs = static_cast<unsigned>(value);
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  static const option kLong[] = {
      {"json", no_argument, nullptr, kOptJson},   {"cover", required_argument, nullptr, kOptCover},
      {"force", no_argument, nullptr, kOptForce}, {"all", no_argument, nullptr, 'a'},
      {"jobs", required_argument, nullptr, 'j'},  {"quiet", no_argument, nullptr, 'q'},
      {"verbose", no_argument, nullptr, 'v'},     {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0}};
  opterr = 0;  // messages are ours
  optind = 1;
  for (;;) {
    const int c = getopt_long(argc, argv, ":aj:qvh", kLong, nullptr);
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
      case 'a': options->all = true; break;
      case 'j':
        if (!ParseJobs(optarg, &options->jobs)) {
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
  if (options->paths.empty()) {
    *error = "no PATH given";
    return false;
  }
  if (options->jobs == 0) options->jobs = DefaultJobs();
  return true;
}

unsigned DefaultJobs() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}
