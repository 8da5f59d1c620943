// Reference-counted base of the platform's shared objects.
#pragma once

#include <atomic>
#include <cstdint>

namespace android {

// An object owned through strong references. The count starts at 0; the first incStrong runs
// onFirstRef, and the decStrong that drops the count to 0 runs onLastStrongRef and then destroys the
// object through its virtual destructor (so it must have been made with plain `new`). The `id` of
// both calls names the holder; it is accepted for the platform's debugging hooks and not tracked.
class RefBase {
 public:
  void incStrong(const void* id) const;
  void decStrong(const void* id) const;

  // Current number of strong references; for tests and diagnostics only.
  int32_t getStrongCount() const;

 protected:
  RefBase();
  virtual ~RefBase();

  // Lifetime hooks, in this order in the virtual table; each does nothing by default.
  virtual void onFirstRef();
  virtual void onLastStrongRef(const void* id);
  virtual bool onIncStrongAttempted(uint32_t flags, const void* id);
  virtual void onLastWeakRef(const void* id);

 private:
  RefBase(const RefBase&) = delete;
  RefBase& operator=(const RefBase&) = delete;

  mutable std::atomic<int32_t> mStrong;
};

}  // namespace android
