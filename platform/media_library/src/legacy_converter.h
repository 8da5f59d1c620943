// Converts legacy text to UTF-8 with ICU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code_page.h"

struct UConverter;

namespace android {
namespace encoding {

// Converts the values of one run with one code page: from the decoding tables, which give the very
// characters ICU does, and with an ICU converter, opened once for the run when first needed, for the
// values the tables do not cover (bytes that do not decode, GB18030 four-byte and EUC-JP three-byte
// forms).
class LegacyConverter {
 public:
  explicit LegacyConverter(CodePage page);
  ~LegacyConverter();
  LegacyConverter(const LegacyConverter&) = delete;
  LegacyConverter& operator=(const LegacyConverter&) = delete;

  // The most bytes convert() writes for `size` input bytes, without the terminating NUL.
  static size_t MaxOutput(size_t size) { return size * 3; }

  // Converts data[0..size) and writes the UTF-8 text to `out` (room for MaxOutput(size) bytes);
  // returns the number of bytes written. Every byte or sequence that does not decode, a character
  // cut by the end of the value included, becomes U+FFFD: nothing is dropped.
  size_t convert(const uint8_t* data, size_t size, char* out);

 private:
  bool open();

  CodePage mPage;
  bool mOpened = false;
  UConverter* mConverter = nullptr;
};

}  // namespace encoding
}  // namespace android
