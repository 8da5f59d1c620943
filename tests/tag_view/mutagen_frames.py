#!/usr/bin/env python3
"""Compares the tag view's frame lists (tag_view_dump) with mutagen's on the sample corpus.

    mutagen_frames.py --dump BIN --corpus DIR [--report]

Every frame mutagen reads must be listed by ours, in tag order, with the same id (chapters' own
sub-frames too). mutagen drops frames it finds invalid and merges some duplicates, so ours may list
more. For the frames both list, the decoded content is compared where both decode it (texts, COMM,
TXXX, URLs, POPM, UFID, PRIV, GEOB, pictures, CHAP, CTOC, SYLT); a disagreement fails the test
unless it is in KNOWN_DIFFERENCES, with its reason. Legacy text (encoding 0 with bytes above 0x7F)
is not compared: mutagen reads it as ISO-8859-1, ours with the tag's detected code page.

--report prints every file's figures. The exit status is 77 (a skip to ctest) without mutagen or
without the corpus.
"""

import argparse
import copy
import io
import json
import os
import shlex
import subprocess
import sys

SKIPPED = 77

try:
    from mutagen.id3 import ID3, ID3NoHeaderError, ID3UnsupportedVersionError
    from mutagen.id3._frames import Frames, Frames_2_2
    from mutagen.id3._util import error as ID3Error
except ImportError:
    sys.stderr.write("mutagen_frames: SKIP: python3-mutagen is not installed for %s\n" % sys.executable)
    sys.exit(SKIPPED)


class OrderedID3(ID3):
    """mutagen's reader, also keeping every frame it reads in tag order (its mapping keeps one per
    key, merging duplicate text frames)."""

    def _add(self, frame, strict):
        if not hasattr(self, "in_order"):
            self.in_order = []
        self.in_order.append(copy.deepcopy(frame))
        return super()._add(frame, strict)


# (file name, frame index in mutagen's order, field): a judged difference, and why.
KNOWN_DIFFERENCES = {}


def v23_id(our_id):
    """The ID3v2.3 id an ID3v2.2 id stands for (mutagen's v2.2 classes derive from the v2.3 ones)."""
    if len(our_id) == 3 and our_id in Frames_2_2:
        for base in Frames_2_2[our_id].__mro__[1:]:
            if base.__name__ in Frames:
                return base.__name__
    return our_id


def padded(data):
    """mutagen reads the tag's declared size in one piece, so it refuses a tag whose size passes
    the file's end (or that ends the file after an extended header), where ours reads the frames
    inside: zero bytes after the end, padding to both readers, let mutagen read those too."""
    if len(data) < 10 or data[:3] != b"ID3":
        return data
    declared = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F))
    missing = max(0, declared - len(data))
    return data if missing > (1 << 20) else data + b"\0" * (missing + 4096)


