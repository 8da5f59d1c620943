#!/usr/bin/env python3
"""Builds the detector's Latin letter statistics from the word lists of Debian's spelling dictionaries.

For each Latin-script language the detector's candidate code pages carry, it reads a word list of
the language, lower-cases the words, and counts letters and letter pairs, a word's start and end
counting as a letter (the boundary). Where Debian ships a list of every word form (the w* packages,
/usr/share/dict) it is used, since inflected forms carry letters that stems lack (Spanish "será",
Polish "się"); elsewhere the stems of the Hunspell dictionary. A list is thinned to every n-th word
so that at most MAX_WORDS count. What it writes:

  - the non-ASCII letters that any candidate Latin code page carries (from Python's codecs for those
    code pages) and that some list uses;
  - per language, how often each of those letters occurs (per 100,000 letters);
  - per letter pair that involves one of them, per language, -log2 of the pair's share of all pairs
    in half bits (0..254; 255: the pair does not occur in that language), and per language the value
    an unseen pair takes: -log2(0.5 / pairs);
  - per language, the same for every pair of ASCII letters and boundaries (unseen ones included).

Usage: latin_letter_pairs.py [--check] OUTPUT
  --check  compares instead of writing; exit 1 when OUTPUT differs from what would be written.

Sources (Debian packages; only counts derived from them are written, never the words):
  de  wngerman          /usr/share/dict/ngerman             GPL-2+
  fr  wfrench           /usr/share/dict/french              GPL-2+
  es  wspanish          /usr/share/dict/spanish             public domain (word list)
  pt  wportuguese       /usr/share/dict/portuguese          GPL-2+ or LGPL-2.1+ or MPL-1.1
  it  witalian          /usr/share/dict/italian             GPL-3+
  ca  wcatalan          /usr/share/dict/catalan             GPL-2+
  nl  wdutch            /usr/share/dict/dutch               BSD or CC-BY-3.0 (OpenTaal)
  sv  wswedish          /usr/share/dict/swedish             GPL-2
  da  wdanish           /usr/share/dict/danish              GPL-2+
  no  wnorwegian        /usr/share/dict/bokmaal             GPL-2
  en  wamerican         /usr/share/dict/american-english    public domain (SCOWL)
  pl  wpolish           /usr/share/dict/polish              GPL-2, LGPL-2.1, MPL-1.1, Apache-2.0 or CC-BY-4.0
  is  hunspell-is       /usr/share/hunspell/is_IS.dic       CC-BY-SA-3.0
  tr  hunspell-tr       /usr/share/hunspell/tr_TR.dic       MPL-2.0
  cs  hunspell-cs       /usr/share/hunspell/cs_CZ.dic       GPL-2
  sk  hunspell-sk       /usr/share/hunspell/sk_SK.dic       GPL-2 or LGPL-2.1 or MPL-1.1
  hu  hunspell-hu       /usr/share/hunspell/hu_HU.dic       GPL-3+ or LGPL-3+ or MPL-2.0+ (Magyar Ispell)
  hr  hunspell-hr       /usr/share/hunspell/hr_HR.dic       LGPL-2.1 or SISSL
  sl  hunspell-sl       /usr/share/hunspell/sl_SI.dic       GPL or LGPL
  ro  hunspell-ro       /usr/share/hunspell/ro_RO.dic       GPL-2 or LGPL-2.1 or MPL-1.1 (ROSpell)
  lt  hunspell-lt       /usr/share/hunspell/lt_LT.dic       BSD-3-clause
  lv  hunspell-lv       /usr/share/hunspell/lv_LV.dic       LGPL-2.1+
  et  myspell-et        /usr/share/hunspell/et_EE.dic       LGPL-2.1 (Eesti Keele Instituut)
"""
import math
import re
from collections import Counter

import code_pages
import word_lists
from generated_file import output_args, require_sources, write_lines

