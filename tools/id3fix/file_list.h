// The files a run looks at: the command line's paths and the --files-from list, folders walked as
// id3scan walks them. The one place id3fix uses the walk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fix_options.h"

namespace id3fix {

struct ListedFile {
  std::string path;
  int errnum;  // 0: a file to look at; else why the path could not be walked
};

// Hands every file to `listed` in walk order, as the walk reaches it. False with a reason when the
// --files-from list cannot be opened or read (the files listed so far have been handed on).
bool ListFiles(const FixOptions& options, const std::function<void(ListedFile&&)>& listed, std::string* error);

// The number of cores this process may run on.
unsigned DefaultJobCount();

}  // namespace id3fix
