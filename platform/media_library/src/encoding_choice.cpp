#include "encoding_choice.h"

#include <algorithm>
#include <limits>

#include "common_characters.h"
#include "letters.h"

namespace android {
namespace encoding {
namespace {

// Judging more text than this changes no choice but costs time: a long value (a frame can hold
// megabytes) is judged on its start, and values past the budget are not judged at all.
constexpr size_t kMaxSampleBytes = 4096;

// Letter-pair evidence, in half bits, that another Latin page must have over windows-1252 to win
// step 4: the burden of proof lies on leaving the most common legacy page.
constexpr int kLeaveWindows1252 = 10;

// How much more plausible a well-formed UTF-8 value of a legacy tag must read as legacy text than as
// UTF-8 to be converted with the tag's other values.
constexpr float kLegacyOverUtf8 = 1.0f;
// A UTF-8 reading in another script than the one the tag's legacy values are read in is less
// plausible: tags are mostly in one language.
constexpr float kOtherScriptInTag = -1.0f;

static_assert(CodePage::kWindows1252 == CodePage{0}, "windows-1252 wins ties: it is listed first");

// The sample: the values cut to kMaxSampleBytes in all (a character cut there counts as cut).
struct Sample {
  const ByteView* values;
  size_t count;
  std::vector<ByteView> cut;
  uint64_t present[2] = {0, 0};  // bytes 0x80..0xFF that occur, bit b - 0x80
  uint32_t byteCount[128] = {};  // and how often
  size_t highBytes = 0;
  size_t total = 0;  // bytes
  size_t judged = 0;  // the values up to the last with a byte above 0x7F: ASCII ones score nothing
};

void TakeSample(const ByteView* values, size_t count, Sample* s) {
  s->values = values;
  s->count = count;
  for (size_t v = 0; v < count; ++v) s->total += values[v].size;
  if (s->total > kMaxSampleBytes) {
    size_t budget = kMaxSampleBytes;
    for (size_t v = 0; v < count && budget > 0; ++v) {
      const size_t n = values[v].size < budget ? values[v].size : budget;
      s->cut.push_back(ByteView{values[v].data, n});
      budget -= n;
    }
    s->values = s->cut.data();
    s->count = s->cut.size();
    s->total = kMaxSampleBytes - budget;
  }
  for (size_t v = 0; v < s->count; ++v) {
    for (size_t i = 0; i < s->values[v].size; ++i) {
      const unsigned b = s->values[v].data[i];
      if (b < 0x80) continue;
      s->judged = v + 1;
      s->present[(b - 0x80) / 64] |= uint64_t{1} << ((b - 0x80) % 64);
      ++s->byteCount[b - 0x80];
      ++s->highBytes;
    }
  }
  EnsureLetterTables();
  EnsureCommonCharacters();
  EnsureTables();
}

// Step 4's evidence for `page`: the letter pairs of its reading by the best of its languages, and
// at half weight how well its languages fit the sample's words of ASCII letters.
int LetterPairEvidence(CodePage page, const Sample& s, const AsciiWords& asciiWords, int* language) {
  LetterPairs pairs(LanguagesOf(page));
  for (size_t v = 0; v < s.count; ++v) {
    const ByteView& value = s.values[v];
    if (std::all_of(value.data, value.data + value.size, [](uint8_t b) { return b < 0x80; })) continue;
    for (size_t i = 0; i < value.size; ++i) pairs.add(DecodeChar(page, value.data + i, 1).cp);
    pairs.endValue();
  }
  return pairs.score(language) + asciiWords.fit(LanguagesOf(page)) / 2 +
         (page == CodePage::kWindows1252 ? kLeaveWindows1252 : 0);
}

// Step 4: the Latin page whose reading its languages explain best; ties by step 3's score (the
// letter pairs leave out short words, which it judges), then by rank.
CodePage ChooseLatinPage(const Sample& s, Explanation* explanation) {
  CodePage best = CodePage::kWindows1252;
  int bestEvidence = 0;
  bool found = false;
  bool bestJudged = false;  // bestScore holds step 3's score of `best`
  float bestScore = 0.0f;
  AsciiWords asciiWords;
  for (size_t v = 0; v < s.count; ++v) asciiWords.add(s.values[v].data, s.values[v].size);
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    if (Info(page).family != Family::kLatin || !CanDecodeAlone(page, s.present)) continue;
    int language = -1;
    const int evidence = LetterPairEvidence(page, s, asciiWords, &language);
    if (explanation) {
      PageVerdict& v = explanation->pages[i];
      v.latinRound = true;
      v.letterPairs = evidence;
      v.language = language;
    }
    if (!found || evidence > bestEvidence) {
      best = page;
      bestEvidence = evidence;
      found = true;
      bestJudged = false;
    } else if (evidence == bestEvidence) {
      if (!bestJudged) bestScore = Judge(best, s.values, s.judged, s.highBytes).score;
      bestJudged = true;
      const float score = Judge(page, s.values, s.judged, s.highBytes).score;
      if (score > bestScore) {
        best = page;
        bestScore = score;
      }
    }
  }
  return best;
}

// Float sums in another order differ in the last bits: a bound must miss the floor by more.
constexpr float kBoundSlack = 1e-3f;

// The first shortcut: a single-byte page that reads the sample's bytes as an earlier page with the
// same scoring data does (KOI8-U as KOI8-R, ISO-8859-2 as windows-1250, ISO-8859-7 as windows-1253
// on most text) scores the same, and loses the tie; it is not judged. ExplainCodePage judges it,
// and the accuracy benchmark checks that both choose alike.
// The second shortcut: a single-byte reading whose every character at its best (MaxGain) cannot
// reach the best score so far loses without being judged.
struct SingleByteGains {
  float gain[kCodePageCount][128];  // MaxGain of the character each byte 0x80..0xFF stands for
};

const SingleByteGains& Gains() {
  static const SingleByteGains kGains = [] {
    SingleByteGains gains{};
    for (size_t i = 0; i < kCodePageCount; ++i) {
      const CodePage page = static_cast<CodePage>(i);
      if (Info(page).multiByte) continue;
      for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        const DecodedChar c = DecodeChar(page, &byte, 1);
        gains.gain[i][b - 0x80] = c.valid ? MaxGain(page, c) : 0.0f;
      }
    }
    return gains;
  }();
  return kGains;
}

bool CannotReach(CodePage page, const Sample& s, float floor) {
  if (Info(page).multiByte) return false;
  const float* gain = Gains().gain[static_cast<size_t>(page)];
  float bound = DefaultPreference(page);
  for (unsigned word = 0; word < 2; ++word) {
    for (uint64_t bits = s.present[word]; bits != 0; bits &= bits - 1) {
      const unsigned b = word * 64 + static_cast<unsigned>(__builtin_ctzll(bits));
      bound += gain[b] * static_cast<float>(s.byteCount[b]);
    }
  }
  return bound + kBoundSlack < floor;
}

bool ReadsAsEarlierPage(CodePage page, const Sample& s) {
  const CodePageInfo& info = Info(page);
  if (info.multiByte) return false;
  for (size_t e = 1; e < static_cast<size_t>(page); ++e) {  // windows-1252 alone has a preference
    const CodePage earlier = static_cast<CodePage>(e);
    const CodePageInfo& other = Info(earlier);
    if (other.multiByte || other.family != info.family || LanguagesOf(earlier) != LanguagesOf(page)) continue;
    if (SameSingleBytes(earlier, page, s.present)) return true;
  }
  return false;
}

// Steps 1-3 for one page: its verdict and whether it beats the best so far (a tie goes to the page
// listed first). Without an explanation, judging stops once the page cannot reach the best score.
bool JudgeAgainst(CodePage page, const Sample& s, bool found, CodePage best, float bestScore, float* score,
                  PageVerdict* v) {
  const float floor = v == nullptr && found ? bestScore : -std::numeric_limits<float>::infinity();
  if (v == nullptr && (ReadsAsEarlierPage(page, s) || CannotReach(page, s, floor))) return false;
  const Judgement j = CanDecodeAlone(page, s.present)
                          ? Judge(page, s.values, s.judged, s.highBytes, floor, v ? &v->rules : nullptr)
                          : Judgement{false, 0.0f, false};
  if (v) {
    v->page = page;
    v->decodable = j.decodable;
    v->score = j.score;
    v->language = -1;
  }
  *score = j.score;
  if (!j.decodable || j.beaten) return false;
  return !found || j.score > bestScore || (j.score == bestScore && page < best);
}

CodePage Choose(const ByteView* values, size_t count, Explanation* explanation) {
  Sample s;
  TakeSample(values, count, &s);
  if (explanation) explanation->pages.assign(kCodePageCount, PageVerdict{});
  CodePage best = CodePage::kWindows1252;
  float bestScore = 0.0f;
  bool found = false;
  // The order only decides how early readings stop, never the choice. Text mostly above ASCII is
  // likely double-byte: the multi-byte pages first, whose score then stops the single-byte readings
  // early; otherwise the single-byte pages first.
  const bool multiByteFirst = 2 * s.highBytes >= s.total;
  for (bool multiByte : {multiByteFirst, !multiByteFirst}) {
    for (size_t i = 0; i < kCodePageCount; ++i) {
      const CodePage page = static_cast<CodePage>(i);
      if (Info(page).multiByte != multiByte) continue;
      PageVerdict* v = explanation ? &explanation->pages[i] : nullptr;
      float score = 0.0f;
      if (JudgeAgainst(page, s, found, best, bestScore, &score, v)) {
        best = page;
        bestScore = score;
        found = true;
      }
    }
  }
  if (found && Info(best).family == Family::kLatin) best = ChooseLatinPage(s, explanation);
  if (explanation) explanation->chosen = best;
  return best;
}

// The start of a well-formed UTF-8 value that is judged: at most kMaxSampleBytes, cut between
// characters (a frame can hold megabytes, and each is read once per code page).
ByteView Utf8Start(const ByteView& value) {
  if (value.size <= kMaxSampleBytes) return value;
  size_t n = kMaxSampleBytes;
  while (n > 0 && (value.data[n] & 0xC0) == 0x80) --n;  // data[n] exists: n < size
  return ByteView{value.data, n};
}

}  // namespace

