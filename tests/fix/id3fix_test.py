#!/usr/bin/env python3
"""id3fix run as a user runs it: over tags written here, read back by this library (id3scan) and by
peers (mutagen, TagLib, ffprobe), and under faults (a kill, a full disk, read-only files and folders,
a file changed during the run, links).

Environment: ID3FIX, ID3SCAN (the binaries), TAGLIB_READ (the TagLib reader, "" when not built),
ID3P_EMULATOR (optional: the command that runs target programs in a cross build).
"""
import contextlib
import glob
import json
import os
import random
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

ID3FIX = os.environ["ID3FIX"]
ID3SCAN = os.environ["ID3SCAN"]
TAGLIB_READ = os.environ.get("TAGLIB_READ", "")
EMULATOR = shlex.split(os.environ.get("ID3P_EMULATOR", ""))

# A few MPEG-1 Layer III frames of silence, so that peers that probe the audio accept the file.
AUDIO = (b"\xff\xfb\x90\x64" + b"\x00" * 413) * 8

# Long, clear texts of several pages: the detector is sure of each. (page for Python, texts)
CYRILLIC = ("cp1251", ["Группа крови", "Кино", "Звезда по имени Солнце"])
CHINESE = ("gbk", ["七里香", "周杰伦", "我的地盘"])
JAPANESE = ("shift_jis", ["さくらんぼ", "大塚愛", "愛してる"])
BIG5 = ("big5", ["七里香", "周杰倫", "葉惠美"])
GREEK = ("cp1253", ["Η ομορφιά της νύχτας", "Μίκης Θεοδωράκης", "Τα τραγούδια μας"])


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def unsynchronise(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] == 0 or data[i + 1] >= 0xE0):
            out.append(0)
    return bytes(out)


def frame(major, fid, data, flags=0, unsync=False):
    if unsync:
        data = unsynchronise(data)
        flags |= 0x0002
    size = struct.pack(">I", len(data)) if major == 3 else synchsafe(len(data))
    return fid.encode() + size + struct.pack(">H", flags) + data


def tag(major, frames, padding=64, unsync=False, flags=0):
    """An ID3v2.3/2.4 tag; unsync: tag-level unsynchronisation (ID3v2.3: of everything)."""
    body = b"".join(frames) + b"\x00" * padding
    if unsync and major == 3:
        body = unsynchronise(body)
    if unsync:
        flags |= 0x80
    return b"ID3" + bytes([major, 0, flags]) + synchsafe(len(body)) + body


def text(fid, raw, major=3):
    return frame(major, fid, b"\x00" + raw)


def v1(title=b"", artist=b"", album=b"", year=b"", comment=b"", track=0, genre=255):
    f = lambda b, n: b[:n].ljust(n, b"\x00")
    c = f(comment, 28) + b"\x00" + bytes([track]) if track else f(comment, 30)
    return b"TAG" + f(title, 30) + f(artist, 30) + f(album, 30) + f(year, 4) + c + bytes([genre])


def legacy_tag(major, page, texts, **kwargs):
    ids = ["TIT2", "TPE1", "TALB"]
    return tag(major, [text(i, t.encode(page), major) for i, t in zip(ids, texts)], **kwargs)


def run(args, **kwargs):
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    kwargs.setdefault("timeout", 60)
    return subprocess.run(EMULATOR + [ID3FIX] + [os.fsdecode(a) if isinstance(a, bytes) else a for a in args], **kwargs)


def run_json(args, **kwargs):
    result = run(["--json"] + list(args), **kwargs)
    return [json.loads(line) for line in result.stdout.decode().splitlines()], result


def library_fields(path):
    out = subprocess.run(EMULATOR + [ID3SCAN, "--json", path], stdout=subprocess.PIPE, check=True).stdout
    obj = json.loads(out.decode().splitlines()[0])
    return obj.get("tags", obj)


