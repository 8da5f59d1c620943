"""Reading Debian's word lists: plain lists (one word a line) and Hunspell dictionaries (a count line,
then words with their affix flags). The text model counts the Hunspell lists of the non-Latin
alphabets; the word probe (bench/detector/word_probe.py) makes tags of the Latin lists' words.

The lists (Debian packages; only counts derived from them are written, never the words):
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
  ru  hunspell-ru  /usr/share/hunspell/ru_RU.dic  BSD-style (AOT), LGPL-2.1
  uk  hunspell-uk  /usr/share/hunspell/uk_UA.dic  GPL-2+ or LGPL-2.1+ or MPL-1.1
  bg  hunspell-bg  /usr/share/hunspell/bg_BG.dic  GPL-2
  el  hunspell-el  /usr/share/hunspell/el_GR.dic  MPL-1.1 or GPL-2 or LGPL-2.1
  he  hunspell-he  /usr/share/hunspell/he_IL.dic  AGPL-3+ (Hspell)
  ar  hunspell-ar  /usr/share/hunspell/ar.dic     GPL-2, LGPL-2.1 or MPL-1.1 (Ayaspell)
  th  hunspell-th  /usr/share/hunspell/th_TH.dic  LGPL-3+ or GPL-3+
  ko  hunspell-ko  /usr/share/hunspell/ko.dic     MPL-1.1, GPL-2 or LGPL-2.1 (hunspell-dict-ko)
"""

import re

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

# Romanian is written with comma-below s and t; the legacy code pages carry only the cedilla forms,
# which Romanian taggers used in their place.
# The text model counts a longer list thinned to every n-th word: its letters count, not its size.
MAX_WORDS = 60000

FOLD = {"ro": {"ș": "ş", "ț": "ţ"}}


def aff_encoding(dic_path):
    """The character set a Hunspell dictionary's .aff file names for it (Python's codec name)."""
    with open(dic_path[:-4] + ".aff", "rb") as aff:
        for line in aff:
            m = re.match(rb"SET\s+(\S+)", line)
            if m:
                return m.group(1).decode().lower().replace("iso8859", "iso8859_").replace("__", "_")
    return "utf-8"


def list_words(path, encoding, max_words):
    """The words of a list as written, one a line (a Hunspell .dic when `encoding` is None: its count
    line and affix flags left out), and the step that thins the list to at most `max_words`."""
    hunspell = encoding is None
    with open(path, "rb") as f:
        raw = f.read().decode(aff_encoding(path) if hunspell else encoding, errors="replace")
    lines = raw.splitlines()[1:] if hunspell else raw.splitlines()
    listed = [line.split("/", 1)[0].strip() if hunspell else line.strip() for line in lines]
    return listed, -(-len(listed) // max_words)
