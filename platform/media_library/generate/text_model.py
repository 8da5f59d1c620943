#!/usr/bin/env python3
"""Counts the detector's language models (src/generated/text_model.inc) from running text: for
every language of data/languages.tsv, a bigram model over symbols with word boundaries, a case
pattern distribution, and for Han, Hangul and kana a character unigram per class with the share of
its pairs that repeat one character. src/text_model.cpp
turns the bits into dense tables at first use and scores readings with them.

Symbols. Every character is classed by ICU (u_charType, uscript_getScript; the runtime asks ICU the
same questions, so the two agree): spaces (but the no-break space, punctuation here) and controls
are a word boundary ("#"); punctuation and
symbols end a word's case pattern and are symbols of their own, so that what follows them counts
("¿" before a letter is Spanish, "«" before one is not French); letters, marks and digits make
words. A character is its own symbol (case-folded) in a language when the language's text has it
at least once in 100,000 characters (MIN_SHARE); otherwise it is its class (a letter of another
script, a rare Latin letter, punctuation, a symbol, a control), whose members share the class's
probability alike (the runtime divides by the class's size, which ICU gives). An own symbol that
ICU's default folding leaves apart from the language's lower case (Turkish İ) takes that lower
case's probabilities (alias_capitals). Han, Hangul and kana
are classes in every language; in Chinese, Japanese and Korean the class is followed by a counted
unigram of its characters; a character right after itself is scored as P(c | c) = r + (1 - r)
P(c), r the share of the class's pairs in the language's text that repeat one character (Chinese
蜜蜜 and Korean 빙빙 reduplicate; Japanese writes a repeated kanji as 々), the other pairs' factor
1 - r (under 0.02 bits) left out. In a language not written in Latin letters, a run of ASCII
letters is one symbol (ASCII_WORD), whose letters the shared Latin model (English) scores: such
words are mostly English names, and one model for all of them keeps random differences between
training texts out of the choice between scripts.

Word case: whether a language is cased is counted from its catalogs; the probability of a word's
case pattern given the previous word's in the value is the tags' (TAG_CASE_PAIRS), since the
catalogs' sentence case is not the tags' style.

Smoothing: interpolated Witten-Bell (the counts are weighted, which Kneser-Ney's discounts do not
suit): P(b|a) = (c(ab) + T(a) P(b)) / (c(a) + T(a)), P(b) = (c(b) + T/n) / (N + T), with T(a) the
kinds of symbol seen after a, T the kinds seen at all, n the symbols of the language.

Sources (Debian packages, installed by scripts/install-deps):
  the gettext catalogs data/training_text.tsv lists (/usr/share/locale/LANG/LC_MESSAGES), their
    translated messages (English: the messages as written), each with its package's licence there;
  every language but Finnish: its Debian word list (data/languages.tsv names the package; the
    licences are in generate/word_lists.py) as further text, each word once, at a weight that makes
    it count as much as the catalogs, or MIN_TEXT characters where those are fewer: running text
    gives the common words their weight, the list the letters of words software never says;
  zh-Hans, zh-Hant: Unihan's kHanyuPinlu counts and kTGH's first level (unicode-data, Unicode
    License), each script counting its own forms (kSimplifiedVariant, kTraditionalVariant); ja:
    kanjidic's newspaper frequency ranks (kanjidic, CC-BY-SA-4.0, EDRDG) and Unihan's kJoyoKanji
    and kJinmeiyoKanji, a rank r counted as 1/r (Zipf's law); all as pseudo-counts of the Han
    unigram whose total is HAN_WEIGHT times the catalogs' Han count (the catalogs' Han text is
    software vocabulary, tags are general text); ko: Unihan's kKoreanEducationHanja, as many
    sightings as there are of them, shared by their Traditional Chinese counts, also as words
    placed and as long as Hangul words (hanja_words).
The pairs of Han and word boundary are pooled over the languages that write words in Han
(pool_han_pairs): the catalogs' phrasing of them is not comparable across those languages; Han
after Han is each language's own.
The catalogs' charset is honoured (Python's gettext); format directives, options, paths, markup and
placeholders in capitals with digits are dropped.

Usage: text_model.py [--check] OUTPUT   (prints the symbols counted per language to stderr)
"""
import bz2
import gettext
import math
import os
import re
import sys
import unicodedata
from collections import Counter, defaultdict

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generated_file import output_args, require_sources, write_lines  # noqa: E402
import code_pages  # noqa: E402
from word_lists import FOLD, MAX_WORDS, WORD_LISTS, list_words  # noqa: E402

