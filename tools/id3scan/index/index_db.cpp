#include "index_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>  // flock
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>  // strerror
#include <thread>

#include "index_schema.h"
#include "text_escape.h"  // DecodeUtf8

const char* const kFieldColumns[kFieldCount] = {"title", "artist",     "album",      "albumartist", "composer",
                                                "year",  "tracknumber", "discnumber", "genre"};

namespace {

constexpr auto kLockPoll = std::chrono::milliseconds(20);
constexpr int kCacheKiB = 8 * 1024;  // the writer's page cache: a fixed size, whatever the index holds
// Each cursor's: it reads a short range per seek, so the inner pages of the trees are what it reuses.
constexpr int kCursorCacheKiB = 256;
// WAL pages between checkpoints: each costs two syncs and a copy of the pages into the file.
constexpr int kCheckpointPages = 16384;

const char kPutSql[] =
    "INSERT INTO files (path, size, mtime_ns, version, title, artist, album, albumartist, composer, year,"
    " tracknumber, discnumber, genre, picture_mime, picture_size, scanned_ns)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"
    " ON CONFLICT (" ID3SCAN_WALK_KEY ") DO UPDATE SET path = excluded.path, size = excluded.size,"
    " mtime_ns = excluded.mtime_ns, version = excluded.version, title = excluded.title,"
    " artist = excluded.artist, album = excluded.album, albumartist = excluded.albumartist,"
    " composer = excluded.composer, year = excluded.year, tracknumber = excluded.tracknumber,"
    " discnumber = excluded.discnumber, genre = excluded.genre, picture_mime = excluded.picture_mime,"
    " picture_size = excluded.picture_size, scanned_ns = excluded.scanned_ns";
const char kRemoveSql[] = "DELETE FROM files WHERE " ID3SCAN_WALK_KEY " = ?1";
const char kRangeSql[] = "SELECT " ID3SCAN_WALK_KEY ", size, mtime_ns, scanned_ns FROM files WHERE " ID3SCAN_WALK_KEY
                         " >= ?1 AND " ID3SCAN_WALK_KEY " < ?2 ORDER BY " ID3SCAN_WALK_KEY;

bool IsUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    unsigned codePoint;
    const size_t length = DecodeUtf8(bytes + at, text.size() - at, &codePoint);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Opens a connection for one thread's use, with the busy timeout set.
bool OpenConnection(const std::string& path, unsigned waitSeconds, sqlite3** db, std::string* error) {
  const int rc = sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = *db != nullptr ? sqlite3_errmsg(*db) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_timeout(*db, static_cast<int>(waitSeconds * 1000));
  return true;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  *error = sqlite3_errmsg(db);
  return false;
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* statement, int index, const std::string& bytes) {
  // A zero-length blob would bind as NULL with a null pointer; "" gives a real one.
  sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_STATIC);
}

}  // namespace

// --- Cursor --------------------------------------------------------------------------------------

IndexCursor::~IndexCursor() {
  sqlite3_finalize(mRange);
  sqlite3_close(mDb);
}

bool IndexCursor::open(const std::string& path, unsigned waitSeconds, std::string* error) {
  if (!OpenConnection(path, waitSeconds, &mDb, error)) return false;
  const std::string settings = "PRAGMA query_only = ON; PRAGMA cache_size = -" + std::to_string(kCursorCacheKiB);
  if (!Exec(mDb, settings.c_str(), error)) return false;
  if (sqlite3_prepare_v2(mDb, kRangeSql, -1, &mRange, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(mDb);
    return false;
  }
  return true;
}

bool IndexCursor::seek(const std::string& low, const std::string& high) {
  sqlite3_reset(mRange);
  // Bound without a copy: the statement reads them while it steps.
  mLow = low;
  mHigh = high;
  BindBlob(mRange, 1, mLow);
  BindBlob(mRange, 2, mHigh);
  return true;
}

bool IndexCursor::next(std::string* key, StoredFile* stored) {
  const int rc = sqlite3_step(mRange);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) {
    mError = sqlite3_errmsg(mDb);
    return false;
  }
  const void* bytes = sqlite3_column_blob(mRange, 0);
  key->assign(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(mRange, 0)));
  stored->size = sqlite3_column_int64(mRange, 1);
  stored->mtimeNs = sqlite3_column_int64(mRange, 2);
  stored->scannedNs = sqlite3_column_int64(mRange, 3);
  return true;
}

void IndexCursor::release() { sqlite3_reset(mRange); }

// --- Database ------------------------------------------------------------------------------------

IndexDb::~IndexDb() {
  sqlite3_finalize(mPut);
  sqlite3_finalize(mRemove);
  if (mInTransaction) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(mDb);  // the last connection: checkpoints the WAL into the file and removes it
  if (mLockFd >= 0) close(mLockFd);
}

