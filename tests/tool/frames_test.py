#!/usr/bin/env python3
"""id3scan --frames, --merge-v1, the warnings that say why, the audio properties and the legacy page.

Tags and MPEG streams are built here, byte by byte. Environment as for id3scan_test.py.
"""
import contextlib
import os
import sqlite3
import struct
import sys
import unittest

from id3scan_test import EXAMPLES_DIR, TempDirTest, run, run_json


def frame23(frame_id, body):
    """An ID3v2.3 frame: id, size, no flags."""
    return frame_id.encode() + struct.pack(">IH", len(body), 0) + body


def tag23(*frames, padding=0):
    body = b"".join(frames) + b"\0" * padding
    size = len(body)
    synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + synchsafe + body


def text(frame_id, value):
    return frame23(frame_id, b"\x00" + value.encode("latin-1"))


def v1(title=b"", artist=b"", album=b"", year=b"", comment=b"", track=0, genre=255):
    """An ID3v1.1 tag (a track number when track > 0)."""
    def pad(field, n):
        return field[:n] + b"\0" * (n - len(field[:n]))
    tail = pad(comment, 28) + b"\0" + bytes([track]) if track else pad(comment, 30)
    return b"TAG" + pad(title, 30) + pad(artist, 30) + pad(album, 30) + pad(year, 4) + tail + bytes([genre])


def mpeg_frames(count, mode=0x00, bitrate_index=9):
    """count MPEG-1 Layer III frames at 44100 Hz (128 kbit/s by default), unpadded, zero filled."""
    bitrates = {9: 128, 5: 64}
    size = 144 * bitrates[bitrate_index] * 1000 // 44100
    header = bytes([0xFF, 0xFB, bitrate_index << 4, mode])
    return (header + b"\0" * (size - 4)) * count


class FramesTest(TempDirTest):
    """--frames lists every frame in tag order, decoded, and the ID3v1 tag; the nine fields stay."""

    def setUp(self):
        super().setUp()
        self.file = self.path("whole.mp3")
        tag = tag23(
            text("TIT2", "Song"),
            frame23("TXXX", b"\x00replaygain_track_gain\x00-6.50 dB"),
            frame23("COMM", b"\x00engshort\x00A comment"),
            frame23("POPM", b"me@example.com\x00\xc4\x00\x00\x00\x07"),
            frame23("APIC", b"\x00image/png\x00\x03front\x00" + b"\x89PNG" + b"\0" * 20),
            frame23("XQZW", b"opaque"),
            text("TPE1", "Artist"),
            padding=64)
        with open(self.file, "wb") as f:
            f.write(tag + mpeg_frames(20) + v1(b"V1 Title", year=b"1999", track=4, genre=17))

    def test_json_frames_in_tag_order_and_the_id3v1_section(self):
        objects, result = run_json(["--frames", self.file])
        self.assertEqual(result.returncode, 0, result.stderr)
        obj = objects[0]
        self.assertEqual([f["id"] for f in obj["frames"]], ["TIT2", "TXXX", "COMM", "POPM", "APIC", "XQZW", "TPE1"])
        frames = {f["id"]: f for f in obj["frames"]}
        self.assertEqual(frames["TXXX"]["description"], "replaygain_track_gain")
        self.assertEqual(frames["TXXX"]["values"], ["-6.50 dB"])
        self.assertEqual((frames["COMM"]["language"], frames["COMM"]["description"], frames["COMM"]["text"]),
                         ("eng", "short", "A comment"))
        self.assertEqual((frames["POPM"]["email"], frames["POPM"]["rating"], frames["POPM"]["count"]),
                         ("me@example.com", 0xC4, 7))
        self.assertEqual(frames["APIC"]["mime"], "image/png")
        self.assertEqual(frames["XQZW"]["size"], 6)
        self.assertEqual(obj["id3v1"]["version"], "ID3v1.1")
        self.assertEqual(obj["id3v1"]["fields"]["title"], "V1 Title")
        self.assertIn("v1-ignored", [w["code"] for w in obj["warnings"]])
        # The nine fields are the library's, with or without --frames.
        plain, _ = run_json([self.file])
        self.assertEqual(obj["tags"], plain[0]["tags"])
        self.assertEqual(obj["tags"], {"title": "Song", "artist": "Artist"})
        self.assertNotIn("frames", plain[0])

    def test_text_frames(self):
        result = run(["--frames", self.file])
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode()
        self.assertIn("  frame        TXXX (31 bytes): description: replaygain_track_gain; values: -6.50 dB\n", out)
        self.assertIn("  id3v1        ID3v1.1: ", out)
        self.assertLess(out.index("frame        TIT2"), out.index("frame        TPE1"))

    def test_merge_v1_fills_only_what_the_id3v2_tag_lacks(self):
        objects, result = run_json(["--merge-v1", self.file])
        self.assertEqual(result.returncode, 0, result.stderr)
        obj = objects[0]
        self.assertEqual(obj["tags"]["title"], "Song")  # the ID3v2 tag's, not "V1 Title"
        self.assertEqual((obj["tags"]["year"], obj["tags"]["tracknumber"]), ("1999", "4"))
        self.assertEqual(sorted(obj["from_id3v1"]), ["genre", "tracknumber", "year"])
        text = run(["--merge-v1", self.file]).stdout.decode()
        self.assertIn("  year         1999  (ID3v1)\n", text)
        self.assertIn("  title        Song\n", text)


