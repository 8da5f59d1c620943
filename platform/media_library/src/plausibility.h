// Judges how plausible the text is that one code page decodes from a sample of legacy values.
#pragma once

#include <cstddef>
#include <cstdint>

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
};

// Decodes every value with `page` and scores the text: letters of the code page's own scripts,
// weighted by how common they are, count for it; symbols, box drawing, control and private-use
// characters, words mixing scripts, case changes inside a word, runs of accented letters and letter
// sets no language uses count against it. `highBytes` is the number of bytes above 0x7F in the
// values. Judging stops early, with decodable false, once the score can no longer reach `floor`.
// Needs EnsureTables() for the values' bytes, EnsureLetterTables() and EnsureCommonCharacters().
Judgement Judge(CodePage page, const ByteView* values, size_t count, size_t highBytes, float floor);

// The most character `c` can add to the score Judge gives `page`, whatever surrounds it: what it is
// worth alone, plus the word bonus it may earn. Every other rule only takes away, apart from
// DefaultPreference, so the sum over a sample's characters plus that bounds Judge's score.
// Same preconditions as Judge.
float MaxGain(CodePage page, const DecodedChar& c);

// What `page` gains for being the standard's own choice, whatever the text.
float DefaultPreference(CodePage page);

}  // namespace encoding
}  // namespace android
