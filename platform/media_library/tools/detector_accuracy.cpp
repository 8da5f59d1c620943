// Encodes every tag of the corpus into the code pages its language was written in, runs the bytes
// through the detector, ICU's charset detector alone and plain windows-1252 decoding (and Google's
// compact_enc_det when built with ID3P_CED_DIR), and prints tag-level accuracy (a tag is right when
// every value is) and time per tag, side by side.
//
// ID3v1-style cuts: every value longer than 30 bytes is cut to 30. The expected value is the true
// code page's decoding of the cut bytes; a character cut in two is expected as U+FFFD, and the
// whole characters alone (without U+FFFD) are accepted too.
//
// Confidence: every sample's pages are weighed (page_evidence.h); the page decided must be the page the
// detector chooses, and each part gets a reliability table: per band of confidence, the samples and
// the share whose decided page gives the expected values. --fit prints the posterior sharpness that
// gives the development part's right pages the highest likelihood, and the development part's
// accuracy and that likelihood for a range of prior strengths. --ablate prints the development
// part's accuracy with each term of the model (text_model.h) and the prior switched off in turn.
//
// Usage: detector_accuracy [corpus-dir] [--failures] [--no-timing] [--gate MISSES] [--fit] [--ablate]
//   --failures   lists the development tags missed; held-out ones are never listed, so that nothing
//                is tuned on them
//   --gate FILE  fails (exit 1) when a development sample is missed that FILE does not list (one
//                "row[ cut]<TAB>values joined by ' | '" per line); lists the ones fixed
//
// Corpus languages: those of platform/media_library/data/code_pages.tsv, or LANG@PAGE for text of
// LANG written in PAGE.
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>  // strcasecmp
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_choice.h"
#include "text_model.h"
#include "icu_usage.h"
#include "media_library/character_encoding_detector.h"
#include "media_library/page_evidence.h"
#include "utf8/utf8.h"
#ifdef ID3P_WITH_CED
#include "ced/ced_guess.h"  // Google's compact_enc_det, a fourth column when the benchmark is built with it
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kId3v1FieldBytes = 30;
constexpr int kTimingPasses = 7;  // time is the best pass: the least disturbed by other load
constexpr int kTimingRounds = 4;  // rounds over every sample in one pass
#ifdef ID3P_WITH_CED
constexpr int kMethods = 4;  // ours, ucsdet, windows-1252, compact_enc_det
#else
constexpr int kMethods = 3;
#endif

struct Tag {
  std::string language;
  std::vector<std::string> values;  // UTF-8
  bool heldOut;
};

struct CodePageUse {
  std::string label;                   // as the tables print it and the corpus names it after '@'
  std::string encoder;                 // ICU converter a tagger of that language wrote with
  std::vector<std::string> languages;  // whose taggers wrote it
};

// The code pages a corpus line may name: the detector's table of pages
// (platform/media_library/data/code_pages.tsv: its "written", "encoder" and "languages" columns),
// and ISO-8859-1, which Western taggers wrote too and the detector reads as windows-1252.
const std::vector<CodePageUse>& Pages() {
  static const std::vector<CodePageUse> kPages = [] {
    std::vector<CodePageUse> pages;
    std::ifstream in(ID3P_CODE_PAGES_TABLE);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> fields;
      std::stringstream row(line);
      for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
      if (std::exchange(header, false) || fields.size() != 11) continue;
      CodePageUse use{fields[6], fields[7], {}};
      std::stringstream languages(fields[9]);
      for (std::string code; languages >> code;) use.languages.push_back(code);
      pages.push_back(use);
    }
    if (pages.empty()) fprintf(stderr, "no code pages in %s\n", ID3P_CODE_PAGES_TABLE);
    pages.push_back(CodePageUse{"ISO-8859-1", "ISO-8859-1", {}});
    return pages;
  }();
  return kPages;
}

