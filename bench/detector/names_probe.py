#!/usr/bin/env python3
"""Writes probe corpora of short tags made of CLDR names, for detector_accuracy: real names in every
alphabetic language of the detector's pages, none of them in the corpus or the word lists (the
language and country names overlap the iso-codes catalogs the text model counts).

For each language of the Latin, Cyrillic, Greek, Hebrew, Arabic and Thai pages of the detector's
table (data/code_pages.tsv), it reads through ICU (python3-icu, at run time: nothing of CLDR is in
the repository) the language's names of languages and of countries, its month and weekday names
(formatting and stand-alone) and its time zones' exemplar cities, keeps those with a character
above ASCII that the page holds, and writes one corpus per kind of tag, one value per tag,
"LANG@PAGE" for each code page the language's taggers wrote in (as word_probe.py does):

  name     one name as CLDR writes it ("français", "Österreich", "Москва")
  capital  a name CLDR writes in lower case, with its first letter in upper case ("Français")
  upper    one name in upper case, as ICU writes it in the language ("ÖSTERREICH", Greek without
           its accents); not made for scripts without case
  pair     two names joined by " & "

Of each language's names it draws at most PER tags per kind and page with the language's fixed
seed: the same ICU data always gives the same tags.

Usage: names_probe.py OUTPUT-DIR [--per N] [--run BENCHMARK [--against OTHER]]
  --per N          tags per language, page and kind at most (400)
  --run BENCHMARK  then runs BENCHMARK (detector_accuracy or detector_accuracy_gate) on each kind with
                   --no-timing and prints one table: per row "PAGE LANG" the share read right per
                   kind, a total over the rows, and the Western samples read otherwise
  --against OTHER  runs OTHER (another build's benchmark) too, and prints its figure beside each
"""
import os
import random
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # the word probe and the generators are imported from the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import word_probe as wp  # noqa: E402

import code_pages  # noqa: E402  (on the path word_probe set)

try:
    import icu  # PyICU (python3-icu)
except ImportError:  # Debian's module beside another Python of the same version, as the generator finds it
    sys.path.append("/usr/lib/python3/dist-packages")
try:
    import icu  # noqa: F811
except ImportError:
    sys.exit("names_probe.py: needs ICU for Python (Debian's python3-icu; scripts/install-deps "
             "dictionaries installs it), run by the python3 that has it")

FAMILIES = ("Latin", "Cyrillic", "Greek", "Hebrew", "Arabic", "Thai")
KINDS = ("name", "capital", "upper", "pair")
PAGES = {}  # language: the pages its taggers wrote, in the table's order
for _row in code_pages.rows():
    if _row.family in FAMILIES:
        for _language in _row.languages:
            PAGES.setdefault(_language, []).append(_row.written)


def icu_list(strings):
    return [str(s) for s in strings]


def names(language):
    """The language's CLDR names, by source: {source: [name]}, each name once, in ICU's order.
    A name ICU has not got (it gives the code back) is left out."""
    loc = icu.Locale(language)
    out = {}
    languages = []
    for code in icu.Locale.getISOLanguages():
        name = icu.Locale(code).getDisplayLanguage(loc)
        if name != code:
            languages.append(name)
    out["languages"] = languages
    countries = []
    for code in icu.Locale.getISOCountries():
        name = icu.Locale("", code).getDisplayCountry(loc)
        if name != code:
            countries.append(name)
    out["countries"] = countries
    symbols = icu.DateFormatSymbols(loc)
    dates = []
    for context in (icu.DateFormatSymbols.FORMAT, icu.DateFormatSymbols.STANDALONE):
        dates += icu_list(symbols.getMonths(context, icu.DateFormatSymbols.WIDE))
        dates += icu_list(symbols.getWeekdays(context, icu.DateFormatSymbols.WIDE))
    out["dates"] = [d for d in dates if d]
    city = icu.SimpleDateFormat("VVV", loc)  # VVV: the time zone's exemplar city
    cities = []
    for zone in icu.TimeZone.createEnumeration():
        city.setTimeZone(icu.TimeZone.createTimeZone(zone))
        name = str(city.format(0.0))
        if name and "/" not in name and not name.startswith(("GMT", "UTC")):
            cities.append(name)
    out["cities"] = cities
    seen = set()
    for source, listed in out.items():
        out[source] = [n for n in listed if not (n in seen or seen.add(n))]
    return out


def upper(text, language):
    return str(icu.UnicodeString(text).toUpper(icu.Locale(language)))


