#!/usr/bin/env python3
"""id3scan's output control: --csv, --fields in each format, --ext, and the -v lines.

Environment as for id3scan_test.py.
"""
import csv
import io
import os
import unittest

from id3scan_test import EXAMPLES, EXAMPLES_DIR, TempDirTest, run, run_json


def run_csv(args):
    """Runs id3scan --csv; returns (header, rows as dicts, CompletedProcess)."""
    result = run(["--csv"] + list(args))
    text = result.stdout.decode("utf-8")
    # Every record ends in CRLF, line ends inside quoted values included in the records.
    if text:
        assert text.endswith("\r\n"), text[-20:]
    reader = csv.reader(io.StringIO(text, newline=""))
    rows = list(reader)
    header = rows[0] if rows else []
    return header, [dict(zip(header, row)) for row in rows[1:]], result


class CsvTest(TempDirTest):
    """--csv: a header, a row per file in walk order, each example's fields in their columns."""

    def test_examples_as_csv(self):
        for jobs in ("1", "3"):
            with self.subTest(jobs=jobs):
                header, rows, result = run_csv(["-j", jobs, EXAMPLES_DIR])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(header[:3], ["path", "version", "title"])
                self.assertIn("error", header)
                self.assertTrue(all(len(r) == len(header) for r in rows))
                names = [os.path.basename(r["path"]) for r in rows]
                self.assertEqual(names, sorted(EXAMPLES))
                for row in rows:
                    code, version_name, tags = EXAMPLES[os.path.basename(row["path"])]
                    with self.subTest(example=row["path"]):
                        self.assertEqual(row["version"], version_name)
                        for key in ("title", "artist", "album", "year", "tracknumber"):
                            self.assertEqual(row[key], tags.get(key, ""))
                        self.assertEqual(row["error"], "")

    def test_values_that_need_quoting_and_unreadable_files(self):
        # A name with a comma, a quote and a newline; a file that is not there.
        odd = self.path('a, "b"\nc.mp3')
        with open(odd, "wb") as f:
            f.write(b"")
        gone = self.path("gone.mp3")
        header, rows, result = run_csv(["--fields", "path,version,error", odd, gone])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(header, ["path", "version", "error"])
        self.assertEqual(rows, [{"path": odd, "version": "no tag", "error": ""},
                                {"path": gone, "version": "", "error": "No such file or directory"}])


class FieldsTest(unittest.TestCase):
    """--fields chooses what each format shows, in its order."""

    V24 = os.path.join(EXAMPLES_DIR, "v24-utf8.mp3")
    COVER = os.path.join(EXAMPLES_DIR, "v23-cover.mp3")

    def test_json_keys_in_the_order_given(self):
        objects, result = run_json(["--fields", "year,title,path,genre,version,picture", self.V24, self.COVER])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(list(objects[0]), ["year", "title", "path", "genre", "version", "version_name", "picture"])
        self.assertEqual((objects[0]["year"], objects[0]["title"], objects[0]["picture"]), ("1997", "Jóga", None))
        self.assertIsNone(objects[1]["year"])  # a field the tag lacks
        self.assertEqual(objects[1]["picture"]["mime"], "image/png")

    def test_text_rows_in_the_order_given(self):
        result = run(["--fields", "year,title,version", self.V24])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(),
                         self.V24 + "\n  year         1997\n  title        Jóga\n  version      ID3v2.4\n\n")

    def test_csv_columns(self):
        header, rows, _ = run_csv(["--fields", "title,picture,duration", self.COVER])
        self.assertEqual(header, ["title", "picture_mime", "picture_size", "duration_ms"])
        self.assertEqual(rows[0]["title"], "Ocean Eyes")
        self.assertEqual(rows[0]["picture_mime"], "image/png")

    def test_bad_lists_are_usage_errors(self):
        cases = [
            (["--fields", "title,nope"], b"unknown field 'nope'"),
            (["--fields", "title,title"], b"field 'title' given twice"),
            (["--ext", ""], b"invalid extension list"),
            (["--ext", "mp3", "--all"], b"--ext and --all cannot be combined"),
            (["--json", "--csv"], b"--json and --csv cannot be combined"),
            (["--db", "x.db", "--csv"], b"--db and --csv cannot be combined"),
            (["--db", "x.db", "--fields", "title"], b"--db and --fields cannot be combined"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(args + [EXAMPLES_DIR])
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, b"")


class ExtTest(TempDirTest):
    """--ext replaces the audio extensions of the folder walk."""

    def test_ext_takes_the_listed_extensions_only(self):
        for name in ("a.mp3", "b.ID3", "c.id3", "d.mp2", "e.txt"):
            with open(self.path(name), "wb") as f:
                f.write(b"")
        cases = [(["--ext", "id3"], ["b.ID3", "c.id3"]),
                 (["--ext", ".id3,MP3"], ["a.mp3", "b.ID3", "c.id3"]),
                 ([], ["a.mp3", "d.mp2"])]
        for args, expected in cases:
            with self.subTest(args=args):
                objects, result = run_json(args + ["--fields", "path", self.tmp])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual([os.path.basename(o["path"]) for o in objects], expected)
        # A file named on the command line is read whatever its extension.
        objects, _ = run_json(["--ext", "id3", self.path("e.txt")])
        self.assertEqual(len(objects), 1)


class VerboseTest(TempDirTest):
    """-v: a line per field, naming the file, the key apart from the value, escaped."""

    def test_verbose_lines(self):
        path = self.copy_example("v24-utf8.mp3", "x\ny.mp3")
        result = run(["-v", "--json", "-j", "2", path, os.path.join(EXAMPLES_DIR, "v1.mp3")])
        self.assertEqual(result.returncode, 0)
        lines = result.stderr.decode().splitlines()
        escaped = path.replace("\n", "\\x0a")
        self.assertIn("id3scan: %s: title: Jóga" % escaped, lines)
        self.assertIn("id3scan: %s: title: Blue Monday" % os.path.join(EXAMPLES_DIR, "v1.mp3"), lines)
        # Every line is one file's, in walk order: the first file's lines come first.
        self.assertTrue(all(line.startswith("id3scan: ") for line in lines), lines)
        self.assertTrue(lines[0].startswith("id3scan: " + escaped))
        self.assertEqual(result.stdout, run(["--json", path, os.path.join(EXAMPLES_DIR, "v1.mp3")]).stdout)


if __name__ == "__main__":
    unittest.main()
