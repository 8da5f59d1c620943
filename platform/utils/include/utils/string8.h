// String8: an owned, NUL-terminated byte string.
#pragma once

#include <cstddef>

namespace android {

// Owns a NUL-terminated string of any non-NUL bytes (not necessarily UTF-8). Empty when
// default-constructed; string()/c_str() are never null and stay valid until the next change.
class String8 {
 public:
  String8();
  explicit String8(const char* text);         // a null text gives an empty string
  String8(const char* text, size_t length);   // takes `length` bytes, or up to a NUL among them
  String8(const String8& other);
  String8(String8&& other) noexcept;
  String8& operator=(const String8& other);
  String8& operator=(String8&& other) noexcept;
  ~String8();

  const char* string() const { return mData; }
  const char* c_str() const { return mData; }
  size_t length() const { return mLength; }
  size_t size() const { return mLength; }
  bool isEmpty() const { return mLength == 0; }

  // Replace the contents; both return 0. A null text makes the string empty.
  int setTo(const char* text);
  int setTo(const char* text, size_t length);
  void clear();

 private:
  // Short texts (tag values mostly are) live inside the object, so they cost no allocation.
  static constexpr size_t kInlineCapacity = 23;

  bool isInline() const { return mData == mInline; }
  void adopt(String8&& other) noexcept;  // takes other's text; other must be empty-and-clean here

  char* mData;      // mInline or a heap block; never null
  size_t mLength;
  char mInline[kInlineCapacity + 1];
};

bool operator==(const String8& a, const String8& b);
inline bool operator!=(const String8& a, const String8& b) { return !(a == b); }

}  // namespace android
