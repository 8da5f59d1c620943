#!/usr/bin/env python3
"""Writes probe corpora of short Latin tags made of dictionary words, for detector_accuracy.

For each Latin-script language of the detector's pages, it takes words with a letter above ASCII
from its Debian word list (generate/word_lists.py) and writes one corpus per kind of tag, one value per tag, "LANG@PAGE" for each code page the language's taggers wrote in:

  word      one word as the list has it
  two       two words
  capital   one word with its first letter in upper case
  letter    one word holding a given non-ASCII letter, the letters of the language taken in turn,
            so that its rare letters (Croatian đ) weigh as much as its common ones
  initial   a capitalised word starting with a given non-ASCII letter, taken in turn likewise

The text model (generate/text_model.py) counts these lists beside the catalogs' running text: the
probe's words are among those it counted, and its figures an upper bound.

Usage: word_probe.py OUTPUT-DIR [--per N] [--run BENCHMARK]
  --per N          tags per language, page and kind (200)
  --run BENCHMARK  then runs BENCHMARK (detector_accuracy or detector_accuracy_gate) on each kind
                   with --no-timing and prints one table: per row "PAGE LANG", the share read right
                   per kind, and the Western samples read otherwise
"""
import os
import random
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # the generator is imported from the source tree: leave no cache there
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../platform/media_library/generate"))
import word_lists as lp  # noqa: E402

import code_pages  # noqa: E402

# The Latin pages of the detector's table (data/code_pages.tsv) each language's taggers wrote, in the
# table's order, and their Python codecs. English is left out: its words have no letter to probe.
LATIN = [row for row in code_pages.rows() if row.family == "Latin"]
PAGES = {}
for _row in LATIN:
    for _language in _row.languages:
        if _language != "en":
            PAGES.setdefault(_language, []).append(_row.written)
CODECS = {row.written: row.codec for row in LATIN}


def list_words(language, path, encoding):
    """The list's words with a non-ASCII letter, in their own case."""
    listed, _ = lp.list_words(path, encoding, 10 ** 9)
    out = []
    for word in listed:
        for a, b in lp.FOLD.get(language, {}).items():
            word = word.replace(a, b).replace(a.upper(), b.upper())
        if word.isalpha() and any(ch > "\x7f" for ch in word) and len(word) >= 2:
            out.append(word)
    return out


def capital(word, language):
    if language == "tr" and word[0] == "i":
        return "İ" + word[1:]
    return word[0].upper() + word[1:]


def option(args, name, default):
    if name not in args:
        return default
    i = args.index(name)
    value = args[i + 1]
    del args[i:i + 2]
    return value


def run(benchmark, out, kinds):
    rows = {}
    for kind in kinds:
        text = subprocess.run([benchmark, os.path.join(out, kind), "--no-timing"], capture_output=True,
                              text=True).stdout
        text = text.split("HELD-OUT PART")[0]  # the probe has no held-out part: nothing to print there
        for line in text.splitlines():
            m = re.match(r"  ((?:windows|ISO)-\S+ [a-z]+)\s+\d+\s+(\S+)%", line)
            if m:
                rows.setdefault(m.group(1), {})[kind] = m.group(2)
            m = re.match(r"  Western .*: (\d+) of (\d+)", line)
            if m:
                rows.setdefault("Western read otherwise", {})[kind] = f"{m.group(1)}/{m.group(2)}"
    print(f"{'':24}" + "".join(f"{k:>9}" for k in kinds))
    for row in sorted(rows, key=lambda r: (r.startswith("Western"), r)):
        print(f"{row:24}" + "".join(f"{rows[row].get(k, '-'):>9}" for k in kinds))


def main():
    args = sys.argv[1:]
    per = int(option(args, "--per", "200"))
    benchmark = option(args, "--run", None)
    if len(args) != 1:
        sys.exit(__doc__)
    out = args[0]
    kinds = {"word": [], "two": [], "capital": [], "letter": [], "initial": []}
    for language, path, encoding in lp.WORD_LISTS:
        pages = PAGES.get(language)
        if pages is None:
            continue
        words = list_words(language, path, encoding)
        print(f"{language}: {len(words)} words", file=sys.stderr)
        rng = random.Random(language)
        for page in pages:
            def fits(text):
                try:
                    return any(b >= 0x80 for b in text.encode(CODECS[page]))
                except UnicodeEncodeError:
                    return False
            usable = [w for w in words if fits(w)]
            lower = [w for w in usable if w[0].islower()]
            by_letter, by_initial = {}, {}
            for w in lower:
                for ch in set(w):
                    if ch > "\x7f" and fits(ch):
                        by_letter.setdefault(ch, []).append(w)
                if w[0] > "\x7f" and fits(capital(w, language)[0]):
                    by_initial.setdefault(w[0], []).append(w)
            letters, initials = sorted(by_letter), sorted(by_initial)
            for kind, make in (("word", lambda: rng.choice(usable)),
                               ("two", lambda: rng.choice(usable) + " " + rng.choice(usable)),
                               ("capital", lambda: capital(rng.choice(lower), language)),
                               ("letter", lambda: rng.choice(by_letter[letters[i % len(letters)]])),
                               ("initial", lambda: capital(rng.choice(by_initial[initials[i % len(initials)]]),
                                                           language))):
                for i in range(per if kind != "initial" or initials else 0):
                    kinds[kind].append(f"{language}@{page}\t{make()}")
    for kind, lines in kinds.items():
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        with open(os.path.join(out, kind, "corpus_dev.tsv"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        open(os.path.join(out, kind, "corpus_heldout.tsv"), "w").close()
    if benchmark:
        run(benchmark, out, list(kinds))


if __name__ == "__main__":
    main()
