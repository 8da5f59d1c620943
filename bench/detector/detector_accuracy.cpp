// Encodes every tag of the corpus into the code pages its language was written in, runs the bytes
// through the detector, ICU's charset detector alone and plain windows-1252 decoding, and prints
// tag-level accuracy (a tag is right when every value is) and time per tag, side by side.
//
// ID3v1-style cuts: every value longer than 30 bytes is cut to 30. The expected value is the true
// code page's decoding of the cut bytes; a character cut in two is expected as U+FFFD, and the
// whole characters alone (without U+FFFD) are accepted too.
//
// Usage: detector_accuracy [corpus-dir] [--failures]   (--failures lists the development tags missed;
// the held-out ones are never listed, so that nothing is tuned on them)
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encoding_choice.h"
#include "icu_usage.h"
#include "media_library/character_encoding_detector.h"
#include "id3p_unicode/unicode.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kId3v1FieldBytes = 30;
constexpr int kTimingPasses = 7;  // time is the best pass: the least disturbed by other load
constexpr int kTimingRounds = 4;  // rounds over every sample in one pass

struct Tag {
  std::string language;
  std::vector<std::string> values;  // UTF-8
  bool heldOut;
};

struct CodePageUse {
  const char* label;    // as the tables print it
  const char* encoder;  // ICU converter a tagger of that language wrote with
};

// The code pages each language's tags were written in.
std::vector<CodePageUse> CodePagesOf(const std::string& language) {
  if (language == "zh-Hans") return {{"GBK", "windows-936"}};
  if (language == "zh-Hant") return {{"Big5", "windows-950"}};
  if (language == "ja") return {{"Shift_JIS", "windows-31j"}, {"EUC-JP", "EUC-JP"}};
  if (language == "ko") return {{"EUC-KR", "windows-949"}};
  if (language == "ru") return {{"windows-1251", "windows-1251"}, {"KOI8-R", "KOI8-R"}};
  if (language == "uk") return {{"windows-1251", "windows-1251"}, {"KOI8-U", "KOI8-U"}};
  if (language == "el") return {{"windows-1253", "windows-1253"}, {"ISO-8859-7", "ISO-8859-7"}};
  if (language == "he") return {{"windows-1255", "windows-1255"}};
  if (language == "ar") return {{"windows-1256", "windows-1256"}};
  if (language == "th") return {{"windows-874", "windows-874"}};
  if (language == "tr") return {{"windows-1254", "windows-1254"}};
  if (language == "pl" || language == "cs" || language == "hu" || language == "sk" || language == "hr" ||
      language == "ro") {
    return {{"windows-1250", "windows-1250"}, {"ISO-8859-2", "ISO-8859-2"}};
  }
  return {{"windows-1252", "windows-1252"}};
}

bool IsWestern(const std::string& label) { return label == std::string("windows-1252"); }

std::vector<Tag> ReadCorpus(const std::string& path, bool heldOut) {
  std::vector<Tag> tags;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string field;
    Tag tag;
    tag.heldOut = heldOut;
    std::getline(fields, tag.language, '\t');
    while (std::getline(fields, field, '\t')) tag.values.push_back(field);
    tags.push_back(tag);
  }
  return tags;
}

// Encodes UTF-8 text; false when a character has no mapping in the code page.
bool Encode(const char* converterName, const std::string& utf8, std::string* out) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* from = ucnv_open("UTF-8", &error);
  UConverter* to = ucnv_open(converterName, &error);
  if (U_FAILURE(error)) return false;
  ucnv_setFromUCallBack(to, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  std::vector<char> buffer(utf8.size() * 4 + 16);
  char* target = buffer.data();
  const char* source = utf8.data();
  ucnv_convertEx(to, from, &target, buffer.data() + buffer.size(), &source, source + utf8.size(), nullptr,
                 nullptr, nullptr, nullptr, true, true, &error);
  ucnv_close(from);
  ucnv_close(to);
  if (U_FAILURE(error)) return false;
  out->assign(buffer.data(), target);
  return true;
}

