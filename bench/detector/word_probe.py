#!/usr/bin/env python3
"""Writes probe corpora of short Latin tags made of dictionary words, for detector_accuracy.

For each Latin-script language of the detector's pages, it takes words with a letter above ASCII
from the Debian word list the text model counts (generate/word_lists.py) and writes one corpus per
kind of tag, one value per tag, "LANG@PAGE" for each code page the language's taggers wrote in:

  word      one word as the list has it
  two       two words
  capital   one word with its first letter in upper case
  letter    one word holding a given non-ASCII letter, the letters of the language taken in turn,
            so that its rare letters (Croatian đ) weigh as much as its common ones
  initial   a capitalised word starting with a given non-ASCII letter, taken in turn likewise

Where the generator thins a list (every n-th word, n > 1), the probe takes the words it leaves out:
words the text model did not count. Where it reads the whole list (n = 1), the probe's words
are among those it counted: its figures are then an upper bound. Of a language's
words it keeps at most POOL, drawn with the language's fixed seed, so that a run takes seconds and
the same word lists always give the same tags.

Usage: word_probe.py OUTPUT-DIR [--per N] [--run BENCHMARK [--floors FILE] [--write-floors FILE]]
  --per N          tags per language, page and kind (200)
  --run BENCHMARK  then runs BENCHMARK (detector_accuracy or detector_accuracy_gate) on each kind
                   with --no-timing and prints one table: per row "PAGE LANG", the share read right
                   per kind, and the Western samples read otherwise
  --floors FILE    the gate: fails (exit 1) when a row's share of a kind falls below its floor in
                   FILE, when the Western samples read otherwise of a kind rise above its ceiling
                   there, when a floor's row or kind has no figure, or when BENCHMARK fails; names
                   each figure now better than its floor, to be raised (--write-floors). Without the
                   word lists it skips (exit 77), naming their Debian packages.
  --write-floors FILE  writes this run's figures as the floors (one "ROW<TAB>KIND<TAB>FIGURE" a line)
The floors of bench/detector/word_probe_floors.txt are figures of the default --per.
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

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test
POOL = 20000  # words kept per language: enough for every letter's words, few enough for seconds
WESTERN = "Western read otherwise"

# The Latin pages of the detector's table (data/code_pages.tsv) each language's taggers wrote, in the
# table's order, and every page's Python codec (the names probe reads the other scripts' pages too).
# English is left out: its words have no letter to probe.
LATIN = [row for row in code_pages.rows() if row.family == "Latin"]
PAGES = {}
for _row in LATIN:
    for _language in _row.languages:
        if _language != "en":
            PAGES.setdefault(_language, []).append(_row.written)
CODECS = {row.written: row.codec for row in code_pages.rows()}


def unseen_words(language, path, encoding, rng):
    """The list's words with a non-ASCII letter, in their own case, at most POOL of them (drawn by
    `rng`, kept in the list's order); unseen by the statistics if the generator thins the list.
    Returns (words, unseen, all such words)."""
    listed, step = lp.list_words(path, encoding, lp.MAX_WORDS)
    if step > 1:
        listed = [w for i, w in enumerate(listed) if i % step != 0]
    out = [w for w in listed if not w.isascii() and w.isalpha() and len(w) >= 2]
    for a, b in lp.FOLD.get(language, {}).items():
        out = [w.replace(a, b).replace(a.upper(), b.upper()) for w in out]
    found = len(out)
    if found > POOL:
        out = [out[i] for i in sorted(rng.sample(range(found), POOL))]
    return out, step > 1, found


def page_characters(page):
    """The characters a single-byte page encodes, each to one byte (ASCII to itself)."""
    out = set()
    for b in range(0x100):
        try:
            out.add(bytes([b]).decode(CODECS[page]))
        except UnicodeDecodeError:
            pass
    return out


def missing_word_lists():
    """The word lists the probe reads that this machine lacks, and the Debian packages holding them."""
    packages = code_pages.languages()
    missing = [(language, path) for language, path, _ in lp.WORD_LISTS
               if language in PAGES and not os.path.exists(path)]
    return [path for _, path in missing], sorted({p for language, _ in missing for p in packages[language]})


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
    """Runs the benchmark on each kind and prints the table. Returns (rows, ok): per row, kind: the
    share read right as printed (for WESTERN: "MISSED/SAMPLES"); ok is false when a run failed."""
    rows = {}
    ok = True
    for kind in kinds:
        result = subprocess.run([benchmark, os.path.join(out, kind), "--no-timing"], capture_output=True,
                                text=True)
        if result.returncode != 0:
            # The benchmark's own checks (the shortcut, the decided page) failed on these samples.
            print(f"FAILED {benchmark} on the {kind} tags (exit {result.returncode}):")
            print("\n".join((result.stdout + result.stderr).splitlines()[-15:]))
            ok = False
        text = result.stdout.split("HELD-OUT PART")[0]  # the probe has no held-out part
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
    return rows, ok


def write_floors(path, rows):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The word probe's floors, written by bench/detector/word_probe.py --write-floors: per\n"
                "# row and kind of tag, the share read right (percent) that the gate holds the detector\n"
                f"# to; for \"{WESTERN}\", the most Western samples read as another page.\n")
        for row in sorted(rows, key=lambda r: (r == WESTERN, r)):
            for kind, figure in rows[row].items():
                f.write(f"{row}\t{kind}\t{figure.split('/')[0]}\n")


def read_floors(path):
    """The floors of FILE: [(row, kind, figure)]. Raises ValueError on a malformed line."""
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                raise ValueError(f"{path}:{number}: want ROW<TAB>KIND<TAB>FIGURE: {line.rstrip()!r}")
            out.append((fields[0], fields[1], float(fields[2])))
    if not out:
        raise ValueError(f"{path}: no floors")
    return out


def check_floors(floors, rows):
    """Prints each figure worse than its floor (a share below it; Western misses above their
    ceiling), each floor with no figure, and each figure better than its floor, whose floor is to be
    moved to it. Returns the number of failures."""
    failed = moved = 0
    for row, kind, floor in floors:
        got = rows.get(row, {}).get(kind)
        if got is None:
            print(f"MISSING {row} {kind}: the probe has no such figure (floor {floor:g})")
            failed += 1
            continue
        value = float(got.split("/")[0])
        if row == WESTERN:  # a ceiling: the most samples read otherwise
            worse, better = value > floor, value < floor
            words = ("ABOVE CEILING", "BELOW CEILING (lower it)")
        else:
            worse, better = value < floor, value > floor
            words = ("BELOW FLOOR", "ABOVE FLOOR (raise it)")
        if worse or better:
            print(f"{words[0] if worse else words[1]} {row} {kind}: {got} against {floor:g}")
        failed += worse
        moved += better
    print(f"Word probe floors: {len(floors)}, {failed} failed, {moved} to move to this run's figures "
          "(--write-floors)")
    return failed


def main():
    args = sys.argv[1:]
    per = int(option(args, "--per", "200"))
    benchmark = option(args, "--run", None)
    floors_path = option(args, "--floors", None)
    new_floors = option(args, "--write-floors", None)
    if len(args) != 1 or ((floors_path or new_floors) and not benchmark):
        sys.exit(__doc__)
    paths, packages = missing_word_lists()
    if paths:
        more = f" and {len(paths) - 1} more" if len(paths) > 1 else ""
        line = (f"{paths[0]}{more} missing: the Debian packages {' '.join(packages)} "
                "(scripts/install-deps dictionaries installs them)")
        if floors_path:
            print(f"skipped: {line}")
            sys.exit(SKIPPED)
        sys.exit(f"word_probe.py: {line}")
    floors = None
    if floors_path:
        try:
            floors = read_floors(floors_path)
        except (OSError, ValueError) as e:
            sys.exit(f"word_probe.py: {e}")
    out = args[0]
    kinds = {"word": [], "two": [], "capital": [], "letter": [], "initial": []}
    for language, path, encoding in lp.WORD_LISTS:
        pages = PAGES.get(language)
        if pages is None:
            continue
        rng = random.Random(language)
        words, unseen, found = unseen_words(language, path, encoding, rng)
        print(f"{language}: {len(words)} of {found} words, {'unseen by' if unseen else 'the same as'} the "
              "statistics", file=sys.stderr)
        for page in pages:
            held = page_characters(page)

            def fits(text):
                # Every character on the page, one of them above ASCII (a byte above 0x7F).
                return not text.isascii() and held.issuperset(text)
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
        rows, ok = run(benchmark, out, list(kinds))
        if new_floors:
            if not ok or not rows:
                sys.exit("word_probe.py: no floors written: the benchmark failed or printed no figure")
            write_floors(new_floors, rows)
        failed = check_floors(floors, rows) if floors is not None else 0
        if failed or not ok:
            sys.exit(1)


if __name__ == "__main__":
    main()
