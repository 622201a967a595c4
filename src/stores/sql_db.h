// SqlDb: one SQLite connection with a cache of prepared statements, keyed by
// statement text (every statement binds its values, so the texts are fixed).
// Not thread-safe: the owning store serialises every call under its own mutex.
// Owns the connection and the cached statements.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class SqlDb {
 public:
  SqlDb() = default;
  ~SqlDb();
  SqlDb(const SqlDb&) = delete;
  SqlDb& operator=(const SqlDb&) = delete;

  // Opens (creating) the file, which is made its owner's alone first
  // (sqlite_private_files). With fast set, a write-ahead journal and
  // synchronous=NORMAL: a commit survives a crash of the process, and only a
  // power loss may drop the last commits. 0, or -1 with *error_text set.
  int Open(const char* path, bool fast, std::string* error_text);
  // 0, or -1 when SQLite refuses (the connection stays).
  int Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Handle() const { return db_; }

  // Runs statement texts without values. 0, or -1.
  int Exec(const char* sql);
  // The cached statement of the text, reset and unbound; null on a prepare
  // error.
  sqlite3_stmt* Prepare(const char* sql);
  // Drops every cached statement (before a schema change by text).
  void ClearCache();
  // Frees the connection's cached pages no statement holds (they are read
  // from the file again when needed). 0, or -1 when not open.
  int ReleaseMemory();
  const char* ErrorText() const;

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// One use of a cached statement: binds by position (from 1), steps, and resets
// the statement when it goes out of scope.
class SqlStmt {
 public:
  SqlStmt(SqlDb* db, const char* sql);
  ~SqlStmt();
  SqlStmt(const SqlStmt&) = delete;
  SqlStmt& operator=(const SqlStmt&) = delete;

  bool ok() const { return stmt_ != nullptr && bind_ok_; }
  SqlStmt& Int(int64_t v);
  SqlStmt& Double(double v);
  // A null text binds the empty text (the store never writes NULL texts).
  SqlStmt& Text(const char* v);
  SqlStmt& Text(const char* v, size_t len);
  SqlStmt& Blob(const void* data, size_t len);
  SqlStmt& Null();

  // Runs a statement that returns no rows: 0, or -1.
  int Run();
  // Next row: 1 a row, 0 done, -1 error.
  int Step();

  // Columns of the current row by name (-1 when the statement has none).
  int Column(const char* name) const;
  bool IsNull(int col) const;
  int64_t GetInt(int col) const;
  double GetDouble(int col) const;
  // Text of the column ("" for NULL); the bytes stay valid until the next step.
  const char* GetText(int col) const;
  const void* GetBlob(int col) const;
  int GetBytes(int col) const;
  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
  bool bind_ok_ = true;
};