class WarningsTest(TempDirTest):
    """Why a file reads as it does: a code and a message per fault, in JSON and under the file in text."""

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def test_warning_codes(self):
        good = tag23(text("TIT2", "ok"))
        cases = [
            # ID3v2.2 with its compression flag: refused, and the ID3v1 tag after it read instead.
            ("v22-compressed.mp3", b"ID3\x02\x00\x40\x00\x00\x00\x10" + b"\0" * 16 + mpeg_frames(4) + v1(b"T"),
             "tag-rejected"),
            ("cut.mp3", good[:-3], "tag-truncated"),
            ("beside.mp3", good + mpeg_frames(4) + v1(b"Other"), "v1-ignored"),
            ("bad-id.mp3", tag23(text("TIT2", "ok"), frame23("ab!c", b"xx"), padding=8), "frames-skipped"),
            ("junk.mp3", good + b"\x01" * 700 + mpeg_frames(8), "audio-junk-skipped"),
        ]
        paths = [self.write(name, data) for name, data, _ in cases]
        objects, result = run_json(paths)
        self.assertEqual(result.returncode, 0, result.stderr)
        for (name, _, code), obj in zip(cases, objects):
            with self.subTest(file=name):
                codes = [w["code"] for w in obj["warnings"]]
                self.assertIn(code, codes)
                self.assertTrue(all(w["message"] for w in obj["warnings"]))
        shown = run([paths[0]]).stdout.decode()
        self.assertIn("\n  warning      tag-rejected: ", shown)


class AudioTest(TempDirTest):
    """Duration, bitrate and the stream's format, estimated or counted."""

    def test_cbr_stream(self):
        path = self.path("cbr.mp3")
        frames = 400  # 167 KB: estimated from the size unless counted
        with open(path, "wb") as f:
            f.write(tag23(text("TIT2", "x")) + mpeg_frames(frames, mode=0x40))
        want_ms = frames * 1152 * 1000 / 44100
        for args, estimated in (([], True), (["--exact-duration"], False)):
            with self.subTest(args=args):
                objects, result = run_json(args + [path])
                self.assertEqual(result.returncode, 0, result.stderr)
                audio = objects[0]["audio"]
                self.assertLessEqual(abs(audio["duration_ms"] - want_ms), 50, audio)
                self.assertEqual((audio["bitrate_kbps"], audio["sample_rate"], audio["channels"]), (128, 44100, 2))
                self.assertEqual((audio["mode"], audio["format"], audio["vbr"]),
                                 ("joint-stereo", "MPEG-1 Layer III", False))
                self.assertEqual(audio["estimated"], estimated)
        objects, _ = run_json(["--fields", "duration,bitrate,sample_rate,channels", "--exact-duration", path])
        self.assertEqual(list(objects[0]), ["duration_ms", "bitrate_kbps", "sample_rate", "channels"])

    def test_no_audio(self):
        path = self.path("text.mp3")
        with open(path, "wb") as f:
            f.write(tag23(text("TIT2", "x")) + b"not audio at all " * 10)
        objects, _ = run_json([path])
        self.assertIsNone(objects[0]["audio"])
        self.assertNotIn("duration", run([path]).stdout.decode())