// The code pages each language's tags were written in, in the table's order; empty for a language
// no page lists. LANG@PAGE is LANG written in PAGE ("ja@gbk": Japanese as Chinese sites published it,
// kana from GB2312, kanji in their GBK forms).
std::vector<std::string> PageLabelsOf(const std::string& language) {
  std::vector<std::string> labels;
  const size_t at = language.find('@');
  for (const CodePageUse& use : Pages()) {
    const bool named = at != std::string::npos && strcasecmp(use.label.c_str(), language.c_str() + at + 1) == 0;
    const bool writes = at == std::string::npos &&
                        std::find(use.languages.begin(), use.languages.end(), language) != use.languages.end();
    if (named || writes) labels.push_back(use.label);
  }
  return labels;
}

const char* EncoderOf(const std::string& label) {
  for (const CodePageUse& use : Pages()) {
    if (label == use.label) return use.encoder.c_str();
  }
  return nullptr;
}

// The row a sample counts in: its code page, and the language too where that page is not the
// language's own (ja@gbk counts as "GBK ja").
std::string RowOf(const std::string& language, const std::string& label) {
  return language.find('@') == std::string::npos ? label : label + " " + language.substr(0, language.find('@'));
}

bool IsWestern(const std::string& label) { return label == "windows-1252" || label == "ISO-8859-1"; }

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
  std::string row;    // the row of the tables it counts in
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

#ifdef ID3P_WITH_CED
// compact_enc_det's guess over the legacy values together, used for all of them, as ucsdet's.
std::vector<std::string> RunCed(const Sample& s) {
  std::vector<std::string> out = s.bytes;
  std::vector<std::string> legacy;
  for (const std::string& v : s.bytes) {
    if (!IsUtf8(v)) legacy.push_back(v);
  }
  if (legacy.empty()) return out;
  const bench::CedGuess guess = bench::GuessWithCed(legacy);
  if (guess.converter == nullptr) return out;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(guess.converter, &error);
  if (U_FAILURE(error)) return out;
  for (std::string& v : out) {
    if (!IsUtf8(v)) Decode(converter, std::string(v), &v);
  }
  ucnv_close(converter);
  return out;
}
#endif

std::vector<std::string> RunMethod(int m, const Sample& s) {
  switch (m) {
    case 0: return RunDetector(s);
    case 1: return RunIcuDetector(s);
    case 2: return RunWindows1252(s);
#ifdef ID3P_WITH_CED
    case 3: return RunCed(s);
#endif
    default: return {};
  }
}

struct Score {
  int total = 0;
  int right[kMethods] = {};
};

void PrintRow(const char* name, const Score& s) {
  if (s.total == 0) return;
  printf("  %-22s %5d", name, s.total);
  for (int m = 0; m < kMethods; ++m) printf("   %6.1f%%", 100.0 * s.right[m] / s.total);
  printf("\n");
}

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

// The identity of a sample in the list of accepted misses: its row, cut or whole, and its text.
std::string MissKey(const Sample& s) { return s.row + (s.cut ? " cut" : "") + "\t" + Join(s.expected); }

std::set<std::string> ReadAcceptedMisses(const std::string& path, bool* ok) {
  std::set<std::string> misses;
  std::ifstream in(path);
  *ok = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') misses.insert(line);
  }
  return misses;
}

// One sample's weighed pages: the bits of each page that decodes, whether its reading is right, and
// what Decide made of them.
struct Weighed {
  bool heldOut;
  std::vector<double> bits;  // prior + likelihood of each page that decodes
  std::vector<bool> right;   // its reading gives the expected values
  double confidence;
  bool decidedRight;
  double rightShare = 0;  // the posterior of the pages whose reading is right
};

