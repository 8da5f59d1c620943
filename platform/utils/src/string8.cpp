#include "utils/string8.h"

#include <cstring>  // memcpy, memchr, strlen

namespace android {
namespace {

char kEmpty[1] = {'\0'};

// Length of the text up to `limit` bytes or its first NUL, whichever comes first.
size_t BoundedLength(const char* text, size_t limit) {
  const void* nul = std::memchr(text, '\0', limit);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : limit;
}

}  // namespace

String8::String8() : mData(kEmpty), mLength(0) {}

String8::String8(const char* text) : String8() { setTo(text); }

String8::String8(const char* text, size_t length) : String8() { setTo(text, length); }

String8::String8(const String8& other) : String8() { setTo(other.mData, other.mLength); }

String8::String8(String8&& other) noexcept : mData(other.mData), mLength(other.mLength) {
  other.mData = kEmpty;
  other.mLength = 0;
}

String8& String8::operator=(const String8& other) {
  if (this != &other) setTo(other.mData, other.mLength);
  return *this;
}

String8& String8::operator=(String8&& other) noexcept {
  if (this != &other) {
    clear();
    mData = other.mData;
    mLength = other.mLength;
    other.mData = kEmpty;
    other.mLength = 0;
  }
  return *this;
}

String8::~String8() { clear(); }

int String8::setTo(const char* text) {
  return setTo(text, text ? std::strlen(text) : 0);
}

int String8::setTo(const char* text, size_t length) {
  if (!text || length == 0) {
    clear();
    return 0;
  }
  length = BoundedLength(text, length);
  if (length == 0) {
    clear();
    return 0;
  }
  // Copy before freeing: `text` may point into our own buffer.
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  clear();
  mData = copy;
  mLength = length;
  return 0;
}

void String8::clear() {
  if (mData != kEmpty) delete[] mData;
  mData = kEmpty;
  mLength = 0;
}

bool operator==(const String8& a, const String8& b) {
  return a.length() == b.length() && std::memcmp(a.string(), b.string(), a.length()) == 0;
}

}  // namespace android
