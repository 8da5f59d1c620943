// id3fix: repairs ID3 tags stored in legacy code pages, in place and safely.
#include <cstdio>
#include <string>

#include "fix_options.h"
#include "fix_run.h"

int main(int argc, char** argv) {
  id3fix::FixOptions options;
  std::string error;
  if (!id3fix::ParseFixOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "id3fix: %s\nTry 'id3fix --help' for more information.\n", error.c_str());
    return id3fix::kExitUsage;
  }
  if (options.help) {
    std::fputs(id3fix::kFixUsage, stdout);
    return id3fix::kExitOk;
  }
  if (!options.restoreDir.empty()) return id3fix::RunRestore(options);
  return id3fix::RunFix(options, id3fix::PageJudge());
}
