// The index database of id3scan --db: one row per file, in SQLite (schema in index_schema.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The columns of tag text, in the order of the table; each is also the key the library gives it.
constexpr size_t kFieldCount = 9;
extern const char* const kFieldColumns[kFieldCount];

// What a scan needs to know of a stored row to tell whether its file changed.
struct StoredFile {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  int64_t scannedNs = 0;
};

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
};

class IndexDb;

// The stored rows of a part of the index, in walk order, on a connection of its own: each thread
// that reads rows has one, while the writer's connection commits on another. Made by
// IndexDb::openCursor. Reads from one seek() to release() are one read transaction.
class IndexCursor {
 public:
  IndexCursor(const IndexCursor&) = delete;
  IndexCursor& operator=(const IndexCursor&) = delete;
  ~IndexCursor();

  // Starts over before the first row whose walk key is in [low, high).
  bool seek(const std::string& low, const std::string& high);
  // Writes the next row's walk key and stored state; false at the end of the range or on an error
  // (then error() says what).
  bool next(std::string* key, StoredFile* stored);
  // Ends the read transaction, so that the writer's commits can be checkpointed; the next seek()
  // starts a new one.
  void release();
  const std::string& error() const { return mError; }

 private:
  friend class IndexDb;
  IndexCursor() = default;
  bool open(const std::string& path, unsigned waitSeconds, std::string* error);

  sqlite3* mDb = nullptr;
  sqlite3_stmt* mRange = nullptr;
  std::string mLow;
  std::string mHigh;
  std::string mError;
};

// A database opened for one scan. open() takes the scan lock (an flock on the file: only one scan
// writes a database at a time; queries from other programs are not held up), refuses a file that
// is not an SQLite database, an SQLite database that is not an index and an index of a newer
// schema (leaving each as it was), creates or migrates the tables and turns on WAL mode. Rows are
// written in transactions; commit() ends one. Everything written before the last commit survives
// the process being killed; the open transaction is lost as a whole.
class IndexDb {
 public:
  IndexDb() = default;
  IndexDb(const IndexDb&) = delete;
  IndexDb& operator=(const IndexDb&) = delete;
  // Closes the database, then the lock: closing the lock's descriptor first would drop SQLite's own
  // locks on the file (POSIX locks go with any descriptor of the file closed).
  ~IndexDb();

  // Opens (creating it when missing) the database at path, waiting up to waitSeconds for another
  // scan of it to end. Returns true, or false with a one-line reason in *error.
  bool open(const std::string& path, unsigned waitSeconds, std::string* error);
  // A new cursor over the stored rows, on a connection of its own; null with *error when it cannot
  // be had. May be called from any thread; each cursor is for one thread at a time, and all are to
  // be destroyed before this object.
  std::unique_ptr<IndexCursor> openCursor(std::string* error) const;

  // Whether the index has no row at all (a first scan), or *error.
  bool empty(bool* isEmpty, std::string* error);

  // Writes the row of the file at path (the path's bytes), adding it or replacing the one there.
  bool put(const std::string& path, const FileRecord& record, int64_t scannedNs);
  // Removes the row whose walk key is key, if there is one; *removed says whether there was.
  bool remove(const std::string& key, bool* removed);
  // Commits the open transaction, if any.
  bool commit();
  // Rows written in the open transaction.
  uint64_t pending() const { return mPending; }
  // Why the last call failed.
  const std::string& error() const { return mError; }

 private:
  bool check(std::string* error);
  bool migrate(int from, std::string* error);
  bool begin();
  bool fail(const char* what);

  std::string mPath;
  unsigned mWaitSeconds = 0;
  int mLockFd = -1;
  sqlite3* mDb = nullptr;
  sqlite3_stmt* mPut = nullptr;
  sqlite3_stmt* mRemove = nullptr;
  bool mInTransaction = false;
  uint64_t mPending = 0;
  std::string mError;
};
