/*
 * Keeps running totals of heap use in shared atomic counters and reports how they changed between
 * two calls. Whichever allocator is built in, an allocation ends in NoteAlloc and a free in
 * NoteFree. BeginHeapWindow must come before EndHeapWindow, which subtracts the starting level.
 * The preprocessor picks one of two feeders: sanitizer hooks, or replacement functions that
 * forward to glibc.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer bring their own allocator, which reports to hooks instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ID3HARD_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ID3HARD_SANITIZER_HEAP 1
#endif

namespace id3hard {
namespace {

// Not reset by a window, since blocks from before it may be freed inside it. Signed, because frees
// of blocks that were never counted can take it below zero.
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};
std::atomic<size_t> gAllocated{0};
std::atomic<size_t> gCalls{0};
// Not atomic, so opening and closing a window must not race with each other.
long long gWindowStart = 0;

void NoteAlloc(size_t size) {
  const long long live = gLive.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                         static_cast<long long>(size);
  long long peak = gPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
  // has stored a higher one. With live 150 and peak 100, losing to a thread that stored 180 stops
  // it.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  gAllocated.fetch_add(size, std::memory_order_relaxed);
  gCalls.fetch_add(1, std::memory_order_relaxed);
}

void NoteFree(size_t size) { gLive.fetch_sub(static_cast<long long>(size), std::memory_order_relaxed); }

}  // namespace

void BeginHeapWindow() {
  gWindowStart = gLive.load();
  // Starting from the live level rather than zero keeps earlier blocks out of peakLive.
  gPeak.store(gWindowStart);
  gAllocated.store(0);
  gCalls.store(0);
}

// Starting with 1000 bytes live, allocating 200, freeing them and then keeping 50 gives peakLive
// 200, allocated 250, calls 2 and retained 50. Freeing older blocks can make retained negative.
HeapUse EndHeapWindow() {
  HeapUse use;
  use.peakLive = static_cast<size_t>(gPeak.load() - gWindowStart);
  use.allocated = gAllocated.load();
  use.calls = gCalls.load();
  use.retained = gLive.load() - gWindowStart;
  return use;
}

}  // namespace id3hard

#if defined(ID3HARD_SANITIZER_HEAP)

// The sanitizer allocator reports every malloc and operator new here, with the requested size;
// frees are sized by asking it back. gcc's sanitizer runtime has these functions but ships no header
// for them: declared here as the runtime defines them.
#if defined(__has_include) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* ptr);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace {

void OnMalloc(const volatile void* /*ptr*/, size_t size) { id3hard::NoteAlloc(size); }
void OnFree(const volatile void* ptr) {
  if (ptr) id3hard::NoteFree(__sanitizer_get_allocated_size(const_cast<const void*>(ptr)));
}

// Runs during static initialisation, so earlier allocations go uncounted. Zero means the hooks
// were not installed.
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

namespace id3hard {
bool CountsMalloc() { return kHooksInstalled != 0; }
}  // namespace id3hard

#else

// glibc's own allocator under its internal names: the interposed functions below forward to it.
// Sizes are counted as malloc_usable_size reports them, at allocation and at free alike.
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

void* Counted(void* ptr) {
  // The usable size can exceed the request, but NoteFree later subtracts the same figure. Null
  // passes through uncounted for the caller to handle.
  if (ptr) id3hard::NoteAlloc(malloc_usable_size(ptr));
  return ptr;
}
void Release(void* ptr) {
  if (!ptr) return;
  // The size must be read while the block still exists.
  id3hard::NoteFree(malloc_usable_size(ptr));
  __libc_free(ptr);
}
void* NewOrThrow(size_t size) {
  // A request for zero bytes must still yield a non-null pointer, so it becomes one byte.
  void* ptr = Counted(__libc_malloc(size ? size : 1));
  if (!ptr) throw std::bad_alloc();
  return ptr;
}
void* AlignedNewOrThrow(size_t size, std::align_val_t alignment) {
  void* ptr = Counted(__libc_memalign(static_cast<size_t>(alignment), size ? size : 1));
  if (!ptr) throw std::bad_alloc();
  return ptr;
}

}  // namespace

namespace id3hard {
bool CountsMalloc() { return true; }
}  // namespace id3hard

extern "C" {
void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }
void* realloc(void* ptr, size_t size) {
  if (!ptr) return malloc(size);
  // Read first, because a successful realloc may release the old block.
  const size_t old = malloc_usable_size(ptr);
  void* grown = __libc_realloc(ptr, size);
  // A failed resize leaves the old block live, so its bytes stay counted; size zero frees it and
  // returns null. Going from 24 to 40 usable bytes adds 16 to gLive but 40 to gAllocated.
  if (grown || size == 0) id3hard::NoteFree(old);
  return grown ? Counted(grown) : nullptr;
}
void free(void* ptr) { Release(ptr); }
void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
// Counted once, inside memalign.
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* ptr = memalign(alignment, size);
  if (!ptr) return 12;  // ENOMEM
  *out = ptr;
  return 0;
}
}

void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
// Returns null on failure instead of using NewOrThrow, since an exception leaving a noexcept
// function ends the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(__libc_malloc(size ? size : 1)); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Counted(__libc_malloc(size ? size : 1)); }
void* operator new(size_t size, std::align_val_t alignment) { return AlignedNewOrThrow(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AlignedNewOrThrow(size, alignment); }
void operator delete(void* ptr) noexcept { Release(ptr); }
void operator delete[](void* ptr) noexcept { Release(ptr); }
// The size and alignment passed to these forms are ignored: Release asks the allocator, which
// keeps the totals balanced.
void operator delete(void* ptr, size_t) noexcept { Release(ptr); }
void operator delete[](void* ptr, size_t) noexcept { Release(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { Release(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { Release(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { Release(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept { Release(ptr); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { Release(ptr); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { Release(ptr); }

#endif
