#include "index_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>     // renameat2
#include <sys/file.h>  // flock
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>  // strerror
#include <thread>

#include "index_connection.h"
#include "index_path.h"
#include "index_file.h"
#include "text/text_escape.h"  // DecodeUtf8

namespace {

constexpr auto kLockPoll = std::chrono::milliseconds(20);
constexpr int kCacheKiB = 8 * 1024;  // the writer's page cache: a fixed size, whatever the index holds
// WAL pages between checkpoints: each costs two syncs and a copy of the pages into the file.
constexpr int kCheckpointPages = 16384;
// Below this much free space on the index's file system, each commit is followed by a checkpoint:
// the -wal then holds one transaction at most, and a commit that fails for want of space leaves
// nothing in it that the file lacks, so the -wal can be emptied (and the space given back).
constexpr uint64_t kLowSpaceBytes = 256ull << 20;
// How long the last checkpoint waits for readers still on old pages of the -wal before it leaves
// the -wal as it is for the next scan to empty.
constexpr int kFinalCheckpointWaitMs = 1000;

// INSERT INTO files (path, ...) VALUES (:path, ...) ON CONFLICT (walk_key) DO UPDATE SET path =
// excluded.path, ... WHERE the row is not this scan's already.
std::string PutSql() {
  std::string names, values, updates;
  for (size_t i = 0; i < kFileColumnCount; ++i) {
    const std::string name = kFileColumns[i];
    const char* comma = i == 0 ? "" : ", ";
    names += comma + name;
    values += comma + (":" + name);
    updates += comma + name + " = excluded." + name;
  }
  const std::string scanned = kFileColumns[kScannedColumn];
  return "INSERT INTO files (" + names + ") VALUES (" + values + ") ON CONFLICT (" + kWalkKeyColumn +
         ") DO UPDATE SET " + updates + " WHERE files." + scanned + " <> excluded." + scanned;
}

std::string RemoveSql() { return std::string("DELETE FROM files WHERE ") + kWalkKeyColumn + " = :key"; }

std::string ClearFramesSql() { return std::string("DELETE FROM frames WHERE ") + kFrameColumns[kFrameFileColumn] + " = :file"; }

// The id of a file's row, by its walk key. Asked after the write rather than with RETURNING, which
// SQLite runs as a trigger: with a statement journal per row, at a cost growing with the index.
std::string RowIdSql() { return std::string("SELECT id FROM files WHERE ") + kWalkKeyColumn + " = :key"; }

// Whether a file id has frames rows. Asked before the DELETE: a statement that may change many rows
// opens a statement journal, which costs more than the whole insert of a new file's rows.
std::string HasFramesSql() {
  return std::string("SELECT 1 FROM frames WHERE ") + kFrameColumns[kFrameFileColumn] + " = :file LIMIT 1";
}

std::string RemoveFramesSql() {
  return std::string("DELETE FROM frames WHERE ") + kFrameColumns[kFrameFileColumn] + " IN (SELECT id FROM files WHERE " +
         kWalkKeyColumn + " = :key)";
}

// INSERT INTO frames (file_id, ...) VALUES (:file_id, ...)
std::string PutFrameSql() {
  std::string names, values;
  for (size_t i = 0; i < kFrameColumnCount; ++i) {
    const std::string name = kFrameColumns[i];
    const char* comma = i == 0 ? "" : ", ";
    names += comma + name;
    values += comma + (":" + name);
  }
  return "INSERT INTO frames (" + names + ") VALUES (" + values + ")";
}

void BindTextOrNull(sqlite3_stmt* s, int index, const std::string& text) {
  if (text.empty())
    sqlite3_bind_null(s, index);
  else
    BindText(s, index, text);
}

// The header's marks, set in the transaction that makes or migrates the tables.
std::string MarkSql() {
  return "PRAGMA application_id = " + std::to_string(kApplicationId) +
         "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
}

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

// The value of a PRAGMA that returns one integer, or -1 with *error.
int64_t PragmaValue(sqlite3* db, const char* pragma, std::string* error) {
  sqlite3_stmt* statement = Prepare(db, std::string("PRAGMA ") + pragma, error);
  if (statement == nullptr) return -1;
  int64_t value = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  } else {
    *error = sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  return value;
}

bool SetWal(sqlite3* db, std::string* error) {
  sqlite3_stmt* mode = Prepare(db, "PRAGMA journal_mode = WAL", error);
  if (mode == nullptr) return false;
  const int rc = sqlite3_step(mode);
  const bool wal =
      rc == SQLITE_ROW && sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
  if (!wal) {
    *error = rc == SQLITE_ROW ? "WAL mode is not available for this file (a network file system?)" : sqlite3_errmsg(db);
  }
  sqlite3_finalize(mode);
  return wal;
}

// Runs the steps from version `from` to kSchemaVersion and marks the header, in one transaction.
bool Migrate(sqlite3* db, int from, std::string* error) {
  if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
  bool ok = true;
  for (int version = from; version < kSchemaVersion && ok; ++version) ok = Exec(db, kMigrations[version], error);
  ok = ok && Exec(db, MarkSql().c_str(), error) && Exec(db, "COMMIT", error);
  if (!ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

bool LowOnSpace(const std::string& path) {
  struct statvfs fs;
  if (statvfs(FolderOf(path).c_str(), &fs) != 0) return false;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < kLowSpaceBytes;
}

// The permissions a file made by open(2) with 0666 would have.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void RemoveWithSidecars(const std::string& path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) unlink((path + suffix).c_str());
}

// Makes a whole index at path (an empty file): its tables and marks in one transaction, in WAL mode.
bool BuildIndex(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  if (!OpenConnection(path, SQLITE_OPEN_READWRITE, 0, &db, error)) return false;
  bool ok = Migrate(db, 0, error) && SetWal(db, error);
  if (!ok) *error = WriteFailureCause(path, sqlite3_system_errno(db), sqlite3_extended_errcode(db), error->c_str());
  // Nobody else knows the name: the close may take the lock it needs to remove the -wal and -shm.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  if (!CloseConnection(&db, error)) ok = false;
  return ok;
}

}  // namespace

IndexDb::~IndexDb() {
  std::string ignored;  // the owner calls close() to hear of a failure
  close(false, &ignored);
}

bool IndexDb::open(const std::string& path, unsigned waitSeconds, std::string* error) {
  // No count of the memory SQLite holds: keeping it takes a lock of the whole process on every
  // allocation, which the workers' cursors then queue on. Only possible before SQLite starts up;
  // later (a second index in one process) the call fails and changes nothing.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  mPath = path;
  mWaitSeconds = waitSeconds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  struct stat st;
  bool created = false;
  for (;;) {
    // The lock's own descriptor. O_NONBLOCK: a FIFO given as the database must not hang the open.
    mLockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Made once at most: a name that is taken but cannot be opened (a dangling link) is an error.
    if (mLockFd < 0 && errno == ENOENT && !created) {
      created = true;
      const int made = create(false, NewFileMode(), error);
      if (made < 0) return false;
      if (made > 0) return openIndex(IndexFileKind::kIndex, error);
      continue;  // another scan put its new index there first: it is opened as any other
    }
    if (mLockFd < 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (fstat(mLockFd, &st) != 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = "not a regular file";
      return false;
    }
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
    // The scan that held the lock may have put a new index under the name (an empty file is
    // replaced): the lock that counts is then the new file's.
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) break;
    ::close(mLockFd);
    mLockFd = -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      *error = "replaced again and again while waiting for it; gave up after " + std::to_string(waitSeconds) + " s";
      return false;
    }
  }
  // Nothing is written, and no -wal or -shm made, before the file is known to be ours and writable.
  const IndexFileKind kind = IdentifyIndexFile(mLockFd, path, error);
  if (kind == IndexFileKind::kRefused || !CheckWritable(path, error)) return false;
  if (kind != IndexFileKind::kEmpty) return openIndex(kind, error);
  // An empty file (one that a reader's sqlite3 made by opening the name first, say) is replaced by
  // an index made whole, as a missing one is, so that readers never see it half made.
  if (create(true, st.st_mode & 07777, error) <= 0) return false;
  return openIndex(IndexFileKind::kIndex, error);
}

