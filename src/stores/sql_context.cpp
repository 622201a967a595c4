// Lock order: the caller's device-list and group-tree locks, then the store
// mutex.
#include "stores/sql_context.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "stores/internal/sql_migrate.h"
#include "stores/internal/sql_schema.h"
#include "stores/internal/stores_log.h"

namespace {

// SQLite's limit on a full path; the write-ahead journal adds "-wal".
constexpr size_t kSqlitePathMax = 512;
constexpr size_t kWalSuffixLen = 4;

struct QueryContext {
  void* first;
  void* second;
  void* third;
  IPCSqlRowCallback callback;
};

int query_row(void* user, int count, char** values, char** names) {
  QueryContext* q = static_cast<QueryContext*>(user);
  return q->callback(q->first, q->second, q->third, count, values, names);
}

}  // namespace

IPCSqlContext::IPCSqlContext() = default;

IPCSqlContext::~IPCSqlContext() {
  db_.Close();
  if (store_mutex_ != nullptr) sem_close(&store_mutex_);
}

int IPCSqlContext::SetAppContext(IPCSqlOwner owner) {
  owner_ = std::move(owner);
  return 0;
}

int IPCSqlContext::Open(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    last_error_ = "no database path";
    return -1;
  }
  // A path SQLite cannot use fails here: never a database at a shortened path.
  if (strlen(path) + kWalSuffixLen >= kSqlitePathMax) {
    last_error_ = "database path too long";
    stores_log_error("IPCAppContext:: can't open database: %s\n", last_error_.c_str());
    return -1;
  }
  // Opened without the fast settings first: a newer file keeps its journal
  // mode.
  if (db_.Open(path, false, &last_error_) != 0) {
    stores_log_error("IPCAppContext:: can't open database: %s\n", last_error_.c_str());
    return -1;
  }
  const int32_t version = ReadVersion();
  if (version <= kDevDbVersion) {
    db_.Exec("PRAGMA journal_mode=WAL");
    db_.Exec("PRAGMA synchronous=NORMAL");
  }
  // A new file is made as the process's first new file was (see
  // DevDbMigration): the same schema, without replaying every step.
  const bool new_file = version == 0 && IsEmpty();
  const bool made = new_file && DevDbMigration(this).CreateLikeFirstNewFile() == 0;
  if (!made && CreateTables() != 0) {
    last_error_ = db_.ErrorText();
    stores_log_error("IPCAppContext:: can't create the tables of the database: %s\n", last_error_.c_str());
    db_.Close();
    return -1;
  }
  if (store_mutex_ == nullptr && sem_create_mutex(&store_mutex_) != 0) {
    last_error_ = "no store mutex";
    db_.Close();
    return -1;
  }
  Migrate();
  if (new_file && !made) DevDbMigration(this).KeepNewFileSchema();
  last_error_.clear();
  return 0;
}

bool IPCSqlContext::IsEmpty() {
  SqlStmt st(&db_, "SELECT COUNT(*) FROM sqlite_master");
  return st.Step() == 1 && st.GetInt(0) == 0;
}

int IPCSqlContext::CreateTables() {
  for (const char* sql : kDevDbMessageTables) {
    if (db_.Exec(sql) != 0) return -1;
  }
  for (const char* sql : kDevDbTables) {
    if (db_.Exec(sql) != 0) return -1;
  }
  return 0;
}

int IPCSqlContext::Close() {
  if (db_.Close() != 0) return -1;
  if (store_mutex_ != nullptr) sem_close(&store_mutex_);
  return 0;
}

int32_t IPCSqlContext::ReadVersion() {
  SqlStmt st(&db_, "PRAGMA user_version");
  return st.Step() == 1 ? static_cast<int32_t>(st.GetInt(0)) : 0;
}

int32_t IPCSqlContext::GetSchemaVersion() {
  if (!db_.IsOpen() || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  return ReadVersion();
}

int IPCSqlContext::Query(void* first, void* second, const char* sql, IPCSqlRowCallback callback, void* third) {
  if (sql == nullptr || !db_.IsOpen() || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  QueryContext q{first, second, third, callback};
  const int rc = sqlite3_exec(db_.Handle(), sql, callback != nullptr ? query_row : nullptr, &q, nullptr);
  return rc == SQLITE_OK ? 0 : -1;
}

void IPCSqlContext::Begin() { db_.Exec("begin"); }

void IPCSqlContext::Commit() { db_.Exec("commit"); }
