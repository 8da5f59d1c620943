// The SQLite calls every connection to an index makes the same way.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

// Opens a connection to path with the given SQLite open flags (SQLITE_OPEN_URI among them for a
// URI), extended result codes on and a busy timeout of waitSeconds. The connection never
// checkpoints on close: the exclusive lock that takes would refuse readers opening it meanwhile
// ("database is locked"); the owner checkpoints before it closes. Returns true, or false with the
// reason in *error (*db is then closed and null).
bool OpenConnection(const std::string& path, int flags, unsigned waitSeconds, sqlite3** db, std::string* error);

// Closes *db (if any) and sets it null. Returns true, or false with the reason in *error when
// *error is empty (a first error is kept).
bool CloseConnection(sqlite3** db, std::string* error);

// Runs sql (statements without results). Returns true, or false with the reason in *error.
bool Exec(sqlite3* db, const char* sql, std::string* error);

// Prepares sql. Returns the statement, or null with the reason in *error.
sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql, std::string* error);

// The index of the parameter named ":name" in statement; 0 when it has none.
int ParameterIndex(sqlite3_stmt* statement, const char* name);

// Binds bytes as text or as a blob, without a copy: they are to stay as they are until the
// statement is reset.
void BindText(sqlite3_stmt* statement, int index, const std::string& text);
void BindBlob(sqlite3_stmt* statement, int index, const std::string& bytes);

// The form of a file path that SQLite takes as a URI ("file:" and the path, each byte that could
// mean something else %-escaped), with the query (such as "immutable=1") after it.
std::string FileUri(const std::string& path, const char* query);
