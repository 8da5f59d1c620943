/*
 * Converts UTF-8 to a named code page through two ICU converters, and ends the program with a
 * message if a step fails.
 */
#include "code_page.h"

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

std::string ToCodePage(const std::string& utf8, const char* codePage) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(codePage, &status);
  if (U_SUCCESS(status)) {
    // Stop at the first character the code page lacks instead of writing a substitute.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  // Fixed room: 10 input bytes get 56. Output that does not fit makes ICU set a failure status,
  // handled below with the others.
  std::vector<char> out(utf8.size() * 4 + 16);
  int32_t length = 0;
  if (U_SUCCESS(status)) {
    UConverter* source = ucnv_open("UTF-8", &status);
    if (U_SUCCESS(status)) {
      char* target = out.data();
      const char* input = utf8.data();
      ucnv_convertEx(converter, source, &target, out.data() + out.size(), &input, utf8.data() + utf8.size(),
                     nullptr, nullptr, nullptr, nullptr, true, true, &status);
      length = static_cast<int32_t>(target - out.data());
      ucnv_close(source);
    }
  }
  if (converter != nullptr) ucnv_close(converter);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "make_examples: cannot write \"%s\" in %s: %s\n", utf8.c_str(), codePage, u_errorName(status));
    std::exit(1);
  }
  // The length is passed explicitly, so zero bytes in the output, as in UTF-16, do not cut it
  // short.
  return std::string(out.data(), static_cast<size_t>(length));
}
