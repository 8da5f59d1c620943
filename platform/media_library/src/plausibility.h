// Judges how plausible the text is that one code page decodes from a sample of legacy values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "code_page.h"

namespace android {
namespace encoding {

struct ByteView {
  const uint8_t* data;
  size_t size;
};

struct Judgement {
  bool decodable;  // every value decodes without error (a character cut at a value's end excepted)
  float score;     // higher is more plausible; comparable between code pages for one sample
  bool beaten;     // judging stopped once the score could no longer reach the floor
};

// One rule's part in a score: its name (the weight's name in plausibility.cpp), what it added in all,
// and how often it applied.
struct Contribution {
  const char* rule;
  float total;
  int count;
};
using Trace = std::vector<Contribution>;

// Decodes every value with `page` and scores the text: letters of the code page's own scripts,
// weighted by how common they are, count for it; symbols, box drawing, control and private-use
// characters, words mixing scripts, case changes inside a word and runs of accented letters count
// against it. `highBytes` is the number of bytes above 0x7F in the values. Judging stops early,
// with `beaten`, once the score can no longer reach `floor` (by default, judging in full). With
// `trace`, every rule's part is recorded there. Needs EnsureTables(), EnsureLetterTables() and
// EnsureCommonCharacters().
Judgement Judge(CodePage page, const ByteView* values, size_t count, size_t highBytes,
                float floor = -std::numeric_limits<float>::infinity(), Trace* trace = nullptr);

// The most character `c` can add to the score Judge gives `page`, whatever surrounds it: what it is
// worth alone, plus the word bonus it may earn. Every other rule only takes away, apart from
// DefaultPreference, so that the sum over a sample's characters plus that bounds Judge's score.
float MaxGain(CodePage page, const DecodedChar& c);
float DefaultPreference(CodePage page);

// The plausibility of well-formed UTF-8 text read as UTF-8: the best score Judge's rules give its
// characters as the text of any one script family, which is written to `family`. Comparable with
// Judge's scores for the same bytes.
float JudgeUtf8(const uint8_t* data, size_t size, Family* family);

}  // namespace encoding
}  // namespace android