Weighed Weigh(const Sample& s, const std::vector<std::string_view>& values) {
  namespace enc = android::encoding;
  const std::vector<enc::PageEvidence> evidence = enc::WeighPages(values.data(), values.size());
  const enc::PageGuess guess = enc::Decide(evidence);
  Weighed w{s.heldOut, {}, {}, guess.confidence, false};
  for (const enc::PageEvidence& e : evidence) {
    if (!e.decodes) continue;
    bool right = true;
    for (size_t i = 0; i < s.bytes.size() && right; ++i) {
      if (IsUtf8(s.bytes[i])) continue;
      std::string utf8;
      enc::ConvertFromPage(e.page, s.bytes[i], &utf8);
      right = utf8 == s.expected[i] || utf8 == s.alternative[i];
    }
    w.bits.push_back(e.priorBits + e.likelihoodBits);
    w.right.push_back(right);
    if (e.page == guess.page) w.decidedRight = right;
  }
  const double top = w.bits.empty() ? 0 : *std::max_element(w.bits.begin(), w.bits.end());
  double sum = 0;
  for (size_t i = 0; i < w.bits.size(); ++i) {
    const double share = std::exp2(android::encoding::kSharpness * (w.bits[i] - top));
    sum += share;
    if (w.right[i]) w.rightShare += share;
  }
  if (sum > 0) w.rightShare /= sum;
  return w;
}

void PrintReliability(const std::vector<Weighed>& weighed, bool heldOut) {
  constexpr double kBands[] = {0, 0.5, 0.8, 0.9, 0.95, 0.99, 0.999, 1.0001};
  constexpr size_t kBandCount = sizeof(kBands) / sizeof(kBands[0]) - 1;
  int samples[kBandCount] = {}, right[kBandCount] = {};
  int all = 0, sure = 0, sureRight = 0;
  for (const Weighed& w : weighed) {
    if (w.heldOut != heldOut || w.bits.empty()) continue;
    ++all;
    size_t band = 0;
    while (band + 1 < kBandCount && w.confidence >= kBands[band + 1]) ++band;
    ++samples[band];
    right[band] += w.decidedRight ? 1 : 0;
    if (w.confidence >= 0.99) {
      ++sure;
      sureRight += w.decidedRight ? 1 : 0;
    }
  }
  printf("  Reliability (confidence of the page decided: samples, share right)\n");
  for (size_t b = 0; b < kBandCount; ++b) {
    if (samples[b] == 0) continue;
    printf("    %5.3f - %5.3f   %5d   %6.1f%%\n", kBands[b], std::min(kBands[b + 1], 1.0), samples[b],
           100.0 * right[b] / samples[b]);
  }
  printf("  At confidence >= 0.99: %.2f%% right, %d of %d legacy samples (%.1f%%)\n",
         sure ? 100.0 * sureRight / sure : 0.0, sure, all, all ? 100.0 * sure / all : 0.0);
}

