/*
 * Wraps one SQLite connection so that each statement text is prepared once and then reused. SqlDb
 * owns the connection and a map from text to prepared statement; SqlStmt borrows one entry, binds
 * values from left to right, steps, and resets it at the end. A failed prepare or bind is
 * remembered and makes Run or Step return -1. The same text yields the same statement, so two live
 * SqlStmt objects on one text would disturb each other, and none may be alive when the cache is
 * cleared.
 */
#include "stores/sql_db.h"

#include <sqlite3.h>

#include <cstring>

#include "devicemodel/hv_sqlite.h"
#include "platform/result.h"

SqlDb::~SqlDb() {
  ClearCache();
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

// Opens only once: a second call without a successful Close is refused and the present connection
// stays.
int SqlDb::Open(const char* path, bool fast, std::string* error_text) {
  if (db_ != nullptr || path == nullptr) return -1;
  // The device database holds credentials and tokens: its owner's alone.
  if (sqlite_private_files(path) != 0) {
    // A link or anything but a regular file at its name, among others.
    if (error_text != nullptr)
      *error_text = std::string("the file cannot be made private: ") + plat::LastErrorText().text;
    return -1;
  }
  sqlite3* db = nullptr;
  // NOFOLLOW: a link planted at the database's name is refused, never written through.
  const int rc = sqlite3_open_v2(
      path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the message must be read
    // before that handle is closed. Closing a null one does nothing.
    if (error_text != nullptr) *error_text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return -1;
  }
  // Set only after success, so a failed Open leaves the object closed and it can be tried again.
  db_ = db;
  // A lock held by another connection is waited for up to five seconds before a statement fails as
  // busy.
  sqlite3_busy_timeout(db_, 5000);
  if (fast) {
    // A read-only or foreign file may refuse WAL; it then keeps its journal.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  return 0;
}

int SqlDb::Close() {
  if (db_ == nullptr) return 0;
  // sqlite3_close refuses while prepared statements exist, so the cache goes first. If it still
  // refuses, db_ is kept and later calls prepare their statements anew.
  ClearCache();
  if (sqlite3_close(db_) != SQLITE_OK) return -1;
  db_ = nullptr;
  return 0;
}

int SqlDb::Exec(const char* sql) {
  if (db_ == nullptr || sql == nullptr) return -1;
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

sqlite3_stmt* SqlDb::Prepare(const char* sql) {
  if (db_ == nullptr || sql == nullptr) return nullptr;
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    // Reset must come first, as a statement in mid-walk cannot be bound; clearing the values keeps
    // a forgotten bind from reusing the last caller's.
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  cache_.emplace(sql, stmt);
  return stmt;
}

void SqlDb::ClearCache() {
  for (auto& kv : cache_) sqlite3_finalize(kv.second);
  cache_.clear();
}

int SqlDb::ReleaseMemory() {
  if (db_ == nullptr) return -1;
  return sqlite3_db_release_memory(db_) == SQLITE_OK ? 0 : -1;
}

const char* SqlDb::ErrorText() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "not open"; }

// ------------------------------------------------------------------ SqlStmt

SqlStmt::SqlStmt(SqlDb* db, const char* sql) : stmt_(db != nullptr ? db->Prepare(sql) : nullptr) {}

// Only resets, which ends the read and lets its locks go; the cache still owns the statement and
// finalizes it.
SqlStmt::~SqlStmt() {
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

// The position moves on even when a bind fails, and the failure sticks, so chained calls need one
// check at the end.
SqlStmt& SqlStmt::Int(int64_t v) {
  if (stmt_ != nullptr && sqlite3_bind_int64(stmt_, next_++, v) != SQLITE_OK) bind_ok_ = false;
  return *this;
}

SqlStmt& SqlStmt::Double(double v) {
  if (stmt_ != nullptr && sqlite3_bind_double(stmt_, next_++, v) != SQLITE_OK) bind_ok_ = false;
  return *this;
}

SqlStmt& SqlStmt::Text(const char* v) { return Text(v != nullptr ? v : "", v != nullptr ? strlen(v) : 0); }

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary's c_str() may be
// passed.
SqlStmt& SqlStmt::Text(const char* v, size_t len) {
  if (stmt_ != nullptr &&
      sqlite3_bind_text(stmt_, next_++, v != nullptr ? v : "", static_cast<int>(len), SQLITE_TRANSIENT) != SQLITE_OK) {
    bind_ok_ = false;
  }
  return *this;
}

// SQLite binds NULL for a null pointer whatever the length, hence the non-null "" when len is 0.
SqlStmt& SqlStmt::Blob(const void* data, size_t len) {
  // A zero-length blob is an empty blob, not NULL.
  if (stmt_ != nullptr &&
      sqlite3_bind_blob(stmt_, next_++, len > 0 ? data : "", static_cast<int>(len), SQLITE_TRANSIENT) != SQLITE_OK) {
    bind_ok_ = false;
  }
  return *this;
}

SqlStmt& SqlStmt::Null() {
  if (stmt_ != nullptr && sqlite3_bind_null(stmt_, next_++) != SQLITE_OK) bind_ok_ = false;
  return *this;
}

int SqlStmt::Run() {
  if (!ok()) return -1;
  int rc;
  // Rows are stepped over and dropped, so a statement that does return some still runs to its end.
  while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? 0 : -1;
}

int SqlStmt::Step() {
  if (!ok()) return -1;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return 1;
  return rc == SQLITE_DONE ? 0 : -1;
}

// Compares names exactly, case included, and the first match wins.
int SqlStmt::Column(const char* name) const {
  if (stmt_ == nullptr || name == nullptr) return -1;
  const int n = sqlite3_column_count(stmt_);
  for (int i = 0; i < n; ++i) {
    const char* c = sqlite3_column_name(stmt_, i);
    if (c != nullptr && strcmp(c, name) == 0) return i;
  }
  return -1;
}

// The getters take the -1 of a missing column, so st.GetInt(st.Column("X")) reads as 0, a text as
// "" and a blob as null with 0 bytes.
bool SqlStmt::IsNull(int col) const { return col < 0 || sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

int64_t SqlStmt::GetInt(int col) const { return col < 0 ? 0 : sqlite3_column_int64(stmt_, col); }

double SqlStmt::GetDouble(int col) const { return col < 0 ? 0.0 : sqlite3_column_double(stmt_, col); }

const char* SqlStmt::GetText(int col) const {
  if (col < 0) return "";
  const unsigned char* t = sqlite3_column_text(stmt_, col);
  return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

const void* SqlStmt::GetBlob(int col) const { return col < 0 ? nullptr : sqlite3_column_blob(stmt_, col); }

int SqlStmt::GetBytes(int col) const { return col < 0 ? 0 : sqlite3_column_bytes(stmt_, col); }
