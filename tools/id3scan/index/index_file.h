// What a file named as the index is, told before anything in it or beside it is changed, and the
// cause of a write that failed.
#pragma once

#include <string>

struct sqlite3;

enum class IndexFileKind {
  kEmpty,     // no byte yet, or an SQLite database without a table: becomes an index
  kIndex,     // carries our application id; its schema version is in its header
  kVersion1,  // an index of the first schema, which had no mark in the header: to be migrated
  kRefused,   // anything else: left as it is
};

// Looks at the file open as fd (named path) through its header bytes and, for an SQLite database
// without an application id, through a connection that neither locks nor writes (immutable: it
// makes no -wal or -shm file, and takes the file as it is, without a WAL that another program may
// not have checkpointed). For kRefused writes the one-line reason to *error.
IndexFileKind IdentifyIndexFile(int fd, const std::string& path, std::string* error);

// Whether the connection's database holds the tables of schema version 1 exactly as the first step
// of kMigrations made them, with its one version row holding 1. Other tables beside them are
// allowed (a user's own index, say). Returns 1, 0, or -1 with the reason in *error.
int IsVersion1Index(sqlite3* db, std::string* error);

// Before anything is written: whether the file at path (when it exists), its -wal and -shm files
// (when they exist) and, when one of those is to be made, its folder can be written. Returns true,
// or false with a reason that names what is read-only in *error.
bool CheckWritable(const std::string& path, std::string* error);

// The cause of a failed write to the index at path, from the system's errno of the failure and
// SQLite's (extended) result code and message: "no space left on the device", "read-only file",
// "read-only folder", "read-only file system", or SQLite's message.
std::string WriteFailureCause(const std::string& path, int systemErrno, int sqliteCode, const char* message);

// The folder of path ("." for a bare name).
std::string FolderOf(const std::string& path);
