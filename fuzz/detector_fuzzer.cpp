// The encoding detector over arbitrary values: the input is split at NUL bytes into values, added in
// two runs (the second after the first has been converted), and every value handed out must be
// well-formed UTF-8 and no shorter than its input in characters; ASCII stays as it is, and so does
// UTF-8 in a run without legacy values; values of the first run must not change in the second.
// Then each value is converted with every candidate page, into room of exactly the size the
// converter promises to need (so that a write past it shows under ASan) and into one byte less.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_page.h"
#include "legacy_converter.h"
#include "media_library/character_encoding_detector.h"
#include "utf8/byte_writer.h"

namespace {

// Counts the code points of well-formed UTF-8 s[0, n), or returns -1. Written apart from the
// detector's own check so that a fault in one is not hidden by the same fault in the other.
long CountUtf8(const char* s, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const auto* end = p + n;
  long count = 0;
  while (p < end) {
    const unsigned b = *p;
    int extra;
    unsigned cp;
    if (b < 0x80) { extra = 0; cp = b; }
    else if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
    else return -1;
    if (end - p <= extra) return -1;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return -1;
      cp = cp << 6 | (p[i] & 0x3F);
    }
    const unsigned minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    p += extra + 1;
    ++count;
  }
  return count;
}
long CountUtf8(const char* s) { return CountUtf8(s, strlen(s)); }

bool IsAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// `legacyRun[i]`: value i was converted in a run that held a value that is not UTF-8.
void Check(const android::CharacterEncodingDetector& detector, const std::vector<std::string>& inputs,
           const std::vector<bool>& legacyRun, std::vector<std::string>* outputs) {
  if (detector.size() != inputs.size()) abort();
  for (size_t i = 0; i < inputs.size(); ++i) {
    const char* key = nullptr;
    const char* value = nullptr;
    if (detector.getTag(static_cast<int>(i), &key, &value) != 0 || key == nullptr || value == nullptr) abort();
    const long chars = CountUtf8(value);
    if (chars < 0) abort();
    const long inputChars = CountUtf8(inputs[i].c_str());
    const bool kept = IsAscii(inputs[i]) || (inputChars >= 0 && !legacyRun[i]);
    if (kept && inputs[i] != value) abort();  // ASCII, and UTF-8 beside no legacy value, stay as they are
    // Each character takes at most four bytes of input: converting never drops text.
    if (inputChars < 0 && static_cast<size_t>(chars) * 4 < inputs[i].size()) abort();
    if (i < outputs->size()) {
      if ((*outputs)[i] != value) abort();  // converted once, never again
    } else {
      outputs->emplace_back(value);
    }
  }
  const char* key = "x";
  const char* value = "x";
  if (detector.getTag(static_cast<int>(inputs.size()), &key, &value) == 0) abort();
  if (detector.getTag(-1, &key, &value) == 0) abort();
}

// Converts `value` with every candidate page. At the capacity the converter promises to need it
// must fit, as well-formed UTF-8 with no character lost; at one byte less it must refuse, having
// written a beginning of the same text, cut between characters.
void ConvertWithEveryPage(const std::string& value) {
  using android::encoding::LegacyConverter;
  const auto* data = reinterpret_cast<const uint8_t*>(value.data());
  const size_t capacity = LegacyConverter::MaxOutput(value.size());
  std::unique_ptr<char[]> room(new char[capacity]);  // exactly: one byte past is an overrun
  std::unique_ptr<char[]> less(new char[capacity]);
  for (size_t p = 0; p < android::encoding::kCodePageCount; ++p) {
    LegacyConverter converter(static_cast<android::encoding::CodePage>(p));
    android::ByteWriter whole(room.get(), capacity);
    if (!converter.convert(data, value.size(), &whole) || whole.size() > capacity) abort();
    const long chars = CountUtf8(whole.data(), whole.size());
    if (chars < 0 || static_cast<size_t>(chars) * 4 < value.size()) abort();
    if (whole.size() == 0) continue;
    android::ByteWriter cut(less.get(), whole.size() - 1);
    if (converter.convert(data, value.size(), &cut) || cut.size() >= whole.size()) abort();
    if (memcmp(cut.data(), whole.data(), cut.size()) != 0 || CountUtf8(cut.data(), cut.size()) < 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kKeys[] = {"album", "artist", "title", "genre"};
  std::vector<std::string> values;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      values.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  values.push_back(current);

  android::CharacterEncodingDetector detector;
  std::vector<std::string> added;
  std::vector<std::string> outputs;
  // The first half of the values in one run, the rest in a second.
  const size_t half = values.size() / 2;
  std::vector<bool> legacyRun(values.size(), false);
  for (size_t run = 0; run < 2; ++run) {
    const size_t begin = run == 0 ? 0 : half, end = run == 0 ? half : values.size();
    bool legacy = false;
    for (size_t i = begin; i < end; ++i) legacy = legacy || CountUtf8(values[i].c_str()) < 0;
    for (size_t i = begin; i < end; ++i) legacyRun[i] = legacy;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (i == half) {
      detector.detectAndConvert();
      Check(detector, added, legacyRun, &outputs);
    }
    detector.addTag(kKeys[i % 4], values[i].c_str());
    added.push_back(values[i]);
  }
  detector.detectAndConvert();
  Check(detector, added, legacyRun, &outputs);
  detector.detectAndConvert();
  Check(detector, added, legacyRun, &outputs);
  for (const std::string& v : values) ConvertWithEveryPage(v);
  return 0;
}