# (language, word list, its encoding); a Hunspell .dic names its encoding in its .aff.
WORD_LISTS = [
    ("de", "/usr/share/dict/ngerman", "utf-8"), ("fr", "/usr/share/dict/french", "utf-8"),
    ("es", "/usr/share/dict/spanish", "utf-8"), ("pt", "/usr/share/dict/portuguese", "utf-8"),
    ("it", "/usr/share/dict/italian", "utf-8"), ("ca", "/usr/share/dict/catalan", "utf-8"),
    ("nl", "/usr/share/dict/dutch", "utf-8"), ("sv", "/usr/share/dict/swedish", "iso8859_1"),
    ("da", "/usr/share/dict/danish", "utf-8"), ("no", "/usr/share/dict/bokmaal", "iso8859_1"),
    ("is", "/usr/share/hunspell/is_IS.dic", None), ("en", "/usr/share/dict/american-english", "utf-8"),
    ("tr", "/usr/share/hunspell/tr_TR.dic", None), ("pl", "/usr/share/dict/polish", "utf-8"),
    ("cs", "/usr/share/hunspell/cs_CZ.dic", None), ("sk", "/usr/share/hunspell/sk_SK.dic", None),
    ("hu", "/usr/share/hunspell/hu_HU.dic", None), ("hr", "/usr/share/hunspell/hr_HR.dic", None),
    ("sl", "/usr/share/hunspell/sl_SI.dic", None), ("ro", "/usr/share/hunspell/ro_RO.dic", None),
    ("lt", "/usr/share/hunspell/lt_LT.dic", None), ("lv", "/usr/share/hunspell/lv_LV.dic", None),
    ("et", "/usr/share/hunspell/et_EE.dic", None),
]
MAX_WORDS = 300000

# The Latin candidate code pages: their letters are the ones worth counting.
CODE_PAGES = [row.codec for row in code_pages.rows() if row.family == "Latin"]

# Romanian is written with comma-below s and t; the legacy code pages carry only the cedilla forms,
# which Romanian taggers used in their place.
FOLD = {"ro": {"ș": "ş", "ț": "ţ"}}

MIN_PAIR_COUNT = 3  # rarer pairs are noise in a word list and are left out


def page_letters():
    letters = set()
    for page in CODE_PAGES:
        for b in range(0x80, 0x100):
            try:
                ch = bytes([b]).decode(page)
            except UnicodeDecodeError:
                continue
            if ch.isalpha() and "\u00c0" <= ch <= "\u024f" and ch not in "\u00d7\u00f7":
                letters.add(ch.lower())
    return letters


def list_words(path, encoding):
    """The words of a list as written (see word_lists.list_words), thinned to at most MAX_WORDS by
    the step returned beside them."""
    return word_lists.list_words(path, encoding, MAX_WORDS)


def words(language, path, encoding, allowed):
    listed, step = list_words(path, encoding)
    fold = FOLD.get(language, {})
    out = []
    for word in listed[::step]:
        if language == "tr":
            word = word.replace("İ", "i").replace("I", "ı")
        word = word.lower()
        for a, b in fold.items():
            word = word.replace(a, b)
        if allowed.fullmatch(word):
            out.append(word)
    return out


