#include "encoding_choice.h"

#include <vector>

#include "common_characters.h"
#include "letters.h"

namespace android {
namespace encoding {

namespace {

// Judging more text than this changes no choice but costs time: a long value (a frame can hold
// megabytes) is judged on its start, and values past the budget are not judged at all.
constexpr size_t kMaxSampleBytes = 4096;

// The most each byte 0x80..0xFF can add to the score of each single-byte code page (MaxGain of the
// character it stands for; 0 for the multi-byte pages). Byte-major, so that the bounds of all pages
// grow together, a vector of them per byte. Built once, with the tables it reads.
struct SingleByteGains {
  float gain[128][kCodePageCount];
};

SingleByteGains BuildGains() {
  SingleByteGains gains{};
  const uint64_t noLeads[2] = {0, 0};  // the single-byte tables are all it reads
  EnsureTables(noLeads);
  EnsureLetterTables();  // MaxGain classifies the characters
  EnsureCommonCharacters();
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage page = static_cast<CodePage>(i);
    if (Info(page).multiByte) continue;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      const DecodedChar c = DecodeChar(page, &byte, 1);
      gains.gain[b - 0x80][i] = c.valid ? MaxGain(page, c) : 0.0f;
    }
  }
  return gains;
}

const SingleByteGains& Gains() {
  static const SingleByteGains kGains = BuildGains();
  return kGains;
}

// The highest score Judge can give each single-byte page for a sample with count[b - 0x80] bytes b.
void SingleByteBounds(const uint64_t present[2], const uint32_t count[128], float bounds[kCodePageCount]) {
  const SingleByteGains& gains = Gains();
  for (size_t i = 0; i < kCodePageCount; ++i) bounds[i] = DefaultPreference(static_cast<CodePage>(i));
  for (unsigned word = 0; word < 2; ++word) {
    for (uint64_t bits = present[word]; bits != 0; bits &= bits - 1) {
      const unsigned b = word * 64 + static_cast<unsigned>(__builtin_ctzll(bits));
      const float n = static_cast<float>(count[b]);
      for (size_t i = 0; i < kCodePageCount; ++i) bounds[i] += gains.gain[b][i] * n;
    }
  }
}

// Sums of floats in another order differ in the last bits: a bound must beat a score by more.
constexpr float kBoundSlack = 1e-3f;

}  // namespace

CodePage ChooseCodePage(const ByteView* allValues, size_t allCount) {
  const ByteView* values = allValues;
  size_t count = allCount;
  size_t total = 0;
  for (size_t v = 0; v < allCount; ++v) total += allValues[v].size;
  std::vector<ByteView> sample;
  if (total > kMaxSampleBytes) {
    sample.resize(allCount);
    size_t budget = kMaxSampleBytes;
    count = 0;
    for (size_t v = 0; v < allCount && budget > 0; ++v) {
      const size_t n = allValues[v].size < budget ? allValues[v].size : budget;
      sample[count++] = ByteView{allValues[v].data, n};  // a character cut here counts as cut
      budget -= n;
    }
    values = sample.data();
  }
  EnsureLetterTables();
  EnsureCommonCharacters();
  uint64_t present[2] = {0, 0};  // bytes 0x80..0xFF that occur in the sample
  uint32_t byteCount[128] = {};   // and how often
  size_t highBytes = 0;
  for (size_t v = 0; v < count; ++v) {
    for (size_t i = 0; i < values[v].size; ++i) {
      const unsigned b = values[v].data[i];
      if (b < 0x80) continue;
      present[(b - 0x80) / 64] |= uint64_t{1} << ((b - 0x80) % 64);
      ++byteCount[b - 0x80];
      ++highBytes;
    }
  }
  EnsureTables(present);
  float bounds[kCodePageCount];
  SingleByteBounds(present, byteCount, bounds);
  CodePage best = CodePage::kWindows1252;
  bool found = false;
  float bestScore = 0.0f;
  // The multi-byte pages first: they fail fast on text that is not theirs, and when the text is
  // theirs their score lets the single-byte readings stop early. Ties still go to the earlier page
  // of the list (windows-1252 first).
  constexpr size_t kFirstMultiByte = static_cast<size_t>(CodePage::kGb18030);
  for (size_t n = 0; n < kCodePageCount; ++n) {
    const size_t i = (kFirstMultiByte + n) % kCodePageCount;
    const CodePage page = static_cast<CodePage>(i);
    if (!CanDecodeAlone(page, present)) continue;
    // KOI8-U after KOI8-R, ISO-8859-2 after windows-1250, ISO-8859-7 after windows-1253: where the
    // sample's bytes read alike, the later page scores the same and loses the tie anyway.
    const bool variant = page == CodePage::kIso8859_2 || page == CodePage::kKoi8U || page == CodePage::kIso8859_7;
    if (variant && SameSingleBytes(static_cast<CodePage>(i - 1), page, present)) continue;
    // A single-byte reading whose every character at its best cannot reach the best score so far
    // loses without being judged.
    if (found && !Info(page).multiByte && bounds[i] + kBoundSlack < bestScore) continue;
    const Judgement j = Judge(page, values, count, highBytes, found ? bestScore : -1e30f);
    if (!j.decodable) continue;
    if (!found || j.score > bestScore || (j.score == bestScore && page < best)) {
      best = page;
      bestScore = j.score;
      found = true;
    }
  }
  return best;
}

}  // namespace encoding
}  // namespace android
