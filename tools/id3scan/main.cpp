// id3scan: prints the ID3 tags of audio files and folders of them, or keeps an index of them.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>  // strerror
#include <string>

#include "debug_hooks.h"
#include "index_scan.h"
#include "options.h"
#include "print/print_scan.h"
#include "read/file_scanner.h"
#include "text/text_escape.h"
#include "walk/path_source.h"

namespace {

void Complain(const std::string& what, int error) {
  std::string message;
  AppendDiagnostic(&message, what, std::strerror(error));
  (void)!write(STDERR_FILENO, message.data(), message.size());
}

// Prints, or with --db updates the index, from the paths of the command line and of the
// --files-from list. Returns the exit status.
int RunScan(const Options& options) {
  PathSource paths(options.paths, options.filesFrom, options.nulSeparated);
  const int listError = paths.open();
  if (listError != 0) {
    Complain(options.filesFrom, listError);
    return kExitFailure;
  }
#ifdef ID3SCAN_TEST_HOOKS
  const DebugHooks hooks = ReadDebugHooks();
#else
  const DebugHooks hooks;  // the shipping tool: no test controls
#endif
  int status = options.dbPath.empty() ? RunPrint(options, &paths) : RunIndexScan(options, &paths, hooks);
  if (paths.readError() != 0) {
    std::string message;
    AppendDiagnostic(&message, options.filesFrom, paths.readErrorText());
    (void)!write(STDERR_FILENO, message.data(), message.size());
    status = kExitFailure;
  }
  if (hooks.countOpens) {
    const std::string line = "id3scan: debug: " + std::to_string(FileScanner::openCount()) + " files opened\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "id3scan: %s\nTry 'id3scan --help' for the options.\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
  }
  // A closed pipe shows as EPIPE on write, where the output code ends the program quietly.
  std::signal(SIGPIPE, SIG_IGN);
  return RunScan(options);
}
