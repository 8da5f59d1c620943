// Hooks for the tool's tests, compiled only into the test build of the tool (id3scan_testhooks,
// with ID3SCAN_TEST_HOOKS defined): the installed id3scan has none. Turned on by the environment
// variable ID3SCAN_DEBUG, a comma-separated list of
//   opens          at the end, "id3scan: debug: N files opened" on standard error
//   batch=N        with --db, a transaction per N rows written (instead of by count and time)
//   pause-after=N  with --db, once the Nth row is written and before it is committed, print
//                  "id3scan: debug: paused" on standard error and wait to be killed
//   swap=fifo      just before each file found in a folder is opened, replace it by a named pipe
//   swap=link:T    ... by a symbolic link to T
// They let a test see what was opened, stop a scan at a known point and change a file between the
// walk and its open, without timing anything.
#pragma once

#include <cstdint>

struct DebugHooks {
  bool countOpens = false;
  uint64_t batch = 0;       // 0: the normal commit policy
  uint64_t pauseAfter = 0;  // 0: never
};

// The hooks ID3SCAN_DEBUG asks for; unknown words are ignored. Installs the swap hook, if asked.
DebugHooks ReadDebugHooks();
