#include "ced_guess.h"

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>  // exit

#include "compact_enc_det/compact_enc_det.h"
#include "util/encodings/encodings.h"

namespace bench {
namespace {

// The ICU converter for each encoding CED can answer. Names as the benchmark's table has them
// (windows-936, windows-31j, ...) for the pages it encodes into; the nearest ICU converter for the
// others, so that a wrong guess is still decoded and scored rather than dropped.
const char* ConverterOf(Encoding encoding) {
  switch (encoding) {
    case ASCII_7BIT:
    case ISO_8859_1:
    case MSFT_CP1252: return "windows-1252";
    case ISO_8859_15: return "ISO-8859-15";
    case ISO_8859_2: return "ISO-8859-2";
    case MSFT_CP1250: return "windows-1250";
    case ISO_8859_3: return "ISO-8859-3";
    case ISO_8859_4: return "ISO-8859-4";
    case ISO_8859_5: return "ISO-8859-5";
    case ISO_8859_6: return "ISO-8859-6";
    case ISO_8859_7: return "ISO-8859-7";
    case ISO_8859_8:
    case ISO_8859_8_I:
    case HEBREW_VISUAL: return "ISO-8859-8";
    case ISO_8859_9:
    case MSFT_CP1254: return "windows-1254";
    case ISO_8859_10: return "ISO-8859-10";
    case ISO_8859_11:
    case MSFT_CP874: return "windows-874";
    case ISO_8859_13: return "ISO-8859-13";
    case MSFT_CP1253: return "windows-1253";
    case MSFT_CP1255: return "windows-1255";
    case MSFT_CP1256: return "windows-1256";
    case MSFT_CP1257: return "windows-1257";
    case RUSSIAN_CP1251: return "windows-1251";
    case RUSSIAN_KOI8_R: return "KOI8-R";
    case RUSSIAN_KOI8_RU: return "KOI8-U";
    case RUSSIAN_CP866: return "IBM866";
    case CZECH_CP852: return "IBM852";
    case MACINTOSH_ROMAN: return "macintosh";
    case JAPANESE_EUC_JP: return "EUC-JP";
    case JAPANESE_SHIFT_JIS:
    case JAPANESE_CP932:
    case KDDI_SHIFT_JIS:
    case DOCOMO_SHIFT_JIS:
    case SOFTBANK_SHIFT_JIS: return "windows-31j";
    case JAPANESE_JIS:
    case KDDI_ISO_2022_JP:
    case SOFTBANK_ISO_2022_JP: return "ISO-2022-JP";
    case CHINESE_GB:
    case GBK: return "windows-936";
    case GB18030: return "GB18030";
    case HZ_GB_2312: return "HZ";
    case ISO_2022_CN: return "ISO-2022-CN";
    case CHINESE_BIG5:
    case CHINESE_BIG5_CP950: return "windows-950";
    case BIG5_HKSCS: return "Big5-HKSCS";
    case CHINESE_EUC_CN:  // CED's names for EUC-TW
    case CHINESE_EUC_DEC:
    case CHINESE_CNS: return "EUC-TW";
    case KOREAN_EUC_KR: return "windows-949";
    case ISO_2022_KR: return "ISO-2022-KR";
    case UTF8: return "UTF-8";
    case UTF7: return "UTF-7";
    case UTF16BE: return "UTF-16BE";
    case UTF16LE: return "UTF-16LE";
    case UTF32BE: return "UTF-32BE";
    case UTF32LE: return "UTF-32LE";
    default: return nullptr;  // font encodings (Tamil, Devanagari), binary, UTF-8 read twice, unknown
  }
}

// Every converter named above must open: a name ICU does not know would score each tag CED reads so
// as a miss of CED's, silently. Checked once, before the first guess; the benchmark stops on a bad one.
bool EveryConverterOpens() {
  bool ok = true;
  for (int e = 0; e < NUM_ENCODINGS; ++e) {
    const char* name = ConverterOf(static_cast<Encoding>(e));
    if (name == nullptr) continue;
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &error);
    if (U_FAILURE(error)) {
      fprintf(stderr, "ced_guess: ICU has no converter %s (for CED's %s)\n", name,
              MimeEncodingName(static_cast<Encoding>(e)));
      ok = false;
    }
    ucnv_close(converter);
  }
  return ok;
}

}  // namespace

CedGuess GuessWithCed(const std::vector<std::string>& values) {
  static const bool kConvertersOpen = EveryConverterOpens();
  if (!kConvertersOpen) exit(1);
  std::string text;
  for (const std::string& v : values) text += v + "\n";
  int consumed = 0;
  bool reliable = false;
  // No hints: a tag carries no URL, header or language. Plain-text mode, without the 7-bit mail
  // encodings (ISO-2022, HZ, UTF-7), as CED advises for it.
  const Encoding encoding = CompactEncDet::DetectEncoding(
      text.data(), static_cast<int>(text.size()), nullptr, nullptr, nullptr, UNKNOWN_ENCODING,
      UNKNOWN_LANGUAGE, CompactEncDet::QUERY_CORPUS, true, &consumed, &reliable);
  return {MimeEncodingName(encoding), ConverterOf(encoding), reliable};
}

}  // namespace bench
