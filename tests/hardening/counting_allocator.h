// Counts the heap use of the whole test binary: every operator new and, where the build allows,
// every malloc of the C libraries underneath (zlib, ICU).
//
// Plain builds replace operator new/delete and interpose malloc, calloc, realloc, free and the
// aligned allocators, forwarding to glibc. Sanitizer builds own malloc themselves, so there the
// counts come from the sanitizer's allocation hooks instead, which see the same calls.
#pragma once

#include <cstddef>

namespace id3hard {

struct HeapUse {
  size_t peakLive;    // the most bytes live at once during the window, above its start
  size_t allocated;   // every byte allocated during the window, freed or not
  size_t calls;       // allocations during the window
  long long retained;  // bytes still live at the end of the window, above its start
};

// True when the counters see allocations by malloc as well as by operator new.
bool CountsMalloc();

// Opens a measuring window: the counts of HeapUse start from here.
void BeginHeapWindow();
// Closes the window and returns what happened in it. Windows do not nest.
HeapUse EndHeapWindow();

}  // namespace id3hard
