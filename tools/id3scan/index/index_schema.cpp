#include "index_schema.h"

// The comments are kept in the database (sqlite3's ".schema" shows them) as its documentation.
const char* const kMigrations[kSchemaVersion] = {
    // 0 -> 1: the first schema.
    "CREATE TABLE schema_version (\n"
    "  version INTEGER NOT NULL  -- one row: the version of these tables\n"
    ");\n"
    "CREATE TABLE files (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  path NOT NULL,               -- absolute, as walked: TEXT when UTF-8, else a BLOB of its bytes\n"
    "  size INTEGER NOT NULL,       -- in bytes\n"
    "  mtime_ns INTEGER NOT NULL,   -- modification time, nanoseconds since 1970-01-01 UTC\n"
    "  version INTEGER NOT NULL,    -- 0 no tag, 1 ID3v1, 2 ID3v1.1, 3 ID3v2.2, 4 ID3v2.3, 5 ID3v2.4\n"
    "  title TEXT,                  -- the nine fields, UTF-8; NULL where the tag has none\n"
    "  artist TEXT,\n"
    "  album TEXT,\n"
    "  albumartist TEXT,\n"
    "  composer TEXT,\n"
    "  year TEXT,\n"
    "  tracknumber TEXT,\n"
    "  discnumber TEXT,\n"
    "  genre TEXT,\n"
    "  picture_mime TEXT,           -- NULL without a picture, '' when the tag does not say\n"
    "  picture_size INTEGER,        -- in bytes; NULL without a picture\n"
    "  scanned_ns INTEGER NOT NULL  -- start of the scan that read the file, nanoseconds since 1970\n"
    ");\n"
    "CREATE UNIQUE INDEX files_in_walk_order ON files (CAST(replace(path, '/', char(0)) AS BLOB));\n",
    // 1 -> 2: the version moves to the header (with the application id beside it, set by the
    // transaction that runs this), and the walk key becomes a column of its own.
    "DROP TABLE schema_version;\n"
    "ALTER TABLE files ADD COLUMN walk_key BLOB NOT NULL\n"
    "  GENERATED ALWAYS AS (CAST(replace(path, '/', char(0)) AS BLOB)) VIRTUAL;\n"
    "DROP INDEX files_in_walk_order;\n"
    "CREATE UNIQUE INDEX files_in_walk_order ON files (walk_key);\n",
    // 2 -> 3: the audio properties, why the file reads as it does, the page of its legacy text, and
    // the text of its frames. Rows of earlier scans have none of it: they are marked as read by no
    // scan, and the next scan reads each file again. (No comments on added columns: SQLite copies
    // the column's text into the table's, where a comment would swallow the closing parenthesis.)
    // duration_ms: NULL when no MPEG audio was found; warnings: a JSON array of {"code", "message"};
    // legacy_page, legacy_confidence: NULL for a tag without legacy text or a page not known.
    "ALTER TABLE files ADD COLUMN duration_ms INTEGER;\n"
    "ALTER TABLE files ADD COLUMN bitrate_kbps INTEGER;\n"
    "ALTER TABLE files ADD COLUMN sample_rate INTEGER;\n"
    "ALTER TABLE files ADD COLUMN channels INTEGER;\n"
    "ALTER TABLE files ADD COLUMN warnings TEXT;\n"
    "ALTER TABLE files ADD COLUMN legacy_page TEXT;\n"
    "ALTER TABLE files ADD COLUMN legacy_confidence REAL;\n"
    "UPDATE files SET scanned_ns = 0;\n"
    "CREATE TABLE frames (\n"
    "  file_id INTEGER NOT NULL REFERENCES files (id) ON DELETE CASCADE,\n"
    "  position INTEGER NOT NULL,   -- the row's place among the file's, in tag order from 0\n"
    "  frame_id TEXT NOT NULL,      -- TIT2, TXXX, COMM, ... (three letters in ID3v2.2 tags)\n"
    "  description TEXT,            -- TXXX, COMM, USLT, WXXX: the description; POPM: the email\n"
    "  language TEXT,               -- COMM, USLT: ISO 639-2\n"
    "  value TEXT,                  -- one value per row; POPM: the rating, PCNT: the count\n"
    "  PRIMARY KEY (file_id, position)\n"
    ") WITHOUT ROWID;\n",
};

const char* const kFieldColumns[kFieldCount] = {"title", "artist",      "album",      "albumartist", "composer",
                                                "year",  "tracknumber", "discnumber", "genre"};

const char* const kFileColumns[kFileColumnCount] = {
    "path",   "size",        "mtime_ns",   "version",      "title",        "artist",    "album",
    "albumartist", "composer", "year",     "tracknumber",  "discnumber",   "genre",     "picture_mime",
    "picture_size", "scanned_ns", "duration_ms", "bitrate_kbps", "sample_rate", "channels", "warnings",
    "legacy_page", "legacy_confidence"};

const char* const kFrameColumns[kFrameColumnCount] = {"file_id", "position", "frame_id", "description", "language",
                                                      "value"};
