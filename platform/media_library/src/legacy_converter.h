// Converts legacy text to UTF-8 with ICU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code_page.h"
#include "utf8/byte_writer.h"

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

  // The most bytes convert() writes for `size` input bytes (three per byte: a two-byte character
  // gives at most three, a four-byte one four, and each byte that does not decode one U+FFFD): a
  // writer of this capacity never refuses.
  static size_t MaxOutput(size_t size) { return size * 3; }

  // Converts data[0..size) to UTF-8 through *out. Every byte or sequence that does not decode, a
  // character cut by the end of the value included, becomes U+FFFD: nothing is dropped. False when
  // *out ran out of room, with the whole characters that fit written, a beginning of the text.
  bool convert(const uint8_t* data, size_t size, ByteWriter* out);

 private:
  bool open();

  CodePage mPage;
  bool mOpened = false;
  UConverter* mConverter = nullptr;
};

}  // namespace encoding
}  // namespace android
