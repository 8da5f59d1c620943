/*
 * Reads the command line into an Options in one getopt_long pass, then judges the result as a
 * whole. The loop in ParseOptions stores each value as it comes and rejects a malformed one on the
 * spot. Rules that span several options wait for Conflict, so the order of the words does not
 * matter to them. Defaults that depend on other options are filled in last. A failure returns
 * false with the message in *error and may leave the Options half filled.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

// Repeats by hand what the code below decides, such as limits, names and forbidden pairs. A new
// option needs its line here, a row in kLong, a case in the switch and, if it excludes others, a
// line in Conflict.
const char kUsage[] =
    "Usage: id3scan [options] PATH...\n"
    "       id3scan --db FILE [options] PATH...\n"
    "Prints the ID3 tag of each file, or with --db keeps an index of them in an SQLite database.\n"
    "Folders are walked recursively in sorted order; in them only .mp3, .mp2, .mpa and .aac files\n"
    "are read (any case) unless --ext or --all says otherwise. Files named on the command line are\n"
    "always read.\n"
    "\n"
    "Options:\n"
    "  --json              one JSON object per file (JSON Lines) instead of text blocks\n"
    "  --csv               one CSV row per file, after a header row (RFC 4180, UTF-8)\n"
    "  --fields LIST       the fields to show, in this order, separated by commas: path, version,\n"
    "                      title, artist, album, albumartist, composer, year, tracknumber,\n"
    "                      discnumber, genre, tags (all of the tag's fields), picture, audio,\n"
    "                      duration, bitrate, sample_rate, channels, legacy, warnings, error\n"
    "  --frames            every frame of the tag in tag order, decoded, and the ID3v1 tag beside\n"
    "                      it (text and JSON)\n"
    "  --merge-v1          fill the fields the ID3v2 tag lacks from the ID3v1 tag beside it,\n"
    "                      marked as coming from it (text and JSON)\n"
    "  --exact-duration    count every MPEG audio frame for the duration (reads the whole file)\n"
    "  --cover DIR         write each file's picture into DIR, named after the audio file\n"
    "  --force             with --cover, overwrite pictures that already exist\n"
    "  --db FILE           create or update the SQLite database FILE instead of printing: a file\n"
    "                      unchanged since its row was written is not read again, and the rows of\n"
    "                      files gone from the PATHs scanned are removed\n"
    "  --rescan            with --db, read every file again\n"
    "  --wait SECONDS      with --db, wait up to SECONDS for another scan of FILE to end (default 10)\n"
    "  --files-from LIST   scan the paths listed in LIST too, one per line (\"-\": standard input)\n"
    "  -0, --null          with --files-from, the paths end with NUL, not a newline (find -print0)\n"
    "  --ext LIST          in folders, read the files with these extensions (any case), separated\n"
    "                      by commas, instead of mp3,mp2,mpa,aac\n"
    "  -a, --all           in folders, read every regular file\n"
    "  -j, --jobs N        scan with N threads (default: the number of cores)\n"
    "  -q, --quiet         no progress display on standard error\n"
    "  -v, --verbose       on standard error, a line per field read: id3scan: PATH: KEY: VALUE\n"
    "  -h, --help          print this help and exit\n"
    "\n"
    "Exit status: 0 when everything was read, 1 when a file or folder could not be read or a picture\n"
    "not written (the scan goes on) or the database could not be used, 2 on a usage error.\n";

namespace {

// Both limits fit in an unsigned, so the cast at the end of ParseNumber loses nothing.
constexpr unsigned long kMaxJobs = 1024;
constexpr unsigned long kMaxWaitSeconds = 24 * 3600;

// Starts at 256, above every character code, so a long-only option cannot collide with a short
// letter in the same switch ('a' is 97).
enum LongOnly { kOptJson = 256, kOptCover, kOptForce, kOptDb, kOptRescan, kOptWait, kOptFilesFrom, kOptCsv, kOptFields, kOptExt, kOptFrames, kOptMergeV1, kOptExactDuration };

// A decimal number from `least` to `most`, nothing else.
bool ParseNumber(const char* text, unsigned long least, unsigned long most, unsigned* number) {
  if (*text < '0' || *text > '9') return false;  // strtoul would take " 4", "+4" and "-4"
  // strtoul reports overflow through errno but does not clear it on success; a stale value would
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // "12x" stops at the x and fails. The range is checked at full width, before the cast, so
  // 4294967297 is refused rather than wrapping to 1.
  if (errno != 0 || *end != '\0' || value < least || value > most) return false;
  *number = static_cast<unsigned>(value);
  return true;
}

// The combinations that make no sense, as the message for the first one found; "" when none.
std::string Conflict(const Options& o, bool waitGiven, bool fieldsGiven, bool extGiven) {
  // The first match wins, so the order picks the message: --db --json --csv is reported as the
  // --json and --csv pair.
  if (o.json && o.csv) return "--json and --csv cannot be combined";
  if (extGiven && o.all) return "--ext and --all cannot be combined";
  if (o.csv && o.frames) return "--csv and --frames cannot be combined";
  if (o.csv && o.mergeV1) return "--csv and --merge-v1 cannot be combined";
  if (o.force && o.coverDir.empty()) return "--force needs --cover";
  // An empty dbPath stands for no --db, which holds because ParseOptions refuses an empty argument
  // to it.
  if (o.dbPath.empty()) {
    if (o.rescan) return "--rescan needs --db";
    if (waitGiven) return "--wait needs --db";
  } else {
    // --force needs no line in this branch: without --cover it has failed above, and with --cover
    // it fails below.
    if (o.json) return "--db and --json cannot be combined";
    if (o.csv) return "--db and --csv cannot be combined";
    if (fieldsGiven) return "--db and --fields cannot be combined";
    if (o.frames) return "--db and --frames cannot be combined";
    if (o.mergeV1) return "--db and --merge-v1 cannot be combined";
    if (!o.coverDir.empty()) return "--db and --cover cannot be combined";
  }
  if (o.nulSeparated && o.filesFrom.empty()) return "-0 needs --files-from";
  return "";
}

}  // namespace

// Expects a freshly made Options: switches are only ever turned on and paths are appended, so
// values from an earlier call would remain. getopt_long keeps its state in globals, so two threads
// must not parse at once.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  // The null third member makes getopt_long return the fourth, so --jobs and -j reach the same
  // case. Unambiguous abbreviations work too, so a new name can break a short form in use. The
  // zero row ends the table.
  static const option kLong[] = {
      {"json", no_argument, nullptr, kOptJson},   {"cover", required_argument, nullptr, kOptCover},
      {"force", no_argument, nullptr, kOptForce}, {"all", no_argument, nullptr, 'a'},
      {"jobs", required_argument, nullptr, 'j'},  {"quiet", no_argument, nullptr, 'q'},
      {"verbose", no_argument, nullptr, 'v'},     {"help", no_argument, nullptr, 'h'},
      {"db", required_argument, nullptr, kOptDb}, {"rescan", no_argument, nullptr, kOptRescan},
      {"wait", required_argument, nullptr, kOptWait}, {"files-from", required_argument, nullptr, kOptFilesFrom},
      {"null", no_argument, nullptr, '0'},        {"csv", no_argument, nullptr, kOptCsv},
      {"fields", required_argument, nullptr, kOptFields}, {"ext", required_argument, nullptr, kOptExt},
      {"frames", no_argument, nullptr, kOptFrames},       {"merge-v1", no_argument, nullptr, kOptMergeV1},
      {"exact-duration", no_argument, nullptr, kOptExactDuration},
      {nullptr, 0, nullptr, 0}};
  // These record that an option was given, which its value cannot show: a --wait equal to the
  // default looks like none.
  bool waitGiven = false;
  bool fieldsGiven = false;
  bool extGiven = false;
  opterr = 0;  // messages are ours
  optind = 1;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' instead of '?', which gives it a
    // message of its own.
    const int c = getopt_long(argc, argv, ":aj:qvh0", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kOptJson: options->json = true; break;
      case kOptCsv: options->csv = true; break;
      case kOptFrames: options->frames = true; break;
      case kOptMergeV1: options->mergeV1 = true; break;
      case kOptExactDuration: options->exactDuration = true; break;
      case kOptFields:
        if (!ParseFieldList(optarg, &options->fields, error)) return false;
        fieldsGiven = true;
        break;
      case kOptExt:
        if (!NameFilter::Parse(optarg, &options->names, error)) return false;
        extGiven = true;
        break;
      case kOptCover:
        if (*optarg == '\0') {
          *error = "--cover needs a folder";
          return false;
        }
        options->coverDir = optarg;
        break;
      case kOptForce: options->force = true; break;
      case kOptDb:
        // Empty means "not given" later on, so --db "$DB" with DB unset would otherwise turn an
        // index update into a printing run.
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
        // The least is 1 because 0 is kept to mean "not given" when the default is filled in
        // below.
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
  // getopt_long has moved the words that are not options to the end, so "a.mp3 --json b.mp3"
  // leaves both files here.
  for (int i = optind; i < argc; ++i) options->paths.emplace_back(argv[i]);
  // Comes before the checks so that --help works without a PATH; fields and jobs get no defaults
  // on this way out.
  if (options->help) return true;
  if (options->paths.empty() && options->filesFrom.empty()) {
    *error = "no PATH given";
    return false;
  }
  *error = Conflict(*options, waitGiven, fieldsGiven, extGiven);
  if (!error->empty()) return false;
  // Conflict has ruled out --ext together with --all, so no filter the user gave is overwritten.
  if (options->all) options->names = NameFilter::Everything();
  // Must wait for the whole command line, since the format follows from options that may come
  // last.
  if (!fieldsGiven) options->fields = DefaultFields(FormatOf(*options));
  if (options->jobs == 0) options->jobs = DefaultJobs();
  return true;
}
