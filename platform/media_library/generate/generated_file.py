"""Writes a generated table, or with --check fails when the file on disk differs from it, for the
generators beside this file."""

import sys


def write_or_check(path, text, check):
    if check:
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            sys.exit(f"{path} differs from what {sys.argv[0]} generates: run it to regenerate")
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
