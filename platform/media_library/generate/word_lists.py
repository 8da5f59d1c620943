"""Reading the word lists the generators beside this file count letters in: Debian's plain lists
(one word a line) and Hunspell dictionaries (a count line, then words with their affix flags)."""

import re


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
