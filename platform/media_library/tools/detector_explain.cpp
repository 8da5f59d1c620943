// Shows why the encoding detector reads a tag's legacy values as it does: for each candidate code
// page, whether it decodes the values, its reading, its plausibility score with the rules behind it,
// and, for the Latin pages compared by letter pairs, their evidence and best-fitting language.
//
// Usage: detector_explain VALUE...             values as bytes; \xHH escapes stand for any byte
//        detector_explain --as PAGE TEXT...    UTF-8 text first encoded in PAGE (an ICU name)
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encoding_choice.h"
#include "legacy_converter.h"
#include "letters.h"
#include "utf8/utf8.h"

namespace {

using namespace android::encoding;

std::string Unescape(const char* arg) {
  std::string out;
  for (const char* p = arg; *p; ++p) {
    unsigned value = 0;
    if (p[0] == '\\' && p[1] == 'x' && sscanf(p + 2, "%2x", &value) == 1) {
      out.push_back(static_cast<char>(value));
      p += 3;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

bool Encode(const char* page, const std::string& utf8, std::string* out) {
  UErrorCode error = U_ZERO_ERROR;
  std::vector<char> buffer(utf8.size() * 4 + 16);
  const int32_t n = ucnv_convert(page, "UTF-8", buffer.data(), static_cast<int32_t>(buffer.size()), utf8.data(),
                                 static_cast<int32_t>(utf8.size()), &error);
  if (U_FAILURE(error)) return false;
  out->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> values;
  const char* page = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--as") == 0 && i + 1 < argc) {
      page = argv[++i];
      continue;
    }
    std::string value = Unescape(argv[i]);
    if (page != nullptr && !Encode(page, value, &value)) {
      fprintf(stderr, "cannot encode \"%s\" in %s\n", argv[i], page);
      return 2;
    }
    values.push_back(value);
  }
  if (values.empty()) {
    fprintf(stderr, "usage: detector_explain [--as PAGE] VALUE...\n");
    return 2;
  }
  // The legacy values, then the ASCII ones, which tell the tag's language (as the detector passes them).
  std::vector<ByteView> views, ascii;
  for (const std::string& v : values) {
    const ByteView view{reinterpret_cast<const uint8_t*>(v.data()), v.size()};
    if (android::IsWellFormedUtf8(view.data, view.size)) {
      printf("(kept as UTF-8) %s\n", v.c_str());
      if (android::Utf8SkipAscii(view.data, view.size, 0) == view.size) ascii.push_back(view);
      continue;
    }
    views.push_back(view);
  }
  if (views.empty()) return 0;
  const size_t legacyCount = views.size();
  views.insert(views.end(), ascii.begin(), ascii.end());
  Explanation explanation;
  ExplainCodePage(views.data(), views.size(), &explanation);
  views.resize(legacyCount);
  for (const PageVerdict& v : explanation.pages) {
    const bool chosen = v.page == explanation.chosen;
    printf("%s %-13s", chosen ? "=>" : "  ", Info(v.page).label);
    if (!v.decodable) {
      printf(" does not decode\n");
      continue;
    }
    LegacyConverter converter(v.page);
    std::string reading;
    for (const ByteView& view : views) {
      std::vector<char> out(LegacyConverter::MaxOutput(view.size));
      android::ByteWriter writer(out.data(), out.size());
      converter.convert(view.data, view.size, &writer);
      reading += (reading.empty() ? "" : " | ") + std::string(writer.data(), writer.size());
    }
    printf(" score %7.2f  %s\n", v.score, reading.c_str());
    for (const Contribution& c : v.rules) printf("      %-22s %+7.2f  (%d)\n", c.rule, c.total, c.count);
    if (v.latinRound) {
      printf("      letter pairs %+d half bits, best as %s\n", v.letterPairs, LatinLanguageCode(v.language));
    }
  }
  return 0;
}
