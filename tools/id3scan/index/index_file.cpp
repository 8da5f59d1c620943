/*
 * Decides what a file given as an index database is before anything is written to it, and why one
 * cannot be written. The raw header settles most cases; an application id of 0 leads to a
 * read-only look at the schema, where an empty database or a version 1 index is still accepted.
 * Refusals carry their reason in *error. The writability check relies on permissions alone, and
 * the wording of a later write failure reuses it to name the file or folder at fault.
 */
#include "index_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>  // memcmp, strerror
#include <tuple>
#include <vector>

#include "index_connection.h"
#include "index_schema.h"

namespace {

// The first 100 bytes of an SQLite database:
//   0  "SQLite format 3\0"    60  user_version, big-endian    68  application_id, big-endian
constexpr size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
constexpr size_t kUserVersionAt = 60;
constexpr size_t kApplicationIdAt = 68;

constexpr char kNotSqlite[] = "not an SQLite database; left as it is";
constexpr char kNotOurs[] = "an SQLite database, but not an id3scan index; left as it is";

// Big-endian: 00 00 01 02 gives 258. The casts come before the shifts because a byte of 0x80 or
// more shifted by 24 would overflow int.
uint32_t ReadU32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

using SchemaRows = std::vector<std::tuple<std::string, std::string, std::string>>;

// The (type, name, sql) of each object of the connection's schema, by name.
bool ReadSchema(sqlite3* db, SchemaRows* rows, std::string* error) {
  // An automatic index has a null sql; coalesce keeps a null pointer from reaching the std::string
  // constructor below.
  sqlite3_stmt* statement = Prepare(db, "SELECT type, name, coalesce(sql, '') FROM sqlite_schema ORDER BY name", error);
  if (statement == nullptr) return false;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    auto text = [&](int column) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    };
    rows->emplace_back(text(0), text(1), text(2));
  }
  sqlite3_finalize(statement);
  if (rc == SQLITE_DONE) return true;
  *error = sqlite3_errmsg(db);
  return false;
}

// lstat, so a symbolic link counts as present even when its target is missing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

const char* ReadOnlyCause(int errnum, bool isFolder) {
  if (errnum == EROFS) return "read-only file system";
  if (errnum == EACCES || errnum == EPERM) return isFolder ? "read-only folder" : "read-only file";
  return std::strerror(errnum);
}

}  // namespace

// "a.db" gives ".", "/a.db" gives "/" and "/x/a.db" gives "/x".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// fd and path must name the same file: the header is read through fd, the schema through path.
IndexFileKind IdentifyIndexFile(int fd, const std::string& path, std::string* error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = std::strerror(errno);
    return IndexFileKind::kRefused;
  }
  if (st.st_size == 0) return IndexFileKind::kEmpty;
  unsigned char header[kHeaderSize];
  const ssize_t got = pread(fd, header, sizeof header, 0);
  if (got < 0) {
    *error = std::strerror(errno);
    return IndexFileKind::kRefused;
  }
  if (static_cast<size_t>(got) < kHeaderSize || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = kNotSqlite;
    return IndexFileKind::kRefused;
  }
  const uint32_t applicationId = ReadU32(header + kApplicationIdAt);
  if (applicationId == kApplicationId) {
    // The header in the file may be older than one in a -wal not yet checkpointed; the open reads
    // the version again through SQLite. Here it only keeps a newer index from being opened.
    const uint32_t version = ReadU32(header + kUserVersionAt);
    // Compared unsigned, so a negative user_version reads as a huge one and is refused as newer.
    if (version > static_cast<uint32_t>(kSchemaVersion)) {
      *error = "written by a newer id3scan (schema version " + std::to_string(version) + "; this one knows up to " +
               std::to_string(kSchemaVersion) + "); left as it is";
      return IndexFileKind::kRefused;
    }
    return IndexFileKind::kIndex;
  }
  // 0 is what SQLite leaves when no id was set, so only the schema can tell those files apart.
  if (applicationId != 0) {
    *error = kNotOurs;
    return IndexFileKind::kRefused;
  }

  sqlite3* db = nullptr;
  // With immutable=1 SQLite takes no locks, makes no files beside the database and ignores a -wal,
  // which is why the -wal is looked at separately below.
  if (!OpenConnection(FileUri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0, &db, error))
    return IndexFileKind::kRefused;
  SchemaRows rows;
  IndexFileKind kind = IndexFileKind::kRefused;
  // SQLite reads the file at the first query, not at the open, so damage behind a good header
  // shows up here.
  if (!ReadSchema(db, &rows, error)) {
    if (sqlite3_errcode(db) == SQLITE_NOTADB || sqlite3_errcode(db) == SQLITE_CORRUPT) *error = kNotSqlite;
  } else if (rows.empty()) {
    // No table yet, unless a -wal beside it holds some that its program has not checkpointed.
    struct stat wal;
    if (stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) {
      *error = kNotOurs;
    } else {
      kind = IndexFileKind::kEmpty;
    }
  } else {
    const int version1 = IsVersion1Index(db, error);
    if (version1 > 0) kind = IndexFileKind::kVersion1;
    if (version1 == 0) *error = kNotOurs;
  }
  // A failed close turns an accepted file into a refused one, but does not replace the reason of
  // an earlier refusal.
  std::string closeError;
  if (!CloseConnection(&db, &closeError) && kind != IndexFileKind::kRefused) {
    *error = closeError;
    kind = IndexFileKind::kRefused;
  }
  return kind;
}