// Makes the index under a temporary name beside path, with the given permissions, and moves it into
// place: over the (empty) file there when `replace`, else never over a file that appeared meanwhile.
// Returns 1 when the index is in place (mLockFd its locked descriptor, the previous one closed), 0
// when another file took the name first, -1 with *error.
int IndexDb::create(bool replace, mode_t mode, std::string* error) {
  const size_t slash = mPath.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string temporary = mPath.substr(0, nameAt) + "." + mPath.substr(nameAt) + ".new-XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    const int errnum = errno;
    *error = "cannot create: " + (errnum == ENOENT ? std::string(std::strerror(errnum))
                                                   : WriteFailureCause(mPath, errnum, 0, std::strerror(errnum)));
    return -1;
  }
  int rc = fchmod(fd, mode) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : -1;
  bool placed = false;
  if (rc != 0) {
    *error = std::strerror(errno);
  } else if (!BuildIndex(temporary, error)) {
    rc = -1;
    *error = "cannot create: " + *error;
  } else if (replace) {
    placed = rename(temporary.c_str(), mPath.c_str()) == 0;
  } else if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, mPath.c_str(), RENAME_NOREPLACE) == 0) {
    placed = true;
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system that cannot rename without replacing: a second name, then the first removed.
    placed = link(temporary.c_str(), mPath.c_str()) == 0 && unlink(temporary.c_str()) == 0;
  }
  if (placed) {
    if (mLockFd >= 0) ::close(mLockFd);
    mLockFd = fd;
    return 1;
  }
  const int errnum = errno;
  ::close(fd);
  RemoveWithSidecars(temporary);
  if (rc == 0 && errnum == EEXIST) return 0;
  if (rc == 0) *error = std::string("cannot create: ") + std::strerror(errnum);
  return -1;
}

