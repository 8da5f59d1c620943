/*
 * Maps a library's command-line name to its cycle function and printed label; the summary table
 * addresses these entries by position, so their order matters.
 */
#include <cstring>  // strcmp

#include "cycle.h"

namespace id3perf {

const Library kLibraries[5] = {
    {"ours", "ours", OursCycle},
    {"taglib", "TagLib", TagLibCycle},
    {"libid3tag", "libid3tag", Id3TagCycle},
    {"id3tag_ucsdet", "libid3tag+ucsdet", Id3TagUcsdetCycle},
    {"memcpy", "memcpy", MemcpyCycle},
};

const Library* FindLibrary(const char* name) {
  for (const Library& library : kLibraries) {
    if (std::strcmp(library.name, name) == 0) return &library;
  }
  return nullptr;
}

}  // namespace id3perf
