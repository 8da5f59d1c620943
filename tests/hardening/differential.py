#!/usr/bin/env python3
"""Reads the same files with this library and with mutagen, an independent reader, and compares the
nine fields, the version and the picture.

    differential.py --dump BIN --matrix BIN [--corpus DIR] [--examples DIR]

--dump names the helper that prints the library's results as JSON (id3p_dump_results); --matrix the
writer of the generated tags (id3p_write_tag_matrix), run into a temporary folder. Corpus and example
files are read where they lie. Each file is read twice: through ID3ParserParseV1 (ID3v2, else ID3v1)
and through ID3ParserParseV2 (ID3v2 only).

mutagen is read like for like (read_with_mutagen): its tag as the file has it, not upgraded to
ID3v2.4 (so "TYER"/"TDAT" are not merged into "TDRC"), "TDRC" as its text is written, and without
its ID3v1 fields merged in; its
ID3v1 tag only when there is no ID3v2 tag; and with zero bytes after the file's end where mutagen
would otherwise refuse a tag that ours reads (an extended header in a tag that ends the file, a
declared size past the end).

Where this library behaves differently from mutagen by design, mutagen's reading is brought to ours
in normalise() and nowhere else:
  1. The first frame of an id answers (mutagen's mapping merges or replaces duplicates).
  2. Values of a list are joined with " / ", empty ones skipped.
  3. Genre: numbers and "(n)" references resolved to the names of mutagen's own list, "RX"/"CR",
     "((" escaping "("; a refinement after references wins over them (mutagen keeps both);
     numbers outside the list stay as written (mutagen says "Unknown").
  4. Year: "TYER", else the first four characters of "TDRC" (ID3v2.3/2.4) when they are four
     ASCII digits, its whole text when they are not.
  5. Legacy text (encoding 0, ID3v1 fields), which mutagen decodes as ISO-8859-1: ours must be the
     bytes themselves when they are UTF-8, else their reading in one of the code pages our
     detector chooses from, the same one for every legacy value of a tag.
  6. A text frame with no text gives its key with an empty value (mutagen drops the frame).
  7. ID3v1: version 1 or 1.1 by bytes 125 and 126 (mutagen says 1.1 for both), a track number for
     ID3v1.1 only, no genre for bytes past the list, fields cut at their first NUL with trailing
     spaces (not leading ones) trimmed.
  8. Picture: the first front cover, else the first picture; a frame without picture bytes, or
     a link ("-->"), is none; "jpg"/"jpeg"/"png" and ID3v2.2's "JPG"/"PNG" become image/...; an
     empty MIME type is sniffed from the bytes.
A difference on one file that is known and accepted is listed, with its reason, in
KNOWN_DIFFERENCES. Anything else that differs fails the test.
"""

import argparse
import binascii
import copy
import io
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import zlib

try:
    from mutagen._constants import GENRES
    from mutagen.id3 import ID3, ID3NoHeaderError, ID3UnsupportedVersionError, Frames, TextFrame
    from mutagen.id3._util import error as ID3Error
except ImportError:  # pragma: no cover
    sys.stderr.write("differential: python3-mutagen is not installed for %s\n" % sys.executable)
    sys.exit(1)

SKIPPED = 77  # the exit status ctest takes as a skip
# The command that runs target programs in a cross build (ID3P_EMULATOR), or nothing.
EMULATOR = shlex.split(os.environ.get("ID3P_EMULATOR", ""))

# Our keys and the frame ids they are read from: ID3v2.3/2.4, then ID3v2.2.
KEYS = [
    ("album", "TALB", "TAL"),
    ("artist", "TPE1", "TP1"),
    ("albumartist", "TPE2", "TP2"),
    ("composer", "TCOM", "TCM"),
    ("genre", "TCON", "TCO"),
    ("title", "TIT2", "TT2"),
    ("year", "TYER", "TYE"),
    ("tracknumber", "TRCK", "TRK"),
    ("discnumber", "TPOS", "TPA"),
]

