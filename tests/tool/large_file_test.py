#!/usr/bin/env python3
"""id3scan over sparse files larger than 4 GiB: an ID3v2 tag at the start of one, an ID3v1 tag at the
end of another, each named and found by a folder walk. A build with 32-bit file offsets fails to open
or stat them, or reads the ID3v1 tag from an offset cut to 32 bits.

Environment: ID3SCAN (the binary); ID3P_EMULATOR (optional: the command that runs target programs).
"""
import json
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

ID3SCAN = shlex.split(os.environ.get("ID3P_EMULATOR", "")) + [os.environ["ID3SCAN"]]

# Past 4 GiB, and not a multiple of 2^32 plus 128: an offset cut to 32 bits lands elsewhere.
SIZE = (1 << 32) + 5 * 4096 + 77


def v2_tag(title):
    """An ID3v2.3 tag holding one ISO-8859-1 title frame."""
    body = b"\x00" + title
    frame = b"TIT2" + len(body).to_bytes(4, "big") + b"\x00\x00" + body
    return b"ID3\x03\x00\x00" + bytes([0, 0, 0, len(frame)]) + frame


def v1_tag(title):
    """An ID3v1 tag: 'TAG', then title, artist, album (30 bytes each), year, comment, genre."""
    return b"TAG" + title.ljust(30, b"\x00") + b"\x00" * 30 * 2 + b"2001" + b"\x00" * 30 + b"\xff"


def sparse_file(path, size, head=b"", tail=b""):
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)
        f.seek(size - len(tail))
        f.write(tail)


class LargeFileTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="id3scan-large-")
        self.files = {
            "head-v2.mp3": ({"head": v2_tag(b"At the start")}, 4, "At the start"),
            "tail-v1.mp3": ({"tail": v1_tag(b"At the end")}, 1, "At the end"),
        }
        for name, (parts, _, _) in self.files.items():
            sparse_file(os.path.join(self.tmp, name), SIZE, **parts)
            self.assertEqual(os.stat(os.path.join(self.tmp, name)).st_size, SIZE)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_tags_of_files_over_4_gib(self):
        named = [os.path.join(self.tmp, name) for name in sorted(self.files)]
        for args in (named, [self.tmp]):
            with self.subTest(args="folder" if args == [self.tmp] else "files"):
                result = subprocess.run(ID3SCAN + ["--json"] + args, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                objects = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
                self.assertEqual([os.path.basename(o["path"]) for o in objects], sorted(self.files))
                for obj in objects:
                    _, version, title = self.files[os.path.basename(obj["path"])]
                    self.assertEqual((obj["version"], obj["tags"].get("title")), (version, title), obj)


if __name__ == "__main__":
    unittest.main()
