// The total the progress line counts towards.
#pragma once

#include <cstdint>

#include "options.h"

// The number of files for the progress line, or 0 when there is to be none.
uint64_t ProgressTotal(const Options& options);