bool IndexDb::openIndex(IndexFileKind kind, std::string* error) {
  if (!OpenConnection(mPath, SQLITE_OPEN_READWRITE, mWaitSeconds, &mDb, error)) return false;
  // The header again, as SQLite sees it with the -wal: the file's own copy may be older.
  const int64_t applicationId = PragmaValue(mDb, "application_id", error);
  const int64_t userVersion = applicationId < 0 ? -1 : PragmaValue(mDb, "user_version", error);
  if (userVersion < 0) return false;
  int version = 0;
  if (applicationId == kApplicationId) {
    if (userVersion > kSchemaVersion) {
      *error = "written by a newer id3scan (schema version " + std::to_string(userVersion) + "; this one knows up to " +
               std::to_string(kSchemaVersion) + "); left as it is";
      return false;
    }
    if (userVersion < 2) {
      *error = "an id3scan index of an unknown schema version (" + std::to_string(userVersion) + "); left as it is";
      return false;
    }
    version = static_cast<int>(userVersion);
  } else if (kind == IndexFileKind::kVersion1) {
    const int version1 = IsVersion1Index(mDb, error);
    if (version1 <= 0) {
      if (version1 == 0) *error = "an SQLite database, but not an id3scan index; left as it is";
      return false;
    }
    version = 1;
  } else if (kind != IndexFileKind::kEmpty) {
    *error = "an SQLite database, but not an id3scan index; left as it is";
    return false;
  }

  // Ours, or empty: from here on it may be written. An empty file gets its tables in one
  // transaction before WAL mode, so that a reader sees none or all of them.
  mWritable = true;
  if (version < kSchemaVersion && !Migrate(mDb, version, error)) {
    *error =
        (version == 0 ? "cannot create: " : "cannot migrate from schema version " + std::to_string(version) + ": ") +
        *error;
    return false;
  }
  if (version > 0 && version < kSchemaVersion) mMigratedFrom = version;
  if (!SetWal(mDb, error)) return false;
  // In WAL mode NORMAL loses no commit when the process dies, only on power loss, and never
  // corrupts the file.
  const std::string settings = "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -" + std::to_string(kCacheKiB) +
                               "; PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages);
  if (!Exec(mDb, settings.c_str(), error)) return false;

  mPut = Prepare(mDb, PutSql(), error);
  mRemove = Prepare(mDb, RemoveSql(), error);
  mClearFrames = Prepare(mDb, ClearFramesSql(), error);
  mHasFrames = Prepare(mDb, HasFramesSql(), error);
  mRowId = Prepare(mDb, RowIdSql(), error);
  mRemoveFrames = Prepare(mDb, RemoveFramesSql(), error);
  mPutFrame = Prepare(mDb, PutFrameSql(), error);
  if (mPut == nullptr || mRemove == nullptr || mClearFrames == nullptr || mHasFrames == nullptr || mRowId == nullptr ||
      mRemoveFrames == nullptr || mPutFrame == nullptr)
    return false;
  for (size_t i = 0; i < kFileColumnCount; ++i) mPutIndex[i] = ParameterIndex(mPut, kFileColumns[i]);
  for (size_t i = 0; i < kFrameColumnCount; ++i) mPutFrameIndex[i] = ParameterIndex(mPutFrame, kFrameColumns[i]);
  mRemoveIndex = ParameterIndex(mRemove, "key");
  return true;
}

