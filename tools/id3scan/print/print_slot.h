// One walk event of the print scan on its way from the walk, through a worker, to the output.
#pragma once

#include <string>
#include <vector>

#include "walk/tree_walk.h"

// Kept in a ring and reused: its strings and picture keep their capacity from one file to the next.
struct PrintSlot {
  WalkEvent event = WalkEvent::kFile;
  FileOrigin origin = FileOrigin::kGiven;
  int errnum = 0;
  std::string path;
  std::string out;   // for standard output
  std::string err;   // for standard error
  bool failed = false;
  bool hasPicture = false;
  std::vector<unsigned char> picture;  // a copy: the scanner's own is gone by the time it is written
  std::string mime;
};
