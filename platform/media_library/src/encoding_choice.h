// Chooses one code page for a sample of legacy values.
//
// The policy, in order:
//  1. A candidate code page that cannot decode every value (a byte it does not map, a broken
//     double-byte sequence; a character cut by a value's end excepted) is ruled out.
//  2. Each remaining page's reading gets a plausibility score (plausibility.h): letters of the
//     page's own scripts, weighted by how common they are, count for it; symbols, controls, mixed
//     scripts and letter patterns no language of the page has count against it. A sample of one or
//     two bytes above 0x7F is weak evidence, which the non-Latin pages must overcome.
//  3. The best score wins; ties go to the page listed first (windows-1252 first).
//  4. When a Latin page wins, the Latin pages that decode the sample are compared again by the
//     letter-pair statistics of their languages (letters.h). windows-1252 keeps the choice unless
//     another page's reading is clearly better explained by its languages than windows-1252's
//     reading is by Western European languages. The tag's lower-case words of ASCII letters count
//     too, at half weight: they read alike in every page, and a page whose languages fit them worse
//     than another language does loses the difference. Equal evidence goes to the better score of
//     step 2 (it judges the short words the letter pairs leave out), then to the page listed first.
// With no candidate left, windows-1252. A value of the tag that is well-formed UTF-8 but reads
// clearly better as legacy text of the chosen page than as UTF-8 is taken as legacy text
// (ChooseCodePageForTag); a tag of ASCII and UTF-8 alone is never judged.
#pragma once

#include <cstddef>
#include <vector>

#include "code_page.h"
#include "plausibility.h"

namespace android {
namespace encoding {

// Returns the code page chosen for all `values` together. Only the first few kilobytes of the
// values are judged. ASCII values of the tag may be among them, after the others: they score
// nothing, but their words tell the tag's language (step 4).
CodePage ChooseCodePage(const ByteView* values, size_t count);

// ChooseCodePage for a tag whose run holds, beside the legacy values, values that are well-formed
// UTF-8 with a byte above 0x7F. Such a value may be legacy text whose bytes happen to form UTF-8 (a
// short GBK name): it is judged with the legacy values, and `join[i]` set for each that reads
// clearly more plausibly in the page chosen for them than as UTF-8. The page returned is chosen for
// the legacy values and the joined ones together.
CodePage ChooseCodePageForTag(const ByteView* legacy, size_t legacyCount, const ByteView* utf8, size_t utf8Count,
                              bool* join);

// How one candidate fared.
struct PageVerdict {
  CodePage page;
  bool decodable;
  float score;      // step 2; meaningful when decodable
  Trace rules;      // the rules behind `score`
  bool latinRound;  // took part in step 4
  int letterPairs;  // step 4: evidence in half bits, windows-1252's margin included
  int language;     // step 4: the best-fitting language (LatinLanguageCode), -1 for none
};

struct Explanation {
  std::vector<PageVerdict> pages;  // every candidate, in tie-break order
  CodePage chosen;
};

// The same choice as ChooseCodePage, made without its shortcuts: every candidate is judged in full
// and the verdicts recorded.
CodePage ExplainCodePage(const ByteView* values, size_t count, Explanation* explanation);

}  // namespace encoding
}  // namespace android
