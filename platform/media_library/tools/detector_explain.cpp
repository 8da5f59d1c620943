// Shows why the encoding detector reads a tag's legacy values as it does: for each candidate code
// page, whether it decodes the values, its reading, its prior and likelihood in bits, its share of
// the posterior, and for each value the language that explains it best and its bits alone.
//
// Usage: detector_explain VALUE...             values as bytes; \xHH escapes stand for any byte
//        detector_explain --as PAGE TEXT...    UTF-8 text first encoded in PAGE (an ICU name)
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <string_view>

#include "legacy_converter.h"
#include "media_library/page_evidence.h"
#include "text_model.h"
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
  std::vector<std::string_view> texts;
  for (const ByteView& v : views) texts.emplace_back(reinterpret_cast<const char*>(v.data), v.size);
  const std::vector<PageEvidence> evidence = WeighPages(texts.data(), texts.size());
  const PageGuess guess = Decide(evidence);
  views.resize(legacyCount);
  for (size_t i = 0; i < evidence.size(); ++i) {
    const PageEvidence& e = evidence[i];
    const CodePage page = static_cast<CodePage>(i);
    const bool chosen = guess.page != nullptr && strcmp(guess.page, e.page) == 0;
    printf("%s %-13s", chosen ? "=>" : "  ", Info(page).label);
    if (!e.decodes) {
      printf(" does not decode\n");
      continue;
    }
    LegacyConverter converter(page);
    std::string reading;
    for (const ByteView& view : views) {
      std::vector<char> out(LegacyConverter::MaxOutput(view.size));
      android::ByteWriter writer(out.data(), out.size());
      converter.convert(view.data, view.size, &writer);
      const char* language = BestLanguage(page, view);
      double bits = 0;  // the value alone, under the page's languages (their share counted in each)
      char alone[32] = "";
      if (ReadingBits(page, &view, 1, &bits)) snprintf(alone, sizeof alone, " %.1f", bits);
      reading += (reading.empty() ? "" : " | ") + std::string(writer.data(), writer.size()) + " (" +
                 (language ? language : "?") + alone + ")";
    }
    printf(" prior %7.2f  text %8.2f  total %8.2f  %s\n", e.priorBits, e.likelihoodBits,
           e.priorBits + e.likelihoodBits, reading.c_str());
  }
  if (guess.page != nullptr) {
    printf("confidence %.4f; runner-up %s %.4f\n", guess.confidence, guess.runnerUp ? guess.runnerUp : "-",
           guess.runnerUpConfidence);
  }
  return 0;
}