try:
    import icu  # PyICU (python3-icu)
except ImportError:  # Debian's module beside another Python of the same version
    sys.path.append("/usr/lib/python3/dist-packages")
    import icu  # noqa: E402

LOCALE = "/usr/share/locale/{}/LC_MESSAGES/{}.mo"
LOCALE_OF = {"zh-Hans": "zh_CN", "zh-Hant": "zh_TW", "no": "nb"}
HUNSPELL = {"ru": "ru_RU", "uk": "uk_UA", "bg": "bg_BG", "el": "el_GR", "he": "he_IL", "ar": "ar",
            "th": "th_TH", "ko": "ko"}
UNIHAN = "/usr/share/unicode/Unihan_{}.txt.bz2"
KANJIDIC = "/usr/share/edict/kanjidic"
ENGLISH_FROM = "fr"  # the catalogs whose untranslated messages are the English text
MIN_SHARE = 1e-5
# A word list counts as much text as the catalogs, and where they are fewer than MIN_TEXT characters
# (Icelandic, Hebrew, Arabic) as MIN_TEXT: a model of little text explains anything.
MIN_TEXT = 500000
# The counted frequency lists count twenty times the catalogs' Han text: the catalogs (software
# vocabulary: 锂 "lithium" would score well) are a minor part, a twenty-first, of the Han unigram; the
# general counted sources carry it. Set on the development part (3, 6, 10, 20, 40 tried).
HAN_WEIGHT = 20.0

# Class symbols, the same in every language (text_model.h: SymbolClass); own symbols follow.
CLASSES = ["BOUNDARY", "DIGIT", "ASCII_PUNCT", "PUNCT", "SYMBOL", "CONTROL", "MARK", "ASCII_WORD",
           "LATIN", "CYRILLIC", "GREEK", "HEBREW", "ARABIC", "THAI", "HAN", "HIRAGANA", "KATAKANA",
           "HANGUL", "LETTER"]
C = {name: i for i, name in enumerate(CLASSES)}
SCRIPT_CLASS = {25: "LATIN", 8: "CYRILLIC", 14: "GREEK", 19: "HEBREW", 2: "ARABIC", 38: "THAI",
                17: "HAN", 20: "HIRAGANA", 22: "KATAKANA", 18: "HANGUL"}
COUNTED_CLASSES = ("HAN", "HANGUL", "HIRAGANA", "KATAKANA")  # in CJK, a unigram follows the class symbol
CJK = ("zh-Hans", "zh-Hant", "ja", "ko")
HAN_WRITERS = ("zh-Hans", "zh-Hant", "ja")  # their Han pairs are pooled (pool_han_pairs)
CASES = ("lower", "capitalised", "upper", "other")
# The case pattern of a word in a tag given the pattern of the word before it in the value (a tag
# written in capitals has all its words in capitals), the same for every language written in a cased
# script: counted over the values of the accuracy benchmark's development part
# (bench/detector/corpus_dev.tsv: album, artist and title, words as words_of splits them, those with
# a cased letter, all its languages; 4,236 words, 1,920 values), in CASES' order. Rows: after a
# lower, Capitalised, UPPER and other word, then the value's first word (text_model.cpp:
# kFirstWord). The catalogs are software messages, written in sentence case (lower 80%, Capitalised
# 12%); tags are titles and names, most of whose words are capitalised. Counted from the catalogs, a
# capitalised Latin or Cyrillic word paid about 2.3 bits more than its share in tags, a cost that a
# reading in a caseless script (Arabic, Hebrew, Han, Hangul) never pays: "Èches" read as
# windows-1256 "بches". Counted word by word, an all-caps tag paid the upper case's 4.2 bits over
# lower case on every word, so that upper-case KOI8-R read as windows-1251 lower case. A word whose
# one cased letter is a capital ("И", "A") after an UPPER word counts as UPPER (text_model.cpp:
# ChainPattern): capitals go on through it ("ТРИНИДАД И ТОБАГО"). The catalogs still say which
# languages are cased (CASED_WORDS).
TAG_CASE_PAIRS = ((719, 136, 1, 0),
                  (672, 754, 7, 0),
                  (1, 2, 23, 1),
                  (0, 0, 0, 0),
                  (20, 1842, 48, 10))
TAG_CASES = (1412, 2735, 78, 11)  # the same words' patterns alone, a lone capital Capitalised
CASED_WORDS = 100  # a language whose catalogs have fewer cased words than this is caseless