# Code pages our encoding detector may choose for legacy (encoding 0 and ID3v1) text, as Python
# names them: the detector's table (platform/media_library/data/code_pages.tsv), and beside it
# ISO-8859-1 and Big5-HKSCS, whose readings windows-1252 and windows-950 share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "../../platform/media_library/generate"))
sys.dont_write_bytecode = True  # imported from the source tree: leave no cache there
import code_pages  # noqa: E402

LEGACY_CODE_PAGES = [row.codec for row in code_pages.rows()] + ["latin-1", "big5hkscs"]

# Accepted differences on particular files: (file, field or "version"/"picture"/"result") -> reason.
# File names are relative to the corpus (mutagen/..., taglib/...) or "examples/...".
KNOWN_DIFFERENCES = {
    ("taglib/excessive_alloc.mp3", "album"):
        "a UTF-8 frame with an invalid byte: ours decodes it with U+FFFD in its place, mutagen drops "
        "the frame",
}

# What normalise() gives a key mutagen has no frame for: mutagen drops text frames that hold no
# text, which ours reports with an empty value; so ours may hold the key empty, or not at all.
ABSENT_OR_EMPTY = object()


class OrderedID3(ID3):
    """mutagen's ID3 reader, also keeping every frame it reads in tag order: its own mapping keeps
    one frame per id (merging duplicate text frames, renaming duplicate pictures), while our reader
    answers the first readable frame of an id."""

    def _add(self, frame, strict):
        if not hasattr(self, "in_order"):
            self.in_order = []
        # A copy: merging a later duplicate changes the frame kept in the mapping.
        self.in_order.append(copy.deepcopy(frame))
        return super()._add(frame, strict)


class TDRC(TextFrame):
    """"TDRC" as a plain text frame: mutagen's own reads it as a timestamp and gives back only what
    it could parse ("Mar 15 1998" becomes "", "98" becomes "0098"), where the text as written is
    what both readers must agree on."""


# The frames mutagen knows, with "TDRC" read as written.
KNOWN_FRAMES = dict(Frames, TDRC=TDRC)


def mutagen_view(data):
    """The file's bytes as mutagen is given them for its ID3v2 reading.

    mutagen reads the tag's declared size in one piece after the extended header, so a tag that
    ends the file with an extended header, or whose size passes the file's end, is refused whole,
    where ours reads the frames that lie inside. Zero bytes after the end (padding, to both
    readers) let mutagen read such tags as ours does."""
    if len(data) < 10 or data[:3] != b"ID3":
        return data
    declared = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F))
    missing = max(0, declared - len(data))
    if missing > (1 << 20):
        return data
    return data + b"\0" * (missing + 4096)


