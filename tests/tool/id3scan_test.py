#!/usr/bin/env python3
"""id3scan run as a user runs it, over the bundled examples and over trees built here.

Environment: ID3SCAN (the binary), ID3SCAN_TESTHOOKS (its test build, which has the ID3SCAN_DEBUG
hooks), MAKE_EXAMPLES (the sample generator), EXAMPLES_DIR (examples/),
ID3P_EMULATOR (optional: the command that runs target programs in a cross build).
"""
import contextlib
import errno
import json
import os
import pty
import shlex
import re
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ID3SCAN = os.environ["ID3SCAN"]
ID3SCAN_TESTHOOKS = os.environ["ID3SCAN_TESTHOOKS"]
MAKE_EXAMPLES = os.environ["MAKE_EXAMPLES"]
EXAMPLES_DIR = os.environ["EXAMPLES_DIR"]
EMULATOR = shlex.split(os.environ.get("ID3P_EMULATOR", ""))
MAN_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "id3scan", "id3scan.1")


def elf_byte_order(path):
    """The byte order an ELF program was built for ("little" or "big")."""
    with open(path, "rb") as f:
        header = f.read(6)
    return "big" if header[:4] == b"\x7fELF" and header[5] == 2 else "little"


SCANNER_BYTE_ORDER = elf_byte_order(ID3SCAN)

AUDIO_EXTENSIONS = (b".mp3", b".mp2", b".mpa", b".aac")

# What the bundled examples hold, as their generator writes it. Genres are left out: the library
# may name numeric genres.
EXAMPLES = {
    "v1.mp3": (1, "ID3v1", {"title": "Blue Monday", "artist": "New Order",
                            "album": "Power, Corruption & Lies", "year": "1983"}),
    "v11.mp3": (2, "ID3v1.1", {"title": "Teardrop", "artist": "Massive Attack", "album": "Mezzanine",
                               "year": "1998", "tracknumber": "5"}),
    "v22.mp3": (3, "ID3v2.2", {"title": "Heroes", "artist": "David Bowie", "album": '"Heroes"',
                               "year": "1977", "tracknumber": "3/10"}),
    "v23-utf16.mp3": (4, "ID3v2.3", {"title": "Svefn-g-englar", "artist": "Sigur Rós",
                                     "album": "Ágætis byrjun", "year": "1999", "tracknumber": "2/10"}),
    "v24-utf8.mp3": (5, "ID3v2.4", {"title": "Jóga", "artist": "Björk", "albumartist": "Björk",
                                    "album": "Homogenic", "composer": "Björk Guðmundsdóttir & Sjón",
                                    "year": "1997", "tracknumber": "2", "discnumber": "1/1"}),
    "v23-gbk.mp3": (4, "ID3v2.3", {"title": "七里香", "artist": "周杰伦", "album": "七里香", "year": "2004"}),
    "v23-cp1251.mp3": (4, "ID3v2.3", {"title": "Группа крови", "artist": "Кино", "album": "Группа крови",
                                      "year": "1988"}),
    "v23-cover.mp3": (4, "ID3v2.3", {"title": "Ocean Eyes", "artist": "Test Pattern"}),
    "no-tag.mp3": (0, "no tag", {}),
}


def run(args, hooks=None, **kwargs):
    """Runs id3scan with args, or with hooks its test build with ID3SCAN_DEBUG=hooks; returns the
    CompletedProcess (bytes)."""
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    kwargs.setdefault("timeout", 60)
    if hooks is None:
        return subprocess.run(EMULATOR + [ID3SCAN] + list(args), **kwargs)
    kwargs["env"] = dict(kwargs.get("env") or os.environ, ID3SCAN_DEBUG=hooks)
    return subprocess.run(EMULATOR + [ID3SCAN_TESTHOOKS] + list(args), **kwargs)


def run_json(args, **kwargs):
    """Runs id3scan --json; returns (objects, CompletedProcess). Every line must parse."""
    result = run(["--json"] + list(args), **kwargs)
    lines = result.stdout.decode("utf-8").splitlines()
    return [json.loads(line) for line in lines], result


def make_samples(mode, folder, *extra):
    subprocess.run(EMULATOR + [MAKE_EXAMPLES, mode, folder] + list(extra), check=True)


def png_in(path):
    """The PNG image embedded in a file, found by its signature and IEND chunk."""
    data = open(path, "rb").read()
    start = data.index(b"\x89PNG\r\n\x1a\n")
    end = data.index(b"IEND", start) + 8  # chunk type and CRC
    return data[start:end]


def raise_error(error):
    """For os.walk: a folder that cannot be read is an error, not an empty folder."""
    raise error


def expected_walk(root, want_all=False):
    """The files a folder walk takes, in the documented order: depth first, names by their bytes."""
    found = []
    for name in sorted(os.listdir(os.fsencode(root))):
        path = os.path.join(os.fsencode(root), name)
        if os.path.isdir(path):
            found += expected_walk(path, want_all)
        elif os.path.isfile(path) and (want_all or name.lower().endswith(AUDIO_EXTENSIONS)):
            found.append(path)
    return found


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="id3scan-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def copy_example(self, name, *dest):
        target = self.path(*dest)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(EXAMPLES_DIR, name), target)
        return target


class ExamplesTest(unittest.TestCase):
    """The bundled examples, in both output forms and with any number of jobs."""

    def test_json_gives_each_example_its_own_tag(self):
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                objects, result = run_json(["-j", jobs, EXAMPLES_DIR])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                by_name = {os.path.basename(o["path"]): o for o in objects}
                self.assertEqual(sorted(by_name), sorted(EXAMPLES))
                for name, (code, version_name, tags) in EXAMPLES.items():
                    with self.subTest(example=name):
                        obj = by_name[name]
                        self.assertEqual(obj["version"], code)
                        self.assertEqual(obj["version_name"], version_name)
                        # Exactly these fields for tags without genre; nothing from another file.
                        got = {k: v for k, v in obj["tags"].items() if k != "genre"}
                        self.assertEqual(got, tags)
                        self.assertNotIn("error", obj)

    def test_cover_example_reports_its_picture(self):
        objects, _ = run_json([os.path.join(EXAMPLES_DIR, "v23-cover.mp3"), os.path.join(EXAMPLES_DIR, "v1.mp3")])
        png = png_in(os.path.join(EXAMPLES_DIR, "v23-cover.mp3"))
        self.assertEqual(objects[0]["picture"], {"mime": "image/png", "size": len(png)})
        self.assertIsNone(objects[1]["picture"])

    def test_text_blocks(self):
        result = run([EXAMPLES_DIR])
        self.assertEqual(result.returncode, 0, result.stderr)
        blocks = {}
        for block in result.stdout.decode("utf-8").strip("\n").split("\n\n"):
            lines = block.split("\n")
            rows = dict(line.strip().split(None, 1) for line in lines[1:])
            blocks[os.path.basename(lines[0])] = rows
        self.assertEqual(sorted(blocks), sorted(EXAMPLES))
        for name, (_, version_name, tags) in EXAMPLES.items():
            with self.subTest(example=name):
                self.assertEqual(blocks[name]["version"], version_name)
                for key, value in tags.items():
                    self.assertEqual(blocks[name][key], value)
        png = png_in(os.path.join(EXAMPLES_DIR, "v23-cover.mp3"))
        self.assertEqual(blocks["v23-cover.mp3"]["picture"], "image/png, %d bytes" % len(png))
        self.assertNotIn("picture", blocks["v1.mp3"])