SPACE, PUNCT, WORD = 0, 1, 2
# U+00A0, a byte of every single-byte page (0xA0; KOI8's 0x9A, where windows-1250 has š): a
# character of its own, as often as the catalogs have it (French typography's space before "?" and
# ":"), not a word boundary at no cost (windows-1250 "šafran" is no KOI8-R no-break space and "afran").
NO_BREAK_SPACE = 0xA0


def classify(cp):
    """(kind, class name, folded code point, case: 1 upper, 2 lower, 0 none), as text_model.cpp's
    Classify."""
    t = icu.Char.charType(cp)
    if cp == NO_BREAK_SPACE:
        return PUNCT, "PUNCT", cp, 0
    if cp in (9, 10, 13) or t in (12, 13, 14):
        return SPACE, "BOUNDARY", cp, 0
    if t in (0, 15, 16, 17, 18):
        return PUNCT, "CONTROL", cp, 0
    if t in (19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 11):
        if cp < 0x80:
            return PUNCT, "ASCII_PUNCT", cp, 0
        return PUNCT, "SYMBOL" if t in (24, 25, 26, 27, 11) else "PUNCT", cp, 0
    if t in (9, 10):
        return WORD, "DIGIT", cp, 0
    case = 1 if t in (1, 3) else 2 if t == 2 else 0
    folded = icu.Char.foldCase(cp, 0)
    script = icu.Char.getIntPropertyValue(cp, icu.UProperty.SCRIPT)
    if script in SCRIPT_CLASS:
        return WORD, SCRIPT_CLASS[script], folded, case
    return WORD, "MARK" if t in (6, 7, 8) else "LETTER", folded, case


_CLASSIFIED = {}


def classified(ch):
    got = _CLASSIFIED.get(ch)
    if got is None:
        got = _CLASSIFIED[ch] = classify(ord(ch))
    return got


DIRECTIVE = re.compile(r"%(\d+\$)?[-+ #0']*(\d+|\*)?(\.(\d+|\*))?(hh|h|ll|l|L|q|j|z|t|I)?[diouxXeEfFgGaAcspnm%]"
                       r"|%<\w+>|\{[^{}]*\}|<[^<>]*>|\$\{?\w+\}?|&\w+;|\\[a-z]")
DROP = re.compile(r"(?<!\w)--?[A-Za-z][-\w=]*|\S*[/\\]\S*|\S*_\S*|\S*@\S*|\b[A-Z]+\d+\b|\b\w*\d\w*[A-Z]\w*\b")


def clean(text):
    text = DIRECTIVE.sub(" ", text)
    text = text.replace("_", "") if re.search(r"_\w", text) and " " not in text.strip() else text
    return DROP.sub(" ", text)


def catalog_text(locale, domains, english):
    """The catalogs' messages, cleaned, one line a value, and the catalogs read."""
    lines, read = [], 0
    for domain in domains:
        path = LOCALE.format(locale, domain)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            try:
                catalog = gettext.GNUTranslations(f)._catalog
            except UnicodeDecodeError:  # a header not in the charset it names: the catalog is left out
                continue
        read += 1
        for key, value in catalog.items():
            source = key[0] if isinstance(key, tuple) else key
            if not source:
                continue  # the header
            text = source if english else value
            if not english and (not value or value == source):
                continue
            for line in clean(text).split("\n"):
                if line.strip():
                    lines.append(unicodedata.normalize("NFC", line))
    return lines, read


def word_list(code):
    """(path, encoding) of the language's word list, or None."""
    if code in HUNSPELL:
        return f"/usr/share/hunspell/{HUNSPELL[code]}.dic", None
    for language, path, encoding in WORD_LISTS:
        if language == code:
            return path, encoding
    return None


def dictionary_words(code):
    path, encoding = word_list(code)
    listed, step = list_words(path, encoding, MAX_WORDS)
    words = listed[::step]
    return [unicodedata.normalize("NFC", w) for w in words if w]


def unihan(part, field):
    with bz2.open(UNIHAN.format(part), "rt", encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) == 3 and cols[1] == field:
                yield int(cols[0][2:], 16), cols[2]


def zipf(ranks):
    """Counts from ranks by Zipf's law (the r-th most frequent is counted 1/r), summing to 1."""
    counts = {cp: 1.0 / r for cp, r in ranks.items()}
    total = sum(counts.values())
    return {cp: n / total for cp, n in counts.items()}