def main():
    output, check = output_args(__doc__)
    require_sources([path for _, path, _ in WORD_LISTS], check)
    carried = page_letters()
    # Words of ASCII letters and letters the candidates carry: others are not tag text of these pages.
    allowed = re.compile("[a-z" + "".join(sorted(carried)) + "]+")
    letter_counts, pair_counts, totals = {}, {}, {}
    for language, path, encoding in WORD_LISTS:
        listed = words(language, path, encoding, allowed)
        text = "".join(listed)
        letters = {ch: n for ch, n in Counter(text).items() if ch >= "\x80"}
        padded = "^" + "$^".join(listed) + "$"
        pairs = Counter(zip(padded, padded[1:]))
        n_pairs = len(text) + len(listed)
        del pairs[("$", "^")]
        letter_counts[language] = (letters, len(text))
        pair_counts[language] = pairs
        totals[language] = n_pairs

    used = sorted({ch for letters, _ in letter_counts.values() for ch in letters})
    alphabet = ["^"] + [chr(c) for c in range(ord("a"), ord("z") + 1)] + used
    index = {ch: i for i, ch in enumerate(alphabet)}
    index["$"] = 0
    languages = [language for language, _, _ in WORD_LISTS]

    def half_bits(p):
        return min(254, round(-2 * math.log2(p)))

    def non_ascii(key):
        return key[0] >= "\x80" or key[1] >= "\x80"

    keys = sorted({key for pairs in pair_counts.values() for key, n in pairs.items()
                   if n >= MIN_PAIR_COUNT and non_ascii(key)},
                  key=lambda k: (index[k[0]], index[k[1]]))
    out = []
    out.append("// Generated by platform/media_library/generate/latin_letter_pairs.py from the word lists of")
    out.append("// Debian's spelling dictionaries (sources and licences named there). Do not edit.")
    out.append(f"constexpr int kLatinLanguageCount = {len(languages)};")
    out.append(f"constexpr int kPairLetterCount = {len(alphabet)};  // 0 is a word's start or end")
    out.append("constexpr const char* kLatinLanguageCodes[kLatinLanguageCount] = {")
    out.append("    " + ", ".join(f'"{l}"' for l in languages) + "};")
    out.append("// The letters of the pairs: the boundary, a-z, then the non-ASCII letters (lower case).")
    out.append("constexpr char32_t kPairLetters[kPairLetterCount] = {")
    row = []
    for ch in alphabet:
        row.append("0" if ch == "^" else f"0x{ord(ch):X}")
    for i in range(0, len(row), 12):
        out.append("    " + ", ".join(row[i:i + 12]) + ",")
    out.append("};")
    out.append("// Per language, occurrences of each non-ASCII letter per 100,000 letters (index - 27).")
    out.append(f"constexpr uint16_t kLetterFrequency[kLatinLanguageCount][{len(used)}] = {{")
    for language in languages:
        letters, n = letter_counts[language]
        vals = [str(round(100000 * letters.get(ch, 0) / max(n, 1))) for ch in used]
        out.append(f"    /* {language} */ {{{', '.join(vals)}}},")
    out.append("};")
    out.append("// Per language, the score of a pair it never has, in half bits.")
    out.append("constexpr uint8_t kUnseenPair[kLatinLanguageCount] = {")
    out.append("    " + ", ".join(str(half_bits(0.5 / totals[l])) for l in languages) + "};")
    out.append(f"constexpr int kPairCount = {len(keys)};")
    out.append("// Pairs sorted by (first, second) letter index, and per language -log2 of the pair's share of")
    out.append("// all pairs in half bits; 255 where the language lacks the pair.")
    out.append("constexpr uint16_t kPairKeys[kPairCount] = {")
    row = [f"0x{index[a] << 8 | index[b]:04X}" for a, b in keys]
    for i in range(0, len(row), 12):
        out.append("    " + ", ".join(row[i:i + 12]) + ",")
    out.append("};")
    out.append("constexpr uint8_t kPairScores[kPairCount][kLatinLanguageCount] = {")
    for key in keys:
        vals = []
        for language in languages:
            n = pair_counts[language].get(key, 0)
            vals.append(str(half_bits(n / totals[language])) if n >= MIN_PAIR_COUNT else "255")
        out.append("    {" + ",".join(vals) + "},")
    out.append("};")
    ascii_letters = alphabet[:27]
    out.append("// Per language, the score of each pair of ASCII letters [first][second], the boundary at 0, in")
    out.append("// half bits; unseen pairs take the language's unseen score.")
    out.append("constexpr uint8_t kAsciiPairScores[kLatinLanguageCount][27][27] = {")
    for language in languages:
        out.append(f"    {{  // {language}")
        unseen = half_bits(0.5 / totals[language])
        for a in ascii_letters:
            vals = []
            for b in ascii_letters:
                key = (a, "$" if b == "^" else b)
                n = pair_counts[language].get(key, 0) if not (a == "^" and b == "^") else 0
                vals.append(str(half_bits(n / totals[language]) if n >= MIN_PAIR_COUNT else unseen))
            out.append("        {" + ",".join(vals) + "},")
        out.append("    },")
    out.append("};")
    write_lines(output, out, check)


if __name__ == "__main__":
    main()
