// The index's schema steps against the first schema as it shipped, how a version-1 index is
// known, and the text handed to SQLite for a file name.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "index_connection.h"
#include "index_file.h"
#include "index_schema.h"

namespace {

// A connection to a new database in memory, closed (and checked) at the end of the scope.
class MemoryDb {
 public:
  // EXPECT rather than ASSERT, since gtest's fatal checks return from the function and cannot be
  // used in a constructor or destructor.
  MemoryDb() {
    std::string error;
    EXPECT_TRUE(OpenConnection(":memory:", SQLITE_OPEN_READWRITE, 0, &mDb, &error)) << error;
  }
  ~MemoryDb() {
    std::string error;
    EXPECT_TRUE(CloseConnection(&mDb, &error)) << error;
  }
  sqlite3* get() const { return mDb; }
  // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes on
  // with its next line.
  void exec(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(Exec(mDb, sql.c_str(), &error)) << error << " in " << sql;
  }
  // One line per schema entry, its SQL text included, sorted by name so that two databases compare
  // equal whatever order their entries were made in.
  std::vector<std::string> schema() const {
    std::vector<std::string> rows;
    std::string error;
    sqlite3_stmt* statement = Prepare(
        mDb, "SELECT type || ' ' || name || ' ' || tbl_name || ': ' || sql FROM sqlite_schema ORDER BY name", &error);
    EXPECT_NE(statement, nullptr) << error;
    // A failed prepare has already been reported; the null test then skips the loop, and
    // sqlite3_finalize does nothing on null.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* mDb = nullptr;
};

// The path is a macro set outside the code. An unreadable file is recorded as a failure and the
// text read so far, possibly none, is still returned.
std::string Version1Script() {
  std::ifstream in(ID3SCAN_V1_SCHEMA);
  EXPECT_TRUE(in.good()) << "cannot read " << ID3SCAN_V1_SCHEMA;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IndexSchema, FirstStepIsTheSchemaVersion1Shipped) {
  MemoryDb shipped;
  shipped.exec(Version1Script());
  MemoryDb stepped;
  stepped.exec(kMigrations[0]);
  // Adds a row, which sqlite_schema does not show, so the comparison below is unaffected. It does
  // prove that the step made a schema_version table taking a single value.
  stepped.exec("INSERT INTO schema_version VALUES (1)");
  EXPECT_EQ(stepped.schema(), shipped.schema());
  // Two empty lists would also compare equal; this rules that out.
  ASSERT_FALSE(shipped.schema().empty());
}

struct Version1Case {
  const char* name;
  const char* change;  // run on a version-1 index
  // The value IsVersion1Index must return: 1 when recognised, 0 when not.
  int known;
};

// Additions beside the index's own tables do not matter, but a change to those tables or to the
// version row does. A second row holding the same 1 is refused too, so the number of rows counts
// as well as the value.
const Version1Case kVersion1Cases[] = {
    {"as shipped", "", 1},
    {"a table of the user's beside", "CREATE TABLE mine (x); CREATE INDEX files_by_album ON files (album)", 1},
    {"version 2 in the table", "UPDATE schema_version SET version = 2", 0},
    {"version not a number", "UPDATE schema_version SET version = 'one'", 0},
    {"two version rows", "INSERT INTO schema_version VALUES (1)", 0},
    {"no version row", "DELETE FROM schema_version", 0},
    {"a column more", "ALTER TABLE files ADD COLUMN extra", 0},
    {"its index dropped", "DROP INDEX files_in_walk_order", 0},
};

TEST(IndexSchema, Version1IsKnownByItsExactTablesAndRow) {
  for (const auto& c : kVersion1Cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case, so that one change cannot carry over into the next.
    MemoryDb db;
    db.exec(Version1Script());
    db.exec(c.change);
    std::string error;
    EXPECT_EQ(IsVersion1Index(db.get(), &error), c.known) << error;
  }
}

TEST(IndexSchema, EveryStepRunsOnTheOneBefore) {
  MemoryDb db;
  // All steps run in array order on one connection, so a step may rely on the tables its
  // predecessors made.
  for (const char* step : kMigrations) db.exec(step);
  std::string error;
  // table_xinfo also lists generated columns, which the plain table_info leaves out.
  sqlite3_stmt* statement =
      Prepare(db.get(), "SELECT hidden FROM pragma_table_xinfo('files') WHERE name = :name", &error);
  ASSERT_NE(statement, nullptr) << error;
  const std::string name = kWalkKeyColumn;  // bound without a copy: to outlive the step
  BindText(statement, ParameterIndex(statement, "name"), name);
  // Without a column of that name the step would give SQLITE_DONE and there would be no row to
  // read.
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 2);  // a virtual generated column
  sqlite3_finalize(statement);
  // Preparing is enough: SQLite resolves column names then, so a listed column that no step
  // created fails here even though the table has no rows.
  for (const char* column : kFileColumns) {
    statement = Prepare(db.get(), std::string("SELECT ") + column + " FROM files", &error);
    EXPECT_NE(statement, nullptr) << error;
    sqlite3_finalize(statement);
  }
}

struct UriCase {
  const char* name;
  std::string path;
  std::string uri;
};

const UriCase kUriCases[] = {
    {"absolute", "/m/index.db", "file:///m/index.db?immutable=1"},
    {"relative", "index.db", "file:index.db?immutable=1"},
    {"query and fragment marks", "/m/a?b#c%d.db", "file:///m/a%3Fb%23c%25d.db?immutable=1"},
    {"two slashes first: no host", "//m/x.db", "file:////m/x.db?immutable=1"},
    {"space and UTF-8", "/m/\xc3\xa9 x", "file:///m/%C3%A9%20x?immutable=1"},
    {"bytes that are not UTF-8", std::string("/m/\xff\x01", 5), "file:///m/%FF%01?immutable=1"},
};

TEST(IndexConnection, FileUriEscapesWhatAUriWouldRead) {
  for (const auto& c : kUriCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileUri(c.path, "immutable=1"), c.uri);
  }
}

