#!/usr/bin/env python3
"""The code page table's generator and the text model's refuse a language they cannot place, a code
data/languages.tsv does not list; the table as it is generates (the code page table; the text model
takes minutes, and the "generated" tests check it)."""
import os
import subprocess
import sys
import tempfile

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                         "../../platform/media_library/generate/code_pages.py")
TABLE = os.path.join(os.path.dirname(GENERATOR), "../data/code_pages.tsv")


TEXT_MODEL = os.path.join(os.path.dirname(GENERATOR), "text_model.py")


def generate(table_text, out_dir, generator=GENERATOR):
    table = os.path.join(out_dir, "code_pages.tsv")
    with open(table, "w", encoding="utf-8") as f:
        f.write(table_text)
    env = dict(os.environ, ID3P_CODE_PAGES=table)
    return subprocess.run([sys.executable, "-B", generator, os.path.join(out_dir, "out.inc")], env=env,
                          capture_output=True, text=True)


def main():
    with open(TABLE, encoding="utf-8") as f:
        table = f.read()
    cases = [
        ("the table as it is", table, 0, ""),
        ("an unknown code on a Latin page", table.replace("\tlt lv et\t", "\tlt lv et xx\t"), 1, "'xx'"),
        ("an unknown code on another page", table.replace("\the\t", "\the yi\t"), 1, "'yi'"),
        ("an unknown code the page is also read in", table.replace("\tzh-Hans\tja\n", "\tzh-Hans\tja yy\n"), 1, "'yy'"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as out_dir:
        runs = [(name, text, status, message, GENERATOR) for name, text, status, message in cases]
        runs += [(f"text model: {name}", text, status, message, TEXT_MODEL)
                 for name, text, status, message in cases if status != 0]
        for name, text, status, message, generator in runs:
            assert text != table or status == 0, f"{name}: the edit found nothing to change"
            result = generate(text, out_dir, generator)
            ok = (result.returncode != 0) == (status != 0) and message in result.stderr
            print(f"{'ok' if ok else 'FAILED'}: {name} (exit {result.returncode}) {result.stderr.strip()}")
            failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