def tags(language, listed, page, per, rng):
    """{kind: [value]} of one language on one page."""
    held = wp.page_characters(page)

    def fits(text):
        # Every character on the page, one of them above ASCII (a byte above 0x7F).
        return not text.isascii() and held.issuperset(text)
    every = [n for source in listed.values() for n in source]
    usable = [n for n in every if fits(n)]
    lower = [wp.capital(n, language) for n in every if n[0].islower()]
    capitals = [n for n in lower if fits(n)]
    uppers = [u for u, n in ((upper(n, language), n) for n in every) if u != n and fits(u)]

    def draw(pool):
        return pool if len(pool) <= per else rng.sample(pool, per)
    out = {"name": draw(usable), "capital": draw(capitals), "upper": draw(uppers)}
    # Two names, at least one with a byte above ASCII, both on the page.
    plain = [n for n in every if n.isascii()] + usable
    out["pair"] = []
    for _ in range(per if usable else 0):
        pair = [rng.choice(usable), rng.choice(plain)]
        if rng.random() < 0.5:
            pair.reverse()
        out["pair"].append(" & ".join(pair))
    return out


def figures(benchmark, folder):
    """Runs the benchmark on one corpus folder: ({row: (samples, share)}, (missed, western));
    exits when it printed no figure."""
    result = subprocess.run([benchmark, folder, "--no-timing"], capture_output=True, text=True)
    if result.returncode != 0:
        # The benchmark's own checks failed (an older build's shortcut changing a choice): its
        # figures still stand, and the failure is named.
        checks = [line for line in result.stdout.splitlines() if re.match(r"Samples whose .*: [1-9]", line)]
        print(f"note: {benchmark} exit {result.returncode} on {folder}: {'; '.join(checks) or 'see its output'}",
              file=sys.stderr)
    text = result.stdout.split("HELD-OUT PART")[0]  # the probe has no held-out part
    rows, western = {}, (0, 0)
    for line in text.splitlines():
        m = re.match(r"  (\S+) ([a-z]+)\s+(\d+)\s+(\S+)%", line)
        if m and m.group(1) in wp.CODECS:
            rows[f"{m.group(1)} {m.group(2)}"] = (int(m.group(3)), float(m.group(4)))
        m = re.match(r"  Western .*: (\d+) of (\d+)", line)
        if m:
            western = (int(m.group(1)), int(m.group(2)))
    if not rows:
        sys.exit(f"names_probe.py: {benchmark} printed no figure on {folder}")
    return rows, western


def report(out, benchmarks):
    """Prints per row and kind the share read right by each benchmark (the first is this build's),
    the total over the rows weighted by their samples, and the Western samples read otherwise."""
    got = {(b, kind): figures(b, os.path.join(out, kind)) for b in benchmarks for kind in KINDS}
    rows = sorted({row for (rows, _) in got.values() for row in rows},
                  key=lambda r: ([w.written for w in code_pages.rows()].index(r.split()[0]), r))
    width = 10 * len(benchmarks)
    print(f"{'':22}" + "".join(f"{kind:>{width}}" for kind in KINDS))
    if len(benchmarks) > 1:
        print(f"{'':22}" + "".join(f"{n:>10}" for _ in KINDS for n in ("this", "other")))

    def cell(figure):
        return f"{figure:>10}"
    for row in rows:
        line = f"{row:22}"
        for kind in KINDS:
            for b in benchmarks:
                samples_share = got[(b, kind)][0].get(row)
                line += cell(f"{samples_share[1]:.1f}" if samples_share else "-")
        print(line)
    line, western = f"{'all (by samples)':22}", f"{wp.WESTERN:22}"
    for kind in KINDS:
        for b in benchmarks:
            listed = got[(b, kind)][0].values()
            samples = sum(n for n, _ in listed)
            right = sum(n * share / 100 for n, share in listed)
            line += cell(f"{100 * right / samples:.1f}" if samples else "-")
            western += cell("%d/%d" % got[(b, kind)][1])
    print(line)
    print(western)


def main():
    args = sys.argv[1:]
    per = int(wp.option(args, "--per", "400"))
    benchmark = wp.option(args, "--run", None)
    other = wp.option(args, "--against", None)
    if len(args) != 1 or args[0].startswith("-") or (other and not benchmark):
        sys.exit(__doc__)
    out = args[0]
    corpora = {kind: [] for kind in KINDS}
    for language, pages in PAGES.items():
        listed = names(language)
        rng = random.Random(language)
        for page in pages:
            for kind, values in tags(language, listed, page, per, rng).items():
                corpora[kind] += [f"{language}@{page}\t\t\t{v}" for v in values]
        print(f"{language}: " + ", ".join(f"{len(v)} {s}" for s, v in listed.items()), file=sys.stderr)
    for kind, lines in corpora.items():
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        with open(os.path.join(out, kind, "corpus_dev.tsv"), "w", encoding="utf-8") as f:
            f.write("# CLDR names through ICU (bench/detector/names_probe.py): LANG@PAGE, album, artist, "
                    "title\n" + "\n".join(lines) + "\n")
        open(os.path.join(out, kind, "corpus_heldout.tsv"), "w").close()
    if benchmark:
        report(out, [benchmark] + ([other] if other else []))


if __name__ == "__main__":
    main()