bool IndexDb::open(const std::string& path, unsigned waitSeconds, std::string* error) {
  // No count of the memory SQLite holds: keeping it takes a lock of the whole process on every
  // allocation, which the workers' cursors then queue on. Only possible before SQLite starts up;
  // later (a second index in one process) the call fails and changes nothing.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  mPath = path;
  mWaitSeconds = waitSeconds;
  // The lock's own descriptor. O_NONBLOCK: a FIFO given as the database must not hang the open.
  mLockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (mLockFd < 0 && errno == ENOENT)
    mLockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (mLockFd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(mLockFd, &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  while (flock(mLockFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      *error = std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *error = "in use by another scan; gave up after waiting " + std::to_string(waitSeconds) + " s (--wait)";
      return false;
    }
    std::this_thread::sleep_for(kLockPoll);
  }

  if (!OpenConnection(path, waitSeconds, &mDb, error) || !check(error)) return false;
  if (sqlite3_prepare_v2(mDb, kPutSql, -1, &mPut, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(mDb, kRemoveSql, -1, &mRemove, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(mDb);
    return false;
  }
  return true;
}

// Looks before it writes: a file that is not an index, or of a newer schema, is not changed at all.
bool IndexDb::check(std::string* error) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(
      mDb, "SELECT count(*), coalesce(sum(type = 'table' AND name = 'schema_version'), 0) FROM sqlite_schema", -1,
      &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW) {
    sqlite3_finalize(statement);
    if (rc == SQLITE_NOTADB) {
      *error = "not an SQLite database; left as it is";
    } else {
      *error = sqlite3_errmsg(mDb);
    }
    return false;
  }
  const int64_t objects = sqlite3_column_int64(statement, 0);
  const bool hasVersion = sqlite3_column_int64(statement, 1) > 0;
  sqlite3_finalize(statement);

  int64_t version = 0;
  if (hasVersion) {
    rc = sqlite3_prepare_v2(mDb, "SELECT version, count(*) FROM schema_version", -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    const bool one = rc == SQLITE_ROW && sqlite3_column_int64(statement, 1) == 1 &&
                     sqlite3_column_type(statement, 0) == SQLITE_INTEGER;
    version = one ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) {
      *error = sqlite3_errmsg(mDb);
      return false;
    }
    if (version > kSchemaVersion) {
      *error = "written by a newer id3scan (schema version " + std::to_string(version) + "; this one knows up to " +
               std::to_string(kSchemaVersion) + "); left as it is";
      return false;
    }
    if (version < 1) {
      *error = "an SQLite database with a schema_version table id3scan did not write; left as it is";
      return false;
    }
  } else if (objects > 0) {
    *error = "an SQLite database, but not an id3scan index; left as it is";
    return false;
  }

  // Ours, or empty: from here on it may be written.
  sqlite3_stmt* mode = nullptr;
  rc = sqlite3_prepare_v2(mDb, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(mode);
  const bool wal = rc == SQLITE_ROW &&
                   sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
  sqlite3_finalize(mode);
  if (!wal) {
    *error = rc == SQLITE_ROW ? "WAL mode is not available for this file (a network file system?)"
                              : sqlite3_errmsg(mDb);
    return false;
  }
  // In WAL mode NORMAL loses no commit when the process dies, only on power loss, and never
  // corrupts the file.
  const std::string settings = "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -" + std::to_string(kCacheKiB) +
                               "; PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages);
  if (!Exec(mDb, settings.c_str(), error)) return false;
  return version == kSchemaVersion || migrate(static_cast<int>(version), error);
}

bool IndexDb::migrate(int from, std::string* error) {
  if (!Exec(mDb, "BEGIN IMMEDIATE", error)) return false;
  for (int version = from; version < kSchemaVersion; ++version) {
    if (!Exec(mDb, kMigrations[version], error)) {
      sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  const std::string record = "DELETE FROM schema_version; INSERT INTO schema_version (version) VALUES (" +
                             std::to_string(kSchemaVersion) + "); COMMIT";
  if (!Exec(mDb, record.c_str(), error)) {
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::unique_ptr<IndexCursor> IndexDb::openCursor(std::string* error) const {
  std::unique_ptr<IndexCursor> cursor(new IndexCursor());
  if (!cursor->open(mPath, mWaitSeconds, error)) return nullptr;
  return cursor;
}

bool IndexDb::empty(bool* isEmpty, std::string* error) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(mDb, "SELECT 1 FROM files LIMIT 1", -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(mDb);
    return false;
  }
  *isEmpty = rc == SQLITE_DONE;
  return true;
}

bool IndexDb::fail(const char* what) {
  mError = std::string(what) + ": " + sqlite3_errmsg(mDb);
  return false;
}

bool IndexDb::begin() {
  if (mInTransaction) return true;
  if (sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot write");
  mInTransaction = true;
  return true;
}

bool IndexDb::put(const std::string& path, const FileRecord& record, int64_t scannedNs) {
  if (!begin()) return false;
  sqlite3_stmt* s = mPut;
  if (IsUtf8(path))
    BindText(s, 1, path);
  else
    BindBlob(s, 1, path);
  sqlite3_bind_int64(s, 2, record.size);
  sqlite3_bind_int64(s, 3, record.mtimeNs);
  sqlite3_bind_int(s, 4, record.version);
  for (size_t i = 0; i < kFieldCount; ++i) {
    const int index = 5 + static_cast<int>(i);
    if (record.hasField[i])
      BindText(s, index, record.fields[i]);
    else
      sqlite3_bind_null(s, index);
  }
  if (record.hasPicture) {
    BindText(s, 14, record.mime);
    sqlite3_bind_int64(s, 15, record.pictureSize);
  } else {
    sqlite3_bind_null(s, 14);
    sqlite3_bind_null(s, 15);
  }
  sqlite3_bind_int64(s, 16, scannedNs);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) return fail("cannot write");
  ++mPending;
  return true;
}

bool IndexDb::remove(const std::string& key, bool* removed) {
  if (!begin()) return false;
  BindBlob(mRemove, 1, key);
  const int rc = sqlite3_step(mRemove);
  sqlite3_reset(mRemove);
  if (rc != SQLITE_DONE) return fail("cannot write");
  *removed = sqlite3_changes(mDb) > 0;
  ++mPending;
  return true;
}

bool IndexDb::commit() {
  if (!mInTransaction) return true;
  if (sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot commit");
  mInTransaction = false;
  mPending = 0;
  return true;
}