class TextTest(TempDirTest):
    """Tag text that is hostile to a terminal or to JSON; tags of unusual shape."""

    def setUp(self):
        super().setUp()
        make_samples("fixtures", self.tmp)

    def test_json_carries_text_exactly(self):
        objects, result = run_json([self.path("hostile-text.mp3")])
        self.assertEqual(result.returncode, 0, result.stderr)
        tags = objects[0]["tags"]
        self.assertEqual(tags["title"], 'red \x1b[31mALERT\x1b[0m "quoted" back\\slash')
        self.assertEqual(tags["artist"], "line\nbreak\ttab \u202edesrever \u009b31m")
        self.assertEqual(tags["album"], "emoji \U0001F3B5 and 中文")
        # Control characters are escaped in the JSON text itself, not merely parseable.
        self.assertFalse(any(b < 0x20 and b != 0x0a for b in result.stdout))

    def test_text_output_reaches_no_terminal_control(self):
        result = run(["--fields", "version,tags", self.path("hostile-text.mp3")])
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("utf-8")
        for bad in ("\x1b", "\t", "\u202e", "\u009b"):
            self.assertNotIn(bad, out)
        self.assertIn("red \\x1b[31mALERT\\x1b[0m", out)
        self.assertIn("emoji \U0001F3B5 and 中文", out)
        # Each value stays on its own line.
        self.assertEqual(len(out.strip("\n").split("\n")), 5)

    def test_unusual_tags(self):
        cases = [
            # A tag larger than the size probe reads: the text before the picture still comes out.
            ("past-probe-cap.mp3", 4, {"title": "Long Tag", "artist": "Big Picture"}),
            # ID3v2 at the head and ID3v1 at the end: the ID3v2 tag alone.
            ("v24-and-v1.mp3", 5, {"title": "From ID3v2"}),
            # Audio first, ID3v1.1 last.
            ("v11-after-audio.mp3", 2, {"title": "Tail Title", "artist": "Tail Artist", "tracknumber": "9"}),
        ]
        objects, result = run_json([self.path(name) for name, _, _ in cases])
        self.assertEqual(result.returncode, 0, result.stderr)
        for (name, version, tags), obj in zip(cases, objects):
            with self.subTest(file=name):
                self.assertEqual(obj["version"], version)
                self.assertEqual({k: v for k, v in obj["tags"].items() if k != "genre"}, tags)


class FileNameTest(TempDirTest):
    """File names that are not UTF-8 or hold control characters."""

    def test_names_round_trip_through_json(self):
        names = [b"caf\xe9.mp3", b"\xff\xfe.mp3", b"ok-\xc3\xa9.mp3", b"tab\there.mp3", b"nl\nhere.mp3",
                 b'quote"back\\.mp3', b"\x1b[2J.mp3"]
        for name in names:
            shutil.copyfile(os.path.join(EXAMPLES_DIR, "v1.mp3"), os.path.join(os.fsencode(self.tmp), name))
        objects, result = run_json([self.tmp])
        self.assertEqual(result.returncode, 0, result.stderr)
        got = [os.path.basename(os.fsencode(o["path"])) for o in objects]
        self.assertEqual(got, sorted(names))
        for obj in objects:
            self.assertEqual(obj["version_name"], "ID3v1")

    def test_text_output_escapes_names(self):
        name = b"\x1b]0;title\x07caf\xe9.mp3"
        shutil.copyfile(os.path.join(EXAMPLES_DIR, "v1.mp3"), os.path.join(os.fsencode(self.tmp), name))
        result = run([self.tmp])
        self.assertEqual(result.returncode, 0, result.stderr)
        first = result.stdout.split(b"\n")[0]
        self.assertTrue(first.endswith(b"/\\x1b]0;title\\x07caf\\xe9.mp3"), first)


class CoverTest(TempDirTest):
    """--cover: names, no overwriting without --force, never outside the folder."""

    def setUp(self):
        super().setUp()
        self.copy_example("v23-cover.mp3", "tree", "a", "song.mp3")
        self.copy_example("v23-cover.mp3", "tree", "b", "song.mp3")
        self.copy_example("v23-cover.mp3", "tree", "b", "..mp3")
        self.copy_example("v23-cover.mp3", "tree", "c", ".hidden.MP3")
        self.copy_example("v1.mp3", "tree", "c", "no-picture.mp3")
        self.png = png_in(os.path.join(EXAMPLES_DIR, "v23-cover.mp3"))
        self.covers = self.path("covers")

    def listing(self):
        found = {}
        for root, _, files in os.walk(self.tmp, onerror=raise_error):
            for name in files:
                path = os.path.join(root, name)
                found[os.path.relpath(path, self.tmp)] = open(path, "rb").read() if os.path.isfile(path) else None
        return found

    def test_writes_one_picture_per_file_inside_the_folder(self):
        before = self.listing()
        result = run(["-q", "--cover", self.covers, self.path("tree")])
        self.assertEqual(result.returncode, 0, result.stderr)
        after = self.listing()
        added = {k: v for k, v in after.items() if k not in before}
        # Walk order: tree/a/song, tree/b/..mp3, tree/b/song, tree/c/.hidden.MP3.
        self.assertEqual(sorted(added), ["covers/_.png", "covers/_hidden.png", "covers/song-2.png", "covers/song.png"])
        for data in added.values():
            self.assertEqual(data, self.png)

    def test_existing_pictures_are_kept_unless_forced(self):
        os.mkdir(self.covers)
        keep = os.path.join(self.covers, "song.png")
        with open(keep, "wb") as f:
            f.write(b"mine")
        result = run(["-q", "--cover", self.covers, self.path("tree", "a", "song.mp3")])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"song.png", result.stderr)
        self.assertIn(b"exists", result.stderr)
        self.assertEqual(open(keep, "rb").read(), b"mine")
        # The scan itself went on: the tag is still printed.
        self.assertIn(b"Ocean Eyes", result.stdout)

        result = run(["-q", "--force", "--cover", self.covers, self.path("tree", "a", "song.mp3")])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(open(keep, "rb").read(), self.png)

    def test_links_in_the_folder_are_not_followed(self):
        os.mkdir(self.covers)
        outside = self.path("outside.txt")
        with open(outside, "wb") as f:
            f.write(b"untouched")
        os.symlink(outside, os.path.join(self.covers, "song.png"))
        for extra in ([], ["--force"]):
            with self.subTest(options=extra):
                result = run(["-q", "--cover", self.covers] + extra + [self.path("tree", "a", "song.mp3")])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(open(outside, "rb").read(), b"untouched")
                self.assertTrue(os.path.islink(os.path.join(self.covers, "song.png")))

    def test_unusable_folder_stops_before_scanning(self):
        blocker = self.path("file")
        open(blocker, "wb").close()
        result = run(["--cover", os.path.join(blocker, "sub"), self.path("tree")])
        self.assertEqual(result.returncode, 1)
        self.assertIn(os.strerror(errno.ENOTDIR).encode(), result.stderr)
        self.assertEqual(result.stdout, b"")


