#include "letters.h"

#include <array>

namespace android {
namespace encoding {
namespace {

bool In(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

// Lower-case form of a Latin letter in U+00C0..U+017F (Latin-1 Supplement, Latin Extended-A).
char32_t LatinLower(char32_t cp) {
  if (In(cp, 0xC0, 0xDE) && cp != 0xD7) return cp + 0x20;
  if (cp == 0x130) return 0x130;  // Turkish dotted capital I has no lower-case letter of its own here
  if (cp == 0x178) return 0xFF;
  if (In(cp, 0x100, 0x137) || In(cp, 0x14A, 0x177) || In(cp, 0x218, 0x21B)) return cp | 1;
  if (In(cp, 0x139, 0x148) || In(cp, 0x179, 0x17E)) return (cp & 1) ? cp + 1 : cp;
  return cp;
}

Case LatinCase(char32_t cp) {
  if (cp == 0xDF || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return Case::kLower;
  if (cp == 0x130 || cp == 0x178) return Case::kUpper;
  return LatinLower(cp) == cp ? Case::kLower : Case::kUpper;
}

// Lower-case non-ASCII letters of each language; İ stands for itself.
constexpr const char* kAlphabetText[] = {
    "äöüß",              // German
    "àâæçéèêëîïôœùûüÿ",  // French
    "áéíñóúü",           // Spanish
    "áâãàçéêíóôõú",      // Portuguese
    "àèéìíîòóù",         // Italian
    "àçéèíïòóú",         // Catalan
    "éëïöüè",            // Dutch
    "åäöé",              // Swedish
    "æøåéó",             // Danish, Norwegian
    "äöåšž",             // Finnish
    "áðéíóúýþæö",        // Icelandic
    "áéíóú",             // Irish
    "çë",                // Albanian
    "äõöüšž",            // Estonian
    "ąćęłńóśźż",         // Polish
    "áčďéěíňóřšťúůýž",   // Czech
    "áäčďéíĺľňóôŕšťúýž", // Slovak
    "áéíóöőúüű",         // Hungarian
    "čćđšž",             // Croatian, Slovene, Bosnian
    "ăâîşţșț",           // Romanian
    "çğıöşüâîİ",         // Turkish
};
constexpr int kAlphabetCount = sizeof(kAlphabetText) / sizeof(kAlphabetText[0]);

// Letters that carry most of the weight in the languages above.
constexpr const char kCommonLatin[] = "éáíóúöüäèàçñßåøãâêôłśżąęčšžřěőığşæõï";

char32_t NextUtf8(const char*& p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  char32_t cp;
  if (u[0] < 0x80) {
    cp = u[0];
    p += 1;
  } else if ((u[0] & 0xE0) == 0xC0) {
    cp = (u[0] & 0x1F) << 6 | (u[1] & 0x3F);
    p += 2;
  } else {
    cp = (u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F);
    p += 3;
  }
  return cp;
}

struct LatinData {
  std::array<char32_t, kLatinLetterCount> letters{};  // lower-case letter of each index
  int count = 0;
  uint64_t alphabets[kAlphabetCount] = {};
  uint64_t common = 0;

  int find(char32_t lower) const {
    for (int i = 0; i < count; ++i) {
      if (letters[i] == lower) return i;
    }
    return -1;
  }
  int add(char32_t lower) {
    const int i = find(lower);
    if (i >= 0 || count == kLatinLetterCount) return i;
    letters[count] = lower;
    return count++;
  }
};

const LatinData& Latin() {
  static const LatinData data = [] {
    LatinData d;
    for (int a = 0; a < kAlphabetCount; ++a) {
      for (const char* p = kAlphabetText[a]; *p;) {
        const int i = d.add(NextUtf8(p));
        if (i >= 0) d.alphabets[a] |= uint64_t{1} << i;
      }
    }
    for (const char* p = kCommonLatin; *p;) {
      const int i = d.find(NextUtf8(p));
      if (i >= 0) d.common |= uint64_t{1} << i;
    }
    return d;
  }();
  return data;
}

// Russian and Ukrainian letter frequencies, in bands.
float CyrillicCommonness(char32_t cp) {
  char32_t lower = cp;
  if (In(cp, 0x410, 0x42F)) lower = cp + 0x20;
  else if (In(cp, 0x400, 0x40F)) lower = cp + 0x50;
  else if (In(cp, 0x490, 0x491)) lower = 0x491;
  switch (lower) {
    case u'о': case u'е': case u'а': case u'и': case u'н': case u'т': case u'с': case u'р':
    case u'в': case u'л':
      return 1.0f;
    case u'к': case u'м': case u'д': case u'п': case u'у': case u'я': case u'ы': case u'ь':
    case u'г': case u'з': case u'б': case u'і':
      return 0.8f;
    case u'ч': case u'й': case u'х': case u'ж': case u'ш': case u'ю': case u'ц': case u'щ':
    case u'э': case u'ф': case u'ё': case u'ї': case u'є': case u'ґ':
      return 0.4f;
    case u'ъ':
      return 0.2f;
    default:
      return 0.05f;  // letters of other Cyrillic languages, rare in these code pages' users' tags
  }
}

float GreekCommonness(char32_t cp) {
  char32_t lower = cp;
  if (In(cp, 0x391, 0x3AB)) lower = cp + 0x20;
  switch (lower) {
    case 0x386: case 0x3AC: case 0x388: case 0x3AD: case 0x389: case 0x3AE: case 0x38A: case 0x3AF:
    case 0x38C: case 0x3CC: case 0x38E: case 0x3CD: case 0x38F: case 0x3CE:
      return 1.0f;  // vowels with tonos
    default:
      break;
  }
  switch (lower) {
    case u'α': case u'ε': case u'η': case u'ι': case u'ο': case u'τ': case u'ν': case u'σ':
    case u'ς': case u'ρ':
      return 1.0f;
    case u'υ': case u'ω': case u'κ': case u'π': case u'μ': case u'λ': case u'δ': case u'γ':
      return 0.8f;
    case u'χ': case u'θ': case u'φ': case u'β': case u'ξ': case u'ζ': case u'ψ': case u'ϊ':
    case u'ϋ':
      return 0.4f;
    default:
      return 0.1f;
  }
}

}  // namespace

CharInfo Classify(char32_t cp) {
  if (cp < 0x80) {
    if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') {
      return {CharClass::kAsciiLetter, Script::kLatin, cp <= 'Z' ? Case::kUpper : Case::kLower};
    }
    if (cp <= 0x20 || cp == 0x7F) return {CharClass::kSpace, Script::kNone, Case::kNone};
    return {CharClass::kAsciiOther, Script::kNone, Case::kNone};
  }
  if (cp < 0xA0) return {CharClass::kBad, Script::kNone, Case::kNone};
  if (cp == 0xA0) return {CharClass::kSpace, Script::kNone, Case::kNone};
  if (cp < 0xC0) {
    switch (cp) {
      case 0xA1: case 0xAB: case 0xBB: case 0xBF: case 0xB7: case 0xB0: case 0xA9: case 0xAE:
        return {CharClass::kPunct, Script::kNone, Case::kNone};
      default:
        return {CharClass::kSymbol, Script::kNone, Case::kNone};
    }
  }
  if (cp == 0xD7 || cp == 0xF7) return {CharClass::kSymbol, Script::kNone, Case::kNone};
  if (cp < 0x250) return {CharClass::kLetter, Script::kLatin, LatinCase(cp)};
  if (cp < 0x300) return {CharClass::kSymbol, Script::kNone, Case::kNone};  // IPA, modifier letters
  if (cp < 0x370) return {CharClass::kMark, Script::kNone, Case::kNone};
  if (cp < 0x400) {
    if (cp == 0x386 || In(cp, 0x388, 0x38F) || In(cp, 0x391, 0x3AB)) {
      return {CharClass::kLetter, Script::kGreek, Case::kUpper};
    }
    if (In(cp, 0x3AC, 0x3CE) || cp == 0x390) return {CharClass::kLetter, Script::kGreek, Case::kLower};
    return {CharClass::kSymbol, Script::kNone, Case::kNone};  // tonos, dialytika, Greek punctuation
  }
  if (cp < 0x530) {
    if (In(cp, 0x482, 0x489)) return {CharClass::kSymbol, Script::kNone, Case::kNone};
    Case c = Case::kLower;
    if (cp < 0x430) c = Case::kUpper;
    else if (cp >= 0x460 && (cp & 1) == 0) c = Case::kUpper;
    return {CharClass::kLetter, Script::kCyrillic, c};
  }
  if (In(cp, 0x590, 0x5FF)) {
    if (In(cp, 0x5D0, 0x5EA) || In(cp, 0x5F0, 0x5F2)) return {CharClass::kLetter, Script::kHebrew, Case::kNone};
    if (In(cp, 0x591, 0x5C7) && cp != 0x5BE && cp != 0x5C0 && cp != 0x5C3 && cp != 0x5C6) {
      return {CharClass::kMark, Script::kHebrew, Case::kNone};
    }
    return {CharClass::kSymbol, Script::kNone, Case::kNone};
  }
  if (In(cp, 0x600, 0x6FF)) {
    if (cp == 0x60C || cp == 0x61B || cp == 0x61F) return {CharClass::kPunct, Script::kNone, Case::kNone};
    if (In(cp, 0x64B, 0x652) || cp == 0x670) return {CharClass::kMark, Script::kArabic, Case::kNone};
    if (In(cp, 0x621, 0x64A) || In(cp, 0x671, 0x6D3)) return {CharClass::kLetter, Script::kArabic, Case::kNone};
    return {CharClass::kSymbol, Script::kNone, Case::kNone};
  }
  if (In(cp, 0xE01, 0xE4E)) {
    if (cp == 0xE3F) return {CharClass::kSymbol, Script::kNone, Case::kNone};  // baht sign
    return {CharClass::kLetter, Script::kThai, Case::kNone};
  }
  if (In(cp, 0xE4F, 0xE5B)) return {CharClass::kSymbol, Script::kNone, Case::kNone};  // Thai digits, signs
  if (In(cp, 0x1E00, 0x1EFF)) return {CharClass::kLetter, Script::kLatin, (cp & 1) ? Case::kLower : Case::kUpper};
  if (In(cp, 0x2000, 0x206F)) {
    if (In(cp, 0x2010, 0x2015) || In(cp, 0x2018, 0x201F) || cp == 0x2022 || cp == 0x2026 ||
        cp == 0x2032 || cp == 0x2033 || cp == 0x203B) {
      return {CharClass::kPunct, Script::kNone, Case::kNone};
    }
    if (cp <= 0x200A) return {CharClass::kSpace, Script::kNone, Case::kNone};
    return {CharClass::kSymbol, Script::kNone, Case::kNone};
  }
  if (cp == 0x20AC || cp == 0x2116) return {CharClass::kPunct, Script::kNone, Case::kNone};  // € №
  if (In(cp, 0x2500, 0x259F)) return {CharClass::kBad, Script::kNone, Case::kNone};  // box drawing, blocks
  if (In(cp, 0x3000, 0x303F)) {
    if (cp <= 0x3003 || In(cp, 0x3005, 0x3007) || In(cp, 0x3008, 0x3011) || In(cp, 0x3014, 0x301F)) {
      return {CharClass::kPunct, Script::kNone, Case::kNone};
    }
    return {CharClass::kSymbol, Script::kNone, Case::kNone};
  }
  if (In(cp, 0x3041, 0x30FF)) {
    if (cp == 0x30FB) return {CharClass::kPunct, Script::kNone, Case::kNone};  // katakana middle dot
    return {CharClass::kLetter, Script::kKana, Case::kNone};
  }
  if (In(cp, 0x3400, 0x4DBF) || In(cp, 0x4E00, 0x9FFF) || In(cp, 0xF900, 0xFAFF)) {
    return {CharClass::kLetter, Script::kHan, Case::kNone};
  }
  if (In(cp, 0xAC00, 0xD7A3)) return {CharClass::kLetter, Script::kHangul, Case::kNone};
  if (In(cp, 0xE000, 0xF8FF)) return {CharClass::kBad, Script::kNone, Case::kNone};  // private use
  if (In(cp, 0xFF01, 0xFF5E) || In(cp, 0xFFE0, 0xFFE6)) return {CharClass::kPunct, Script::kNone, Case::kNone};
  if (In(cp, 0xFF61, 0xFF64)) return {CharClass::kPunct, Script::kNone, Case::kNone};
  if (In(cp, 0xFF65, 0xFF9F)) return {CharClass::kLetter, Script::kHalfwidthKana, Case::kNone};
  if (cp == 0xFFFD) return {CharClass::kBad, Script::kNone, Case::kNone};
  if (cp == 0xFFFF) return {CharClass::kLetter, Script::kHan, Case::kNone};  // supplementary: rare
  return {CharClass::kSymbol, Script::kNone, Case::kNone};
}

float LetterCommonness(char32_t cp, Script script) {
  switch (script) {
    case Script::kLatin: {
      if (cp < 0x80) return 1.0f;
      const int i = LatinLetterIndex(cp);
      if (i < 0) return 0.05f;
      const uint64_t bit = uint64_t{1} << i;
      return (Latin().common & bit) ? 1.0f : 0.6f;
    }
    case Script::kCyrillic:
      return CyrillicCommonness(cp);
    case Script::kGreek:
      return GreekCommonness(cp);
    case Script::kHebrew:
      return In(cp, 0x5D0, 0x5EA) ? 1.0f : 0.1f;
    case Script::kArabic:
      if (cp == 0x640) return 0.1f;  // tatweel
      return In(cp, 0x621, 0x64A) ? 0.9f : 0.4f;
    default:
      return 0.6f;
  }
}

bool IsVowel(char32_t cp, Script script) {
  switch (script) {
    case Script::kCyrillic:
      switch (cp) {
        case u'а': case u'е': case u'ё': case u'и': case u'о': case u'у': case u'ы': case u'э':
        case u'ю': case u'я': case u'і': case u'ї': case u'є':
        case u'А': case u'Е': case u'Ё': case u'И': case u'О': case u'У': case u'Ы': case u'Э':
        case u'Ю': case u'Я': case u'І': case u'Ї': case u'Є':
          return true;
        default:
          return false;
      }
    case Script::kGreek: {
      char32_t lower = In(cp, 0x391, 0x3AB) ? cp + 0x20 : cp;
      switch (lower) {
        case u'α': case u'ε': case u'η': case u'ι': case u'ο': case u'υ': case u'ω': case u'ά':
        case u'έ': case u'ή': case u'ί': case u'ό': case u'ύ': case u'ώ': case u'ϊ': case u'ϋ':
        case u'ΐ': case u'ΰ': case u'Ά': case u'Έ': case u'Ή': case u'Ί': case u'Ό': case u'Ύ':
        case u'Ώ':
          return true;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

int LatinLetterIndex(char32_t cp) {
  if (cp >= 0x250) return -1;
  return Latin().find(LatinLower(cp));
}

const uint64_t* LatinAlphabets(int* count) {
  *count = kAlphabetCount;
  return Latin().alphabets;
}

}  // namespace encoding
}  // namespace android