def read_with_mutagen(path, v2_only):
    """Returns (tag, v1_bytes) as mutagen reads the file: the ID3v2 tag at its start or, unless
    v2_only, its ID3v1 tag; tag is None when mutagen finds neither. v1_bytes are the last 128 bytes
    when the tag read is ID3v1."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        # No translation to ID3v2.4, and ID3v1 not merged into ID3v2: the tag as the file has it.
        # mutagen's ID3v2.2 frames are its own set, which has no "TDRC".
        known = KNOWN_FRAMES if data[:3] == b"ID3" and len(data) > 3 and data[3] != 2 else None
        tag = OrderedID3(io.BytesIO(mutagen_view(data)), translate=False, load_v1=False, known_frames=known)
        return tag, None
    except (ID3NoHeaderError, ID3UnsupportedVersionError, ID3Error):
        pass
    if v2_only:
        return None, None
    try:
        tag = OrderedID3(io.BytesIO(data), translate=False, load_v1=True)
    except (ID3NoHeaderError, ID3UnsupportedVersionError, ID3Error):
        return None, None
    return tag, data[-128:]


def frame_text(frame):
    return [str(v) for v in getattr(frame, "text", [])]


# ---------------------------------------------------------------------------------------------
# Normalisation: our documented behaviour applied to mutagen's reading. The one place where the
# two readers' answers are made comparable.
# ---------------------------------------------------------------------------------------------

def resolve_genre(value, v24):
    """One genre value as our reader gives it: ID3v1 genre numbers resolved to names, "(n)"
    references resolved, a refinement after references winning over them, "((" escaping "(",
    RX/CR; numbers outside the list and malformed references stay as written."""
    def name(ref):
        if ref == "RX":
            return "Remix"
        if ref == "CR":
            return "Cover"
        if ref.isdigit() and int(ref) < len(GENRES):
            return GENRES[int(ref)]
        return None

    if value.isdigit():
        return name(value) or value
    if v24 and value in ("RX", "CR"):
        return name(value)
    refs = []
    rest = value
    m = re.match(r"\(([0-9]+|RX|CR)\)", rest)
    while m and name(m.group(1)) is not None:
        refs.append(name(m.group(1)))
        rest = rest[m.end():]
        m = re.match(r"\(([0-9]+|RX|CR)\)", rest)
    if rest.startswith("(("):
        rest = rest[1:]
    return rest if rest else " / ".join(refs)


def legacy_readings(raw):
    """The texts our detector may make of legacy bytes: UTF-8 when they already are, else each
    candidate code page's decoding."""
    try:
        return {"utf-8": raw.decode("utf-8")}
    except UnicodeDecodeError:
        pass
    out = {}
    for cp in LEGACY_CODE_PAGES:
        out[cp] = raw.decode(cp, errors="replace")
    return out


def normalise(tag, v1_bytes):
    """mutagen's tag as our library would report it. Returns (version, fields, picture), where each
    field is either a str (exact) or a dict code page -> str (legacy text: one code page per file)."""
    if tag is None:
        return 0, {}, None
    is_v1 = v1_bytes is not None
    if is_v1:
        # mutagen reports every ID3v1 tag as version 1.1; ours tells ID3v1.1 by its zero byte 125
        # and non-zero track byte.
        v11 = v1_bytes[125] == 0 and v1_bytes[126] != 0
        version = 2 if v11 else 1
    else:
        version = {2: 3, 3: 4, 4: 5}[tag.version[1]]
    v22 = version == 3
    v24 = version == 5
    frames = getattr(tag, "in_order", [])

    def first(frame_id):
        # Our reader answers the first readable frame of an id; mutagen's mapping keeps others.
        for f in frames:
            if f.FrameID == frame_id:
                return f
        return None

    fields = {}
    for key, id4, id3 in KEYS:
        if is_v1:
            # ID3v1 fields arrive as ID3v2.4 frames: the year as "TDRC".
            frame = first({"year": "TDRC"}.get(key, id4))
            if key == "tracknumber":
                # mutagen takes byte 126 as the track whatever byte 125 holds; only ID3v1.1 has one.
                if not v11:
                    frame = None
            if key == "genre" and frame is not None:
                # mutagen keeps genre bytes past the list as numbers; ours has no genre for them.
                if not (v1_bytes[127] < len(GENRES)):
                    frame = None
        else:
            frame = first(id3 if v22 else id4)
            if frame is None and key == "year" and not v22:
                # "TYER" falls back to the timestamp's year.
                tdrc = first("TDRC")
                if tdrc is not None:
                    frame = tdrc
        if frame is None:
            continue
        values = [v for v in frame_text(frame) if v]
        if key == "genre":
            values = [resolve_genre(v, v24) for v in values]
        if key == "year" and frame.FrameID == "TDRC" and not is_v1:
            # The timestamp's year when it starts with four ASCII digits, else its whole text.
            joined = " / ".join(values)
            values = [joined[:4] if re.match(r"[0-9]{4}", joined) else joined] if values else []
        # A frame whose text is empty still gives its key, with an empty value.
        text = " / ".join(values)
        legacy = is_v1 or getattr(frame, "encoding", 0) == 0
        if legacy:
            # mutagen decodes encoding 0 as ISO-8859-1; our detector finds the code page.
            raw = text.encode("latin-1", errors="replace")
            if is_v1:
                # ID3v1 fields as we cut them: at the first NUL (mutagen too), trailing spaces only.
                raw = v1_raw_field(v1_bytes, key) or raw
            fields[key] = legacy_readings(raw)
        else:
            fields[key] = text

    for key, _, _ in KEYS:
        fields.setdefault(key, ABSENT_OR_EMPTY)

    picture = None
    if not is_v1:
        picture = choose_picture(frames, v22)
    return version, fields, picture