class UsageTest(unittest.TestCase):
    """A bad command line gives its reason and a pointer to --help, and exits 2; --help prints the
    usage and exits 0."""

    def test_usage_errors(self):
        cases = [
            ("no path", [], "no PATH given"),
            ("unknown long option", ["--bogus", EXAMPLES_DIR], "unknown option '--bogus'"),
            ("unknown short option", ["-x", EXAMPLES_DIR], "unknown option '-x'"),
            ("jobs without a number", ["-j"], "option '-j' needs an argument"),
            ("jobs zero", ["-j", "0", EXAMPLES_DIR], "invalid number of jobs '0' (1 to 1024)"),
            ("jobs not a number", ["--jobs", "many", EXAMPLES_DIR], "invalid number of jobs 'many' (1 to 1024)"),
            ("jobs negative", ["-j", "-3", EXAMPLES_DIR], "invalid number of jobs '-3' (1 to 1024)"),
            ("cover without a folder", ["--cover"], "option '--cover' needs an argument"),
            ("option with a value it does not take", ["--json=yes", EXAMPLES_DIR], "unknown option '--json=yes'"),
            ("db without a file", ["--db"], "option '--db' needs an argument"),
            ("db and json", ["--db", "x.db", "--json", EXAMPLES_DIR], "--db and --json cannot be combined"),
            ("db and cover", ["--db", "x.db", "--cover", "covers", EXAMPLES_DIR], "--db and --cover cannot be combined"),
            ("force without cover", ["--force", EXAMPLES_DIR], "--force needs --cover"),
            ("rescan without db", ["--rescan", EXAMPLES_DIR], "--rescan needs --db"),
            ("wait without db", ["--wait", "3", EXAMPLES_DIR], "--wait needs --db"),
            ("wait not a number", ["--db", "x.db", "--wait", "soon", EXAMPLES_DIR],
             "invalid number of seconds 'soon' (0 to 86400)"),
            ("nul separation without a list", ["-0", EXAMPLES_DIR], "-0 needs --files-from"),
            ("list without a file", ["--files-from"], "option '--files-from' needs an argument"),
        ]
        for name, args, reason in cases:
            with self.subTest(case=name):
                result = run(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode(),
                                 "id3scan: %s\nTry 'id3scan --help' for the options.\n" % reason)

    def test_help(self):
        for flag in ("--help", "-h"):
            result = run([flag])
            self.assertEqual(result.returncode, 0)
            self.assertIn(b"Usage: id3scan [options] PATH...", result.stdout)
            self.assertIn(b"--cover DIR", result.stdout)
            self.assertEqual(result.stderr, b"")


class ReadErrorTest(TempDirTest):
    """What cannot be read is reported with its reason; the scan goes on; the status is 1."""

    def test_unreadable_entries(self):
        self.copy_example("v1.mp3", "tree", "a-good.mp3")
        os.symlink("nowhere", self.path("tree", "b-dangling.mp3"))
        os.symlink("c-loop.mp3", self.path("tree", "c-loop.mp3"))
        self.copy_example("v11.mp3", "tree", "d-good.mp3")
        blocker = self.copy_example("v1.mp3", "plain.mp3")
        cases = [
            (self.path("tree", "b-dangling.mp3"), errno.ENOENT),
            (self.path("tree", "c-loop.mp3"), errno.ELOOP),
            (self.path("missing.mp3"), errno.ENOENT),
            (os.path.join(blocker, "inside.mp3"), errno.ENOTDIR),
        ]
        objects, result = run_json([self.path("tree"), self.path("missing.mp3"), os.path.join(blocker, "inside.mp3")])
        self.assertEqual(result.returncode, 1)
        stderr = result.stderr.decode()
        errors = {o["path"]: o["error"] for o in objects if "error" in o}
        for path, code in cases:
            with self.subTest(path=path):
                self.assertIn("id3scan: %s: %s\n" % (path, os.strerror(code)), stderr)
                self.assertEqual(errors[path], os.strerror(code))
        self.assertEqual([o["version_name"] for o in objects if "error" not in o], ["ID3v1", "ID3v1.1"])
        self.assertEqual(len(objects), 6)

    def test_unreadable_folder(self):
        if os.geteuid() == 0:
            self.skipTest("root opens a folder of mode 000; the unreadable entries above cover root")
        locked = self.path("locked")
        os.mkdir(locked)
        self.copy_example("v1.mp3", "locked", "x.mp3")
        os.chmod(locked, 0)
        try:
            objects, result = run_json([self.tmp])
        finally:
            os.chmod(locked, stat.S_IRWXU)
        self.assertEqual(result.returncode, 1)
        self.assertIn(("id3scan: %s: %s" % (locked, os.strerror(errno.EACCES))).encode(), result.stderr)

    def test_files_without_a_tag_are_no_error(self):
        cases = {"empty.mp3": b"", "short.mp3": b"ID3\x04", "nine.mp3": b"ID3\x03\x00\x00\x00\x00",
                 "text.mp3": b"just some words, not audio at all\n" * 10, "zeros.mp3": bytes(4096)}
        for name, data in cases.items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        objects, result = run_json([self.tmp])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual({os.path.basename(o["path"]): o["version_name"] for o in objects},
                         {name: "no tag" for name in cases})
        for obj in objects:
            self.assertEqual(obj["tags"], {})
            self.assertIsNone(obj["picture"])


