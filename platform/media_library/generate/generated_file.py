"""Writes a generated table, or with --check fails when the file on disk differs from it, for the
generators beside this file."""

import os
import sys

# The exit status by which ctest counts a test as skipped (SKIP_RETURN_CODE).
SKIPPED = 77


def output_args(usage):
    """The generator's command line, OUTPUT with an optional --check: (OUTPUT, check). Exits with
    `usage` on any other."""
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    if len(args) != 1:
        sys.exit(usage)
    return args[0], check


def require_sources(paths, check):
    """Ends the run when a source the table is counted from is missing: with --check as a skip
    (exit 77, one line naming it), since a machine without the dictionary packages cannot say
    whether the table is current; when regenerating, as an error."""
    missing = [p for p in paths if not os.path.exists(p)]
    if not missing:
        return
    more = f" and {len(missing) - 1} more" if len(missing) > 1 else ""
    line = f"{missing[0]}{more} missing: scripts/install-deps installs the dictionary packages"
    if check:
        print(f"skipped: {line}")
        sys.exit(SKIPPED)
    sys.exit(f"{sys.argv[0]}: {line}")


def write_lines(path, lines, check):
    """write_or_check for the text of `lines`, each ended by a newline."""
    write_or_check(path, "\n".join(lines) + "\n", check)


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
