// The index database's tables, and the steps that bring an older database up to them.
#pragma once

// The schema this build writes. A database of a higher version is refused, never changed.
constexpr int kSchemaVersion = 1;

// kMigrations[v] takes a database from schema version v to v + 1 (0: an empty database). Each is
// run in the transaction that also records the new version, so a database is at one version or
// the next, never between. A change to the schema is a new step here, never a rebuild.
extern const char* const kMigrations[kSchemaVersion];

// The expression the files are indexed by: the path's bytes with '/' as 0x00 (see WalkKey). Every
// query that looks a path up or walks the files in order names it exactly so, to use the index.
#define ID3SCAN_WALK_KEY "CAST(replace(path, '/', char(0)) AS BLOB)"
