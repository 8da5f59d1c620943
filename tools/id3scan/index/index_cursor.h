// Reading the stored rows of an index in walk order, on a connection of its own.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// What a scan needs to know of a stored row to tell whether its file changed.
struct StoredFile {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  int64_t scannedNs = 0;
};

// The stored rows of a part of the index, in walk order: each thread that reads rows has one, while
// the writer's connection commits on another. Made by IndexDb::openCursor. Reads from one seek()
// to release() are one read transaction.
class IndexCursor {
 public:
  IndexCursor(const IndexCursor&) = delete;
  IndexCursor& operator=(const IndexCursor&) = delete;
  // Closes the connection if close() was not called.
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
  // Closes the connection. Returns true, or false with the reason in *error.
  bool close(std::string* error);

 private:
  friend class IndexDb;
  IndexCursor() = default;
  bool open(const std::string& path, unsigned waitSeconds, std::string* error);

  sqlite3* mDb = nullptr;
  sqlite3_stmt* mRange = nullptr;
  int mLowIndex = 0;
  int mHighIndex = 0;
  std::string mLow;
  std::string mHigh;
  std::string mError;
};
