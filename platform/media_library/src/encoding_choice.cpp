#include "encoding_choice.h"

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

static_assert(CodePage::kWindows1252 == CodePage{0}, "windows-1252 wins ties: it is listed first");

// The sample: the values cut to kMaxSampleBytes in all (a character cut there counts as cut).
struct Sample {
  const ByteView* values;
  size_t count;
  std::vector<ByteView> cut;
  uint64_t present[2] = {0, 0};  // bytes 0x80..0xFF that occur, bit b - 0x80
  size_t highBytes = 0;
};

void TakeSample(const ByteView* values, size_t count, Sample* s) {
  s->values = values;
  s->count = count;
  size_t total = 0;
  for (size_t v = 0; v < count; ++v) total += values[v].size;
  if (total > kMaxSampleBytes) {
    size_t budget = kMaxSampleBytes;
    for (size_t v = 0; v < count && budget > 0; ++v) {
      const size_t n = values[v].size < budget ? values[v].size : budget;
      s->cut.push_back(ByteView{values[v].data, n});
      budget -= n;
    }
    s->values = s->cut.data();
    s->count = s->cut.size();
  }
  for (size_t v = 0; v < s->count; ++v) {
    for (size_t i = 0; i < s->values[v].size; ++i) {
      const unsigned b = s->values[v].data[i];
      if (b < 0x80) continue;
      s->present[(b - 0x80) / 64] |= uint64_t{1} << ((b - 0x80) % 64);
      ++s->highBytes;
    }
  }
  EnsureLetterTables();
  EnsureCommonCharacters();
  EnsureTables(s->present);
}

// Step 4's evidence for `page`: the letter pairs of its reading by the best of its languages.
int LetterPairEvidence(CodePage page, const Sample& s, int* language) {
  LetterPairs pairs(LanguagesOf(page));
  for (size_t v = 0; v < s.count; ++v) {
    for (size_t i = 0; i < s.values[v].size; ++i) pairs.add(DecodeChar(page, s.values[v].data + i, 1).cp);
    pairs.endValue();
  }
  return pairs.score(language) + (page == CodePage::kWindows1252 ? kLeaveWindows1252 : 0);
}

// Step 4: the Latin page whose reading its languages explain best; ties by rank.
CodePage ChooseLatinPage(const Sample& s, Explanation* explanation) {
  CodePage best = CodePage::kWindows1252;
  int bestEvidence = 0;
  bool found = false;
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    if (Info(page).family != Family::kLatin || !CanDecodeAlone(page, s.present)) continue;
    int language = -1;
    const int evidence = LetterPairEvidence(page, s, &language);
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
    }
  }
  return best;
}

CodePage Choose(const ByteView* values, size_t count, Explanation* explanation) {
  Sample s;
  TakeSample(values, count, &s);
  if (explanation) explanation->pages.assign(kCodePageCount, PageVerdict{});
  CodePage best = CodePage::kWindows1252;
  float bestScore = 0.0f;
  bool found = false;
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    Trace* trace = explanation ? &explanation->pages[i].rules : nullptr;
    const Judgement j = CanDecodeAlone(page, s.present) ? Judge(page, s.values, s.count, s.highBytes, trace)
                                                         : Judgement{false, 0.0f};
    if (explanation) {
      PageVerdict& v = explanation->pages[i];
      v.page = page;
      v.decodable = j.decodable;
      v.score = j.score;
      v.language = -1;
    }
    if (!j.decodable) continue;
    if (!found || j.score > bestScore) {  // a tie keeps the page listed first
      best = page;
      bestScore = j.score;
      found = true;
    }
  }
  if (found && Info(best).family == Family::kLatin) best = ChooseLatinPage(s, explanation);
  if (explanation) explanation->chosen = best;
  return best;
}

}  // namespace

CodePage ChooseCodePage(const ByteView* values, size_t count) { return Choose(values, count, nullptr); }

CodePage ExplainCodePage(const ByteView* values, size_t count, Explanation* explanation) {
  return Choose(values, count, explanation);
}

}  // namespace encoding
}  // namespace android
