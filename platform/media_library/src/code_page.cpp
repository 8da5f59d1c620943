#include "code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <memory>
#include <vector>

#include "icu_usage.h"
#include "utf8/utf8.h"

namespace android {
namespace encoding {
namespace {

// One row per candidate, generated from data/code_pages.tsv with the enumerators.
#define ID3P_CODE_PAGE_ROW(page, icu, label, family, multi, prior, languages) \
  {CodePage::page, icu, label, Family::family, multi, prior, languages},
constexpr CodePageInfo kInfo[] = {ID3P_CODE_PAGES(ID3P_CODE_PAGE_ROW)};
#undef ID3P_CODE_PAGE_ROW

constexpr bool RowsInEnumOrder() {
  for (size_t i = 0; i < sizeof(kInfo) / sizeof(kInfo[0]); ++i) {
    if (static_cast<size_t>(kInfo[i].page) != i) return false;
  }
  return true;
}
static_assert(sizeof(kInfo) / sizeof(kInfo[0]) == kCodePageCount, "one row per code page");
static_assert(RowsInEnumOrder(), "row i is code page i");
static_assert(kInfo[0].page == CodePage::kWindows1252,
              "windows-1252 comes first: it wins ties and is the choice when nothing else decodes");


// Table entries: a BMP code point; 0 for "no character" (NUL never occurs inside a value);
// kAstral for a supplementary character.
constexpr uint16_t kInvalid = 0;
constexpr uint16_t kAstral = 0xFFFF;
constexpr unsigned kLeadFirst = 0x81;
constexpr unsigned kTrailFirst = 0x40;
constexpr unsigned kTrailCount = 0xFF - kTrailFirst;  // trails 0x40..0xFE
constexpr unsigned kLeadCount = 0xFF - kLeadFirst;    // leads 0x81..0xFE

struct Table {
  uint16_t high[128] = {};                 // bytes 0x80..0xFF standing alone
  bool lead[128] = {};                     // byte can start a double-byte character
  std::unique_ptr<uint16_t[]> pairs;       // [lead - 0x81][trail - 0x40], multi-byte pages only
};

std::array<Table, kCodePageCount> gTables;
std::array<Table, kCodePageCount>& Tables() { return gTables; }

// Marks every undecodable sequence with U+FFFF, which no candidate maps to, so that a whole table can
// be read in one conversion.
void MarkInvalid(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                 UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  const UChar marker = 0xFFFF;
  ucnv_cbToUWriteUChars(args, &marker, 1, 0, error);
}

// Converts each sequence of `sequences` (each followed by '\n', which never continues a character)
// and returns one entry per sequence.
std::vector<uint16_t> ConvertSequences(UConverter* converter, const std::vector<char>& bytes,
                                       size_t count) {
  std::vector<UChar> out(bytes.size() * 2 + 16);
  UErrorCode error = U_ZERO_ERROR;
  ucnv_reset(converter);
  const int32_t n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  std::vector<uint16_t> result(count, kInvalid);
  if (U_FAILURE(error)) return result;
  size_t seq = 0;
  int32_t start = 0;
  for (int32_t i = 0; i < n && seq < count; ++i) {
    if (out[i] != u'\n') continue;
    const int32_t len = i - start;
    if (len == 1 && out[start] != 0xFFFF && !(out[start] >= 0x80 && out[start] < 0xA0)) {
      result[seq] = out[start];
    } else if (len == 2 && U16_IS_LEAD(out[start]) && U16_IS_TRAIL(out[start + 1])) {
      result[seq] = kAstral;
    }
    ++seq;
    start = i + 1;
  }
  return result;
}

UConverter* OpenForTable(CodePage page) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(kInfo[static_cast<size_t>(page)].icuName, &error);
  if (U_FAILURE(error)) {
    if (converter) ucnv_close(converter);
    return nullptr;  // every entry stays invalid
  }
  ucnv_setToUCallBack(converter, MarkInvalid, nullptr, nullptr, nullptr, &error);
  return converter;
}

// The bytes 0x80..0xFF standing alone.
void BuildSingles(CodePage page, Table* table) {
  if (kInfo[static_cast<size_t>(page)].multiByte) table->pairs.reset(new uint16_t[kLeadCount * kTrailCount]());
  UConverter* converter = OpenForTable(page);
  if (converter == nullptr) return;
  std::vector<char> bytes;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    bytes.push_back(static_cast<char>(b));
    bytes.push_back('\n');
  }
  std::vector<uint16_t> singles = ConvertSequences(converter, bytes, 128);
  for (size_t i = 0; i < 128; ++i) table->high[i] = singles[i];
  ucnv_close(converter);
}

// The characters whose first byte is `lead`, all trails at once.
void BuildRow(UConverter* converter, unsigned lead, Table* table) {
  std::vector<char> bytes;
  bytes.reserve(kTrailCount * 3);
  for (unsigned trail = kTrailFirst; trail <= 0xFE; ++trail) {
    bytes.push_back(static_cast<char>(lead));
    bytes.push_back(static_cast<char>(trail));
    bytes.push_back('\n');
  }
  std::vector<uint16_t> pairs = ConvertSequences(converter, bytes, kTrailCount);
  uint16_t* row = &table->pairs[(lead - kLeadFirst) * kTrailCount];
  for (size_t t = 0; t < kTrailCount; ++t) {
    row[t] = pairs[t];
    if (pairs[t] != kInvalid) table->lead[lead - 0x80] = true;
  }
}

}  // namespace

