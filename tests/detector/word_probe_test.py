#!/usr/bin/env python3
"""The word probe's gate (bench/detector/word_probe.py --floors) without the word lists: a share
below its floor, Western samples above their ceiling, a floor with no figure, a malformed line and
a file of no floors fail; figures at or better than their floors pass, the better ones named;
missing word lists skip (exit 77) naming their Debian packages; what --write-floors writes reads
back as the same floors."""
import contextlib
import io
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../bench/detector"))
import word_probe as wp  # noqa: E402

W = wp.WESTERN
FLOORS = [("windows-1250 cs", "word", 98.0), ("windows-1252 fr", "initial", 78.0), (W, "letter", 66.0)]


def figures(cs="98.0", fr="78.0", western="66/2200"):
    """A run's figures for FLOORS (None: the row or kind has none)."""
    rows = {"windows-1250 cs": {"word": cs}, "windows-1252 fr": {"initial": fr}, W: {"letter": western}}
    return {row: {k: v for k, v in kinds.items() if v is not None} for row, kinds in rows.items()}


CASES = [
    # name, figures of the run, failures, lines printed (each must appear)
    ("every figure at its floor", figures(), 0, ["3, 0 failed, 0 to move"]),
    ("a share below its floor", figures(cs="97.5"), 1, ["BELOW FLOOR windows-1250 cs word: 97.5 against 98"]),
    ("Western samples above the ceiling", figures(western="67/2200"), 1,
     [f"ABOVE CEILING {W} letter: 67/2200 against 66"]),
    ("a kind with no figure", figures(fr=None), 1, ["MISSING windows-1252 fr initial"]),
    ("a row with no figure", {row: kinds for row, kinds in figures().items() if row != W}, 1,
     [f"MISSING {W} letter"]),
    ("better figures pass, named to be moved", figures(cs="100.0", fr="78.5", western="3/2200"), 0,
     ["ABOVE FLOOR (raise it) windows-1250 cs word: 100.0 against 98",
      "ABOVE FLOOR (raise it) windows-1252 fr initial: 78.5 against 78",
      f"BELOW CEILING (lower it) {W} letter: 3/2200 against 66", "3, 0 failed, 3 to move"]),
]


def quiet(function, *args):
    """function(*args) with its output captured: (result or the exit code, output)."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        try:
            result = function(*args)
        except SystemExit as e:
            result = e.code
    return result, out.getvalue()


def main():
    bad = []
    for name, rows, failures, lines in CASES:
        got, text = quiet(wp.check_floors, FLOORS, rows)
        if got != failures or any(line not in text for line in lines):
            bad.append(f"{name}: {got} failures (want {failures}); printed:\n{text}")

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "floors.txt")
        wp.write_floors(path, figures())
        if sorted(wp.read_floors(path)) != sorted(FLOORS):
            bad.append(f"--write-floors reads back as {wp.read_floors(path)}")
        with open(path, "a", encoding="utf-8") as f:
            f.write("windows-1250 pl word 99.0\n")  # spaces, not tabs
        with open(os.path.join(tmp, "empty.txt"), "w", encoding="utf-8") as f:
            f.write("# comments only\n")
        for name, floors in (("a line without tabs", path), ("a file of no floors", f.name)):
            try:
                wp.read_floors(floors)
                bad.append(f"{name} was read")
            except ValueError:
                pass

        # The gate on a machine without the word lists: a visible skip naming the packages.
        lists = wp.lp.WORD_LISTS
        wp.lp.WORD_LISTS = [(language, os.path.join(tmp, "no-such-list"), encoding)
                            for language, _, encoding in lists]
        sys.argv = ["word_probe.py", tmp, "--run", "benchmark", "--floors", path]
        code, text = quiet(wp.main)
        wp.lp.WORD_LISTS = lists
        named = all(package in text for package in ("wngerman", "wpolish", "hunspell-lt"))
        if code != wp.SKIPPED or not text.startswith("skipped: ") or not named:
            bad.append(f"missing word lists: exit {code}, printed {text!r}")

    for line in bad:
        print("FAIL", line)
    print(f"word probe gate: {len(CASES) + 4 - len(bad)} cases right, {len(bad)} wrong")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
