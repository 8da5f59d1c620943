/*
 * Turns the argument vector into a FixOptions in one pass from left to right, then checks the
 * combinations that no single option can judge. Each value is stored as its option is met, so a
 * repeated option keeps its last value, paths add up, and a failed parse leaves the struct partly
 * filled. Every failure leaves a reason in *error and returns false at once. Nothing is printed
 * here, neither the reason nor the usage text.
 */
#include "fix_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace id3fix {

const char kFixUsage[] =
    "Usage: id3fix [options] PATH...\n"
    "       id3fix --restore DIR\n"
    "Repairs ID3 tags whose text is stored in a legacy code page (GBK, windows-1251, Shift_JIS, ...):\n"
    "converts it to Unicode in place. Without --write, shows what it would change and changes nothing.\n"
    "Folders are walked recursively for audio files (.mp3 .mp2 .mpa .aac).\n"
    "\n"
    "  --write               apply the repairs\n"
    "  --json                one JSON object per file\n"
    "  --min-confidence P    convert only when the code page is at least this probable (default 0.99)\n"
    "  --per-file            judge each file alone, not with the other files of its folder\n"
    "  --remove-v1           drop the ID3v1 tag of a file whose new ID3v2 tag is made from it\n"
    "  --backup DIR          keep the bytes each repair replaces in DIR\n"
    "  --restore DIR         put back the originals of the files backed up in DIR\n"
    "  --all                 in folders, every regular file, whatever its name\n"
    "  --files-from LIST     more paths, one per line, from LIST (- for standard input)\n"
    "  -0                    the entries of LIST end with NUL instead of a newline\n"
    "  -j N, --jobs N        files read at once (default: the number of cores)\n"
    "  -q, --quiet           no progress line\n"
    "  -h, --help            this text\n"
    "\n"
    "Exit status: 0 when every file was repaired, left alone or skipped with a reason; 1 when one\n"
    "could not be read or repaired; 2 on a usage error.\n";

namespace {

// Steps the caller's index onto the next argument, and the loop's own ++i then moves past it. The
// value is taken as it stands, even with a leading dash: `--backup --write` names a folder called
// `--write`.
bool TakeValue(int argc, char** argv, int* i, const char* name, std::string* value, std::string* error) {
  if (*i + 1 >= argc) {
    *error = std::string(name) + " needs a value";
    return false;
  }
  *value = argv[++*i];
  return true;
}

}  // namespace

bool ParseFixOptions(int argc, char** argv, FixOptions* o, std::string* error) {
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument count as paths, and so does whatever follows "--", even
    // `--write`.
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      o->paths.push_back(arg);
      continue;
    }
    std::string value;
    if (arg == "--") {
      endOfOptions = true;
    } else if (arg == "--write") {
      o->write = true;
    } else if (arg == "--json") {
      o->json = true;
    } else if (arg == "--per-file") {
      o->perFile = true;
    } else if (arg == "--remove-v1") {
      o->removeV1 = true;
    } else if (arg == "--all") {
      o->all = true;
    } else if (arg == "-0") {
      o->nulSeparated = true;
    } else if (arg == "-q" || arg == "--quiet") {
      o->quiet = true;
    } else if (arg == "-h" || arg == "--help") {
      o->help = true;
    } else if (arg == "--min-confidence") {
      if (!TakeValue(argc, argv, &i, "--min-confidence", &value, error)) return false;
      char* end = nullptr;
      // strtod sets errno on a range error but does not clear it on success, so a stale value
      // would refuse a good number.
      errno = 0;
      const double p = std::strtod(value.c_str(), &end);
      // `*end` catches trailing characters, as in "0.9x", but an empty value would pass that test
      // and has its own. The range is written as a negated "inside" test because strtod accepts
      // "nan", for which both comparisons are false.
      if (value.empty() || *end != '\0' || errno != 0 || !(p >= 0 && p <= 1)) {
        *error = "--min-confidence needs a number from 0 to 1, not '" + value + "'";
        return false;
      }
      o->minConfidence = p;
    } else if (arg == "--backup") {
      if (!TakeValue(argc, argv, &i, "--backup", &o->backupDir, error)) return false;
      // An empty backupDir means no backup, so `--backup ""` has to fail here or the run would
      // replace files without keeping their bytes.
      if (o->backupDir.empty()) {
        *error = "--backup needs a folder";
        return false;
      }
    } else if (arg == "--restore") {
      if (!TakeValue(argc, argv, &i, "--restore", &o->restoreDir, error)) return false;
      if (o->restoreDir.empty()) {
        *error = "--restore needs a folder";
        return false;
      }
    } else if (arg == "--files-from") {
      if (!TakeValue(argc, argv, &i, "--files-from", &o->filesFrom, error)) return false;
      if (o->filesFrom.empty()) {
        *error = "--files-from needs a file";
        return false;
      }
    } else if (arg == "-j" || arg == "--jobs") {
      if (!TakeValue(argc, argv, &i, arg.c_str(), &value, error)) return false;
      char* end = nullptr;
      errno = 0;
      const unsigned long n = std::strtoul(value.c_str(), &end, 10);
      // strtoul accepts a minus sign and wraps the result, so a leading '-' is refused by itself.
      // 0 is refused because in `jobs` it means not set.
      if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || n < 1 || n > 1024) {
        *error = "-j needs a number from 1 to 1024, not '" + value + "'";
        return false;
      }
      o->jobs = static_cast<unsigned>(n);
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Help needs no PATH, so it returns before the checks below; a bad option after `-h` has already
  // failed in the loop.
  if (o->help) return true;
  if (!o->restoreDir.empty()) {
    if (!o->paths.empty() || !o->filesFrom.empty() || o->write || !o->backupDir.empty()) {
      *error = "--restore takes no paths and no --write or --backup";
      return false;
    }
    // The checks below concern a repair run, which needs paths; a restore takes its files from the
    // backup folder.
    return true;
  }
  if (o->paths.empty() && o->filesFrom.empty()) {
    *error = "no PATH given";
    return false;
  }
  if (o->nulSeparated && o->filesFrom.empty()) {
    *error = "-0 needs --files-from";
    return false;
  }
  // Only a repair that replaces a file has bytes to keep, and a dry run replaces none.
  if (!o->backupDir.empty() && !o->write) {
    *error = "--backup needs --write";
    return false;
  }
  return true;
}

}  // namespace id3fix