// The sharpness k of P(page) proportional to 2^(k * bits) that maximises the development part's
// log-likelihood of its right pages.
void FitSharpness(const std::vector<Weighed>& weighed) {
  double bestK = 0, bestLogLikelihood = -1e300;
  for (double k = 0.02; k < 20; k *= 1.02) {
    double logLikelihood = 0;
    for (const Weighed& w : weighed) {
      if (w.heldOut || w.bits.empty()) continue;
      const double top = *std::max_element(w.bits.begin(), w.bits.end());
      double sum = 0, rightSum = 0;
      for (size_t i = 0; i < w.bits.size(); ++i) {
        const double share = std::exp2(k * (w.bits[i] - top));
        sum += share;
        if (w.right[i]) rightSum += share;
      }
      if (rightSum > 0) logLikelihood += std::log2(rightSum / sum);
    }
    if (logLikelihood > bestLogLikelihood) {
      bestLogLikelihood = logLikelihood;
      bestK = k;
    }
  }
  printf("Posterior sharpness fitted on the development part: %.3f (log-likelihood %.1f bits)\n", bestK,
         bestLogLikelihood);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ID3P_DETECTOR_CORPUS_DIR;
  bool showFailures = false;
  bool timing = true;
  std::string gatePath;
  bool fit = false, ablate = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--failures") == 0) {
      showFailures = true;
    } else if (strcmp(argv[i], "--no-timing") == 0) {
      timing = false;
    } else if (strcmp(argv[i], "--fit") == 0) {
      fit = true;
    } else if (strcmp(argv[i], "--ablate") == 0) {
      ablate = true;
    } else if (strcmp(argv[i], "--gate") == 0 && i + 1 < argc) {
      gatePath = argv[++i];
    } else if (argv[i][0] == '-') {
      fprintf(stderr,
              "usage: detector_accuracy [corpus-dir] [--failures] [--no-timing] [--gate MISSES] [--fit] [--ablate]\n");
      return 2;
    } else {
      dir = argv[i];
    }
  }
  std::vector<Tag> tags = ReadCorpus(dir + "/corpus_dev.tsv", false);
  std::vector<Tag> heldOut = ReadCorpus(dir + "/corpus_heldout.tsv", true);
  const size_t devTags = tags.size();
  tags.insert(tags.end(), heldOut.begin(), heldOut.end());
  if (devTags == 0) {
    fprintf(stderr, "no development corpus in %s\n", dir.c_str());
    return 1;
  }

  // Encode: whole values, and the ID3v1 cut of every tag that has a value past 30 bytes.
  std::vector<Sample> samples;
  int unencodable = 0;
  std::map<std::string, int> unknownLanguages;
  for (const Tag& tag : tags) {
    const std::vector<std::string> labels = PageLabelsOf(tag.language);
    if (labels.empty()) ++unknownLanguages[tag.language];
    for (const std::string& label : labels) {
      const char* encoder = EncoderOf(label);
      Sample s;
      s.label = label;
      s.row = RowOf(tag.language, label);
      s.western = IsWestern(label);
      s.heldOut = tag.heldOut;
      s.cut = false;
      bool ok = true;
      for (const std::string& v : tag.values) {
        std::string bytes;
        if (!Encode(encoder, v, &bytes)) ok = false;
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
      UConverter* truth = ucnv_open(encoder, &error);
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
  Score overall[2], cuts[2], whole[2], western[2];
  std::vector<std::string> failures;
  std::set<std::string> devMisses;
  int decideDiffers = 0;    // samples where Decide's page is not the detector's choice
  std::vector<Weighed> weighed;
  std::vector<std::vector<std::string_view>> sampleViews;  // each sample's values, as weighed
  for (const Sample& s : samples) {
    std::vector<android::encoding::ByteView> legacy;
    for (const std::string& b : s.bytes) {
      if (!IsUtf8(b)) legacy.push_back({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
    }
    for (const std::string& b : s.bytes) {  // the ASCII values after them, as the detector passes them
      if (android::Utf8SkipAscii(reinterpret_cast<const uint8_t*>(b.data()), b.size(), 0) == b.size()) {
        legacy.push_back({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
      }
    }
    const android::encoding::CodePage choice = android::encoding::ChooseCodePage(legacy.data(), legacy.size());
    std::vector<std::string_view> views;
    for (const android::encoding::ByteView& v : legacy) {
      views.emplace_back(reinterpret_cast<const char*>(v.data), v.size);
    }
    weighed.push_back(Weigh(s, views));
    sampleViews.push_back(views);
    {
      const android::encoding::PageGuess guess = android::encoding::Decide(
          android::encoding::WeighPages(views.data(), views.size()));
      const char* chosen = android::encoding::Info(choice).icuName;
      if (guess.page != nullptr && strcmp(guess.page, chosen) != 0) ++decideDiffers;
    }
    std::vector<std::string> got[kMethods];
    for (int m = 0; m < kMethods; ++m) got[m] = RunMethod(m, s);
    const int h = s.heldOut ? 1 : 0;
    Score* rows[] = {&overall[h], s.cut ? &cuts[h] : &whole[h], s.cut ? nullptr : &byPage[h][s.row],
                     s.western ? &western[h] : nullptr};
    for (Score* row : rows) {
      if (row == nullptr) continue;
      ++row->total;
      for (int m = 0; m < kMethods; ++m) row->right[m] += Right(s, got[m]) ? 1 : 0;
    }
    if (!s.heldOut && !Right(s, got[0])) {
      devMisses.insert(MissKey(s));
      if (showFailures) {
        failures.push_back(s.row + (s.cut ? " cut" : "") + ": " + Join(s.expected) + "  =>  " + Join(got[0]));
      }
    }
  }

  printf("Corpus: %zu tags (%zu held out), %zu samples with legacy bytes, %d tag/code page pairs "
         "skipped (a character the code page lacks)\n", tags.size(), heldOut.size(), samples.size(),
         unencodable);
  for (const auto& [language, n] : unknownLanguages) {
    printf("Skipped %d tags of unknown language \"%s\"\n", n, language.c_str());
  }
  printf("\n");
  int status = 0;
  // The held-out part comes last, so that output cut at its heading keeps everything else.
  auto printPart = [&](int h) {
    printf("%s\n", h ? "HELD-OUT PART (never tuned on)" : "DEVELOPMENT PART");
    printf("  %-22s %5s   %7s   %7s   %7s", "code page", "tags", "ours", "ucsdet", "cp1252");
    if (kMethods > 3) printf("   %7s", "CED");
    printf("\n");
    for (const auto& [label, score] : byPage[h]) PrintRow(label.c_str(), score);
    PrintRow("all whole values", whole[h]);
    PrintRow("30-byte cuts", cuts[h]);
    PrintRow("everything", overall[h]);
    if (western[h].total > 0) {
      printf("  Western (windows-1252, ISO-8859-1) samples read otherwise: %d of %d",
             western[h].total - western[h].right[0], western[h].total);
      if (kMethods > 3) printf(" (CED: %d)", western[h].total - western[h].right[kMethods - 1]);
      printf("\n");
    }
    PrintReliability(weighed, h == 1);
    printf("\n");
  };
  printPart(0);
  for (const std::string& f : failures) printf("FAIL %s\n", f.c_str());
  printf("Samples whose decided page (page_evidence.h) is not the detector's choice: %d\n", decideDiffers);
  if (fit) FitSharpness(weighed);
  if (fit || ablate) {
    // Development samples weighed again with the model changed: the share decided right, and the
    // log-likelihood of the right pages at the posterior's sharpness.
    auto rerun = [&](const char* name) {
      int right = 0, all = 0, western = 0, westernWrong = 0;
      double logLikelihood = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].heldOut) continue;
        const Weighed w = Weigh(samples[i], sampleViews[i]);
        ++all;
        right += w.decidedRight ? 1 : 0;
        if (samples[i].western) {
          ++western;
          westernWrong += w.decidedRight ? 0 : 1;
        }
        logLikelihood += std::log2(std::max(w.rightShare, 1e-300));
      }
      printf("  %-34s %6.2f%%  Western read otherwise %d of %d  log-likelihood %.1f bits\n", name,
             100.0 * right / all, westernWrong, western, logLikelihood);
    };
    if (fit) {
      printf("Prior strength (development part):\n");
      for (double strength : {0.0, 0.5, 1.0, 1.5, 2.0, 3.0}) {
        android::encoding::SetPriorStrengthForBenchmark(strength);
        char name[64];
        snprintf(name, sizeof(name), "strength %.1f", strength);
        rerun(name);
      }
      android::encoding::SetPriorStrengthForBenchmark(-1);
    }
    if (ablate) {
      namespace enc = android::encoding;
      printf("Ablation (development part, decided page):\n");
      rerun("the whole model");
      const std::pair<unsigned, const char*> terms[] = {
          {enc::kTermCase, "without the case pattern"},
          {enc::kTermClassShare, "without the class members' shares"},
          {enc::kTermEnglish, "ASCII values without English"},
          {enc::kTermLanguageShare, "without P(language | page)"},
          {enc::kTermPrior, "without the prior"},
      };
      for (const auto& [term, name] : terms) {
        enc::SetTermsForBenchmark(enc::kAllTerms & ~term);
        rerun(name);
      }
      enc::SetTermsForBenchmark(enc::kAllTerms);
    }
  }
  if (!gatePath.empty()) {
    // The gate: every development miss must be on the accepted list; a fixed one is only reported.
    bool ok = false;
    const std::set<std::string> accepted = ReadAcceptedMisses(gatePath, &ok);
    if (!ok) {
      fprintf(stderr, "cannot read %s\n", gatePath.c_str());
      return 1;
    }
    int added = 0, fixed = 0;
    for (const std::string& miss : devMisses) {
      if (accepted.count(miss) == 0) {
        printf("NEW MISS %s\n", miss.c_str());
        ++added;
      }
    }
    for (const std::string& miss : accepted) {
      if (devMisses.count(miss) == 0) {
        printf("FIXED (remove from the list) %s\n", miss.c_str());
        ++fixed;
      }
    }
    printf("Gate: %zu development misses, %d new, %d fixed, %zu accepted\n", devMisses.size(), added, fixed,
           accepted.size());
    if (added > 0) status = 1;
  }
  printf("\n");

  if (timing) {
    // Time per tag: every sample, kTimingRounds times per pass, per method; the best pass counts.
    double microsPerTag[kMethods];
    size_t sink = 0;
    for (int m = 0; m < kMethods; ++m) {
      microsPerTag[m] = 1e30;
      for (int pass = 0; pass < kTimingPasses; ++pass) {
        const auto start = Clock::now();
        for (int r = 0; r < kTimingRounds; ++r) {
          for (const Sample& s : samples) {
            sink += RunMethod(m, s).size();
          }
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        microsPerTag[m] = std::min(microsPerTag[m], us / (static_cast<double>(samples.size()) * kTimingRounds));
      }
    }
    printf("Time per legacy tag (whole cycle: make, add, convert, read; best of %d passes): ours %.2f us, "
           "ucsdet %.2f us, cp1252 %.2f us", kTimingPasses, microsPerTag[0], microsPerTag[1], microsPerTag[2]);
    if (kMethods > 3) printf(", CED %.2f us", microsPerTag[kMethods - 1]);
    printf("\n");
    printf("First legacy run of the process (builds the decoding tables): %.0f us\n", firstRunUs);
    if (sink == 0) return 1;
  }

  // ASCII and UTF-8 tags: the corpus as written (UTF-8), through the detector, which must not call
  // ICU for them.
  const int passes = timing ? kTimingPasses : 1;
  const uint64_t callsBefore = android::encoding::IcuCallCount();
  double utf8Us = 1e30;
  for (int pass = 0; pass < passes; ++pass) {
    const auto utf8Start = Clock::now();
    for (int r = 0; r < kTimingRounds; ++r) {
      for (const Tag& tag : tags) {
        Sample s;
        s.bytes = tag.values;
        RunDetector(s);
      }
    }
    utf8Us = std::min(utf8Us, std::chrono::duration<double, std::micro>(Clock::now() - utf8Start).count() /
                                  (static_cast<double>(tags.size()) * kTimingRounds));
  }
  const uint64_t utf8Calls = android::encoding::IcuCallCount() - callsBefore;
  const size_t utf8Runs = tags.size() * kTimingRounds * passes;
  printf("ASCII/UTF-8 tags (the corpus as written): %.2f us per tag, %llu ICU calls over %zu runs\n", utf8Us,
         static_cast<unsigned long long>(utf8Calls), utf8Runs);
  ucsdet_close(gIcuDetector);
  printf("\n");
  printPart(1);
  if (utf8Calls != 0 || decideDiffers != 0) status = 1;
  return status;
}