class SelectionTest(TempDirTest):
    """Which files are read: audio extensions in folders, everything named, --all."""

    def setUp(self):
        super().setUp()
        for name in ("a.mp3", "b.MP2", "c.Mpa", "d.AAC", "e.flac", "f.txt", "g", "h.mp3.bak", "i.mp30"):
            self.copy_example("v1.mp3", "tree", name)
        os.mkfifo(self.path("tree", "j-fifo.mp3"))
        os.symlink("a.mp3", self.path("tree", "k-link.mp3"))
        self.copy_example("v1.mp3", "tree", "sub.mp3", "l.mp3")  # a folder with an audio name

    def names(self, args):
        objects, result = run_json(args, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [os.path.relpath(o["path"], self.path("tree")) for o in objects]

    def test_folders_take_audio_extensions_in_any_case(self):
        self.assertEqual(self.names([self.path("tree")]),
                         ["a.mp3", "b.MP2", "c.Mpa", "d.AAC", "k-link.mp3", "sub.mp3/l.mp3"])

    def test_all_takes_every_regular_file(self):
        self.assertEqual(self.names(["--all", self.path("tree")]),
                         ["a.mp3", "b.MP2", "c.Mpa", "d.AAC", "e.flac", "f.txt", "g", "h.mp3.bak", "i.mp30",
                          "k-link.mp3", "sub.mp3/l.mp3"])

    def test_named_files_are_always_read(self):
        self.assertEqual(self.names([self.path("tree", "f.txt"), self.path("tree", "g")]), ["f.txt", "g"])

    def test_named_pipe_is_read_through(self):
        fifo = self.path("tree", "j-fifo.mp3")
        for example, version_name, title in (("v11.mp3", "ID3v1.1", "Teardrop"), ("v24-utf8.mp3", "ID3v2.4", "Jóga")):
            with self.subTest(example=example):
                data = open(os.path.join(EXAMPLES_DIR, example), "rb").read()

                def feed():
                    with open(fifo, "wb") as f:
                        f.write(data)

                writer = threading.Thread(target=feed)
                writer.start()
                objects, result = run_json([fifo], timeout=20)
                writer.join()
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(objects[0]["version_name"], version_name)
                self.assertEqual(objects[0]["tags"]["title"], title)


class SwapTest(TempDirTest):
    """Folder entries replaced between the walk and their open: only regular files are read."""

    # What each entry of the folder is when walked, and what the test build swaps in just before
    # its open: a named pipe would block an open that waits, a device would be read as a file.
    CASES = (
        ("file becomes a pipe", "file", "swap=fifo"),
        ("file becomes a link to a device", "file", "swap=link:/dev/zero"),
        ("link becomes a link to a pipe", "link", "swap=link:{fifo}"),
        ("link becomes a link to a device", "link", "swap=link:/dev/zero"),
    )

    def make_tree(self, name, kind):
        root = self.path(name)
        for entry in ("a.mp3", "b.mp3"):
            stored = self.copy_example("v1.mp3", name, "store", entry)
            target = os.path.join(root, "tree", entry)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if kind == "file":
                shutil.copyfile(stored, target)
            else:
                os.symlink(stored, target)
        fifo = os.path.join(root, "fifo")
        os.mkfifo(fifo)
        return os.path.join(root, "tree"), self.copy_example("v11.mp3", name, "given.mp3"), fifo

    def test_swapped_entries_are_skipped_and_the_scan_ends(self):
        for number, (label, kind, hook) in enumerate(self.CASES):
            for mode in ("text", "json", "db"):
                for jobs in ("1", "4"):
                    with self.subTest(case=label, mode=mode, jobs=jobs):
                        tree, given, fifo = self.make_tree("%d-%s-%s" % (number, mode, jobs), kind)
                        args = ["-q", "-j", jobs, tree, given]
                        if mode == "json":
                            args.insert(0, "--json")
                        if mode == "db":
                            args[:0] = ["--db", os.path.join(os.path.dirname(tree), "index.db")]
                        # The harness's timeout ends a scan that hangs in an open: a failure.
                        result = run(args, hooks=hook.format(fifo=fifo), timeout=30)
                        self.assertNotIn(b"tree/a.mp3", result.stdout)
                        self.assertNotIn(b"tree/b.mp3", result.stdout)
                        if mode == "db":
                            # The index had taken them for files: they count as failed.
                            self.assertEqual(result.returncode, 1, result.stderr)
                            self.assertIn(b"not a regular file", result.stderr)
                            self.assertIn(b"1 added", result.stderr)
                        else:
                            self.assertEqual(result.returncode, 0, result.stderr)
                            self.assertEqual(result.stderr, b"")
                            self.assertIn(os.fsencode(given), result.stdout)

    def test_installed_tool_has_no_test_controls(self):
        tree, given, _ = self.make_tree("plain", "file")
        with open(ID3SCAN, "rb") as f:
            self.assertNotIn(b"ID3SCAN_DEBUG", f.read())
        result = run(["--json", "-q", tree], env=dict(os.environ, ID3SCAN_DEBUG="opens,swap=fifo"), timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(len(result.stdout.splitlines()), 2)
        self.assertTrue(os.path.isfile(os.path.join(tree, "a.mp3")))


class OrderTest(TempDirTest):
    """Output order is the walk order whatever the number of jobs; no file sees another's tag."""

    def test_sorted_walk_with_any_number_of_jobs(self):
        examples = sorted(EXAMPLES)
        names = ["Z10", "Z9", "a", "a b", "a-b", "B", "\u00e4", "_", "0"]
        count = 0
        for i, top in enumerate(names):
            for j, inner in enumerate(names[: 3 + i % 4]):
                self.copy_example(examples[(i + j) % len(examples)], top, inner + ".mp3")
                self.copy_example(examples[(i * j) % len(examples)], top, "deep", inner, "x.mp3")
                count += 2
        expected = [os.fsdecode(p) for p in expected_walk(self.tmp)]
        self.assertEqual(len(expected), count)
        outputs = {}
        for jobs in ("1", "2", "7", "32"):
            with self.subTest(jobs=jobs):
                result = run(["--json", "-j", jobs, self.tmp])
                self.assertEqual(result.returncode, 0, result.stderr)
                outputs[jobs] = result.stdout
                self.assertEqual([json.loads(line)["path"] for line in result.stdout.splitlines()], expected)
        self.assertEqual(len(set(outputs.values())), 1)

    def test_links_and_loops_walk_alike_with_any_number_of_jobs(self):
        # Enough folders, nested, that the walk lists many ahead of itself; a link to a folder is
        # walked, one back into a folder being walked is reported once and not entered.
        for i in range(30):
            for j in range(i % 4):
                self.copy_example("v1.mp3", "t%02d" % i, "s%d" % j, "x.mp3")
            self.copy_example("v11.mp3", "t%02d" % i, "y.mp3")
        os.symlink(self.path("t03"), self.path("t05", "link"))
        os.symlink("..", self.path("t07", "s1", "up"))
        expected = ["t%02d/%sy.mp3" % (i, "") for i in range(30)]
        outputs = {}
        for jobs in ("1", "3", "16"):
            with self.subTest(jobs=jobs):
                result = run(["--json", "-j", jobs, self.tmp])
                self.assertEqual(result.returncode, 0, result.stderr)
                paths = [os.path.relpath(json.loads(line)["path"], self.tmp) for line in result.stdout.splitlines()]
                self.assertTrue(set(expected) <= set(paths))
                self.assertIn("t05/link/s2/x.mp3", paths)
                self.assertEqual(paths.index("t05/link/s2/x.mp3"), paths.index("t05/link/y.mp3") - 1)
                self.assertEqual(result.stderr.decode(), "id3scan: %s: symbolic link loop, not followed\n"
                                 % self.path("t07", "s1", "up"))
                outputs[jobs] = (result.stdout, result.stderr)
        self.assertEqual(len(set(outputs.values())), 1)

    def test_each_file_gets_its_own_tag(self):
        make_samples("library", self.tmp, "2500")
        for jobs in ("1", "8"):
            with self.subTest(jobs=jobs):
                objects, result = run_json(["-j", jobs, self.tmp])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(len(objects), 2500)
                for index, obj in enumerate(objects):
                    self.assertEqual(os.path.basename(obj["path"]), "track-%06d.mp3" % index)
                    self.assertEqual(obj["tags"]["title"], "Track %d" % index)
                    self.assertEqual(obj["version"], 4 if index % 2 == 0 else 5)
                    self.assertEqual(len(obj["tags"]), 6)

    def test_order_holds_with_errors_between_files(self):
        for i in range(40):
            if i % 5 == 2:
                os.symlink("nowhere", self.path("f%02d.mp3" % i))
            else:
                self.copy_example("v1.mp3", "f%02d.mp3" % i)
        objects, result = run_json(["-j", "6", self.tmp])
        self.assertEqual(result.returncode, 1)
        self.assertEqual([os.path.basename(o["path"]) for o in objects], ["f%02d.mp3" % i for i in range(40)])
        self.assertEqual(["error" in o for o in objects], [i % 5 == 2 for i in range(40)])
        reported = [line.split(": ")[1] for line in result.stderr.decode().splitlines()]
        self.assertEqual(reported, [self.path("f%02d.mp3" % i) for i in range(40) if i % 5 == 2])


class OutputTest(TempDirTest):
    """A closed pipe, and the progress line on a terminal."""

    def test_closed_pipe_ends_quietly(self):
        make_samples("library", self.tmp, "3000")
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                proc = subprocess.Popen(EMULATOR + [ID3SCAN, "--json", "-j", jobs, self.tmp], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                first = proc.stdout.readline()
                proc.stdout.close()
                stderr = proc.stderr.read()
                proc.wait(timeout=60)
                json.loads(first)
                self.assertEqual(stderr, b"")
                self.assertEqual(proc.returncode, 0)

    def test_verbose_turns_on_library_messages_on_standard_error_only(self):
        quiet = run(["--json", EXAMPLES_DIR])
        verbose = run(["--json", "--verbose", EXAMPLES_DIR])
        self.assertEqual((quiet.returncode, verbose.returncode), (0, 0))
        self.assertEqual(verbose.stdout, quiet.stdout)
        self.assertEqual(quiet.stderr, b"")
        self.assertNotEqual(verbose.stderr, b"")

    def progress_text(self, args):
        """Runs id3scan with standard error on a terminal; returns what that terminal received."""
        master, slave = pty.openpty()
        try:
            result = run(args, stderr=slave)
            os.close(slave)
            slave = -1
            received = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the terminal's other side is closed: all is read
                    break
                if not chunk:
                    break
                received += chunk
        finally:
            if slave >= 0:
                os.close(slave)
            os.close(master)
        self.assertEqual(result.returncode, 0)
        return received

    def test_progress_only_on_a_terminal_for_many_files(self):
        make_samples("library", os.path.join(self.tmp, "many"), "120")
        make_samples("library", os.path.join(self.tmp, "few"), "50")
        self.assertIn(b"120/120 files", self.progress_text(["--json", self.path("many")]))
        self.assertEqual(self.progress_text(["--json", "--quiet", self.path("many")]), b"")
        self.assertEqual(self.progress_text(["--json", self.path("few")]), b"")
        # Not a terminal: nothing on standard error.
        self.assertEqual(run(["--json", self.path("many")]).stderr, b"")


SUMMARY = re.compile(rb"id3scan: .*: (\d+) added, (\d+) updated, (\d+) unchanged, (\d+) removed, (\d+) failed\n")
OPENS = re.compile(rb"id3scan: debug: (\d+) files opened\n")
HOUR_AGO = time.time() - 3600


# The index's marks in the SQLite header: the application id ("id3s") and the schema version.
INDEX_APPLICATION_ID = 0x69643373
INDEX_SCHEMA_VERSION = 3


def backdate(*roots):
    """Sets the files under roots an hour back: older than the window in which a scan rereads them."""
    for root in roots:
        paths = [root] if os.path.isfile(root) else [os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs]
        for path in paths:
            os.utime(path, (HOUR_AGO, HOUR_AGO))


def as_bytes(path):
    return os.fsencode(path) if isinstance(path, str) else path


class IndexTestBase(TempDirTest):
    def setUp(self):
        super().setUp()
        self.db = self.path("index.db")

    def scan(self, *args, expect=0, env=None, **kwargs):
        """Runs id3scan --db with the opens hook; returns (counts, opens, CompletedProcess)."""
        result = run(["--db", self.db] + list(args), hooks="opens", env=dict(os.environ, **(env or {})), **kwargs)
        self.assertEqual(result.returncode, expect, result.stderr)
        self.assertEqual(result.stdout, b"")
        summary = SUMMARY.search(result.stderr)
        counts = dict(zip(("added", "updated", "unchanged", "removed", "failed"), map(int, summary.groups()))) \
            if summary else None
        opens = OPENS.search(result.stderr)
        return counts, int(opens.group(1)) if opens else None, result

    def rows(self, columns="path, version, title"):
        """The rows, path first as bytes, in path order; read through Python's sqlite3 (the C API)."""
        # Closed at once: a connection left to the garbage collector keeps the WAL of a database
        # that a test then removes.
        with contextlib.closing(sqlite3.connect(self.db)) as connection:
            found = connection.execute("SELECT %s FROM files" % columns).fetchall()
        return sorted((as_bytes(row[0]),) + tuple(row[1:]) for row in found)

    def paths(self):
        return [row[0] for row in self.rows("path")]


class IndexTest(IndexTestBase):
    """--db: the rows of a first scan, and what later scans read, rewrite and remove."""

    def setUp(self):
        super().setUp()
        self.music = self.path("music")
        for name in EXAMPLES:
            self.copy_example(name, "music", "examples", name)
        make_samples("library", os.path.join(self.music, "library"), "30")
        backdate(self.music)

    def test_first_scan_writes_a_row_per_file(self):
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                if os.path.exists(self.db):
                    os.remove(self.db)
                before = time.time_ns()
                counts, opens, _ = self.scan("-j", jobs, self.music)
                self.assertEqual(counts, {"added": 39, "updated": 0, "unchanged": 0, "removed": 0, "failed": 0})
                self.assertEqual(opens, 39)
                expected = json.loads("[" + ",".join(run(["--json", self.music]).stdout.decode().splitlines()) + "]")
                columns = "path, size, mtime_ns, version, title, artist, album, albumartist, composer, year, " \
                          "tracknumber, discnumber, genre, picture_mime, picture_size, scanned_ns"
                rows = {row[0]: row for row in self.rows(columns)}
                self.assertEqual(len(rows), len(expected))
                for obj in expected:
                    path = os.path.abspath(obj["path"]).encode()
                    row = rows[path]
                    st = os.stat(path)
                    self.assertEqual(row[1:3], (st.st_size, st.st_mtime_ns))
                    self.assertEqual(row[3], obj["version"])
                    fields = ("title", "artist", "album", "albumartist", "composer", "year", "tracknumber",
                              "discnumber", "genre")
                    # NULL where the tag has no such field.
                    self.assertEqual(dict(zip(fields, row[4:13])), {k: obj["tags"].get(k) for k in fields})
                    picture = obj["picture"]
                    self.assertEqual(row[13:15], (picture["mime"], picture["size"]) if picture else (None, None))
                    self.assertTrue(before <= row[15] <= time.time_ns())
                with sqlite3.connect(self.db) as connection:
                    self.assertEqual(connection.execute("PRAGMA application_id").fetchone(), (INDEX_APPLICATION_ID,))
                    self.assertEqual(connection.execute("PRAGMA user_version").fetchone(), (INDEX_SCHEMA_VERSION,))
                    self.assertEqual(connection.execute("PRAGMA journal_mode").fetchone(), ("wal",))

    def test_rescan_opens_only_what_changed(self):
        self.scan(self.music)
        counts, opens, _ = self.scan(self.music)
        self.assertEqual(counts, {"added": 0, "updated": 0, "unchanged": 39, "removed": 0, "failed": 0})
        self.assertEqual(opens, 0)

        examples = os.path.join(self.music, "examples")
        v1 = os.path.join(examples, "v1.mp3")
        v11 = os.path.join(examples, "v11.mp3")
        cover = os.path.join(examples, "v23-cover.mp3")
        # Same size (both ID3v1 files are 544 bytes), new time.
        shutil.copyfile(os.path.join(EXAMPLES_DIR, "v11.mp3"), v1)
        # New size, the old time put back: the size alone tells.
        with open(v11, "ab") as f:
            f.write(b"\0" * 100)
        os.utime(v11, (HOUR_AGO, HOUR_AGO))
        # Only the time: read again, and the row rewritten as it was.
        os.utime(cover, (HOUR_AGO + 60, HOUR_AGO + 60))
        added = self.copy_example("v24-utf8.mp3", "music", "new", "song.mp3")
        backdate(added)
        counts, opens, _ = self.scan(self.music)
        self.assertEqual(counts, {"added": 1, "updated": 3, "unchanged": 36, "removed": 0, "failed": 0})
        self.assertEqual(opens, 4)
        rows = {row[0]: row[1:] for row in self.rows()}
        self.assertEqual(rows[v1.encode()], (2, "Teardrop"))
        self.assertEqual(rows[added.encode()], (5, "Jóga"))
        self.assertEqual(rows[cover.encode()], (4, "Ocean Eyes"))

        counts, opens, _ = self.scan("--rescan", self.music)
        self.assertEqual(counts, {"added": 0, "updated": 40, "unchanged": 0, "removed": 0, "failed": 0})
        self.assertEqual(opens, 40)

    def test_a_file_changed_near_its_scan_is_read_again(self):
        fresh = self.copy_example("v1.mp3", "music", "fresh.mp3")  # modified now, as the scan runs
        self.scan(self.music)
        counts, opens, _ = self.scan(self.music)
        self.assertEqual((counts["updated"], counts["unchanged"], opens), (1, 39, 1))
        backdate(fresh)
        counts, opens, _ = self.scan(self.music)
        self.assertEqual((counts["updated"], counts["unchanged"], opens), (1, 39, 1))
        counts, opens, _ = self.scan(self.music)
        self.assertEqual((counts["unchanged"], opens), (40, 0))

    def test_removed_files_and_renamed_folders(self):
        other = self.path("other")
        self.copy_example("v1.mp3", "other", "kept.mp3")
        self.copy_example("v1.mp3", "other", "gone.mp3")
        backdate(other)
        self.scan(self.music)
        self.scan(other)
        os.remove(os.path.join(self.music, "examples", "v22.mp3"))
        os.remove(os.path.join(other, "gone.mp3"))
        os.rename(os.path.join(self.music, "library", "0000"), os.path.join(self.music, "library", "renamed"))
        counts, opens, _ = self.scan(self.music)
        self.assertEqual(counts, {"added": 30, "updated": 0, "unchanged": 8, "removed": 31, "failed": 0})
        self.assertEqual(opens, 30)
        paths = self.paths()
        self.assertEqual(len(paths), 38 + 2)
        self.assertFalse(any(b"/library/0000/" in p or p.endswith(b"/v22.mp3") for p in paths))
        # Rows under a path not scanned this time are left alone, gone or not.
        self.assertIn(os.path.join(other, "gone.mp3").encode(), paths)
        counts, _, _ = self.scan(other)
        self.assertEqual(counts["removed"], 1)
        self.assertNotIn(os.path.join(other, "gone.mp3").encode(), self.paths())

    def test_rows_of_files_the_walk_does_not_take_are_kept(self):
        notes = self.copy_example("v1.mp3", "music", "notes.txt")
        backdate(notes)
        self.scan(self.music, notes)  # a file named is read whatever its name
        self.assertIn(notes.encode(), self.paths())
        # The folder alone does not take .txt files, but the file is still there: its row stays.
        counts, _, _ = self.scan(self.music)
        self.assertEqual((counts["removed"], counts["unchanged"]), (0, 39))
        self.assertIn(notes.encode(), self.paths())
        # A file that became a folder, and a folder that became a file, lose their rows.
        os.remove(notes)
        os.mkdir(notes)
        examples = os.path.join(self.music, "examples")
        shutil.rmtree(examples)
        self.copy_example("v1.mp3", "music", "examples")
        counts, _, _ = self.scan(self.music, notes)
        self.assertEqual(counts["removed"], 10)

    def test_long_walk_merges_with_every_row(self):
        # More files than the walk hands on at a time, with removals, additions and changes spread
        # over all of it, and a whole folder of rows with no file left between two that are kept.
        big = self.path("big")
        make_samples("library", big, "9000")
        backdate(big)
        folder, aside = os.path.join(big, "0004"), self.path("aside")
        for attempt, jobs in enumerate(("1", "6")):
            with self.subTest(jobs=jobs):
                if os.path.exists(self.db):
                    os.remove(self.db)
                self.scan("-j", jobs, big)
                files = sorted(os.path.join(d, f) for d, _, fs in os.walk(big) for f in fs)
                in_folder = [f for f in files if f.startswith(folder + os.sep)]
                removed, changed = files[::7], files[3::11]
                removed = [f for f in removed if f not in set(in_folder)]
                changed = [f for f in changed if f not in set(removed) | set(in_folder)]
                for path in removed:
                    os.rename(path, path + ".old")  # no longer taken by the walk, and its row's file is gone
                for path in changed:
                    os.utime(path, (HOUR_AGO + 1 + attempt, HOUR_AGO + 1 + attempt))
                os.rename(folder, aside)
                counts, opens, _ = self.scan("-j", jobs, big)
                self.assertEqual(counts, {"added": 0, "updated": len(changed),
                                          "unchanged": 9000 - len(removed) - len(changed) - len(in_folder),
                                          "removed": len(removed) + len(in_folder), "failed": 0})
                self.assertEqual(opens, len(changed))
                self.assertEqual(len(self.paths()), 9000 - len(removed) - len(in_folder))
                os.rename(aside, folder)
                for path in removed:
                    os.rename(path + ".old", path)
                removed += in_folder
                counts, opens, _ = self.scan("-j", jobs, big)
                self.assertEqual((counts["added"], counts["unchanged"], opens), (len(removed), 9000 - len(removed),
                                                                               len(removed)))
                self.assertEqual(len(self.paths()), 9000)

    def test_missing_or_unreadable_paths_keep_their_rows(self):
        self.scan(self.music)
        moved = self.path("moved")
        os.rename(self.music, moved)
        counts, opens, result = self.scan(self.music, expect=1)
        self.assertEqual(counts, {"added": 0, "updated": 0, "unchanged": 0, "removed": 0, "failed": 1})
        self.assertIn(("%s: %s" % (self.music, os.strerror(errno.ENOENT))).encode(), result.stderr)
        self.assertEqual(len(self.paths()), 39)

    def test_relative_paths_are_stored_absolute(self):
        self.scan("music/examples/../examples/./v1.mp3", "music//library/", cwd=self.tmp)
        paths = self.paths()
        self.assertIn(os.path.join(self.music, "examples", "..", "examples", "v1.mp3").encode(), paths)
        self.assertEqual(sum(p.startswith(os.path.join(self.music, "library", "").encode()) for p in paths), 30)
        # The same files named another way are the same rows.
        counts, _, _ = self.scan(os.path.join(self.music, "library"))
        self.assertEqual(counts["unchanged"], 30)

    def test_names_that_are_not_utf8_round_trip(self):
        names = [b"caf\xe9.mp3", b"\xff\xfe.mp3", b"ok-\xc3\xa9.mp3", b"nl\nhere.mp3", b"a", b"a b.mp3",
                 b"a.mp3", b"a-b.mp3"]
        tree = os.path.join(os.fsencode(self.tmp), b"names")
        os.makedirs(os.path.join(tree, b"a"))
        for name in names:
            target = os.path.join(tree, name, b"x.mp3") if name == b"a" else os.path.join(tree, name)
            shutil.copyfile(os.path.join(EXAMPLES_DIR, "v1.mp3"), target)
        backdate(tree)
        counts, _, _ = self.scan(tree)
        self.assertEqual(counts["added"], len(names))
        with sqlite3.connect(self.db) as connection:
            stored = connection.execute("SELECT path, typeof(path) FROM files").fetchall()
        for path, kind in stored:
            # UTF-8 names are TEXT, the others a BLOB of their bytes.
            self.assertEqual(kind, "blob" if isinstance(path, bytes) else "text")
        self.assertEqual(sorted(as_bytes(p) for p, _ in stored),
                         sorted(os.path.join(tree, n, b"x.mp3") if n == b"a" else os.path.join(tree, n) for n in names))
        for path, _ in stored:
            self.assertTrue(os.path.isfile(as_bytes(path)))
        # Each name is matched again, whatever its bytes or where '/' sorts among them.
        counts, opens, _ = self.scan(tree)
        self.assertEqual((counts["unchanged"], counts["removed"], opens), (len(names), 0, 0))


class IndexFaultTest(IndexTestBase):
    """--db under faults: a scan killed, two scans at once, a file that is not an index."""

    def setUp(self):
        super().setUp()
        self.music = self.path("music")
        make_samples("library", self.music, "200")
        backdate(self.music)

    def start_paused(self, hooks, *args):
        """Starts a scan that pauses inside a transaction; returns it once it says so."""
        proc = subprocess.Popen(EMULATOR + [ID3SCAN_TESTHOOKS, "--db", self.db] + list(args) + [self.music],
                                env=dict(os.environ, ID3SCAN_DEBUG=hooks), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(proc.stderr.readline(), b"id3scan: debug: paused\n")
        return proc

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def remove_db(self):
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(self.db + suffix):
                os.remove(self.db + suffix)

    def kill(self, proc):
        proc.send_signal(signal.SIGKILL)
        proc.wait(timeout=10)
        proc.stderr.close()

    def check_intact(self, rows):
        with sqlite3.connect(self.db) as connection:
            self.assertEqual(connection.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            self.assertEqual(connection.execute("SELECT count(*) FROM files").fetchone(), (rows,))

    def test_killed_scan_keeps_its_commits_and_the_next_completes_it(self):
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                self.remove_db()
                # Two transactions of 50 rows committed, 20 rows of the third written when killed.
                self.kill(self.start_paused("batch=50,pause-after=120", "-j", jobs))
                self.check_intact(100)
                counts, opens, _ = self.scan(self.music)
                self.assertEqual(counts, {"added": 100, "updated": 0, "unchanged": 100, "removed": 0, "failed": 0})
                self.assertEqual(opens, 100)
                self.check_intact(200)

    def test_killed_at_any_moment_the_database_stays_whole(self):
        make_samples("library", os.path.join(self.music, "more"), "3000")
        backdate(self.music)
        for delay in (0.0, 0.01, 0.03, 0.1):
            with self.subTest(delay=delay):
                proc = subprocess.Popen(EMULATOR + [ID3SCAN, "--db", self.db, "-j", "4", "-q", self.music],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                proc.kill()
                proc.wait(timeout=10)
                with sqlite3.connect(self.db) as connection:
                    self.assertEqual(connection.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
        self.scan(self.music)
        self.check_intact(3200)

    def test_a_second_scan_waits_then_gives_up(self):
        first = self.start_paused("batch=50,pause-after=60")
        # Other programs still read what is committed. SQLite's shared WAL index is in the writer's
        # byte order, so a reader of the other order (this host beside a big-endian target under
        # the emulator) cannot share it: a device never meets that case.
        if SCANNER_BYTE_ORDER == sys.byteorder:
            self.check_intact(50)
        started = time.monotonic()
        counts, _, result = self.scan("--wait", "1", self.music, expect=1)
        self.assertGreaterEqual(time.monotonic() - started, 0.9)
        self.assertIsNone(counts)
        self.assertIn(b"index.db: in use by another scan", result.stderr)
        # One that waits longer gets its turn when the first ends.
        second = subprocess.Popen(EMULATOR + [ID3SCAN, "--db", self.db, "--wait", "60", self.music],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(0.2)
        self.assertIsNone(second.poll())
        self.kill(first)
        _, stderr = second.communicate(timeout=60)
        self.assertEqual(second.returncode, 0, stderr)
        self.assertIn(b"150 added", stderr)
        self.check_intact(200)

    def test_a_file_that_is_not_an_index_is_left_as_it_is(self):
        other_app = self.path("other-app.db")
        with sqlite3.connect(other_app) as connection:
            connection.execute("CREATE TABLE notes (text TEXT)")
            connection.execute("INSERT INTO notes VALUES ('keep me')")
        newer = self.path("newer.db")
        with sqlite3.connect(newer) as connection:
            connection.execute("PRAGMA application_id = %d" % INDEX_APPLICATION_ID)
            connection.execute("PRAGMA user_version = %d" % (INDEX_SCHEMA_VERSION + 1))
            connection.execute("CREATE TABLE files (path, tomorrow_column)")
        # A table named as the first schema's version table, holding 1, is not enough.
        odd_version = self.path("odd-version.db")
        with sqlite3.connect(odd_version) as connection:
            connection.execute("CREATE TABLE schema_version (version INTEGER NOT NULL)")
            connection.execute("INSERT INTO schema_version VALUES (1)")
            connection.execute("CREATE TABLE files (path TEXT)")
        text = self.path("notes.txt")
        with open(text, "wb") as f:
            f.write(b"SQLite format 3? no, just notes\n" * 10)
        png = self.path("cover.png")
        with open(png, "wb") as f:
            f.write(png_in(os.path.join(EXAMPLES_DIR, "v23-cover.mp3")))
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        folder = self.path("folder")
        os.mkdir(folder)
        cases = [
            (text, b"not an SQLite database; left as it is"),
            (png, b"not an SQLite database; left as it is"),
            (other_app, b"an SQLite database, but not an id3scan index; left as it is"),
            (newer, b"written by a newer id3scan (schema version %d; this one knows up to %d); left as it is"
             % (INDEX_SCHEMA_VERSION + 1, INDEX_SCHEMA_VERSION)),
            (odd_version, b"an SQLite database, but not an id3scan index; left as it is"),
            (fifo, b"not a regular file"),
            (folder, b"not a regular file"),
        ]
        for path, message in cases:
            with self.subTest(database=os.path.basename(path)):
                before = os.stat(path)
                content = self.read(path) if os.path.isfile(path) else None
                listing = sorted(os.listdir(self.tmp))
                result = run(["--db", path, self.music], timeout=20)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, b"id3scan: " + path.encode() + b": " + message + b"\n")
                if content is not None:
                    self.assertEqual(self.read(path), content)
                self.assertEqual(os.stat(path).st_mtime_ns, before.st_mtime_ns)
                self.assertEqual(sorted(os.listdir(self.tmp)), listing)  # no -wal or -shm left


class FilesFromTest(TempDirTest):
    """--files-from: the paths to scan from a list, in every mode."""

    def setUp(self):
        super().setUp()
        self.files = [self.copy_example(name, "tree", name) for name in ("v1.mp3", "v11.mp3", "v22.mp3")]
        self.odd = os.path.join(os.fsencode(self.tmp), b"tree", b"line\nbreak \xff.mp3")
        shutil.copyfile(os.path.join(EXAMPLES_DIR, "v24-utf8.mp3"), self.odd)
        self.folder = self.path("folder")
        make_samples("library", self.folder, "5")

    def write_list(self, entries, end):
        path = self.path("list")
        with open(path, "wb") as f:
            f.write(end.join(entries))
        return path

    def test_list_reads_as_the_command_line_does(self):
        entries = [os.fsencode(p) for p in self.files] + [os.fsencode(self.folder)]
        expected = run(["--json"] + entries).stdout
        self.assertEqual(len(expected.splitlines()), 8)
        cases = [
            ("newline, last one ended", ["--files-from", self.write_list(entries + [b""], b"\n")], None),
            ("newline, empty entries skipped", ["--files-from", self.write_list([b""] + entries[:2] + [b"", b""]
                                                                              + entries[2:], b"\n")], None),
            ("NUL from standard input", ["-0", "--files-from", "-"], b"\0".join(entries)),
            ("paths on the command line come first", [entries[0], "--files-from", "-"], b"\n".join(entries[1:])),
        ]
        for name, args, stdin in cases:
            for jobs in ("1", "4"):
                with self.subTest(case=name, jobs=jobs):
                    result = run(["--json", "-j", jobs] + args, input=stdin, timeout=20)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, expected)

    def test_nul_separated_names_may_hold_newlines(self):
        objects, result = run_json(["-0", "--files-from", "-"], input=self.odd + b"\0")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([os.fsencode(o["path"]) for o in objects], [self.odd])
        self.assertEqual(objects[0]["tags"]["title"], "Jóga")

    def test_a_nul_in_a_list_read_as_lines_is_refused(self):
        entries = [os.fsencode(p) for p in self.files]
        print0 = b"\0".join(entries) + b"\0"  # find -print0, given without -0
        cases = [
            # (name, list, how many files are read before the entry holding a NUL)
            ("a find -print0 list", print0, 0),
            ("a NUL after good lines", entries[0] + b"\n" + entries[1] + b"\n" + print0, 2),
        ]
        for name, listing, before in cases:
            for mode in ("text", "json", "db"):
                with self.subTest(case=name, mode=mode):
                    args = {"text": [], "json": ["--json"], "db": ["--db", self.path(name + ".db")]}[mode]
                    result = run(args + ["--files-from", "-"], input=listing, timeout=20)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(b"id3scan: -: holds a NUL byte", result.stderr)
                    self.assertIn(b"give -0", result.stderr)
                    if mode == "db":
                        self.assertIn(b": %d added," % before, result.stderr)
                    else:
                        self.assertEqual(result.stdout.count(b"/tree/v"), before, result.stdout)

    def test_text_and_index_modes_take_the_list_too(self):
        listing = "\n".join(self.files).encode()
        result = run(["--files-from", "-"], input=listing)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count(b"\n\n"), 3)
        db = self.path("index.db")
        result = run(["--db", db, "-0", "--files-from", "-"], input=b"\0".join([self.odd, os.fsencode(self.folder)]))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b": 6 added,", result.stderr)
        with sqlite3.connect(db) as connection:
            stored = [as_bytes(p) for (p,) in connection.execute("SELECT path FROM files")]
        self.assertIn(self.odd, stored)

    def test_a_list_on_a_pipe_is_indexed_as_it_comes(self):
        db = self.path("index.db")
        proc = subprocess.Popen(EMULATOR + [ID3SCAN, "--db", db, "-j", "2", "--files-from", "-"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        proc.stdin.write(os.fsencode(self.files[0]) + b"\n")
        proc.stdin.flush()
        # The first file's row is committed while the list is still open (within the second
        # between commits); nothing is timed, the wait is only a bound.
        deadline = time.monotonic() + 30
        rows = 0
        while rows == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
            if os.path.exists(db):
                try:
                    with sqlite3.connect(db) as connection:
                        rows = connection.execute("SELECT count(*) FROM files").fetchone()[0]
                except sqlite3.OperationalError:  # the tables are still being made
                    pass
        self.assertEqual(rows, 1)
        proc.stdin.write(os.fsencode(self.files[1]) + b"\n")
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertIn(b": 2 added,", proc.stderr.read())
        proc.stderr.close()

    def test_missing_list_and_missing_entries(self):
        result = run(["--files-from", self.path("no-such-list")])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, ("id3scan: %s: %s\n" % (self.path("no-such-list"),
                                                               os.strerror(errno.ENOENT))).encode())
        objects, result = run_json(["--files-from", "-"], input=b"%s\n%s\n" % (os.fsencode(self.path("gone.mp3")),
                                                                             os.fsencode(self.files[0])))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(objects[0]["error"], os.strerror(errno.ENOENT))
        self.assertEqual(objects[1]["version_name"], "ID3v1")


def help_options(text):
    """{flags: description} from --help: option lines start "  -", continuations are indented more."""
    options = {}
    flags = None
    for line in text.splitlines():
        if line.startswith("  -"):
            flags, description = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            options[flags] = description
        elif flags and line.startswith(" " * 6) and line.strip():
            options[flags] += " " + line.strip()
        else:
            flags = None
    return options


def roff_text(text):
    """The words of a line of roff source, escapes and font changes undone."""
    text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-").replace("\\e", "\\")
    return " ".join(text.split())


def roff_macro_text(line):
    """The text of a font macro line: .B joins its arguments with spaces, .BI/.BR/.IR without."""
    macro, _, rest = line.partition(" ")
    args = [a[1:-1] if a.startswith('"') else a for a in re.findall(r'"[^"]*"|\S+', rest)]
    return roff_text((" " if macro == ".B" else "").join(args))


def man_options(source):
    """{flags: description} from the OPTIONS section of the manual page's source."""
    options = {}
    section = None
    lines = source.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[4:].strip()
        elif section == "OPTIONS" and line == ".TP":
            flags = roff_macro_text(lines[i + 1])
            description = []
            for follow in lines[i + 2:]:
                if follow.startswith("."):
                    break
                description.append(follow)
            options[flags] = roff_text(" ".join(description))
    return options


class ManPageTest(unittest.TestCase):
    """The manual page's options are --help's, word for word."""

    def test_options_agree_with_help(self):
        help_text = run(["--help"]).stdout.decode()
        with open(MAN_PAGE, encoding="utf-8") as f:
            man = man_options(f.read())
        documented = help_options(help_text)
        self.assertGreater(len(documented), 10)
        self.assertEqual(man, documented)
        # The synopsis names both forms of the command.
        for form in ("id3scan [options] PATH...", "id3scan --db FILE [options] PATH..."):
            self.assertIn(form, help_text)


if __name__ == "__main__":
    unittest.main()
