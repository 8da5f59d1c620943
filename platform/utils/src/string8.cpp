#include "utils/string8.h"

#include <cstring>  // memcpy, memmove, memchr, memcmp, strlen

namespace android {
namespace {

// Length of the text up to `limit` bytes or its first NUL, whichever comes first.
size_t BoundedLength(const char* text, size_t limit) {
  const void* nul = std::memchr(text, '\0', limit);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : limit;
}

}  // namespace

String8::String8() : mData(mInline), mLength(0) { mInline[0] = '\0'; }

String8::String8(const char* text) : String8() { setTo(text); }

String8::String8(const char* text, size_t length) : String8() { setTo(text, length); }

String8::String8(const String8& other) : String8() { setTo(other.mData, other.mLength); }

String8::String8(String8&& other) noexcept : String8() { adopt(static_cast<String8&&>(other)); }

String8& String8::operator=(const String8& other) {
  if (this != &other) setTo(other.mData, other.mLength);
  return *this;
}

String8& String8::operator=(String8&& other) noexcept {
  if (this != &other) {
    clear();
    adopt(static_cast<String8&&>(other));
  }
  return *this;
}

String8::~String8() { clear(); }

void String8::adopt(String8&& other) noexcept {
  if (other.isInline()) {
    std::memcpy(mInline, other.mInline, other.mLength + 1);
    mData = mInline;
  } else {
    mData = other.mData;
  }
  mLength = other.mLength;
  other.mData = other.mInline;
  other.mInline[0] = '\0';
  other.mLength = 0;
}

int String8::setTo(const char* text) { return setTo(text, text ? std::strlen(text) : 0); }

int String8::setTo(const char* text, size_t length) {
  length = text ? BoundedLength(text, length) : 0;
  if (length <= kInlineCapacity) {
    // memmove: `text` may point into this string's own inline bytes.
    std::memmove(mInline, text ? text : "", length);
    mInline[length] = '\0';
    if (!isInline()) delete[] mData;
    mData = mInline;
    mLength = length;
    return 0;
  }
  // Copy before freeing: `text` may point into our own heap block.
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  if (!isInline()) delete[] mData;
  mData = copy;
  mLength = length;
  return 0;
}

void String8::clear() {
  if (!isInline()) delete[] mData;
  mData = mInline;
  mInline[0] = '\0';
  mLength = 0;
}

bool operator==(const String8& a, const String8& b) {
  return a.length() == b.length() && std::memcmp(a.string(), b.string(), a.length()) == 0;
}

}  // namespace android