std::unique_ptr<IndexCursor> IndexDb::openCursor(std::string* error) const {
  std::unique_ptr<IndexCursor> cursor(new IndexCursor());
  if (!cursor->open(mPath, mWaitSeconds, error)) return nullptr;
  return cursor;
}

bool IndexDb::empty(bool* isEmpty, std::string* error) {
  sqlite3_stmt* statement = Prepare(mDb, "SELECT 1 FROM files LIMIT 1", error);
  if (statement == nullptr) return false;
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(mDb);
    return false;
  }
  *isEmpty = rc == SQLITE_DONE;
  return true;
}

bool IndexDb::fail(const char* what) {
  mError = std::string(what) + ": " +
           WriteFailureCause(mPath, sqlite3_system_errno(mDb), sqlite3_extended_errcode(mDb), sqlite3_errmsg(mDb));
  return false;
}

bool IndexDb::begin() {
  if (mInTransaction) return true;
  if (sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot write");
  mInTransaction = true;
  return true;
}

bool IndexDb::put(const std::string& path, const FileRecord& record, int64_t scannedNs, bool* changed) {
  if (!begin()) return false;
  sqlite3_stmt* s = mPut;
  const int* at = mPutIndex;
  if (IsUtf8(path))
    BindText(s, at[kPathColumn], path);
  else
    BindBlob(s, at[kPathColumn], path);
  sqlite3_bind_int64(s, at[kSizeColumn], record.size);
  sqlite3_bind_int64(s, at[kMtimeColumn], record.mtimeNs);
  sqlite3_bind_int(s, at[kVersionColumn], record.version);
  for (size_t i = 0; i < kFieldCount; ++i) {
    const int index = at[kFirstFieldColumn + i];
    if (record.hasField[i])
      BindText(s, index, record.fields[i]);
    else
      sqlite3_bind_null(s, index);
  }
  if (record.hasPicture) {
    BindText(s, at[kPictureMimeColumn], record.mime);
    sqlite3_bind_int64(s, at[kPictureSizeColumn], record.pictureSize);
  } else {
    sqlite3_bind_null(s, at[kPictureMimeColumn]);
    sqlite3_bind_null(s, at[kPictureSizeColumn]);
  }
  sqlite3_bind_int64(s, at[kScannedColumn], scannedNs);
  for (const FileColumn column : {kDurationColumn, kBitrateColumn, kSampleRateColumn, kChannelsColumn})
    sqlite3_bind_null(s, at[column]);
  if (record.hasAudio && record.hasDuration) {
    sqlite3_bind_int64(s, at[kDurationColumn], record.durationMs);
    sqlite3_bind_int64(s, at[kBitrateColumn], record.bitrateKbps);
  }
  if (record.hasAudio) {
    sqlite3_bind_int64(s, at[kSampleRateColumn], record.sampleRate);
    sqlite3_bind_int64(s, at[kChannelsColumn], record.channels);
  }
  BindText(s, at[kWarningsColumn], record.warnings);
  if (record.hasLegacyPage) {
    BindText(s, at[kLegacyPageColumn], record.legacyPage);
    sqlite3_bind_double(s, at[kLegacyConfidenceColumn], record.legacyConfidence);
  } else {
    sqlite3_bind_null(s, at[kLegacyPageColumn]);
    sqlite3_bind_null(s, at[kLegacyConfidenceColumn]);
  }
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) return fail("cannot write");
  *changed = sqlite3_changes(mDb) > 0;
  ++mPending;
  if (!*changed) return true;
  // The row's frames: those of an earlier read replaced.
  mKey.clear();
  WalkKey(path.data(), path.size(), &mKey);
  BindBlob(mRowId, 1, mKey);
  rc = sqlite3_step(mRowId);
  const int64_t id = rc == SQLITE_ROW ? sqlite3_column_int64(mRowId, 0) : 0;
  sqlite3_reset(mRowId);
  if (rc != SQLITE_ROW) return fail("cannot write");
  sqlite3_bind_int64(mHasFrames, 1, id);
  rc = sqlite3_step(mHasFrames);
  sqlite3_reset(mHasFrames);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail("cannot write");
  if (rc == SQLITE_ROW) {
    sqlite3_bind_int64(mClearFrames, 1, id);
    rc = sqlite3_step(mClearFrames);
    sqlite3_reset(mClearFrames);
    if (rc != SQLITE_DONE) return fail("cannot write");
  }
  const int* f = mPutFrameIndex;
  for (size_t i = 0; i < record.frameCount; ++i) {
    const FileRecord::FrameRow& row = record.frames[i];
    sqlite3_bind_int64(mPutFrame, f[kFrameFileColumn], id);
    sqlite3_bind_int64(mPutFrame, f[kFramePositionColumn], static_cast<int64_t>(i));
    BindText(mPutFrame, f[kFrameIdColumn], row.id);
    BindTextOrNull(mPutFrame, f[kFrameDescriptionColumn], row.description);
    BindTextOrNull(mPutFrame, f[kFrameLanguageColumn], row.language);
    BindText(mPutFrame, f[kFrameValueColumn], row.value);
    rc = sqlite3_step(mPutFrame);
    sqlite3_reset(mPutFrame);
    if (rc != SQLITE_DONE) return fail("cannot write");
  }
  return true;
}

