// sp<T>: a strong reference to a RefBase-derived object.
#pragma once

#include <utility>

namespace android {

// Holds one strong reference to its object, or none when null. Every take of an object calls its
// incStrong and every release its decStrong, each with the address of this sp as the holder's id.
template <typename T>
class sp {
 public:
  sp() : mPtr(nullptr) {}
  sp(T* other) : mPtr(other) {  // NOLINT(google-explicit-constructor): platform idiom
    if (mPtr) mPtr->incStrong(this);
  }
  sp(const sp<T>& other) : mPtr(other.mPtr) {
    if (mPtr) mPtr->incStrong(this);
  }
  sp(sp<T>&& other) noexcept : mPtr(other.mPtr) {
    // The reference moves: the count is unchanged, but the holder's id is now this object.
    if (mPtr) {
      mPtr->incStrong(this);
      other.clear();
    }
  }
  template <typename U>
  sp(const sp<U>& other) : mPtr(other.get()) {  // NOLINT(google-explicit-constructor)
    if (mPtr) mPtr->incStrong(this);
  }
  ~sp() { clear(); }

  sp& operator=(const sp<T>& other) { return reset(other.mPtr); }
  sp& operator=(sp<T>&& other) noexcept {
    if (this != &other) {
      reset(other.mPtr);
      other.clear();
    }
    return *this;
  }
  template <typename U>
  sp& operator=(const sp<U>& other) { return reset(other.get()); }
  sp& operator=(T* other) { return reset(other); }

  void clear() {
    T* old = mPtr;
    mPtr = nullptr;
    if (old) old->decStrong(this);
  }

  T* get() const { return mPtr; }
  T& operator*() const { return *mPtr; }
  T* operator->() const { return mPtr; }
  explicit operator bool() const { return mPtr != nullptr; }

 private:
  sp& reset(T* other) {
    // Take the new reference before dropping the old one, so self-assignment is safe.
    if (other) other->incStrong(this);
    T* old = mPtr;
    mPtr = other;
    if (old) old->decStrong(this);
    return *this;
  }

  T* mPtr;
};

template <typename T, typename U>
bool operator==(const sp<T>& a, const sp<U>& b) { return a.get() == b.get(); }
template <typename T, typename U>
bool operator!=(const sp<T>& a, const sp<U>& b) { return a.get() != b.get(); }

}  // namespace android