void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                     UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// Decodes bytes to UTF-8 with an ICU converter; bad sequences become U+FFFD.
bool Decode(UConverter* converter, const std::string& bytes, std::string* out) {
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, ReplaceWithFffd, nullptr, nullptr, nullptr, &error);
  UConverter* utf8 = ucnv_open("UTF-8", &error);
  std::vector<char> buffer(bytes.size() * 4 + 16);
  char* target = buffer.data();
  const char* source = bytes.data();
  ucnv_convertEx(utf8, converter, &target, buffer.data() + buffer.size(), &source, source + bytes.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &error);
  ucnv_close(utf8);
  if (U_FAILURE(error)) return false;
  out->assign(buffer.data(), target);
  return true;
}

bool IsUtf8(const std::string& s) {
  return android::IsWellFormedUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

struct Sample {
  std::string label;  // code page
  bool western;
  bool heldOut;
  bool cut;
  std::vector<std::string> bytes;
  std::vector<std::string> expected;
  std::vector<std::string> alternative;  // cut samples: whole characters without U+FFFD
};

bool Right(const Sample& s, const std::vector<std::string>& got) {
  for (size_t i = 0; i < s.bytes.size(); ++i) {
    if (got[i] != s.expected[i] && got[i] != s.alternative[i]) return false;
  }
  return true;
}

// The three methods under comparison. Each takes the bytes of one tag and returns its values.
std::vector<std::string> RunDetector(const Sample& s) {
  android::CharacterEncodingDetector detector;
  static const char* const kKeys[] = {"album", "artist", "title", "genre", "year"};
  for (size_t i = 0; i < s.bytes.size(); ++i) detector.addTag(kKeys[i % 5], s.bytes[i].c_str());
  detector.detectAndConvert();
  std::vector<std::string> out;
  for (size_t i = 0; i < detector.size(); ++i) {
    const char* key;
    const char* value;
    detector.getTag(static_cast<int>(i), &key, &value);
    out.emplace_back(value);
  }
  return out;
}

UCharsetDetector* gIcuDetector = nullptr;

// ICU's best match over the legacy values joined, used for all of them (ASCII and UTF-8 kept).
std::vector<std::string> RunIcuDetector(const Sample& s, std::string* guess = nullptr) {
  std::vector<std::string> out = s.bytes;
  std::string joined;
  for (const std::string& v : s.bytes) {
    if (!IsUtf8(v)) joined += v + "\n";
  }
  if (joined.empty()) return out;
  UErrorCode error = U_ZERO_ERROR;
  ucsdet_setText(gIcuDetector, joined.data(), static_cast<int32_t>(joined.size()), &error);
  const UCharsetMatch* match = ucsdet_detect(gIcuDetector, &error);
  const char* name = match ? ucsdet_getName(match, &error) : nullptr;
  if (U_FAILURE(error) || name == nullptr) return out;
  if (guess) *guess = name;
  UConverter* converter = ucnv_open(name, &error);
  if (U_FAILURE(error)) return out;
  for (std::string& v : out) {
    if (!IsUtf8(v)) Decode(converter, std::string(v), &v);
  }
  ucnv_close(converter);
  return out;
}

std::vector<std::string> RunWindows1252(const Sample& s) {
  std::vector<std::string> out = s.bytes;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-1252", &error);
  for (std::string& v : out) {
    if (!IsUtf8(v)) Decode(converter, std::string(v), &v);
  }
  ucnv_close(converter);
  return out;
}

struct Score {
  int total = 0;
  int right[3] = {0, 0, 0};
};

void PrintRow(const char* name, const Score& s) {
  if (s.total == 0) return;
  printf("  %-22s %5d", name, s.total);
  for (int m = 0; m < 3; ++m) printf("   %6.1f%%", 100.0 * s.right[m] / s.total);
  printf("\n");
}

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ID3P_DETECTOR_CORPUS_DIR;
  bool showFailures = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--failures") == 0) showFailures = true;
    else dir = argv[i];
  }
  std::vector<Tag> tags = ReadCorpus(dir + "/corpus_dev.tsv", false);
  std::vector<Tag> heldOut = ReadCorpus(dir + "/corpus_heldout.tsv", true);
  tags.insert(tags.end(), heldOut.begin(), heldOut.end());
  if (tags.empty()) {
    fprintf(stderr, "no corpus in %s\n", dir.c_str());
    return 1;
  }

  // Encode: whole values, and the ID3v1 cut of every tag that has a value past 30 bytes.
  std::vector<Sample> samples;
  int unencodable = 0;
  for (const Tag& tag : tags) {
    for (const CodePageUse& use : CodePagesOf(tag.language)) {
      Sample s;
      s.label = use.label;
      s.western = IsWestern(use.label);
      s.heldOut = tag.heldOut;
      s.cut = false;
      bool ok = true;
      for (const std::string& v : tag.values) {
        std::string bytes;
        if (!Encode(use.encoder, v, &bytes)) ok = false;
        s.bytes.push_back(bytes);
      }
      if (!ok) {
        ++unencodable;
        continue;
      }
      s.expected = tag.values;
      s.alternative = tag.values;
      bool anyLegacy = false;
      for (const std::string& b : s.bytes) anyLegacy = anyLegacy || !IsUtf8(b);
      if (!anyLegacy) continue;  // pure ASCII after encoding: nothing to detect
      samples.push_back(s);

      Sample c = s;
      c.cut = true;
      bool anyCut = false;
      UErrorCode error = U_ZERO_ERROR;
      UConverter* truth = ucnv_open(use.encoder, &error);
      for (size_t i = 0; i < c.bytes.size(); ++i) {
        if (c.bytes[i].size() <= kId3v1FieldBytes) continue;
        anyCut = true;
        c.bytes[i].resize(kId3v1FieldBytes);
        Decode(truth, c.bytes[i], &c.expected[i]);
        c.alternative[i] = c.expected[i];
        const std::string fffd = "\xEF\xBF\xBD";
        if (c.alternative[i].size() >= 3 &&
            c.alternative[i].compare(c.alternative[i].size() - 3, 3, fffd) == 0) {
          c.alternative[i].resize(c.alternative[i].size() - 3);
        }
      }
      ucnv_close(truth);
      if (anyCut) samples.push_back(c);
    }
  }

  UErrorCode error = U_ZERO_ERROR;
  gIcuDetector = ucsdet_open(&error);

  // First legacy run of the process: builds the decoding tables once.
  const auto firstStart = Clock::now();
  RunDetector(samples.front());
  const double firstRunUs = std::chrono::duration<double, std::micro>(Clock::now() - firstStart).count();

  std::map<std::string, Score> byPage[2];  // [heldOut]
  Score overall[2], cuts[2], whole[2];
  int westernTotal = 0, westernNonLatin = 0;
  std::vector<std::string> failures;
  for (const Sample& s : samples) {
    const std::vector<std::string> got[3] = {RunDetector(s), RunIcuDetector(s), RunWindows1252(s)};
    const int h = s.heldOut ? 1 : 0;
    Score* rows[] = {&overall[h], s.cut ? &cuts[h] : &whole[h], s.cut ? nullptr : &byPage[h][s.label]};
    for (Score* row : rows) {
      if (row == nullptr) continue;
      ++row->total;
      for (int m = 0; m < 3; ++m) row->right[m] += Right(s, got[m]) ? 1 : 0;
    }
    if (s.western && !s.cut) {
      std::vector<android::encoding::ByteView> legacy;
      for (const std::string& b : s.bytes) {
        if (!IsUtf8(b)) legacy.push_back({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
      }
      ++westernTotal;
      const auto page = android::encoding::ChooseCodePage(legacy.data(), legacy.size());
      if (android::encoding::Info(page).family != android::encoding::Family::kLatin) ++westernNonLatin;
    }
    if (showFailures && !s.heldOut && !Right(s, got[0])) {
      failures.push_back(s.label + (s.cut ? " cut" : "") +
                         ": " + Join(s.expected) + "  =>  " + Join(got[0]));
    }
  }

  // Time per tag: every sample, kTimingRounds times per pass, per method; the best pass counts.
  double microsPerTag[3];
  size_t sink = 0;
  for (int m = 0; m < 3; ++m) {
    microsPerTag[m] = 1e30;
    for (int pass = 0; pass < kTimingPasses; ++pass) {
      const auto start = Clock::now();
      for (int r = 0; r < kTimingRounds; ++r) {
        for (const Sample& s : samples) {
          sink += (m == 0 ? RunDetector(s) : m == 1 ? RunIcuDetector(s) : RunWindows1252(s)).size();
        }
      }
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      microsPerTag[m] = std::min(microsPerTag[m], us / (static_cast<double>(samples.size()) * kTimingRounds));
    }
  }

  // ASCII and UTF-8 tags: the corpus as written (UTF-8), through the detector.
  const uint64_t callsBefore = android::encoding::IcuCallCount();
  double utf8Us = 1e30;
  for (int pass = 0; pass < kTimingPasses; ++pass) {
    const auto utf8Start = Clock::now();
    for (int r = 0; r < kTimingRounds; ++r) {
      for (const Tag& tag : tags) {
        Sample s;
        s.bytes = tag.values;
        sink += RunDetector(s).size();
      }
    }
    utf8Us = std::min(utf8Us, std::chrono::duration<double, std::micro>(Clock::now() - utf8Start).count() /
                                  (static_cast<double>(tags.size()) * kTimingRounds));
  }
  const uint64_t utf8Calls = android::encoding::IcuCallCount() - callsBefore;
  const size_t utf8Runs = tags.size() * kTimingRounds * kTimingPasses;

  printf("Corpus: %zu tags (%zu held out), %zu samples with legacy bytes, %d tag/code page pairs "
         "skipped (a character the code page lacks)\n\n", tags.size(), heldOut.size(), samples.size(),
         unencodable);
  for (int h = 0; h < 2; ++h) {
    printf("%s\n", h ? "HELD-OUT PART (never tuned on)" : "DEVELOPMENT PART");
    printf("  %-22s %5s   %7s   %7s   %7s\n", "code page", "tags", "ours", "ucsdet", "cp1252");
    for (const auto& [label, score] : byPage[h]) PrintRow(label.c_str(), score);
    PrintRow("all whole values", whole[h]);
    PrintRow("30-byte cuts", cuts[h]);
    PrintRow("everything", overall[h]);
    printf("\n");
  }
  printf("Western European (windows-1252) tags read as a non-Latin code page: %d of %d\n", westernNonLatin,
         westernTotal);
  printf("Time per legacy tag (whole cycle: make, add, convert, read; best of %d passes): ours %.2f us, "
         "ucsdet %.2f us, cp1252 %.2f us\n", kTimingPasses, microsPerTag[0], microsPerTag[1], microsPerTag[2]);
  printf("First legacy run of the process (builds the decoding tables): %.0f us\n", firstRunUs);
  printf("ASCII/UTF-8 tags (the corpus as written): %.2f us per tag, %llu ICU calls over %zu runs\n", utf8Us,
         static_cast<unsigned long long>(utf8Calls), utf8Runs);
  for (const std::string& f : failures) printf("FAIL %s\n", f.c_str());
  ucsdet_close(gIcuDetector);
  return sink == 0 ? 1 : 0;
}
