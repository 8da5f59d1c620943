/*
 * Builds the one-line description of the measuring machine from /proc/cpuinfo, system calls made
 * at run time and version macros fixed at compile time.
 */
#include "machine_info.h"

#include <id3tag.h>
#include <sys/utsname.h>
#include <taglib.h>
#include <unistd.h>

#include <fstream>

namespace id3perf {
namespace {

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    // Skips the colon and the spaces after it: "model name : X1" gives "X1". The first match is
    // enough, as the file repeats the entry per processor.
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return "unknown CPU";
}

}  // namespace

std::string MachineDescription() {
  utsname system{};
  uname(&system);
  std::string text = CpuModel();
  text += ", nproc " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
  text += ", " + std::string(system.sysname) + " " + system.release;
  text += ", compiler " __VERSION__;
  text += "; TagLib " + std::to_string(TAGLIB_MAJOR_VERSION) + "." + std::to_string(TAGLIB_MINOR_VERSION);
  // A zero patch level is left out, so 2.0.0 prints as 2.0.
  if (TAGLIB_PATCH_VERSION) text += "." + std::to_string(TAGLIB_PATCH_VERSION);
  text += ", libid3tag " ID3_VERSION;
  return text;
}

}  // namespace id3perf
