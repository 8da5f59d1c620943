// The legacy code pages the detector chooses from, and a table-driven decoder for judging them.
// The tables are ICU's own mappings, read from ICU once per process, so that judging all
// candidates costs table look-ups, not a converter each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generated/code_pages.inc"
#include "utf8/byte_writer.h"

namespace android {
namespace encoding {

// The candidates, in the order that breaks ties (the reasons for it are in data/code_pages.tsv,
// which the enumerators and rows are generated from: generate/code_pages.py).
#define ID3P_CODE_PAGE_ENUMERATOR(page, icu, label, family, multi, prior, languages) page,
enum class CodePage : uint8_t { ID3P_CODE_PAGES(ID3P_CODE_PAGE_ENUMERATOR) };
#undef ID3P_CODE_PAGE_ENUMERATOR
#define ID3P_CODE_PAGE_ONE(page, icu, label, family, multi, prior, languages) +1
constexpr size_t kCodePageCount = 0 ID3P_CODE_PAGES(ID3P_CODE_PAGE_ONE);
#undef ID3P_CODE_PAGE_ONE

// The language family whose text a code page carries; it decides which scripts are native.
enum class Family : uint8_t { kLatin, kCyrillic, kGreek, kHebrew, kArabic, kThai, kChinese, kJapanese, kKorean };

// Everything the policy knows of one candidate (the rows: data/code_pages.tsv).
struct CodePageInfo {
  CodePage page;
  const char* icuName;  // the superset converter real taggers wrote with
  const char* label;    // short name for logs and the benchmark
  Family family;        // decides which scripts are its own
  bool multiByte;
  double prior;           // P(page): its share of legacy tags (data/code_pages.tsv)
  const char* languages;  // the languages its taggers wrote (codes of data/languages.tsv, space-separated)
};

const CodePageInfo& Info(CodePage page);

// A value's bytes.
struct ByteView {
  const uint8_t* data;
  size_t size;
};

struct DecodedChar {
  char32_t cp;      // the character; meaningless unless `valid`
  uint8_t length;   // bytes consumed, at least 1
  bool valid;       // false: the bytes are not a character of the code page
  bool truncated;   // the value ends inside a multi-byte character
};

// Decodes the character at data[0..size), size > 0. Bytes below 0x80 are ASCII in every candidate.
// Mappings that ICU gives only as C1 controls (unassigned bytes of the windows code pages) are
// invalid. Supplementary characters (GB18030 four-byte forms) come back as U+FFFF: valid, rare.
DecodedChar DecodeChar(CodePage page, const uint8_t* data, size_t size);

// Builds every decoding table once per process (thread-safe); DecodeChar needs them.
void EnsureTables();

// Converts data[0, size) from `page` to UTF-8 through *out with the tables alone; the tables give
// the very characters ICU does. A lead byte cut off by the end becomes one U+FFFD, as ICU marks it.
// False, with *out as it was, for text that needs ICU (bytes that do not decode, and the forms the
// tables know only as valid: GB18030 four-byte, EUC-JP three-byte) and when *out runs out of room.
bool ConvertToUtf8(CodePage page, const uint8_t* data, size_t size, ByteWriter* out);

}  // namespace encoding
}  // namespace android
