#!/usr/bin/env python3
"""id3scan --db when the index cannot be written, is not ours, is of the first schema, or is read
while a scan makes or closes it.

Environment as id3scan_test.py. Tests that need to mount a small tmpfs (root with CAP_SYS_ADMIN)
skip without it; a class with a skipped test exits 77, which ctest shows as a skip.
"""
import contextlib
import os
import re
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from id3scan_test import (EMULATOR, ID3SCAN, INDEX_APPLICATION_ID, INDEX_SCHEMA_VERSION, SCANNER_BYTE_ORDER, SUMMARY,
                          TempDirTest, backdate, make_samples, run)

V1_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "index_v1_schema.sql")
V2_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "index_v2_schema.sql")
SKIPPED = 77  # the exit status ctest takes as a skip
NOBODY = 65534
SAVED = re.compile(rb"id3scan: .*: ([\d,]+) of ([\d,]+) changes saved: (.*)\n")


def counts_of(stderr):
    found = SUMMARY.search(stderr)
    if found is None:
        return None
    return dict(zip(("added", "updated", "unchanged", "removed", "failed"), map(int, found.groups())))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def query(db, sql):
    """The rows of sql, on a connection closed at once (one left open keeps a -wal alive)."""
    with contextlib.closing(sqlite3.connect(db)) as connection:
        return connection.execute(sql).fetchall()


def schema_of(db):
    return query(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name")


class Tmpfs:
    """A tmpfs of `size` mounted on a new folder, or None from mount() when this machine refuses."""

    def __init__(self, folder):
        self.folder = folder

    @staticmethod
    def mount(parent, size):
        folder = tempfile.mkdtemp(prefix="tmpfs-", dir=parent)
        if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                                               stderr=subprocess.DEVNULL).returncode != 0:
            os.rmdir(folder)
            return None
        return Tmpfs(folder)

    def remount(self, options):
        subprocess.run(["mount", "-o", "remount," + options, self.folder], check=True)

    def unmount(self):
        subprocess.run(["umount", self.folder], check=True)
        os.rmdir(self.folder)


