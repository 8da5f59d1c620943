#include "index_connection.h"

#include <sqlite3.h>

bool OpenConnection(const std::string& path, int flags, unsigned waitSeconds, sqlite3** db, std::string* error) {
  const int rc = sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = *db != nullptr ? sqlite3_errmsg(*db) : sqlite3_errstr(rc);
    CloseConnection(db, error);  // keeps the first error; a connection that failed to open holds no statement
    *db = nullptr;
    return false;
  }
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_timeout(*db, static_cast<int>(waitSeconds * 1000));
  sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return true;
}

bool CloseConnection(sqlite3** db, std::string* error) {
  if (*db == nullptr) return true;
  const int rc = sqlite3_close(*db);
  if (rc == SQLITE_OK) {
    *db = nullptr;
    return true;
  }
  // Only a statement left unfinalized keeps a connection open: a fault here, not in the file.
  if (error->empty()) *error = std::string("cannot close: ") + sqlite3_errmsg(*db);
  return false;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  *error = sqlite3_errmsg(db);
  return false;
}

sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql, std::string* error) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) == SQLITE_OK)
    return statement;
  *error = sqlite3_errmsg(db);
  return nullptr;
}

int ParameterIndex(sqlite3_stmt* statement, const char* name) {
  return sqlite3_bind_parameter_index(statement, (std::string(":") + name).c_str());
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* statement, int index, const std::string& bytes) {
  // A zero-length blob would bind as NULL with a null pointer; "" gives a real one.
  sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

std::string FileUri(const std::string& path, const char* query) {
  static const char kHex[] = "0123456789ABCDEF";
  // An absolute path after an empty authority ("file://" + "/x"), so that "//x" is no host name.
  std::string uri = !path.empty() && path[0] == '/' ? "file://" : "file:";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '.' || c == '-' || c == '_' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  uri.push_back('?');
  uri.append(query);
  return uri;
}