TEST(IndexConnection, FileUriOpensTheFileNamed) {
  // A writable array, because mkdtemp puts the real name over the X's.
  char folder[] = "/tmp/index-uri-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/a?b#c%d \xc3\xa9.db";
  sqlite3* db = nullptr;
  std::string error;
  ASSERT_TRUE(OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0, &db, &error)) << error;
  EXPECT_TRUE(Exec(db, "CREATE TABLE here (x)", &error)) << error;
  EXPECT_TRUE(CloseConnection(&db, &error)) << error;
  // No SQLITE_OPEN_CREATE this time: a wrongly escaped name would have to fail instead of quietly
  // making another file.
  ASSERT_TRUE(OpenConnection(FileUri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0, &db, &error))
      << error;
  // The table made through the plain path is found through the URI, so both name the same file.
  EXPECT_TRUE(Exec(db, "SELECT x FROM here", &error)) << error;
  EXPECT_TRUE(CloseConnection(&db, &error)) << error;
  EXPECT_EQ(unlink(path.c_str()), 0);
  // rmdir removes only an empty folder, so this also checks that nothing else was left in it.
  EXPECT_EQ(rmdir(folder), 0);
}

struct CauseCase {
  const char* name;
  int systemErrno;
  int sqliteCode;
  const char* cause;
};

// Either code alone is enough to report a full device. The message passed in is the same for every
// row, so only the last row, whose codes match no special cause, gets it back.
const CauseCase kCauseCases[] = {
    {"no space, as the system says", ENOSPC, SQLITE_IOERR_WRITE, "no space left on the device"},
    {"no space, as SQLite says", 0, SQLITE_FULL, "no space left on the device"},
    {"read-only file system", EROFS, SQLITE_IOERR_WRITE, "read-only file system"},
    {"anything else: SQLite's message", EIO, SQLITE_IOERR_WRITE, "disk I/O error"},
};

TEST(IndexFile, WriteFailureCauseNamesIt) {
  for (const auto& c : kCauseCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteFailureCause("/nonexistent/index.db", c.systemErrno, c.sqliteCode, "disk I/O error"), c.cause);
  }
}

}  // namespace
