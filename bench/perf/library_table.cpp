#include <cstring>  // strcmp

#include "cycle.h"

namespace id3perf {

const Library kLibraries[4] = {
    {"ours", "ours", OursCycle},
    {"taglib", "TagLib", TagLibCycle},
    {"libid3tag", "libid3tag", Id3TagCycle},
    {"memcpy", "memcpy", MemcpyCycle},
};

const Library* FindLibrary(const char* name) {
  for (const Library& library : kLibraries) {
    if (std::strcmp(library.name, name) == 0) return &library;
  }
  return nullptr;
}

}  // namespace id3perf
