// A run of id3fix: every file surveyed, the legacy ones judged (with their folder's), repaired or
// reported, and the summary.
#pragma once

#include "fix_options.h"
#include "page_judge.h"

namespace id3fix {

// Runs the repair (a dry run without --write) over the options' paths; returns the exit status.
int RunFix(const FixOptions& options, const PageJudge& judge);

// Puts back the originals kept in options.restoreDir; returns the exit status.
int RunRestore(const FixOptions& options);

}  // namespace id3fix
