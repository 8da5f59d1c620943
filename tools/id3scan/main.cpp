// id3scan: prints the ID3 tags of audio files and folders of them.
#include <csignal>
#include <cstdio>
#include <string>

#include "options.h"
#include "os/log.h"
#include "scan_pipeline.h"

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "id3scan: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
  }
  // A closed pipe shows as EPIPE on write, where the output code ends the program quietly.
  std::signal(SIGPIPE, SIG_IGN);
  if (options.verbose) nLogLevel = 5;
  return RunScan(options);
}
