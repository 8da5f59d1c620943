// Hooks for the tool's tests, turned on by the environment variable ID3SCAN_DEBUG: a comma-separated
// list of
//   opens          at the end, "id3scan: debug: N files opened" on standard error
//   batch=N        with --db, a transaction per N rows written (instead of by count and time)
//   pause-after=N  with --db, once the Nth row is written and before it is committed, print
//                  "id3scan: debug: paused" on standard error and wait to be killed
// They let a test see what was opened and stop a scan at a known point, without timing anything.
#pragma once

#include <cstdint>

struct DebugHooks {
  bool countOpens = false;
  uint64_t batch = 0;       // 0: the normal commit policy
  uint64_t pauseAfter = 0;  // 0: never
};

// The hooks ID3SCAN_DEBUG asks for; unknown words are ignored.
DebugHooks ReadDebugHooks();