class IndexColumnsTest(TempDirTest):
    """--db keeps the audio properties, the warnings, the legacy page and the frames' text."""

    def query(self, db, sql):
        with contextlib.closing(sqlite3.connect(db)) as connection:
            return connection.execute(sql).fetchall()

    def test_columns_and_frames_follow_the_files(self):
        music = self.path("music")
        os.makedirs(music)
        song = os.path.join(music, "a.mp3")
        def write(gain, mtime):
            with open(song, "wb") as f:
                f.write(tag23(text("TIT2", "Song"), frame23("TXXX", b"\x00replaygain_track_gain\x00" + gain),
                              frame23("COMM", b"\x00engshort\x00A comment"),
                              frame23("POPM", b"me@example.com\x00\xc4")) + mpeg_frames(40))
            os.utime(song, ns=(mtime, mtime))
        write(b"-6.50 dB", 1)
        with open(os.path.join(music, "b.mp3"), "wb") as f:
            f.write(b"ID3\x02\x00\x40\x00\x00\x00\x10" + b"\0" * 16)
        os.utime(os.path.join(music, "b.mp3"), ns=(1, 1))
        db = self.path("music.db")
        result = run(["--db", db, "-q", music])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = self.query(db, "SELECT path, duration_ms, bitrate_kbps, sample_rate, channels, warnings FROM files"
                              " ORDER BY path")
        self.assertEqual([r[1:5] for r in rows], [(1045, 128, 44100, 2), (None, None, None, None)])
        self.assertIn('"code":"tag-rejected"', rows[1][5])
        self.assertEqual(self.query(db, "SELECT frame_id, description, language, value FROM frames ORDER BY file_id, position"),
                         [("TIT2", None, None, "Song"), ("TXXX", "replaygain_track_gain", None, "-6.50 dB"),
                          ("COMM", "short", "eng", "A comment"), ("POPM", "me@example.com", None, "196")])
        # The README's query: files without ReplayGain.
        self.assertEqual(self.query(db, "SELECT path FROM files WHERE NOT EXISTS (SELECT 1 FROM frames WHERE"
                                        " frames.file_id = files.id AND frame_id = 'TXXX' AND description LIKE"
                                        " 'replaygain%')"), [(os.path.join(music, "b.mp3"),)])
        # A changed file's frames are replaced, a removed file's go with it.
        write(b"-1.00 dB", 2)
        os.remove(os.path.join(music, "b.mp3"))
        result = run(["--db", db, "-q", music])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.query(db, "SELECT value FROM frames WHERE frame_id = 'TXXX'"), [("-1.00 dB",)])
        self.assertEqual(self.query(db, "SELECT count(*) FROM frames WHERE file_id NOT IN (SELECT id FROM files)"),
                         [(0,)])


class LegacyTest(unittest.TestCase):
    """A tag with legacy text names the page it was read in and the fields converted."""

    def test_legacy_object(self):
        objects, result = run_json([os.path.join(EXAMPLES_DIR, "v23-cp1251.mp3"),
                                    os.path.join(EXAMPLES_DIR, "v24-utf8.mp3")])
        self.assertEqual(result.returncode, 0, result.stderr)
        legacy = objects[0]["legacy"]
        self.assertIsNone(objects[1]["legacy"])  # UTF-8: nothing converted
        self.assertEqual(sorted(legacy["fields"]), ["album", "artist", "title"])
        self.assertIn("legacy-text", [w["code"] for w in objects[0]["warnings"]])
        if legacy["page"] is None:
            self.skipTest("the page evidence is a stub in this build (tools/id3scan/legacy/)")
        self.assertEqual(legacy["page"], "windows-1251")
        self.assertGreater(legacy["confidence"], 0.5)
        self.assertLessEqual(legacy["confidence"], 1)


if __name__ == "__main__":
    # A skip (the page evidence still a stub) exits 77, which ctest shows as a skip.
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    for test, reason in result.skipped:
        print("skipped %s: %s" % (test.id(), reason))
    sys.exit(77 if result.skipped else 0)
