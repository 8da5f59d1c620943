// malloc and its siblings, counted, over glibc's own allocator (which exports its entry points
// as __libc_*). Defined in the executable, they take the place of libc's for every library loaded.
#include "allocation_counter.h"

#include <errno.h>
#include <stddef.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

static unsigned long long gAllocations;
static unsigned long long gBytes;

static void Count(size_t bytes) {
  ++gAllocations;
  gBytes += bytes;
}

unsigned long long id3perf_allocation_count(void) { return gAllocations; }
unsigned long long id3perf_allocated_bytes(void) { return gBytes; }

void* malloc(size_t size) {
  Count(size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Count(count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  Count(size);
  return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(size_t alignment, size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* pointer = __libc_memalign(alignment, size);
  if (!pointer) return ENOMEM;
  Count(size);
  *out = pointer;
  return 0;
}