CodePage ChooseCodePage(const ByteView* values, size_t count) { return Choose(values, count, nullptr); }

CodePage ChooseCodePageForTag(const ByteView* legacy, size_t legacyCount, const ByteView* utf8, size_t utf8Count,
                              bool* join) {
  for (size_t i = 0; i < utf8Count; ++i) join[i] = false;
  if (utf8Count == 0) return ChooseCodePage(legacy, legacyCount);
  std::vector<ByteView> all(legacy, legacy + legacyCount);
  all.insert(all.end(), utf8, utf8 + utf8Count);
  const CodePage together = ChooseCodePage(all.data(), all.size());  // builds the tables all need
  all.resize(legacyCount);
  for (size_t i = 0; i < utf8Count; ++i) {
    const ByteView value = Utf8Start(utf8[i]);
    size_t highBytes = 0;
    for (size_t k = 0; k < value.size; ++k) highBytes += value.data[k] >= 0x80 ? 1 : 0;
    const Judgement j = Judge(together, &value, 1, highBytes);
    Family family = Family::kLatin;
    float asUtf8 = JudgeUtf8(value.data, value.size, &family);
    if (family != Info(together).family) asUtf8 += kOtherScriptInTag;
    join[i] = j.decodable && j.score > asUtf8 + kLegacyOverUtf8;
    if (join[i]) all.push_back(utf8[i]);
  }
  return ChooseCodePage(all.data(), all.size());
}

CodePage ExplainCodePage(const ByteView* values, size_t count, Explanation* explanation) {
  return Choose(values, count, explanation);
}

}  // namespace encoding
}  // namespace android
