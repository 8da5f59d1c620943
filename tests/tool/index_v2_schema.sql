-- The tables of an index of schema version 2, exactly as id3scan wrote them up to the schema that
-- added audio, warnings and frames (sqlite3 .dump of a database it made, rows left out, with the
-- header's marks). The migration test builds a version-2 index from this.
PRAGMA application_id = 1768174451;
PRAGMA user_version = 2;
BEGIN TRANSACTION;
CREATE TABLE files (
  id INTEGER PRIMARY KEY,
  path NOT NULL,               -- absolute, as walked: TEXT when UTF-8, else a BLOB of its bytes
  size INTEGER NOT NULL,       -- in bytes
  mtime_ns INTEGER NOT NULL,   -- modification time, nanoseconds since 1970-01-01 UTC
  version INTEGER NOT NULL,    -- 0 no tag, 1 ID3v1, 2 ID3v1.1, 3 ID3v2.2, 4 ID3v2.3, 5 ID3v2.4
  title TEXT,                  -- the nine fields, UTF-8; NULL where the tag has none
  artist TEXT,
  album TEXT,
  albumartist TEXT,
  composer TEXT,
  year TEXT,
  tracknumber TEXT,
  discnumber TEXT,
  genre TEXT,
  picture_mime TEXT,           -- NULL without a picture, '' when the tag does not say
  picture_size INTEGER,        -- in bytes; NULL without a picture
  scanned_ns INTEGER NOT NULL  -- start of the scan that read the file, nanoseconds since 1970
, walk_key BLOB NOT NULL
  GENERATED ALWAYS AS (CAST(replace(path, '/', char(0)) AS BLOB)) VIRTUAL);
CREATE UNIQUE INDEX files_in_walk_order ON files (walk_key);
COMMIT;
PRAGMA journal_mode = WAL;