def read_mutagen(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        tag = OrderedID3(io.BytesIO(padded(data)), translate=False, load_v1=False)
    except (ID3NoHeaderError, ID3UnsupportedVersionError, ID3Error):
        return None
    except Exception as e:  # mutagen raises others on broken files; it then lists nothing
        return ("raised", repr(e))
    return tag


def is_legacy(frame):
    return getattr(frame, "encoding", None) == 0 and any(
        any(ord(ch) > 0x7F for ch in str(t)) for t in (getattr(frame, "text", None) or [""])
    ) or getattr(frame, "encoding", None) == 0 and any(
        ord(ch) > 0x7F for ch in str(getattr(frame, "desc", "")))


def ascii_only(*texts):
    return all(all(ord(ch) < 0x80 for ch in t) for t in texts)


def expected_fields(frame):
    """What ours should give for a mutagen frame, as (field, value) pairs, for the kinds both decode."""
    fid = v23_id(frame.FrameID)
    out = []
    if fid == "TXXX":
        out = [("description", frame.desc), ("values", [str(v) for v in frame.text if str(v)])]
    elif fid in ("COMM", "USLT"):
        # A language some writers leave as zero bytes: ours shows it up to its first NUL.
        out = [("language", frame.lang.split("\0")[0]), ("description", frame.desc),
               ("text", frame.text if fid == "USLT" else "\0".join(frame.text).split("\0")[0])]
    elif fid == "WXXX":
        out = [("description", frame.desc), ("url", frame.url)]
    elif fid.startswith("W"):
        out = [("url", frame.url)]
    elif fid == "POPM":
        out = [("email", frame.email), ("rating", frame.rating)]
        if getattr(frame, "count", None) is not None:
            out.append(("count", frame.count))
    elif fid == "PCNT":
        out = [("count", frame.count)]
    elif fid == "UFID":
        out = [("owner", frame.owner)]
    elif fid == "PRIV":
        out = [("owner", frame.owner), ("data_size", len(frame.data))]
    elif fid == "GEOB":
        out = [("mime", frame.mime), ("file_name", frame.filename), ("description", frame.desc),
               ("data_size", len(frame.data))]
    elif fid == "APIC":
        out = [("picture_type", int(frame.type)), ("description", frame.desc), ("data_size", len(frame.data))]
    elif fid == "CHAP":
        out = [("element_id", frame.element_id), ("start_ms", frame.start_time), ("end_ms", frame.end_time)]
    elif fid == "CTOC":
        out = [("element_id", frame.element_id), ("child_ids", list(frame.child_element_ids))]
    elif fid == "SYLT":
        out = [("language", frame.lang.split("\0")[0]), ("description", frame.desc), ("lines", len(frame.text))]
    elif fid.startswith("T") and hasattr(frame, "text") and fid not in ("TCON", "TDRC", "TDOR", "TDEN", "TDRL",
                                                                        "TDTG", "TIPL", "TMCL", "TIME", "TDAT"):
        out = [("values", [str(v) for v in frame.text if str(v)])]
    return out


def compare_frames(name, mutagen_frames, ours, figures, failures, where=""):
    """Matches mutagen's frames to ours in order (ours may hold more); compares their content."""
    j = 0
    for i, frame in enumerate(mutagen_frames):
        fid = frame.FrameID
        k = j
        while k < len(ours) and ours[k]["id"] != fid and v23_id(ours[k]["id"]) != v23_id(fid):
            k += 1
        figures["frames"] += 1
        if k == len(ours):
            key = (name, where + str(i), "listed")
            if key in KNOWN_DIFFERENCES:
                figures["known"] += 1
            else:
                failures.append("%s: %sframe %d %s read by mutagen is not listed by ours" % (name, where, i, fid))
            continue
        figures["listed"] += 1
        mine = ours[k]
        figures["extra"] += k - j
        j = k + 1
        if is_legacy(frame):
            figures["legacy"] += 1
            continue
        fields = expected_fields(frame)
        if not fields:
            continue
        figures["compared"] += 1
        agree = True
        for field, want in fields:
            got = mine.get(field)
            if isinstance(want, str) and not ascii_only(want) and getattr(frame, "encoding", 3) == 0:
                continue
            if got != want:
                key = (name, where + str(i), field)
                if key in KNOWN_DIFFERENCES:
                    figures["known"] += 1
                    continue
                agree = False
                failures.append("%s: %sframe %d %s: %s is %r in ours, %r in mutagen" % (
                    name, where, i, fid, field, got, want))
        if agree:
            figures["agree"] += 1
        if fid in ("CHAP", "CTOC") and hasattr(frame, "sub_frames"):
            compare_frames(name, list(frame.sub_frames.values()), mine.get("sub_frames", []), figures, failures,
                           where + "%s %d/" % (fid, i))
    figures["extra"] += len(ours) - j


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    if not os.path.isdir(args.corpus):
        sys.stderr.write("mutagen_frames: SKIP: no sample corpus at %s (ID3P_CORPUS_DIR)\n" % args.corpus)
        return SKIPPED
    paths = sorted(os.path.join(d, f) for d, _, files in os.walk(args.corpus) for f in files
                   if not f.endswith(".md"))
    emulator = shlex.split(os.environ.get("ID3P_EMULATOR", ""))
    out = subprocess.run(emulator + [args.dump] + paths, stdout=subprocess.PIPE, check=False)
    views = {}
    for line in out.stdout.decode("utf-8").splitlines():
        view = json.loads(line)
        views[view["path"]] = view
    figures = dict(files=0, tagged=0, raised=0, frames=0, listed=0, compared=0, agree=0, legacy=0, extra=0, known=0, ours_only=0)
    failures = []
    for path in paths:
        figures["files"] += 1
        name = os.path.relpath(path, args.corpus)
        if path not in views:
            failures.append("%s: no output from tag_view_dump" % name)
            continue
        tag = read_mutagen(path)
        if tag is None:
            if views[path]["frames"]:
                figures["ours_only"] += 1
                if args.report:
                    print("%s: no tag for mutagen; ours lists %d frames, warnings %s" % (
                        name, len(views[path]["frames"]), [w["code"] for w in views[path]["warnings"]]))
            continue
        if isinstance(tag, tuple):
            figures["raised"] += 1
            if args.report:
                print("%s: mutagen raised %s" % (name, tag[1]))
            continue
        figures["tagged"] += 1
        before = dict(figures)
        compare_frames(name, getattr(tag, "in_order", []), views[path]["frames"], figures, failures)
        if args.report:
            print("%s: mutagen %d frames, listed %d, ours %d more; compared %d, agree %d, legacy %d" % (
                name, figures["frames"] - before["frames"], figures["listed"] - before["listed"],
                figures["extra"] - before["extra"], figures["compared"] - before["compared"],
                figures["agree"] - before["agree"], figures["legacy"] - before["legacy"]))
    print("mutagen_frames: %(files)d files, %(tagged)d with an ID3v2 tag mutagen reads (%(raised)d it raised on); "
          "%(frames)d frames in mutagen, %(listed)d listed by ours, %(extra)d more in ours; content compared "
          "on %(compared)d, %(agree)d agree, %(legacy)d legacy text not compared, %(known)d known differences; "
          "%(ours_only)d files with frames only ours reads"
          % figures)
    if figures["frames"] == 0:
        failures.append("no frame compared: the corpus holds no tag mutagen reads")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