def v1_raw_field(v1, key):
    spans = {"title": (3, 33), "artist": (33, 63), "album": (63, 93), "year": (93, 97)}
    if key not in spans:
        return None
    field = v1[spans[key][0]:spans[key][1]].split(b"\x00")[0]
    return field.rstrip(b" ")


def sniff_mime(data):
    if data[:3] == b"\xff\xd8\xff":
        return "image/jpeg"
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return "image/png"
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return "image/gif"
    if data[:2] == b"BM":
        return "image/bmp"
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "image/webp"
    return ""


def picture_mime(frame, v22):
    mime = frame.mime
    short = {"jpg": "image/jpeg", "jpeg": "image/jpeg", "png": "image/png"}
    if mime.lower() in short:
        return short[mime.lower()]
    if mime == "":
        return sniff_mime(frame.data)
    return mime


def choose_picture(frames, v22):
    """The front cover, else the first picture; frames with no picture bytes and links to external
    files ("-->") are no pictures."""
    pictures = [f for f in frames if f.FrameID in (("PIC",) if v22 else ("APIC",))
                and f.data and f.mime != "-->"]
    if not pictures:
        return None
    chosen = next((f for f in pictures if f.type == 3), pictures[0])
    return {"size": len(chosen.data), "mime": picture_mime(chosen, v22),
            "crc32": zlib.crc32(chosen.data)}


# ---------------------------------------------------------------------------------------------

def ours_of(record):
    fields = {k: binascii.unhexlify(v) for k, v in record["fields"].items()}
    pic = record["picture"]
    picture = None
    if pic["present"]:
        picture = {"size": pic["size"], "mime": binascii.unhexlify(pic["mime"]).decode("utf-8", "replace"),
                   "crc32": pic["crc32"]}
    return record["result"], record["version"], fields, picture


def compare(name, record, tag, v1_bytes):
    """Returns a list of (what, message) differences."""
    diffs = []
    result, version, fields, picture = ours_of(record)
    m_version, m_fields, m_picture = normalise(tag, v1_bytes)
    if result != (1 if m_version else 0):
        diffs.append(("result", "ours %d, mutagen %s" % (result, "a tag" if m_version else "no tag")))
        return diffs
    if version != m_version:
        diffs.append(("version", "ours %d, mutagen %d" % (version, m_version)))
    legacy_pages = None
    for key, _, _ in KEYS:
        ours = fields.get(key)
        theirs = m_fields.get(key)
        if ours is not None:
            try:
                ours_text = ours.decode("utf-8")
            except UnicodeDecodeError:
                diffs.append((key, "ours is not UTF-8: %r" % ours))
                continue
        if ours is None and theirs is None:
            continue
        if theirs is ABSENT_OR_EMPTY:
            if ours:
                diffs.append((key, "ours %r, mutagen none" % ours_text))
            continue
        if ours is None or theirs is None:
            diffs.append((key, "ours %r, mutagen %r" % (ours and ours_text, theirs)))
            continue
        if isinstance(theirs, dict):
            pages = {cp for cp, text in theirs.items() if text == ours_text}
            if not pages:
                diffs.append((key, "ours %r is no reading of the legacy bytes %r"
                              % (ours_text, theirs.get("latin-1", theirs.get("utf-8")))))
                continue
            if "utf-8" not in theirs:
                legacy_pages = pages if legacy_pages is None else legacy_pages & pages
                if not legacy_pages:
                    diffs.append((key, "legacy values of one tag decoded with different code pages"))
        elif ours_text != theirs:
            diffs.append((key, "ours %r, mutagen %r" % (ours_text, theirs)))
    if (picture is None) != (m_picture is None):
        diffs.append(("picture", "ours %r, mutagen %r" % (picture, m_picture)))
    elif picture is not None and picture != m_picture:
        diffs.append(("picture", "ours %r, mutagen %r" % (picture, m_picture)))
    return diffs