class FaultTestBase(TempDirTest):
    def setUp(self):
        super().setUp()
        os.chmod(self.tmp, 0o755)  # for the scans run as another user
        self.music = self.path("music")
        make_samples("library", self.music, "300")
        backdate(self.music)

    def tmpfs(self, size):
        mounted = Tmpfs.mount(self.tmp, size)
        if mounted is None:
            self.skipTest("cannot mount a tmpfs here (needs root with CAP_SYS_ADMIN; CI has it)")
        self.addCleanup(mounted.unmount)
        return mounted

    def scan(self, db, *args, user=None, env=None):
        """Runs id3scan --db db; returns (status, stderr). user: a uid to run it as (from root)."""
        def become_user():
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)

        preexec = become_user if user is not None else None
        env = dict(env or {})
        hooks = env.pop("ID3SCAN_DEBUG", None)  # test controls: the test build of the tool
        environment = dict(os.environ, **env)
        result = run(["--db", db, "-q"] + list(args) + [self.music], hooks=hooks, preexec_fn=preexec,
                     env=environment, timeout=120)
        self.assertEqual(result.stdout, b"")
        return result.returncode, result.stderr

    def make_index(self, db):
        status, stderr = self.scan(db)
        self.assertEqual(status, 0, stderr)

    def assert_whole(self, db, rows):
        self.assertEqual(query(db, "PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(query(db, "SELECT count(*) FROM files"), [(rows,)])


class ReadOnlyTest(FaultTestBase):
    """A file, folder or file system that cannot be written: refused before anything changes."""

    def test_read_only_places_are_named_and_left_as_they_are(self):
        # As root, permission bits do not stop a write: the scan runs as another user then.
        user = NOBODY if os.geteuid() == 0 else None
        place = self.path("place")

        def index_alone():  # an index without its -wal and -shm, as one copied alone
            os.mkdir(place)
            self.make_index(os.path.join(place, "index.db"))
            for suffix in ("-wal", "-shm"):
                os.remove(os.path.join(place, "index.db" + suffix))

        def read_only_file():
            index_alone()
            os.chmod(os.path.join(place, "index.db"), 0o444)

        def read_only_folder():
            index_alone()
            os.chmod(place, 0o555)

        def read_only_folder_new():
            os.mkdir(place)
            os.chmod(place, 0o555)

        cases = [
            ("read-only file", read_only_file, b"cannot write: read-only file; left as it is"),
            ("read-only folder", read_only_folder, b"cannot write beside it: read-only folder; left as it is"),
            ("read-only folder, new index", read_only_folder_new, b"cannot create: read-only folder"),
        ]
        for name, prepare, message in cases:
            with self.subTest(name):
                if os.path.exists(place):
                    os.chmod(place, 0o755)
                    shutil.rmtree(place)
                prepare()
                if user is not None:
                    os.chown(place, user, user)
                    for entry in os.listdir(place):
                        os.chown(os.path.join(place, entry), user, user)
                self.check_refused(os.path.join(place, "index.db"), message, user)
        os.chmod(place, 0o755)

    def test_read_only_file_system(self):
        mounted = self.tmpfs("4m")
        db = os.path.join(mounted.folder, "index.db")
        self.make_index(db)
        mounted.remount("ro")
        self.check_refused(db, b"cannot write: read-only file system; left as it is", None)
        self.check_refused(os.path.join(mounted.folder, "new.db"), b"cannot create: read-only file system", None)

    def check_refused(self, db, message, user):
        listing = sorted(os.listdir(os.path.dirname(db)))
        content = read_bytes(db) if os.path.exists(db) else None
        status, stderr = self.scan(db, user=user)
        self.assertEqual((status, stderr), (1, b"id3scan: " + db.encode() + b": " + message + b"\n"))
        self.assertEqual(sorted(os.listdir(os.path.dirname(db))), listing)  # no -wal, -shm or new file
        if content is not None:
            self.assertEqual(read_bytes(db), content)
            self.assert_whole(db, 300)


class DiskFullTest(FaultTestBase):
    """No space left: what was committed is kept, counted and said; the rest is not counted."""

    def test_full_disk_keeps_and_counts_what_was_committed(self):
        mounted = self.tmpfs("600k")
        make_samples("library", os.path.join(self.music, "more"), "4700")
        backdate(self.music)
        db = os.path.join(mounted.folder, "index.db")
        # A transaction per 500 rows, so that some are committed before the disk is full.
        status, stderr = self.scan(db, env={"ID3SCAN_DEBUG": "batch=500"})
        self.assertEqual(status, 1, stderr)
        saved = SAVED.search(stderr)
        self.assertIsNotNone(saved, stderr)
        kept, attempted = (int(n.replace(b",", b"")) for n in saved.groups()[:2])
        self.assertIn(saved.group(3), (b"cannot commit: no space left on the device",
                                        b"cannot write: no space left on the device"))
        self.assertGreater(kept, 0)
        self.assertGreater(attempted, kept)
        self.assertEqual(kept % 500, 0)
        # The -wal is emptied (or gone) unless it still holds a commit, and then the scan said so.
        if os.path.exists(db + "-wal") and os.path.getsize(db + "-wal") > 0:
            self.assertIn(b": cannot empty the -wal file, which keeps what was saved: no space left on the device\n",
                          stderr)
        counts = counts_of(stderr)
        self.assertEqual(counts["added"], kept)
        self.assert_whole(db, kept)
        # With room again, a scan completes the index and empties its -wal.
        mounted.remount("size=16m")
        status, stderr = self.scan(db)
        self.assertEqual(status, 0, stderr)
        self.assertEqual(counts_of(stderr)["added"], 5000 - kept)
        self.assertEqual(os.path.getsize(db + "-wal"), 0)
        self.assert_whole(db, 5000)


    def test_no_room_for_a_new_index_leaves_nothing(self):
        mounted = self.tmpfs("8k")
        db = os.path.join(mounted.folder, "index.db")
        status, stderr = self.scan(db)
        self.assertEqual((status, stderr),
                         (1, b"id3scan: " + db.encode() + b": cannot create: no space left on the device\n"))
        self.assertEqual(os.listdir(mounted.folder), [])  # nor the half-made one under its temporary name


class ForeignFileTest(FaultTestBase):
    """Another program's SQLite file, however much it looks like an index, is not changed at all."""

    def test_other_databases_are_left_byte_for_byte(self):
        def lookalike(connection):  # the first schema's version table holding 1, in WAL mode
            connection.execute("PRAGMA journal_mode = WAL")
            connection.execute("CREATE TABLE schema_version (version INTEGER NOT NULL)")
            connection.execute("INSERT INTO schema_version VALUES (1)")
            connection.execute("CREATE TABLE files (path TEXT, note TEXT)")

        def other_application(connection):
            connection.execute("PRAGMA application_id = 1179407681")
            connection.execute("CREATE TABLE files (path TEXT)")

        def rollback_mode(connection):
            connection.execute("CREATE TABLE notes (text TEXT)")
            connection.execute("INSERT INTO notes VALUES ('keep me')")

        not_ours = b"an SQLite database, but not an id3scan index; left as it is"
        cases = [("lookalike.db", lookalike, not_ours), ("other-app.db", other_application, not_ours),
                 ("notes.db", rollback_mode, not_ours)]
        for name, make, message in cases:
            with self.subTest(name):
                db = self.path(name)
                with contextlib.closing(sqlite3.connect(db)) as connection:
                    make(connection)
                    connection.commit()
                mode = query(db, "PRAGMA journal_mode")
                content, listing = read_bytes(db), sorted(os.listdir(self.tmp))
                status, stderr = self.scan(db)
                self.assertEqual((status, stderr), (1, b"id3scan: " + db.encode() + b": " + message + b"\n"))
                self.assertEqual(read_bytes(db), content)
                self.assertEqual(sorted(os.listdir(self.tmp)), listing)  # no -wal or -shm
                self.assertEqual(query(db, "PRAGMA journal_mode"), mode)


    def test_an_empty_file_becomes_an_index_with_its_permissions(self):
        def no_table(path):  # an SQLite database without a table: its header, one page
            with contextlib.closing(sqlite3.connect(path)) as connection:
                connection.execute("VACUUM")

        for name, make in (("zero bytes", lambda path: open(path, "wb").close()), ("no table", no_table)):
            with self.subTest(name):
                db = self.path(name + ".db")
                make(db)
                os.chmod(db, 0o640)
                status, stderr = self.scan(db)
                self.assertEqual(status, 0, stderr)
                self.assertEqual(stat.S_IMODE(os.stat(db).st_mode), 0o640)
                self.assertEqual(query(db, "PRAGMA application_id"), [(INDEX_APPLICATION_ID,)])
                self.assert_whole(db, 300)
                self.assertFalse([n for n in os.listdir(self.tmp) if ".new-" in n])


class MigrationTest(FaultTestBase):
    """An index of an earlier schema is migrated once, its rows kept and read again to fill the new
    columns; the next scan finds everything unchanged."""

    def make_old(self, db, schema):
        """An index as that schema's scans left it, with a row per file (title 'old') and one for a
        file that is gone."""
        with open(schema) as f:
            script = f.read()
        files = sorted(os.path.join(d, f) for d, _, fs in os.walk(self.music) for f in fs)
        now = time.time_ns()
        with contextlib.closing(sqlite3.connect(db, isolation_level=None)) as connection:
            connection.executescript(script)
            connection.execute("BEGIN")
            for path in files + [os.path.join(self.music, "gone.mp3")]:
                st = os.stat(path) if os.path.exists(path) else None
                connection.execute("INSERT INTO files (path, size, mtime_ns, version, title, scanned_ns)"
                                   " VALUES (?, ?, ?, 4, 'old', ?)",
                                   (path, st.st_size if st else 1, st.st_mtime_ns if st else 1, now))
            connection.execute("COMMIT")
        return files

    def test_earlier_indexes_are_migrated_once(self):
        fresh = self.path("fresh.db")
        self.make_index(fresh)
        for version, schema in ((1, V1_SCHEMA), (2, V2_SCHEMA)):
            with self.subTest(version=version):
                old = self.path("old%d.db" % version)
                files = self.make_old(old, schema)
                self.assertEqual(query(old, "PRAGMA journal_mode"), [("wal",)])
                ids = query(old, "SELECT id, path FROM files ORDER BY id")

                status, stderr = self.scan(old)
                self.assertEqual(status, 0, stderr)
                self.assertIn(b"index migrated from schema version %d to %d\n" % (version, INDEX_SCHEMA_VERSION),
                              stderr)
                # Every row found again by its walk key and read again; the gone one removed.
                self.assertEqual(counts_of(stderr), {"added": 0, "updated": len(files), "unchanged": 0,
                                                     "removed": 1, "failed": 0})
                self.assertEqual(query(old, "SELECT id, path FROM files ORDER BY id"), ids[:-1])
                self.assertEqual(query(old, "SELECT path, title, duration_ms IS NOT NULL, warnings FROM files"
                                            " ORDER BY path"),
                                 query(fresh, "SELECT path, title, duration_ms IS NOT NULL, warnings FROM files"
                                              " ORDER BY path"))
                self.assertEqual(query(old, "SELECT count(*) FROM frames"), query(fresh, "SELECT count(*) FROM frames"))
                self.assertEqual(query(old, "PRAGMA application_id"), [(INDEX_APPLICATION_ID,)])
                self.assertEqual(query(old, "PRAGMA user_version"), [(INDEX_SCHEMA_VERSION,)])
                self.assertEqual(schema_of(old), schema_of(fresh))
                self.assertEqual(query(old, "PRAGMA integrity_check"), [("ok",)])

                status, stderr = self.scan(old)
                self.assertEqual(status, 0, stderr)
                self.assertNotIn(b"migrated", stderr)
                self.assertEqual(counts_of(stderr)["unchanged"], len(files))


class CountTest(FaultTestBase):
    """Each row change is counted once, whatever paths name it."""

    def test_a_file_under_two_paths_counts_once(self):
        db = self.path("index.db")
        folder = os.path.join(self.music, "0000")
        inside = len(os.listdir(folder))
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                for suffix in ("", "-wal", "-shm"):
                    if os.path.exists(db + suffix):
                        os.remove(db + suffix)
                status, stderr = self.scan(db, "-j", jobs, folder)  # the folder, then all of music
                self.assertEqual(status, 0, stderr)
                self.assertEqual(counts_of(stderr), {"added": 300, "updated": 0, "unchanged": inside, "removed": 0,
                                                     "failed": 0})
                self.assertEqual(query(db, "SELECT count(*) FROM files"), [(300,)])


class ReaderTest(FaultTestBase):
    """Readers without a busy timeout are never refused while a scan makes, writes or closes the index.

    One more connection is held open from the moment the file exists: two programs that open a WAL
    database first at the same instant race to set up its shared memory, and the loser is told
    "database is locked" by SQLite itself (the README says what a reader does about that). With it
    held, any refusal left is the scan's: a partly made file, or a lock taken to create or to close.
    """

    def test_readers_are_not_refused(self):
        if SCANNER_BYTE_ORDER != sys.byteorder:
            # SQLite's shared WAL index is in the writer's byte order: a reader of the other order
            # (this host beside a big-endian target under the emulator) cannot share it.
            self.skipTest("the scanner's byte order is not this host's")
        make_samples("library", os.path.join(self.music, "more"), "2700")
        backdate(self.music)
        db = self.path("index.db")
        # An empty file first, as sqlite3 leaves by opening the name before any scan, then none.
        for scan, allowed in (("empty file", "no such table: files"), ("first", None), ("rescan", None)):
            with self.subTest(scan):
                if scan != "rescan":
                    for suffix in ("", "-wal", "-shm"):
                        if os.path.exists(db + suffix):
                            os.remove(db + suffix)
                if scan == "empty file":
                    open(db, "wb").close()
                outcomes = {}
                proc = subprocess.Popen(EMULATOR + [ID3SCAN, "--db", db, "-q", "-j", "4", "--rescan", self.music],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                # Queries until a little after the scan ends: at most 100,000, or 60 s.
                deadline, after, holder = time.monotonic() + 60, None, None
                for _ in range(100000):
                    if holder is None and os.path.exists(db):
                        holder = self.connect(db, timeout=10)
                        holder.execute("SELECT count(*) FROM sqlite_schema").fetchone()
                    outcome = self.read_once(db)
                    outcomes[outcome] = outcomes.get(outcome, 0) + 1
                    if after is None and proc.poll() is not None:
                        after = time.monotonic() + 0.2
                    if (after is not None and time.monotonic() > after) or time.monotonic() > deadline:
                        break
                holder.close()
                _, stderr = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 0, stderr)
                self.assertGreater(outcomes.get("read", 0), 0, outcomes)
                # The one refusal SQLite itself makes (the class comment, and the README): when the
                # made file is renamed into place nobody has it open, and a reader that opens it at the
                # scan's own opening may lose the race for the shared memory. Once, at most, and only
                # where the file is made.
                if scan != "rescan" and outcomes.get("database is locked", 0) <= 1:
                    outcomes.pop("database is locked", None)
                self.assertEqual(set(outcomes) - {"read", "no file", allowed}, set(), outcomes)

    @staticmethod
    def connect(db, timeout):
        # Read-only, so that a query before the scan makes the file does not make it either.
        return sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=timeout)

    def read_once(self, db):
        existed = os.path.exists(db)
        try:
            with contextlib.closing(self.connect(db, timeout=0)) as connection:
                connection.execute("SELECT count(*) FROM files").fetchone()
            return "read"
        except sqlite3.OperationalError as error:
            return "no file" if not existed else str(error)


if __name__ == "__main__":
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        for test, reason in result.skipped:
            print("skipped %s: %s" % (test.id(), reason))
        sys.exit(SKIPPED)
