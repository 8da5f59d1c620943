// Case-insensitive comparison of ASCII names (extensions, MIME types).
#pragma once

// True when `a` equals `lower`, a lower-case ASCII text, with A-Z in `a` taken as a-z.
inline bool EqualsIgnoringCase(const char* a, const char* lower) {
  for (; *lower != '\0'; ++a, ++lower) {
    const char c = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (c != *lower) return false;
  }
  return *a == '\0';
}