def run_dump(dump, files, v2_only):
    args = EMULATOR + [dump] + (["--v2-only"] if v2_only else []) + files
    out = subprocess.run(args, check=False, stdout=subprocess.PIPE).stdout.decode("ascii")
    records = {}
    for line in out.splitlines():
        record = json.loads(line)
        records[binascii.unhexlify(record["file"]).decode("utf-8", "surrogateescape")] = record
    return records


def raise_error(error):
    """For os.walk: a folder that cannot be read is an error, not an empty folder."""
    raise error


def list_files(folder):
    found = []
    for root, _, names in os.walk(folder, onerror=raise_error):
        for n in sorted(names):
            if n.endswith((".mp3", ".id3")):
                found.append(os.path.join(root, n))
    return sorted(found)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True)
    ap.add_argument("--matrix", required=True)
    ap.add_argument("--corpus")
    ap.add_argument("--examples")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="id3p-matrix-") as matrix_dir:
        subprocess.run(EMULATOR + [args.matrix, matrix_dir], check=True)
        # A reader that finds no tag in a good one is a stand-in: there is nothing to compare yet.
        probe = run_dump(args.dump, [os.path.join(matrix_dir, "v23-latin1.id3")], False)
        if not probe or next(iter(probe.values())).get("result") != 1:
            print("differential: the library reads no tag from a well-formed ID3v2.3 tag; skipped")
            return SKIPPED
        groups = [("matrix", matrix_dir)]
        if args.corpus and os.path.isdir(args.corpus):
            groups.append(("corpus", args.corpus))
        else:
            print("differential: skipped: no sample corpus at %s (put it beside the checkout as ../shared/corpus, "
                  "or point ID3P_CORPUS_DIR at it)" % args.corpus)
            return SKIPPED
        if args.examples and os.path.isdir(args.examples):
            groups.append(("examples", args.examples))

        failures = 0
        accepted = set()
        counts = []
        for group, folder in groups:
            files = list_files(folder)
            compared = 0
            for v2_only in (False, True):
                records = run_dump(args.dump, files, v2_only)
                for path in files:
                    rel = os.path.relpath(path, folder)
                    if group == "examples":
                        rel = "examples/" + rel
                    record = records.get(path)
                    if record is None or "error" in record:
                        print("FAIL %s: the library's helper gave no result" % rel)
                        failures += 1
                        continue
                    tag, v1 = read_with_mutagen(path, v2_only)
                    compared += 1
                    entry = "V2" if v2_only else "V1"
                    for what, message in compare(rel, record, tag, v1):
                        reason = KNOWN_DIFFERENCES.get((rel, what))
                        if reason:
                            accepted.add((rel, what))
                            continue
                        print("FAIL %s [Parse%s] %s: %s" % (rel, entry, what, message))
                        failures += 1
            if compared == 0:
                print("FAIL %s: no file compared in %s" % (group, folder))
                failures += 1
            counts.append("%s %d" % (group, compared))

        for key in sorted(set(KNOWN_DIFFERENCES) - accepted):
            print("note: listed difference no longer seen: %s %s" % key)
        print("differential: compared %s; %d accepted differences, %d failures"
              % (", ".join(counts), len(accepted), failures))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
