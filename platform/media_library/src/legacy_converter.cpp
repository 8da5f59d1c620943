#include "legacy_converter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <vector>

#include "icu_usage.h"

namespace android {
namespace encoding {
namespace {

// Every illegal, unassigned or cut sequence becomes one U+FFFD, whatever the converter's own
// substitution character is.
void Replace(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
             UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// Fallback when a converter cannot be had: each byte as its Latin-1 character.
bool Latin1(const uint8_t* data, size_t size, ByteWriter* out) {
  for (size_t i = 0; i < size; ++i) {
    if (!out->appendCodePoint(data[i])) return false;
  }
  return true;
}

// ICU's Shift_JIS tables swap three control codes the IBM way: bytes 0x1A, 0x1C and 0x7F come out
// as U+001C, U+007F and U+001A. Windows, which the taggers ran on, keeps ASCII as it is, and so do
// the decoding tables; undone here, so that a value reads alike whichever way it is converted.
char32_t UndoIbmControlSwap(char32_t cp) { return cp == 0x1C ? 0x1A : cp == 0x7F ? 0x1C : cp == 0x1A ? 0x7F : cp; }

}  // namespace

LegacyConverter::LegacyConverter(CodePage page) : mPage(page) {}

LegacyConverter::~LegacyConverter() {
  if (mConverter) ucnv_close(mConverter);
}

bool LegacyConverter::open() {
  if (mOpened) return mConverter != nullptr;
  mOpened = true;
  CountIcuCall();
  UErrorCode error = U_ZERO_ERROR;
  mConverter = ucnv_open(Info(mPage).icuName, &error);
  if (U_FAILURE(error)) {
    if (mConverter) ucnv_close(mConverter);
    mConverter = nullptr;
    return false;
  }
  ucnv_setToUCallBack(mConverter, Replace, nullptr, nullptr, nullptr, &error);
  return true;
}

bool LegacyConverter::convert(const uint8_t* data, size_t size, ByteWriter* out) {
  if (ConvertToUtf8(mPage, data, size, out)) return true;
  if (!open() || size > INT32_MAX / 2) return Latin1(data, size, out);
  // Each byte yields at most one UTF-16 unit; GB18030's four-byte forms yield at most two.
  UChar stackUnits[256];
  std::vector<UChar> heapUnits;
  UChar* units = stackUnits;
  const size_t capacity = size + 1;
  if (capacity > sizeof(stackUnits) / sizeof(stackUnits[0])) {
    heapUnits.resize(capacity);
    units = heapUnits.data();
  }
  ucnv_resetToUnicode(mConverter);
  UErrorCode error = U_ZERO_ERROR;
  UChar* target = units;
  const char* source = reinterpret_cast<const char*>(data);
  ucnv_toUnicode(mConverter, &target, units + capacity, &source, source + size, nullptr, true, &error);
  if (U_FAILURE(error)) return Latin1(data, size, out);

  const size_t count = static_cast<size_t>(target - units);
  for (size_t i = 0; i < count; ++i) {
    char32_t cp = units[i];
    if (U16_IS_LEAD(cp) && i + 1 < count && U16_IS_TRAIL(units[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(cp, units[i + 1]);
      ++i;
    } else if (U16_IS_SURROGATE(cp)) {
      cp = 0xFFFD;
    } else if (mPage == CodePage::kShiftJis) {
      cp = UndoIbmControlSwap(cp);
    }
    if (!out->appendCodePoint(cp)) return false;
  }
  return true;
}

}  // namespace encoding
}  // namespace android
