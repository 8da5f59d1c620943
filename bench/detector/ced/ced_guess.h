// Google's compact_enc_det (CED) as the detector benchmark's competitor: its guess for a tag's legacy
// values, named as an ICU converter, so that its reading is scored end to end like ucsdet's. Built
// only with the benchmark, from sources that bench/detector/ced/fetch-ced unpacks.
#ifndef ID3P_BENCH_DETECTOR_CED_CED_GUESS_H_
#define ID3P_BENCH_DETECTOR_CED_CED_GUESS_H_

#include <string>
#include <vector>

namespace bench {

struct CedGuess {
  const char* cedName;    // CED's own name for the encoding it chose (static storage)
  const char* converter;  // the ICU converter that decodes it, or null when ICU has none
  bool reliable;          // CED's own flag: the choice is at least 2^10 times the runner-up's odds
};

// CED's guess for the values read together: joined with a line break between them, as a page's
// text would be, with no URL, charset, encoding or language hint, in CED's plain-text mode. The
// converter is the one a browser decodes CED's answer with (Latin-1 and ASCII as windows-1252,
// GB2312 as GBK, Shift_JIS as windows-31j, EUC-KR as windows-949, TIS-620 as windows-874, ...),
// under the name the benchmark's table of code pages uses where the page is in it.
CedGuess GuessWithCed(const std::vector<std::string>& values);

}  // namespace bench

#endif  // ID3P_BENCH_DETECTOR_CED_CED_GUESS_H_
