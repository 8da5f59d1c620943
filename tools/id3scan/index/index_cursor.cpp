#include "index_cursor.h"

#include <sqlite3.h>

#include "index_connection.h"
#include "index_schema.h"

namespace {

// Each cursor's page cache: it reads a short range per seek, so the inner pages of the trees are
// what it reuses.
constexpr int kCursorCacheKiB = 256;

std::string RangeSql() {
  const std::string key = kWalkKeyColumn;
  return "SELECT " + key + ", " + kFileColumns[kSizeColumn] + ", " + kFileColumns[kMtimeColumn] + ", " +
         kFileColumns[kScannedColumn] + " FROM files WHERE " + key + " >= :low AND " + key + " < :high ORDER BY " + key;
}

}  // namespace

IndexCursor::~IndexCursor() {
  std::string ignored;  // the owner calls close() to hear of a failure
  close(&ignored);
}

bool IndexCursor::open(const std::string& path, unsigned waitSeconds, std::string* error) {
  if (!OpenConnection(path, SQLITE_OPEN_READWRITE, waitSeconds, &mDb, error)) return false;
  const std::string settings = "PRAGMA query_only = ON; PRAGMA cache_size = -" + std::to_string(kCursorCacheKiB);
  if (!Exec(mDb, settings.c_str(), error)) return false;
  mRange = Prepare(mDb, RangeSql(), error);
  if (mRange == nullptr) return false;
  mLowIndex = ParameterIndex(mRange, "low");
  mHighIndex = ParameterIndex(mRange, "high");
  return true;
}

bool IndexCursor::seek(const std::string& low, const std::string& high) {
  sqlite3_reset(mRange);
  // Bound without a copy: the statement reads them while it steps.
  mLow = low;
  mHigh = high;
  BindBlob(mRange, mLowIndex, mLow);
  BindBlob(mRange, mHighIndex, mHigh);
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

bool IndexCursor::close(std::string* error) {
  sqlite3_finalize(mRange);
  mRange = nullptr;
  return CloseConnection(&mDb, error);
}
