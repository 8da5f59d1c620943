// The index database of id3scan --db: one row per file, in SQLite (schema in index_schema.cpp).
#pragma once

#include <sys/types.h>  // mode_t

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index_cursor.h"
#include "index_schema.h"

struct sqlite3;
struct sqlite3_stmt;
enum class IndexFileKind;

// A file's row as its read left it. Text is valid UTF-8.
struct FileRecord {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  int version = 0;
  bool hasField[kFieldCount] = {};
  std::string fields[kFieldCount];
  bool hasPicture = false;
  std::string mime;
  int64_t pictureSize = 0;
  bool hasAudio = false;
  bool hasDuration = false;  // with the audio: its duration and bitrate are known
  int64_t durationMs = 0;
  int64_t bitrateKbps = 0;
  int64_t sampleRate = 0;
  int64_t channels = 0;
  std::string warnings;  // a JSON array
  bool hasLegacyPage = false;
  std::string legacyPage;
  double legacyConfidence = 0;
  // The frames table's rows of the file: one value of a text-bearing frame each. "" for a
  // description or language the frame has not.
  struct FrameRow {
    std::string id, description, language, value;
  };
  std::vector<FrameRow> frames;
  size_t frameCount = 0;  // frames[0, frameCount) are this file's; the rest keep their capacity
};

// A database opened for one scan. open() takes the scan lock (an flock on the file: only one scan
// writes a database at a time; queries from other programs are not held up), then looks before it
// writes: a file that is not an SQLite database, an SQLite database without our application id (but
// for an index of schema version 1, which is migrated), an index of a newer schema, and a file, a
// -wal or -shm file or a folder that cannot be written are refused, each left as it was. A new index
// is made whole under a temporary name and then put in place, so that readers find no file or a
// complete one. Rows are written in transactions; commit() ends one. Everything written before the
// last commit survives the process being killed; the open transaction is lost as a whole.
class IndexDb {
 public:
  IndexDb() = default;
  IndexDb(const IndexDb&) = delete;
  IndexDb& operator=(const IndexDb&) = delete;
  // close(false) if close() was not called.
  ~IndexDb();

  // Opens (creating it when missing) the database at path, waiting up to waitSeconds for another
  // scan of it to end. Returns true, or false with a one-line reason in *error.
  bool open(const std::string& path, unsigned waitSeconds, std::string* error);
  // A new cursor over the stored rows, on a connection of its own; null with *error when it cannot
  // be had. May be called from any thread; each cursor is for one thread at a time, and all are to
  // be destroyed before close().
  std::unique_ptr<IndexCursor> openCursor(std::string* error) const;

  // The schema version open() migrated the index from, or 0 when it did not migrate it.
  int migratedFrom() const { return mMigratedFrom; }

  // Whether the index has no row at all (a first scan), or *error.
  bool empty(bool* isEmpty, std::string* error);

  // Writes the row of the file at path (the path's bytes) and its frames' rows, adding them or
  // replacing those there; *changed is false when this scan (scannedNs) had already written it.
  bool put(const std::string& path, const FileRecord& record, int64_t scannedNs, bool* changed);
  // Removes the row whose walk key is key, and its frames' rows, if there is one; *removed says
  // whether there was.
  bool remove(const std::string& key, bool* removed);
  // Commits the open transaction, if any.
  bool commit();
  // Rows written in the open transaction.
  uint64_t pending() const { return mPending; }
  // Why the last call failed: what could not be done and the cause ("cannot commit: no space left
  // on the device").
  const std::string& error() const { return mError; }

  // Rolls back the open transaction, moves the committed pages into the file and empties its -wal
  // (where the disk allows), closes the database and then the lock. After a scan that succeeded
  // the -wal (empty) and -shm files stay: removing them takes an exclusive lock that would refuse
  // readers opening the database meanwhile. After one that failed they are removed when no other
  // program has the database open. Returns false with *error when the close failed (a note that
  // the -wal could not be emptied is in *error too, without making the close fail).
  bool close(bool succeeded, std::string* error);

 private:
  int create(bool replace, mode_t mode, std::string* error);
  bool openIndex(IndexFileKind kind, std::string* error);
  bool migrate(int from, std::string* error);
  bool begin();
  bool fail(const char* what);

  std::string mPath;
  unsigned mWaitSeconds = 0;
  int mLockFd = -1;
  sqlite3* mDb = nullptr;
  sqlite3_stmt* mPut = nullptr;
  int mPutIndex[kFileColumnCount] = {};
  sqlite3_stmt* mRemove = nullptr;
  int mRemoveIndex = 0;
  sqlite3_stmt* mClearFrames = nullptr;   // of one file, by its id
  sqlite3_stmt* mHasFrames = nullptr;
  sqlite3_stmt* mRowId = nullptr;         // a row's id by its walk key
  std::string mKey;
  sqlite3_stmt* mRemoveFrames = nullptr;  // of one file, by its walk key
  sqlite3_stmt* mPutFrame = nullptr;
  int mPutFrameIndex[kFrameColumnCount] = {};
  int mMigratedFrom = 0;
  bool mWritable = false;  // known to be ours and writable: close() may checkpoint
  bool mInTransaction = false;
  uint64_t mPending = 0;
  std::string mError;
};