bool IndexDb::remove(const std::string& key, bool* removed) {
  if (!begin()) return false;
  BindBlob(mRemoveFrames, 1, key);
  int rc = sqlite3_step(mRemoveFrames);
  sqlite3_reset(mRemoveFrames);
  if (rc != SQLITE_DONE) return fail("cannot write");
  BindBlob(mRemove, mRemoveIndex, key);
  rc = sqlite3_step(mRemove);
  sqlite3_reset(mRemove);
  if (rc != SQLITE_DONE) return fail("cannot write");
  *removed = sqlite3_changes(mDb) > 0;
  ++mPending;
  return true;
}

bool IndexDb::commit() {
  if (!mInTransaction) return true;
  if (sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed COMMIT may leave the transaction open (SQLITE_BUSY) or have rolled it back.
    fail("cannot commit");
    if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    mInTransaction = false;
    mPending = 0;
    return false;
  }
  mInTransaction = false;
  mPending = 0;
  // Passive: it copies what no reader still needs and never waits; a failure here loses nothing.
  if (LowOnSpace(mPath)) sqlite3_wal_checkpoint_v2(mDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return true;
}

bool IndexDb::close(bool succeeded, std::string* error) {
  sqlite3_finalize(mPut);
  sqlite3_finalize(mRemove);
  sqlite3_finalize(mClearFrames);
  sqlite3_finalize(mHasFrames);
  sqlite3_finalize(mRowId);
  sqlite3_finalize(mRemoveFrames);
  sqlite3_finalize(mPutFrame);
  mPut = nullptr;
  mRemove = nullptr;
  mClearFrames = nullptr;
  mHasFrames = nullptr;
  mRowId = nullptr;
  mRemoveFrames = nullptr;
  mPutFrame = nullptr;
  bool closed = true;
  if (mDb != nullptr && mWritable) {
    if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    mInTransaction = false;
    mPending = 0;
    // A checkpoint waits for readers (with the busy timeout) but never refuses them.
    sqlite3_busy_timeout(mDb, kFinalCheckpointWaitMs);
    const int rc = sqlite3_wal_checkpoint_v2(mDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && (rc & 0xff) != SQLITE_BUSY) {
      *error = "cannot empty the -wal file, which keeps what was saved: " +
               WriteFailureCause(mPath, sqlite3_system_errno(mDb), sqlite3_extended_errcode(mDb), sqlite3_errmsg(mDb));
    }
    if (!succeeded) sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    std::string closeError;
    closed = CloseConnection(&mDb, &closeError);
    if (!closed) *error = closeError;
  }
  // A file refused after a look through SQLite: closed as it was found, nothing checkpointed.
  if (!CloseConnection(&mDb, error)) closed = false;
  if (mLockFd >= 0) ::close(mLockFd);
  mLockFd = -1;
  return closed;
}