namespace {

DecodedChar Valid(char32_t cp, uint8_t length) {
  return DecodedChar{cp, length, true, false};
}
DecodedChar Invalid() { return DecodedChar{0, 1, false, false}; }
DecodedChar Truncated(size_t length) {
  return DecodedChar{0, static_cast<uint8_t>(length), true, true};
}
bool InRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

}  // namespace

const CodePageInfo& Info(CodePage page) { return kInfo[static_cast<size_t>(page)]; }

// Every table, built by the first legacy run of the process; a function-local static is
// thread-safe and cheap to check afterwards.
void EnsureTables() {
  static const bool kBuilt = [] {
    CountIcuCall();
    for (size_t i = 0; i < kCodePageCount; ++i) {
      BuildSingles(static_cast<CodePage>(i), &Tables()[i]);
      if (!kInfo[i].multiByte) continue;
      UConverter* converter = OpenForTable(static_cast<CodePage>(i));
      if (converter == nullptr) continue;  // the rows stay invalid
      for (unsigned lead = kLeadFirst; lead <= 0xFE; ++lead) BuildRow(converter, lead, &Tables()[i]);
      ucnv_close(converter);
    }
    return true;
  }();
  (void)kBuilt;
}

DecodedChar DecodeChar(CodePage page, const uint8_t* data, size_t size) {
  const uint8_t b = data[0];
  if (b < 0x80) return Valid(b, 1);
  const Table& table = Tables()[static_cast<size_t>(page)];
  const uint16_t single = table.high[b - 0x80];
  if (single != kInvalid) {
    // EUC-JP's 0x8E/0x8F and the two-byte leads never map alone, so a single mapping is final.
    return Valid(single, 1);
  }
  if (!Info(page).multiByte) return Invalid();

  if (page == CodePage::kEucJp) {
    if (b == 0x8E) {  // half-width katakana
      if (size < 2) return Truncated(1);
      if (InRange(data[1], 0xA1, 0xDF)) return Valid(0xFF61 + (data[1] - 0xA1), 2);
      return Invalid();
    }
    if (b == 0x8F) {  // JIS X 0212, rare in tags; ICU decides the character when converting
      if (size < 3) {
        if (size == 2 && !InRange(data[1], 0xA1, 0xFE)) return Invalid();
        return Truncated(size);
      }
      if (InRange(data[1], 0xA1, 0xFE) && InRange(data[2], 0xA1, 0xFE)) return Valid(0xFFFF, 3);
      return Invalid();
    }
  }
  if (!table.lead[b - 0x80]) return Invalid();
  if (size < 2) return Truncated(1);
  const uint8_t trail = data[1];
  if (page == CodePage::kGb18030 && InRange(trail, 0x30, 0x39)) {
    // Four-byte form: lead, digit, lead, digit. GBK-era taggers never wrote these, so they count
    // as rare; the ranges ICU maps are 0x81-0x84 (BMP) and 0x90-0xE3 (supplementary).
    if (size < 4) {
      if (size == 3 && !InRange(data[2], 0x81, 0xFE)) return Invalid();
      return Truncated(size);
    }
    if (!InRange(data[2], 0x81, 0xFE) || !InRange(data[3], 0x30, 0x39)) return Invalid();
    if (InRange(b, 0x81, 0x84) || InRange(b, 0x90, 0xE3)) return Valid(0xFFFF, 4);
    return Invalid();
  }
  if (trail < kTrailFirst || trail == 0xFF) return Invalid();
  const uint16_t cp = table.pairs[(b - kLeadFirst) * kTrailCount + (trail - kTrailFirst)];
  if (cp == kInvalid) return Invalid();
  return Valid(cp == kAstral ? 0xFFFF : cp, 2);
}

bool ConvertToUtf8(CodePage page, const uint8_t* data, size_t size, ByteWriter* out) {
  EnsureTables();
  const size_t start = out->size();
  for (size_t i = 0; i < size;) {
    bool ok;
    if (data[i] < 0x80) {  // ASCII in every candidate: the whole run at once
      const size_t end = Utf8SkipAscii(data, size, i);
      ok = out->append(data + i, end - i);
      i = end;
    } else {
      const DecodedChar c = DecodeChar(page, data + i, size - i);
      if (c.truncated && c.length == 1) {  // a lead byte cut off by the value's end, as ICU marks it
        ok = out->appendCodePoint(0xFFFD);
        i = size;
      } else if (!c.valid || c.truncated || c.cp == 0xFFFF) {
        ok = false;  // U+FFFF stands for a character the tables know only as valid: ICU decides
      } else {
        ok = out->appendCodePoint(c.cp);
        i += c.length;
      }
    }
    if (!ok) {
      out->truncate(start);
      return false;
    }
  }
  return true;
}

}  // namespace encoding
}  // namespace android