def temporaries(folder):
    return glob.glob(os.path.join(glob.escape(folder), ".id3fix-*"))


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="id3fix-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def put(self, name, data, folder=None):
        path = os.path.join(folder or self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()


# Each case: name, file bytes, expected texts after repair {frame id: text}, the expected version.
def repair_cases():
    big_picture = frame(3, "APIC", b"\x00image/png\x00\x03" + "Обложка".encode("cp1251") + b"\x00" + bytes(range(256)) * 8)
    return [
        ("v2.3 windows-1251", legacy_tag(3, *CYRILLIC) + AUDIO, dict(zip(["TIT2", "TPE1", "TALB"], CYRILLIC[1])), 3),
        ("v2.4 GBK", legacy_tag(4, *CHINESE) + AUDIO, dict(zip(["TIT2", "TPE1", "TALB"], CHINESE[1])), 4),
        ("v2.3 Shift_JIS", legacy_tag(3, *JAPANESE) + AUDIO, dict(zip(["TIT2", "TPE1", "TALB"], JAPANESE[1])), 3),
        ("v2.4 Big5", legacy_tag(4, *BIG5) + AUDIO, dict(zip(["TIT2", "TPE1", "TALB"], BIG5[1])), 4),
        ("v2.3 Greek", legacy_tag(3, *GREEK) + AUDIO, dict(zip(["TIT2", "TPE1", "TALB"], GREEK[1])), 3),
        ("mixed: UTF-16, TXXX, COMM, USLT, picture, private frame",
         tag(3, [text("TIT2", "Группа крови".encode("cp1251")),
                 frame(3, "TPE1", b"\x01\xff\xfe" + "Кино".encode("utf-16-le")),
                 frame(3, "TXXX", b"\x00" + "Запись".encode("cp1251") + b"\x00" + "Звезда по имени Солнце".encode("cp1251")),
                 frame(3, "COMM", b"\x00rus" + b"\x00" + "Лучший альбом группы".encode("cp1251")),
                 frame(3, "USLT", b"\x00rus" + b"\x00" + "Теплое место, но улицы ждут".encode("cp1251")),
                 frame(3, "PRIV", b"owner\x00" + bytes(range(256))), big_picture]) + AUDIO,
         {"TIT2": "Группа крови", "TXXX": "Звезда по имени Солнце", "COMM": "Лучший альбом группы"}, 3),
        ("padding not enough", legacy_tag(3, *CYRILLIC, padding=0) + AUDIO, {"TIT2": CYRILLIC[1][0]}, 3),
        ("v2.3 unsynchronised", tag(3, [text(i, t.encode("gbk")) for i, t in zip(["TIT2", "TPE1", "TALB"], CHINESE[1])]
                                    + [frame(3, "PRIV", b"x\x00\xff\xe0\xff\x00\xff")], unsync=True) + AUDIO,
         {"TIT2": CHINESE[1][0]}, 3),
        ("v2.4 frame unsynchronised", tag(4, [frame(4, "TIT2", b"\x00" + CYRILLIC[1][0].encode("cp1251"), unsync=True),
                                              text("TPE1", CYRILLIC[1][1].encode("cp1251"), 4),
                                              text("TALB", CYRILLIC[1][2].encode("cp1251"), 4)]) + AUDIO,
         {"TIT2": CYRILLIC[1][0]}, 4),
        ("ID3v1 only", AUDIO + v1(*[t.encode("cp1251") for t in CYRILLIC[1]], year=b"1988", track=3),
         {"TIT2": CYRILLIC[1][0], "TALB": CYRILLIC[1][2]}, 3),
        ("ID3v2 and ID3v1", legacy_tag(3, *CHINESE) + AUDIO + v1(b"Title", b"Artist"), {"TIT2": CHINESE[1][0]}, 3),
    ]


class RepairTest(Case):
    def test_repairs_and_reads_back(self):
        for name, data, expected, major in repair_cases():
            with self.subTest(name):
                path = self.put("track.mp3", data)
                objects, result = run_json(["--write", path])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(objects[0]["action"], "convert", objects)
                new = self.read(path)
                self.assertEqual(new[3], major)
                # The audio, and an ID3v1 tag, are the same bytes after the new tag.
                head = 10 + (new[6] << 21 | new[7] << 14 | new[8] << 7 | new[9])
                tail = data[data.index(AUDIO):]
                self.assertEqual(new[head:], tail)
                lib = library_fields(path)
                if "TIT2" in expected:
                    self.assertEqual(lib.get("title"), expected["TIT2"])
                # A second run changes nothing: same bytes, same modification time.
                before = os.stat(path)
                objects, result = run_json(["--write", path])
                self.assertEqual(objects[0]["action"], "unchanged")
                self.assertEqual(self.read(path), new)
                self.assertEqual(os.stat(path).st_mtime_ns, before.st_mtime_ns)
                self.assertEqual(temporaries(self.dir), [])

    def test_frames_not_converted_stay_byte_for_byte(self):
        priv = frame(3, "PRIV", b"owner\x00" + bytes(range(256)))
        utf16 = frame(3, "TPE2", b"\x01\xff\xfe" + "Кино".encode("utf-16-le"))
        path = self.put("a.mp3", tag(3, [priv, text("TIT2", CYRILLIC[1][2].encode("cp1251")), utf16,
                                         text("TALB", CYRILLIC[1][0].encode("cp1251"))]) + AUDIO)
        old = self.read(path)
        run(["--write", path], check=True)
        new = self.read(path)
        self.assertEqual(len(new), len(old), "the padding took the growth")
        self.assertTrue(new[10:].startswith(priv))
        self.assertIn(utf16, new)
        positions = [new.index(priv), new.index(b"TIT2"), new.index(utf16), new.index(b"TALB")]
        self.assertEqual(positions, sorted(positions))

    def test_dry_run_writes_nothing_and_shows_before_and_after(self):
        path = self.put("a.mp3", legacy_tag(3, *CYRILLIC) + AUDIO)
        old, mtime = self.read(path), os.stat(path).st_mtime_ns
        result = run([path])
        out = result.stdout.decode()
        self.assertIn("would convert from windows-1251", out)
        self.assertIn('"Ãðóïïà êðîâè" -> "Группа крови"', out)
        self.assertIn("1 to convert", result.stderr.decode())
        self.assertEqual((self.read(path), os.stat(path).st_mtime_ns), (old, mtime))

    def test_non_utf8_file_name(self):
        folder = os.fsencode(self.dir)
        path = os.path.join(folder, b"caf\xe9 \xff.mp3")
        with open(path, "wb") as f:
            f.write(legacy_tag(4, *CHINESE) + AUDIO)
        objects, result = run_json(["--write", folder])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(os.fsencode(objects[0]["path"]), path)
        self.assertEqual(library_fields(os.fsdecode(path))["title"], CHINESE[1][0])

    def test_remove_v1_and_mode_kept(self):
        path = self.put("a.mp3", AUDIO + v1(*[t.encode("gbk") for t in CHINESE[1]]))
        os.chmod(path, 0o640)
        run(["--write", "--remove-v1", path], check=True)
        new = self.read(path)
        self.assertTrue(new.endswith(AUDIO))
        self.assertEqual(os.stat(path).st_mode & 0o7777, 0o640)


def peer_readings(path):
    """{reader: {frame id: text}} for each peer present; a missing peer is left out."""
    readings = {}
    try:
        import mutagen.id3
        t = mutagen.id3.ID3(path)
        readings["mutagen"] = {k[:4]: str(v.text[0]) for k, v in t.items() if hasattr(v, "text") and v.text}
    except ImportError:
        pass
    if TAGLIB_READ:
        out = subprocess.run([TAGLIB_READ, path], stdout=subprocess.PIPE, check=True).stdout.decode()
        readings["taglib"] = dict(line.split("\t", 1) for line in out.splitlines() if "\t" in line)
    if shutil.which("ffprobe"):
        out = subprocess.run(["ffprobe", "-v", "quiet", "-of", "json", "-show_entries", "format_tags", path],
                             stdout=subprocess.PIPE, check=True).stdout
        tags = json.loads(out).get("format", {}).get("tags", {})
        readings["ffprobe"] = {"TIT2": tags.get("title"), "TPE1": tags.get("artist"), "TALB": tags.get("album")}
    return readings


class PeerTest(Case):
    def test_peers_read_the_converted_text(self):
        missing = [name for name, present in [("mutagen", self.has_mutagen()), ("TagLib reader", bool(TAGLIB_READ)),
                                              ("ffprobe", bool(shutil.which("ffprobe")))] if not present]
        table = []
        for name, data, expected, _ in repair_cases():
            with self.subTest(name):
                path = self.put("track.mp3", data)
                run(["--write", path], check=True)
                lib = library_fields(path)
                readings = peer_readings(path)
                # Each peer is asked for the frames it answers with one plain text.
                checked = {"mutagen": ("TIT2", "TPE1", "TALB", "TXXX", "COMM"), "taglib": ("TIT2", "TPE1", "TALB", "COMM"),
                           "ffprobe": ("TIT2", "TPE1", "TALB")}
                for reader, frames in readings.items():
                    for fid in checked[reader]:
                        if fid in expected:
                            self.assertEqual(frames.get(fid), expected[fid], (reader, fid))
                    if "TIT2" in expected:
                        self.assertEqual(frames.get("TIT2"), lib.get("title"), reader)
                table.append((name, sorted(readings)))
        if os.environ.get("ID3FIX_PEER_TABLE"):
            for row in table:
                print("| %s | %s |" % row)
        if missing:
            self.skipTest("peer readers missing: " + ", ".join(missing))

    @staticmethod
    def has_mutagen():
        try:
            import mutagen  # noqa: F401
            return True
        except ImportError:
            return False


class RefusalTest(Case):
    def test_refused_tags_are_skipped_untouched(self):
        cp = lambda s: s.encode("cp1251")
        cases = [
            ("ID3v2.2", b"ID3\x02\x00\x00" + synchsafe(20) + b"TT2\x00\x00\x05\x00" + cp("Кино") + b"\x00" * 10, "ID3v2.2"),
            ("compressed text frame", tag(3, [frame(3, "TIT2", b"\x00\x00\x00\x05x\x9c", flags=0x0080)]), "compressed"),
            ("encrypted text frame", tag(4, [frame(4, "TIT2", b"\x80" + cp("Кино"), flags=0x0004)]), "encrypted"),
            ("tag CRC", tag(3, [b"\x00\x00\x00\x0a\x80\x00\x00\x00\x00\x00\x12\x34\x56\x78",
                                text("TIT2", cp("Группа крови"))], flags=0x40), "CRC"),
            ("frame runs past the tag", tag(3, [text("TIT2", cp("Группа крови"))[:-4]], padding=0), "past"),
            ("bytes after the padding", tag(3, [text("TIT2", cp("Группа крови")), b"\x00" * 4 + b"junk"], padding=0),
             "after the padding"),
            ("unknown frame flag", tag(3, [frame(3, "TIT2", b"\x00" + cp("Группа крови"), flags=0x0001)]), "flags"),
            ("read-only frame", tag(3, [frame(3, "TIT2", b"\x00" + cp(CYRILLIC[1][2]), flags=0x2000),
                                        text("TPE1", cp(CYRILLIC[1][0]))]), "read-only"),
            ("not sure", tag(3, [text("TIT2", cp("Да"))]), "not sure"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                path = self.put("a.mp3", data + AUDIO)
                mtime = os.stat(path).st_mtime_ns
                objects, result = run_json(["--write", path])
                self.assertEqual(objects[0]["action"], "skip", objects)
                self.assertIn(reason, objects[0]["reason"])
                self.assertEqual(self.read(path), data + AUDIO)
                self.assertEqual(os.stat(path).st_mtime_ns, mtime)

    def test_hostile_sizes_and_odd_files(self):
        cases = [
            ("tag larger than the file", b"ID3\x03\x00\x00" + synchsafe(100000) + text("TIT2", "Кино".encode("cp1251"))),
            ("truncated header", b"ID3\x03\x00"),
            ("empty file", b""),
        ]
        for name, data in cases:
            with self.subTest(name):
                path = self.put("a.mp3", data)
                objects, result = run_json(["--write", path])
                self.assertIn(objects[0]["action"], ("skip", "unchanged"))
                self.assertEqual(self.read(path), data)
        fifo = os.path.join(self.dir, "pipe.mp3")
        os.mkfifo(fifo)
        objects, _ = run_json(["--write", fifo])
        self.assertEqual((objects[0]["action"], objects[0]["reason"]), ("skip", "not a regular file"))


@contextlib.contextmanager
def mounted_tmpfs(test, size):
    """A tmpfs of `size` at a fresh folder (root only); skips the test visibly when none mounts."""
    where = tempfile.mkdtemp(prefix="id3fix-mnt-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s" % size, "tmpfs", where],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        os.rmdir(where)
        test.skipTest("cannot mount a tmpfs here (needs root)")
    try:
        yield where
    finally:
        subprocess.run(["umount", "-l", where])
        os.rmdir(where)


class FaultTest(Case):
    def test_killed_at_random_moments_leaves_old_or_new(self):
        audio = os.urandom(1 << 20) * 32
        data = legacy_tag(3, *CYRILLIC, padding=0) + audio
        reference = self.put("reference.mp3", data)
        run(["--write", reference], check=True)
        new = self.read(reference)
        os.unlink(reference)
        backup = os.path.join(self.dir, "backup")
        rng = random.Random(20)
        outcomes, paths = set(), []
        for attempt in range(8):
            path = self.put("big%d.mp3" % attempt, data)
            paths.append(path)
            proc = subprocess.Popen(EMULATOR + [ID3FIX, "--write", "-q", "--backup", backup, path],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.3))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            now = self.read(path)
            self.assertIn(now, (data, new), "attempt %d: the file is neither the old nor the new one" % attempt)
            outcomes.add(now == new)
            # The next run removes what the killed one left and finishes the job.
            run(["--write", "--backup", backup, path], check=True)
            self.assertEqual(temporaries(self.dir), [])
            self.assertEqual(self.read(path), new)
        # Backups of killed runs that never renamed are refused or find the original; every file
        # comes back whole.
        run(["--restore", backup], check=True)
        for path in paths:
            self.assertEqual(self.read(path), data, path)
        print("kill outcomes (new file?):", sorted(outcomes))

    def test_stale_temporaries_of_dead_runs_only_are_removed(self):
        path = self.put("a.mp3", legacy_tag(3, *CYRILLIC) + AUDIO)
        dead = subprocess.Popen(["true"])
        dead.wait()
        names = {"dead": ".id3fix-%d-0123abcd.tmp" % dead.pid,   # a run that is gone: removed
                 "alive": ".id3fix-%d-0123abcd.tmp" % os.getpid(),  # a process still running: kept
                 "other": ".id3fix-%d-0123abcd.tmp.keep" % dead.pid,  # not the pattern: kept
                 "user": "my.id3fix-1-0123abcd.tmp"}
        for name in names.values():
            self.put(name, b"partial")
        os.symlink(path, os.path.join(self.dir, ".id3fix-%d-89abcdef.tmp" % dead.pid))  # not a regular file
        run(["--write", path], check=True)
        left = set(os.listdir(self.dir))
        self.assertNotIn(names["dead"], left)
        self.assertTrue({names["alive"], names["other"], names["user"], ".id3fix-%d-89abcdef.tmp" % dead.pid} <= left)

    def test_no_space_leaves_the_file_and_no_temporary(self):
        with mounted_tmpfs(self, "400k") as where:
            data = legacy_tag(3, *CYRILLIC, padding=0) + os.urandom(300 * 1024)
            path = self.put("full.mp3", data, where)
            objects, result = run_json(["--write", "--backup", os.path.join(self.dir, "backup"), path])
            self.assertEqual(objects[0]["action"], "error")
            self.assertIn("No space", objects[0]["reason"])
            self.assertEqual(result.returncode, 1)
            self.assertEqual(self.read(path), data)
            self.assertEqual(temporaries(where), [])

    def test_read_only_folder(self):
        with mounted_tmpfs(self, "1m") as where:
            data = legacy_tag(3, *CYRILLIC) + AUDIO
            path = self.put("a.mp3", data, where)
            subprocess.run(["mount", "-o", "remount,ro", where], check=True)
            objects, result = run_json(["--write", path])
            self.assertEqual(objects[0]["action"], "error")
            self.assertIn("Read-only file system", objects[0]["reason"])
            self.assertEqual(self.read(path), data)

    def test_read_only_and_immutable_files(self):
        data = legacy_tag(3, *CYRILLIC) + AUDIO
        path = self.put("mode.mp3", data)
        os.chmod(path, 0o444)
        objects, _ = run_json(["--write", path])
        self.assertEqual((objects[0]["action"], objects[0]["reason"]), ("skip", "read-only file"))
        self.assertEqual(self.read(path), data)
        path = self.put("immutable.mp3", data)
        if subprocess.run(["chattr", "+i", path], stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("chattr +i is not possible here (needs root and a file system with the flag)")
        try:
            objects, _ = run_json(["--write", path])
            self.assertEqual(objects[0]["action"], "skip")
            self.assertIn("immutable", objects[0]["reason"])
            self.assertEqual(self.read(path), data)
        finally:
            subprocess.run(["chattr", "-i", path])

    def test_file_changed_during_the_run_is_not_replaced(self):
        data = legacy_tag(3, *CYRILLIC) + AUDIO
        path = self.put("a.mp3", data)
        env = dict(os.environ, ID3FIX_DEBUG="pause-before-rename")
        proc = subprocess.Popen(EMULATOR + [ID3FIX, "--json", "--write", path], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.assertIn(b"paused", proc.stderr.readline())
        with open(path, "ab") as f:
            f.write(b"more audio")
        out, _ = proc.communicate(b"\n", timeout=30)
        obj = json.loads(out.decode())
        self.assertEqual(obj["action"], "skip")
        self.assertIn("changed since it was read", obj["reason"])
        self.assertEqual(self.read(path), data + b"more audio")
        self.assertEqual(temporaries(self.dir), [])

    def test_links_are_not_written_through(self):
        data = legacy_tag(3, *CYRILLIC) + AUDIO
        target = self.put("target.mp3", data)
        sub = os.path.join(self.dir, "sub")
        os.mkdir(sub)
        link = os.path.join(sub, "link.mp3")
        os.symlink(target, link)
        hard = os.path.join(self.dir, "hard.mp3")
        os.link(target, hard)
        for args in ([link], [sub], [hard]):
            objects, _ = run_json(["--write"] + args)
            self.assertEqual(objects[0]["action"], "skip", args)
            self.assertRegex(objects[0]["reason"], "symbolic link|hard links")
        self.assertEqual(self.read(target), data)
        self.assertTrue(os.path.islink(link))

    def test_restore_puts_originals_back_and_refuses_changed_files(self):
        backup = os.path.join(self.dir, "backup")
        music = os.path.join(self.dir, "music")
        os.mkdir(music)
        originals = {}
        for name, data, _, _ in repair_cases():
            p = self.put(name.replace(" ", "_").replace(":", "").replace(",", "") + ".mp3", data, music)
            originals[p] = data
        run(["--write", "--per-file", "--backup", backup, "--remove-v1", music], check=True)
        self.assertTrue(all(self.read(p) != d for p, d in originals.items()))
        changed = sorted(originals)[0]
        with open(changed, "ab") as f:
            f.write(b"edited since")
        objects, result = run_json(["--restore", backup])
        actions = {o["path"]: o["action"] for o in objects}
        self.assertEqual(actions.pop(changed), "skip")
        self.assertEqual(set(actions.values()), {"restore"})
        for p, d in originals.items():
            if p != changed:
                self.assertEqual(self.read(p), d, p)
        objects, _ = run_json(["--restore", backup])
        self.assertEqual(sorted(o["action"] for o in objects), ["skip"] + ["unchanged"] * (len(originals) - 1))


class PoolTest(Case):
    def test_folder_decides_short_values_and_a_clear_file_keeps_its_own(self):
        album = os.path.join(self.dir, "album")
        os.mkdir(album)
        for i, title in enumerate(["Группа крови", "Закрой за мной дверь, я ухожу", "Звезда по имени Солнце"]):
            self.put("%d.mp3" % i, tag(3, [text("TIT2", title.encode("cp1251")), text("TPE1", "Кино".encode("cp1251")),
                                           text("TALB", "Группа крови".encode("cp1251"))]) + AUDIO, album)
        self.put("3.mp3", tag(3, [text("TIT2", "Да".encode("cp1251"))]) + AUDIO, album)
        self.put("4.mp3", legacy_tag(3, *CHINESE) + AUDIO, album)
        objects, _ = run_json([album])
        by = {os.path.basename(o["path"]): o for o in objects}
        self.assertEqual((by["3.mp3"]["action"], by["3.mp3"]["page"], by["3.mp3"]["decided_by"]),
                         ("convert", "windows-1251", "folder"))
        self.assertEqual((by["4.mp3"]["page"], by["4.mp3"]["decided_by"]), ("gb18030", "file"))
        objects, _ = run_json(["--per-file", album])
        by = {os.path.basename(o["path"]): o for o in objects}
        self.assertEqual(by["3.mp3"]["action"], "skip")
        self.assertIn("not sure", by["3.mp3"]["reason"])


    def test_folders_larger_than_a_run_of_work(self):
        # The work is handed out in runs of files; folders of 45 spread over several runs, and
        # every job count reports each file once, in walk order, with the same decisions.
        expected = []
        for f in range(3):
            folder = os.path.join(self.dir, "album%d" % f)
            os.mkdir(folder)
            for i in range(45):
                name = "%02d.mp3" % i
                if f == 2:
                    data = tag(3, [text("TIT2", b"Plain %d" % i)])
                elif i == 40:
                    data = tag(3, [text("TIT2", "Да".encode("cp1251"))])  # short: the folder decides
                else:
                    data = tag(3, [text("TIT2", CYRILLIC[1][i % 3].encode("cp1251")),
                                   text("TPE1", "Кино".encode("cp1251"))])
                expected.append(self.put(name, data + AUDIO, folder))
        outputs = []
        for jobs in ("1", "3", "8"):
            objects, result = run_json(["-j", jobs, self.dir])
            self.assertEqual([o["path"] for o in objects], expected)
            self.assertIn("90 to convert, 45 unchanged", result.stderr.decode())
            outputs.append(objects)
        self.assertEqual(outputs[1], outputs[0])
        self.assertEqual(outputs[2], outputs[0])
        by = {o["path"]: o for o in outputs[0]}
        short = by[os.path.join(self.dir, "album1", "40.mp3")]
        self.assertEqual((short["action"], short["page"], short["decided_by"]), ("convert", "windows-1251", "folder"))


class UsageTest(Case):
    def test_usage_errors(self):
        for args in ([], ["--min-confidence", "2", "x"], ["--bogus", "x"], ["-j", "0", "x"], ["--backup", "b", "x"],
                     ["--restore", "b", "x"]):
            with self.subTest(args):
                result = run(args)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 2)
                self.assertIn("--help", lines[1])

    def test_json_and_exit_status(self):
        good = self.put("a.mp3", legacy_tag(3, *CYRILLIC) + AUDIO)
        plain = self.put("b.mp3", tag(3, [text("TIT2", b"Plain")]) + AUDIO)
        objects, result = run_json([good, plain, os.path.join(self.dir, "missing.mp3")])
        self.assertEqual(result.returncode, 1)
        self.assertEqual([o["action"] for o in objects], ["convert", "unchanged", "error"])
        self.assertEqual(objects[0]["frames"][0], {"id": "TIT2", "before": "Ãðóïïà êðîâè", "after": "Группа крови"})
        self.assertGreaterEqual(objects[0]["confidence"], 0.99)
        self.assertIn("1 to convert, 1 unchanged, 0 skipped, 1 errors", result.stderr.decode())

    def test_man_page_names_every_option(self):
        import re
        usage = run(["--help"]).stdout.decode()
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "id3fix", "id3fix.1")) as f:
            page = f.read().replace("\\-", "-")
        options = set(re.findall(r"(?<![\w-])(--?[a-z0-9][a-z0-9-]*)", usage))
        self.assertIn("--write", options)
        for option in options:
            self.assertIn(option, page)

    def test_files_from(self):
        a = self.put("a.mp3", legacy_tag(3, *CYRILLIC) + AUDIO)
        lst = self.put("list", (a + "\0").encode())
        objects, _ = run_json(["--files-from", lst, "-0"])
        self.assertEqual([o["path"] for o in objects], [a])


if __name__ == "__main__":
    unittest.main()