def han_pseudo_counts(code):
    """Relative Han frequencies from the counted sources (each source's total 1), or None:
    Chinese: kHanyuPinlu's counts and the first level of the Table of General Standard Chinese
    Characters (kTGH), each script's own forms; Japanese: kanjidic's newspaper ranks, the Joyo and
    Jinmeiyo kanji it does not rank after them; Korean: the education Hanja
    (kKoreanEducationHanja) by the Traditional counts."""
    counts = Counter()
    if code in ("zh-Hans", "zh-Hant"):
        # kHanyuPinlu counts a word's characters in both scripts alike (验 and 驗 792 each): each
        # script keeps its own forms. A form of the other script (one whose variant of this script
        # is another character) is dropped; its count goes to its forms of this script only where
        # none of them is counted, so that no character is counted twice.
        field = "kSimplifiedVariant" if code == "zh-Hans" else "kTraditionalVariant"
        to_own = {cp: [int(v[2:], 16) for v in value.split()] for cp, value in unihan("Variants", field)}
        other = {cp for cp, forms in to_own.items() if cp not in forms}
        pinlu = Counter()
        for cp, value in unihan("Readings", "kHanyuPinlu"):
            pinlu[cp] += sum(int(n) for n in re.findall(r"\((\d+)\)", value))
        own = Counter({cp: n for cp, n in pinlu.items() if cp not in other})
        for cp in other & set(pinlu):
            forms = [f for f in to_own[cp] if f not in own]
            if len(forms) == len(to_own[cp]):
                for form in forms:
                    own[form] += pinlu[cp] / len(forms)
        total = sum(own.values())
        for cp, n in own.items():
            counts[cp] += n / total
        # The Table's first level (its 3,500 common characters, in stroke order, Simplified) fills in
        # the common characters the counts miss: a fifth of them, mostly those of names, which the
        # counted dictionary leaves out (唐, 京, 刘, 吴, 俊). Each is counted as the median counted
        # first-level character (as common as the level's typical member, not as the rarest counted,
        # which would make 唐 rarer than 牝); in Traditional as its Traditional forms.
        level1 = [cp for cp, value in unihan("OtherMappings", "kTGH") if int(value.split(":")[1]) <= 3500]
        seen = sorted(pinlu[cp] for cp in level1 if cp in pinlu)
        typical = seen[len(seen) // 2] / total
        for cp in level1:
            for form in (to_own.get(cp, [cp]) if code == "zh-Hant" else [cp]):
                if form not in counts:
                    counts[form] = typical
        return counts
    if code == "ja":
        ranks = {}
        with open(KANJIDIC, encoding="euc_jp", errors="replace") as f:
            for line in f:
                m = re.search(r" F(\d+)\b", line)
                if m and not line.startswith("#"):
                    ranks[ord(line[0])] = int(m.group(1))
        last = max(ranks.values())
        for field, rank in (("kJoyoKanji", last + 500), ("kJinmeiyoKanji", last + 1500)):
            for cp, _ in unihan("OtherMappings", field):
                ranks.setdefault(cp, rank)
        return zipf(ranks)
    if code == "ko":
        # Hanja are Traditional forms: the education Hanja weighted as Traditional Chinese counts
        # them, one the counts miss as the median counted one.
        traditional = han_pseudo_counts("zh-Hant")
        hanja = [cp for cp, _ in unihan("OtherMappings", "kKoreanEducationHanja")]
        counted = sorted(traditional[cp] for cp in hanja if cp in traditional)
        typical = counted[len(counted) // 2]
        return {cp: traditional.get(cp, typical) for cp in hanja}
    return None


class Counts:
    def __init__(self):
        self.chars = Counter()    # folded character: weighted count
        self.pairs = Counter()    # (symbol, symbol)
        self.cases = Counter()    # case pattern of words
        self.classed = defaultdict(Counter)  # counted class: character: count
        self.runs = Counter()     # counted class: pairs of two of its characters
        self.repeats = Counter()  # counted class: such pairs of one character twice
        self.total = 0.0


def words_of(value):
    """The value as a list of items: ("space",), ("punct", ch), ("word", [chars])."""
    items, word = [], []
    for ch in value:
        kind = classified(ch)[0]
        if kind == WORD:
            word.append(ch)
            continue
        if word:
            items.append(("word", word))
            word = []
        items.append(("space",) if kind == SPACE else ("punct", ch))
    if word:
        items.append(("word", word))
    return items


def case_pattern(chars):
    cases = [classified(ch)[3] for ch in chars if classified(ch)[3]]
    if not cases:
        return None
    if all(c == 2 for c in cases):
        return 0
    if cases[0] == 1 and all(c == 2 for c in cases[1:]):
        return 1
    if all(c == 1 for c in cases):
        return 2
    return 3


class Language:
    def __init__(self, code, latin):
        self.code, self.latin = code, latin
        self.symbols = {}  # own symbol: folded code point -> index

    def symbol(self, ch):
        """(symbol index, folded code point, class name)"""
        kind, cls, folded, _ = classified(ch)
        if self.latin and cls == "LATIN" and ord(ch) < 0x80:
            return self.symbols.get(folded, C["LATIN"]), folded, cls
        own = self.symbols.get(folded)
        if own is not None and cls not in COUNTED_CLASSES:
            return own, folded, cls
        return C[cls], folded, cls

    def split_ascii(self, chars):
        """A word's parts: runs of ASCII letters (non-Latin languages) apart from the rest."""
        if self.latin:
            return [(False, chars)]
        parts = []
        for ch in chars:
            ascii_letter = ord(ch) < 0x80 and classified(ch)[1] == "LATIN"
            if parts and parts[-1][0] == ascii_letter:
                parts[-1][1].append(ch)
            else:
                parts.append((ascii_letter, [ch]))
        return parts

    def stream(self, value, counts=None, weight=1.0, case_weight=1.0):
        """The value's symbols; with `counts`, their pairs, classed characters and word cases counted."""
        out = [C["BOUNDARY"]]
        for item in words_of(value):
            if item[0] == "space":
                if out[-1] != C["BOUNDARY"]:
                    out.append(C["BOUNDARY"])
            elif item[0] == "punct":
                out.append(self.symbol(item[1])[0])
            else:
                for is_ascii, part in self.split_ascii(item[1]):
                    if is_ascii:
                        out.append(C["ASCII_WORD"])
                        continue
                    if counts is not None and case_weight:
                        pattern = case_pattern(part)
                        if pattern is not None:
                            counts.cases[pattern] += weight * case_weight
                    prev = None
                    for ch in part:
                        sym, folded, cls = self.symbol(ch)
                        out.append(sym)
                        if counts is not None and cls in COUNTED_CLASSES:
                            counts.classed[cls][ord(ch)] += weight
                            if prev is not None and classified(prev)[1] == cls:
                                counts.runs[cls] += weight
                                counts.repeats[cls] += weight if prev == ch else 0.0
                        prev = ch
        if out[-1] != C["BOUNDARY"]:
            out.append(C["BOUNDARY"])
        if counts is not None:
            for a, b in zip(out, out[1:]):
                counts.pairs[(a, b)] += weight
        return out


def hanja_words(lang, counts, mass):
    """Counts `mass` Hanja words into the Korean pairs. A Hanja word stands where a Hangul word
    stands (it writes a Sino-Korean word): it starts after what Korean words start after
    (a boundary, or punctuation as in "正.反.合." or "(愛)") and ends before what they end before, in
    the proportions the Hangul text shows. Counted after a boundary alone, a Hanja after punctuation
    would be an unseen pair, priced by the back-off as if Korean text never held one there."""
    def outside(sym):  # a boundary or a punctuation symbol: what is not part of a word
        if sym < len(CLASSES):
            return CLASSES[sym] in ("BOUNDARY", "ASCII_PUNCT", "PUNCT", "SYMBOL", "CONTROL")
        own = next(cp for cp, i in lang.symbols.items() if i == sym)
        return classify(own)[0] != WORD

    hangul, han = C["HANGUL"], C["HAN"]
    starts = {a: n for (a, b), n in counts.pairs.items() if b == hangul and outside(a)}
    ends = {b: n for (a, b), n in counts.pairs.items() if a == hangul and outside(b)}
    for side, total in ((starts, sum(starts.values())), (ends, sum(ends.values()))):
        for sym, n in side.items():
            pair = (sym, han) if side is starts else (han, sym)
            counts.pairs[pair] += mass * n / total
    # As long as Hangul words (a Hanja per syllable, 大韓民國): per word ending, as many Hanja pairs
    # as the Hangul text has Hangul pairs.
    counts.pairs[(han, han)] += mass * counts.pairs[(hangul, hangul)] / sum(ends.values())


def choose_symbols(lang, texts):
    chars, total = Counter(), 0.0
    for lines, weight in texts:
        for line in lines:
            for ch in line:
                kind, cls, folded, _ = classified(ch)
                total += weight
                if kind == SPACE or cls in ("ASCII_PUNCT", "CONTROL", "DIGIT") or cls in COUNTED_CLASSES:
                    continue
                if not lang.latin and ord(ch) < 0x80:
                    continue
                chars[folded] += weight
    own = sorted(cp for cp, n in chars.items() if n >= max(2.0, MIN_SHARE * total))
    if lang.latin:  # every ASCII letter is a Latin language's own
        own = sorted(set(own) | set(range(ord("a"), ord("z") + 1)))
    lang.symbols = {cp: len(CLASSES) + i for i, cp in enumerate(own)}
    return total


def witten_bell(pairs, n):
    """Unigram bits, back-off bits and the bits of each seen pair."""
    uni, after, kinds_after = Counter(), Counter(), Counter()
    for (a, b), c in pairs.items():
        uni[b] += c
        after[a] += c
        kinds_after[a] += 1
    N, T = sum(uni.values()), len(uni)
    p_uni = [(uni[b] + T / n) / (N + T) for b in range(n)]
    backoff = [kinds_after[a] / (after[a] + kinds_after[a]) if after[a] else 1.0 for a in range(n)]
    seen = {(a, b): (c + kinds_after[a] * p_uni[b]) / (after[a] + kinds_after[a]) for (a, b), c in pairs.items()}
    return p_uni, backoff, seen


def case_chain(rows=TAG_CASE_PAIRS):
    """By [previous][pattern], rows as TAG_CASE_PAIRS': after a word, P(pattern | its pattern),
    Witten-Bell smoothed toward the patterns' shares among all words (a row never seen is the shares
    themselves); for a value's first word, those shares, not the last row's (the corpus' values,
    official titles, start lower-case 1 in 96: priced so, a lower-case word alone paid 6.5 bits to
    the 1.6 of its share, and the names probe's lower-case Cyrillic names, languages and months as
    CLDR writes them, read otherwise: KOI8-R 96.2% to 92.8%, KOI8-U 96.7% to 91.7%, windows-1251 bg
    99.8% to 97.2%, though upper case rose to 81% and 89%)."""
    shares = [n / sum(TAG_CASES) for n in TAG_CASES]
    chain = []
    for row in rows[:-1]:
        kinds = sum(1 for n in row if n)
        chain.append([(n + kinds * share) / (sum(row) + kinds) if sum(row) else share for n, share in zip(row, shares)])
    return chain + [shares]


def alias_capitals(lang, p_uni, backoff, seen):
    """Gives an own symbol whose runtime case folding (ICU's default, the same for every language)
    is not the language's lower case the probabilities of that lower case: Turkish İ (U+0130),
    which the default folding keeps apart from i. Its text has İ almost only at a word's start
    (capitalised words), so that in an upper-case word ("KOMİ", "SİNGAPUR") every pair into İ was
    unseen and cost about 9 bits more than the same pair into i, an upper-case Turkish word reading
    as Icelandic or Czech Ý. Its case is the case pattern's to price, as every other capital's is."""
    for cp, sym in list(lang.symbols.items()):
        lower = str(icu.UnicodeString(chr(cp)).toLower(icu.Locale(lang.code)))
        if len(lower) != 1 or lower == chr(cp) or ord(lower) not in lang.symbols:
            continue
        low = lang.symbols[ord(lower)]
        p_uni[sym], backoff[sym] = p_uni[low], backoff[low]
        for pair in [pair for pair in seen if sym in pair]:
            del seen[pair]
        for (a, b), p in list(seen.items()):
            if a == low:
                seen[(sym, b)] = p
            if b == low:
                seen[(a, sym)] = p
                if a == low:
                    seen[(sym, sym)] = p


def class_sizes():
    """Members of each class among the BMP's assigned characters (the runtime's uniform floor)."""
    sizes = Counter()
    for cp in range(0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        sizes[classify(cp)[1]] += 1
    sizes["ASCII_WORD"] = 1
    return [max(1, sizes[name]) for name in CLASSES]


def pool_han_pairs(models):
    """Gives the languages that write words in Han (HAN_WRITERS) the same probabilities for the pairs
    of Han and word boundary (a value or word starting or ending with Han): their mean over those
    languages. The catalogs are software messages, whose Japanese seldom starts a value with Han or
    ends a word after one (0.20 and 0.07 against Chinese 0.63 and 0.12): that is the catalogs'
    style, not the tags' (a title of one kanji is common), and left alone it would cost a lone Han
    value about 2.6 bits in Japanese, deciding between the CJK pages by the catalogs' phrasing
    instead of by which characters the reading holds. Han after Han is not pooled: it is how the
    language writes words (Japanese 0.47, kana following kanji 0.43; Chinese 0.82), and its mean
    would charge every kanji before kana 1.2 bits and make a Chinese or Korean text read as a run of
    kanji that much more Japanese at each character. Each language's other pairs after BOUNDARY and
    HAN keep their proportions (the rest of the mass is scaled), so every distribution still sums to
    1. Korean keeps its own: its text writes words in Hangul, Hanja seldom."""
    pooled = [m for m in models if m[0].code in HAN_WRITERS]
    if len(pooled) < 2:
        return
    shared = ((C["BOUNDARY"], C["HAN"]), (C["HAN"], C["BOUNDARY"]))

    def conditional(m, a, b):
        _, _, _, p_uni, backoff, seen, _, _ = m
        return seen[(a, b)] if (a, b) in seen else backoff[a] * p_uni[b]

    mean = {pair: sum(conditional(m, *pair) for m in pooled) / len(pooled) for pair in shared}
    for m in pooled:
        _, _, n, p_uni, backoff, seen, _, _ = m
        for a in sorted({a for a, _ in shared}):
            among = [b for x, b in shared if x == a]
            rest = 1.0 - sum(conditional(m, a, b) for b in among)
            scale = (1.0 - sum(mean[(a, b)] for b in among)) / rest
            for (x, b) in list(seen):
                if x == a and b not in among:
                    seen[(x, b)] *= scale
            backoff[a] *= scale
            for b in among:
                seen[(a, b)] = mean[(a, b)]


def bits(p):
    return f"{math.log2(p):.3f}"


def main():
    output, check = output_args(__doc__)
    data = code_pages.DATA
    domains = code_pages.read_table(os.path.join(data, "training_text.tsv"), 3)
    table, known = code_pages.rows(), code_pages.language_table()
    used = []
    for row in table:
        for code in row.languages + row.also:
            if code not in known:
                sys.exit(f"text_model.py: {row.label}: language {code!r} is not in data/languages.tsv")
            if code not in used:
                used.append(code)
    latin_codes = {code for row in table if row.family == "Latin" for code in row.languages}
    sources = [LOCALE.format(LOCALE_OF.get(c, c if c != "en" else ENGLISH_FROM), d[0])
               for c in used for d in domains[:1]]
    sources += [word_list(c)[0] for c in used if word_list(c)]
    sources += [UNIHAN.format("Readings"), UNIHAN.format("Variants"), KANJIDIC]
    require_sources(sources, check)

    sizes = class_sizes()
    models = []
    for code in sorted(used, key=lambda c: (c != "en", used.index(c))):  # English first: the shared model
        english = code == "en"
        lines, read = catalog_text(LOCALE_OF.get(code, ENGLISH_FROM if english else code),
                                   [d[0] for d in domains], english)
        if read == 0:
            sys.exit(f"text_model.py: no catalog for {code!r}")
        for a, b in FOLD.get(code, {}).items():
            lines = [line.replace(a, b).replace(a.upper(), b.upper()) for line in lines]
        lang = Language(code, code in latin_codes)
        texts = [(lines, 1.0)]
        catalog_chars = sum(len(line) for line in lines)
        if word_list(code):
            words = dictionary_words(code)
            for a, b in FOLD.get(code, {}).items():
                words = [w.replace(a, b).replace(a.upper(), b.upper()) for w in words]
            word_chars = sum(len(w) + 1 for w in words)
            texts.append((words, min(1.0, max(catalog_chars, MIN_TEXT) / word_chars)))
        total = choose_symbols(lang, texts)
        counts = Counts()
        for text, weight in texts:
            for line in text:
                lang.stream(line, counts, weight, case_weight=1.0 if text is lines else 0.0)
        pseudo = han_pseudo_counts(code)
        if pseudo:
            # Korean catalogs hold almost no Hanja: its list counts as one sighting of each, shared
            # out by the Traditional counts.
            mass = len(pseudo) if code == "ko" else sum(counts.classed["HAN"].values()) * HAN_WEIGHT
            scale = mass / sum(pseudo.values())
            for cp, n in pseudo.items():
                counts.classed["HAN"][cp] += n * scale
            if code == "ko":  # the sightings stand for Hanja words, which titles have
                hanja_words(lang, counts, mass)
        n = len(CLASSES) + len(lang.symbols)
        p_uni, backoff, seen = witten_bell(counts.pairs, n)
        alias_capitals(lang, p_uni, backoff, seen)
        caseless = sum(counts.cases.values()) < CASED_WORDS
        cases = None if caseless else [p for row in case_chain() for p in row]
        emissions = {}
        if code in CJK:
            for cls in COUNTED_CLASSES:
                seen_chars = counts.classed[cls]
                total_chars, kinds = sum(seen_chars.values()), len(seen_chars)
                if total_chars < 100:
                    continue
                unseen = kinds / (total_chars + kinds) / max(1, sizes[C[cls]] - kinds)
                repeat = counts.repeats[cls] / counts.runs[cls] if counts.runs[cls] >= 100 else 0.0
                emissions[cls] = ({cp: c / (total_chars + kinds) for cp, c in seen_chars.items()}, unseen, repeat)
        print(f"{code}: {read} catalogs, {catalog_chars} characters, {len(lines)} lines; "
              f"{sum(counts.pairs.values()):.0f} symbol pairs counted, {len(lang.symbols)} own symbols"
              + "".join(f", {cls} {sum(e[0].values()) and len(e[0])} kinds" for cls, e in emissions.items()),
              file=sys.stderr)
        models.append((lang, known[code][1], n, p_uni, backoff, seen, cases, emissions))

    pool_han_pairs(models)
    out = ["// Generated by platform/media_library/generate/text_model.py from the gettext catalogs of",
           "// data/training_text.tsv, Hunspell word lists, Unihan and kanjidic (sources and licences there). "
           "Do not edit.",
           "// Symbols: the classes first (kClassCount), then each language's own, case-folded code points.",
           f"constexpr size_t kClassCount = {len(CLASSES)};",
           "constexpr float kClassSizeBits[kClassCount] = {" +
           ", ".join(f"{-math.log2(s):.3f}f" for s in sizes) + "};  // -log2 of its BMP members"]
    for i, (lang, share, n, p_uni, backoff, seen, cases, emissions) in enumerate(models):
        own = sorted(lang.symbols, key=lambda cp: lang.symbols[cp])
        out.append(f"constexpr uint32_t kSymbols{i}[] = {{0{''.join(f', {cp}' for cp in own)}}};")
        out.append(f"constexpr float kUnigram{i}[] = {{{', '.join(bits(p) + 'f' for p in p_uni)}}};")
        out.append(f"constexpr float kBackoff{i}[] = {{{', '.join(bits(p) + 'f' for p in backoff)}}};")
        pairs = sorted(seen)
        out.append(f"constexpr PairBits kPairs{i}[] = {{" +
                   ", ".join(f"{{{a}, {b}, {bits(seen[(a, b)])}f}}" for a, b in pairs) + "};")
        for cls, (chars, unseen, _) in emissions.items():
            cps = sorted(chars)
            out.append(f"constexpr CharBits kEmit{cls}{i}[] = {{" +
                       ", ".join(f"{{{cp}, {bits(chars[cp])}f}}" for cp in cps) + "};")
        case_text = "{" + ", ".join(bits(p) + "f" for p in cases) + "}" if cases else "{0}"
        emit = {cls: (f"kEmit{cls}{i}", f"sizeof(kEmit{cls}{i}) / sizeof(CharBits)", bits(emissions[cls][1]) + "f",
                      f"{emissions[cls][2]:.6f}f")
                if cls in emissions else ("nullptr", "0", "0", "0") for cls in COUNTED_CLASSES}
        emit_text = "{" + ", ".join(f"{{{a}, {b}, {c}, {d}}}" for a, b, c, d in emit.values()) + "}"
        out.append(f"constexpr LanguageData kLanguage{i} = {{\"{lang.code}\", {share}, "
                   f"{'true' if lang.latin else 'false'}, {'true' if cases else 'false'}, {n}, kSymbols{i} + 1, "
                   f"kUnigram{i}, kBackoff{i}, kPairs{i}, sizeof(kPairs{i}) / sizeof(PairBits), {case_text}, {emit_text}}};")
    out.append("constexpr const LanguageData* kLanguages[] = {" +
               ", ".join(f"&kLanguage{i}" for i in range(len(models))) + "};")
    write_lines(output, out, check)


if __name__ == "__main__":
    main()