// Returns 1 for a version 1 index, 0 for something else and -1 with *error when it could not be
// found out. The expected schema comes from running the first migration in memory, so the two
// cannot drift apart.
int IsVersion1Index(sqlite3* db, std::string* error) {
  // The objects of version 1, as its step makes them in an empty database.
  sqlite3* model = nullptr;
  SchemaRows expected;
  bool made = OpenConnection(":memory:", SQLITE_OPEN_READWRITE, 0, &model, error) &&
              Exec(model, kMigrations[0], error) && ReadSchema(model, &expected, error);
  if (!CloseConnection(&model, error)) made = false;
  if (!made) return -1;

  SchemaRows found;
  if (!ReadSchema(db, &found, error)) return -1;
  // Each expected object must be there with the same sql text; additional objects do not matter.
  for (const auto& object : expected) {
    bool present = false;
    for (const auto& row : found) present = present || row == object;
    if (!present) return 0;
  }
  // An aggregate without GROUP BY gives a row even for an empty table: count 0 and type "null",
  // hence 0. The type is checked because a text '1' would also convert to 1.
  sqlite3_stmt* statement =
      Prepare(db, "SELECT count(*), typeof(min(version)), min(version) FROM schema_version", error);
  if (statement == nullptr) return -1;
  int result = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    result = sqlite3_column_int64(statement, 0) == 1 &&
                     std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "integer") == 0 &&
                     sqlite3_column_int64(statement, 2) == 1
                 ? 1
                 : 0;
  } else {
    *error = sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  return result;
}

bool CheckWritable(const std::string& path, std::string* error) {
  if (Exists(path) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    *error = std::string("cannot write: ") + ReadOnlyCause(errno, false) + "; left as it is";
    return false;
  }
  // The folder matters only when the database, its -wal or its -shm has yet to be created; with
  // the three present, a read-only folder is accepted.
  bool makesFiles = !Exists(path);
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string beside = path + suffix;
    if (!Exists(beside)) {
      makesFiles = true;
    } else if (faccessat(AT_FDCWD, beside.c_str(), W_OK, AT_EACCESS) != 0) {
      *error =
          "cannot write its " + std::string(suffix + 1) + " file: " + ReadOnlyCause(errno, false) + "; left as it is";
      return false;
    }
  }
  // Creating a file takes both write and search permission on the folder. AT_EACCESS tests the
  // effective ids, the ones an open is judged by.
  if (makesFiles && faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    *error = std::string("cannot write beside it: ") + ReadOnlyCause(errno, true) + "; left as it is";
    return false;
  }
  return true;
}

std::string WriteFailureCause(const std::string& path, int systemErrno, int sqliteCode, const char* message) {
  // The low byte of an extended SQLite code is its primary code: 1032 & 0xff is 8,
  // SQLITE_READONLY.
  if (systemErrno == ENOSPC || (sqliteCode & 0xff) == SQLITE_FULL) return "no space left on the device";
  if (systemErrno == EDQUOT) return std::strerror(EDQUOT);
  if (systemErrno == EROFS) return "read-only file system";
  if (systemErrno == EACCES || systemErrno == EPERM || (sqliteCode & 0xff) == SQLITE_READONLY) {
    std::string reason;
    if (!CheckWritable(path, &reason)) {
      // The reason without the "cannot write...: " before it and the "; left as it is" after.
      const size_t from = reason.find(": ") + 2;
      // "cannot write: read-only file; left as it is" has its first ": " at 12 and its ';' at 28,
      // so the 14 characters from 14 remain: "read-only file".
      return reason.substr(from, reason.rfind(';') - from);
    }
  }
  // Reached too when permissions look fine now, so SQLite's own message is the best cause left.
  return message;
}
