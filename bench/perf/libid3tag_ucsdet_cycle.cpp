// A detecting peer pipeline: libid3tag's cycle, with the text of its ISO-8859-1 frames taken back to
// the bytes the tag holds, ICU's charset detector (ucsdet) run once over all of them together, and
// each converted to UTF-8 with ICU's converter for the charset it names (ucnv). Text in the Unicode
// encodings is taken as libid3tag gives it. The detector is opened once per thread, as a long-lived
// caller would keep it; the converter once per cycle, for the charset found.
#include <id3tag.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>

#include <cstdlib>  // free
#include <cstring>  // strlen
#include <string>
#include <vector>

#include "cycle.h"

namespace id3perf {
namespace {

constexpr const char* kFrameIds[9] = {"TALB", "TPE1", "TPE2", "TCOM", "TCON", "TIT2", "TDRC", "TRCK", "TPOS"};

// The bytes behind libid3tag's reading of an ISO-8859-1 string: one per character.
bool Latin1Bytes(const id3_ucs4_t* text, std::string* out) {
  out->clear();
  for (const id3_ucs4_t* p = text; *p; ++p) {
    if (*p > 0xFF) return false;
    out->push_back(static_cast<char>(*p));
  }
  return true;
}

bool HasHighByte(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

UCharsetDetector* Detector() {
  thread_local struct Holder {
    UCharsetDetector* detector = nullptr;
    Holder() {
      UErrorCode error = U_ZERO_ERROR;
      detector = ucsdet_open(&error);
    }
    ~Holder() { ucsdet_close(detector); }
  } holder;
  return holder.detector;
}

}  // namespace

CycleResult Id3TagUcsdetCycle(const uint8_t* data, size_t size) {
  CycleResult result;
  id3_tag* tag = Id3TagParse(data, size);
  if (!tag) return result;

  // The text of each field; legacy strings kept as bytes for detection.
  std::vector<std::string> legacy;
  std::string joined;
  for (const char* id : kFrameIds) {
    id3_frame* frame = id3_tag_findframe(tag, id, 0);
    if (!frame) continue;
    const id3_field* list = id3_frame_field(frame, 1);
    if (!list || id3_field_getnstrings(list) == 0) continue;
    const bool latin1 = id3_field_gettextencoding(id3_frame_field(frame, 0)) == ID3_FIELD_TEXTENCODING_ISO_8859_1;
    ++result.fields;
    for (unsigned i = 0; i < id3_field_getnstrings(list); ++i) {
      const id3_ucs4_t* text = id3_field_getstrings(list, i);
      std::string bytes;
      if (latin1 && Latin1Bytes(text, &bytes) && HasHighByte(bytes)) {
        joined.append(bytes).push_back('\n');  // no temporary string per field
        legacy.push_back(std::move(bytes));
        continue;
      }
      id3_utf8_t* utf8 = id3_ucs4_utf8duplicate(text);
      if (!utf8) continue;
      result.textBytes += std::strlen(reinterpret_cast<const char*>(utf8));
      std::free(utf8);
    }
  }
  if (!legacy.empty()) {
    UErrorCode error = U_ZERO_ERROR;
    UCharsetDetector* detector = Detector();
    ucsdet_setText(detector, joined.data(), static_cast<int32_t>(joined.size()), &error);
    const UCharsetMatch* match = ucsdet_detect(detector, &error);
    const char* name = match && U_SUCCESS(error) ? ucsdet_getName(match, &error) : nullptr;
    if (U_FAILURE(error) || name == nullptr) name = "ISO-8859-1";
    error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &error);
    std::vector<UChar> units;
    std::vector<char> utf8;
    for (const std::string& bytes : legacy) {
      if (U_FAILURE(error)) break;
      units.resize(bytes.size() * 2 + 1);
      const int32_t n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &error);
      utf8.resize(static_cast<size_t>(n) * 3 + 1);
      int32_t written = 0;
      u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, units.data(), n, &error);
      if (U_SUCCESS(error)) result.textBytes += static_cast<size_t>(written);
    }
    ucnv_close(converter);
  }

  Id3TagPictureAndVersion(tag, &result);  // as libid3tag's own cycle reads them
  id3_tag_delete(tag);
  return result;
}

}  // namespace id3perf
