/*
 * Stores typed values in one SQLite table, a row per key with separate integer, text and blob
 * columns. Open makes the file private, configures the connection and creates the table. Single
 * reads go through ReadColumn and single writes through WriteOne; both take the instance's lock,
 * borrow a cached prepared statement, bind the key and step once. Array reads repeat the single
 * reads and so lock per key, while array writes hold the lock for one transaction and use
 * WriteLocked, which expects it held.
 */
#include "devicemodel/hv_sqlite.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/private_file.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_BASE;
// Another connection holding the file (a second program instance, a backup
// tool) is waited for this long before a statement fails.
constexpr int kBusyTimeout_ms = 2000;

// Every key and value is bound; the statement texts below are the only SQL.
const char* const kCreateSql =
    "CREATE TABLE IF NOT EXISTS HVNVRAM(HVKEY TEXT PRIMARY KEY, IntValue INTEGER, "
    "StringValue TEXT)";
// The create text leaves this column out, so a new table and one without the column both get it
// here. SQLite has no IF NOT EXISTS for columns: a repeat fails and changes nothing.
const char* const kAddBlobSql = "ALTER TABLE HVNVRAM ADD COLUMN BlobValue BLOB";

const char* const kSelectInt = "SELECT IntValue FROM HVNVRAM WHERE HVKEY = ?1";
const char* const kSelectString = "SELECT StringValue FROM HVNVRAM WHERE HVKEY = ?1";
const char* const kSelectBlob = "SELECT BlobValue FROM HVNVRAM WHERE HVKEY = ?1";

const char* const kInsertInt = "INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES(?1, ?2)";
const char* const kInsertString = "INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES(?1, ?2)";
const char* const kUpdateInt = "UPDATE HVNVRAM SET IntValue = ?2 WHERE HVKEY = ?1";
const char* const kUpdateString = "UPDATE HVNVRAM SET StringValue = ?2 WHERE HVKEY = ?1";
// The upsert touches one column of an existing row. With IntValue 5 and StringValue "a" stored,
// writing 7 leaves 7 and "a"; the REPLACE form below deletes the old row first and leaves 7 and
// NULL.
const char* const kUpsertInt =
    "INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES(?1, ?2) "
    "ON CONFLICT(HVKEY) DO UPDATE SET IntValue = excluded.IntValue";
const char* const kUpsertString =
    "INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES(?1, ?2) "
    "ON CONFLICT(HVKEY) DO UPDATE SET StringValue = excluded.StringValue";
const char* const kReplaceInt = "INSERT OR REPLACE INTO HVNVRAM(HVKEY, IntValue) VALUES(?1, ?2)";
const char* const kReplaceString = "INSERT OR REPLACE INTO HVNVRAM(HVKEY, StringValue) VALUES(?1, ?2)";
const char* const kReplaceBlob = "INSERT OR REPLACE INTO HVNVRAM(HVKEY, BlobValue) VALUES(?1, ?2)";

// The key itself, or a key below it: LIKE narrows, substr makes it exact and
// case-sensitive (LIKE alone ignores ASCII case).
const char* const kDeleteTree =
    "DELETE FROM HVNVRAM WHERE HVKEY = ?1 OR "
    "(HVKEY LIKE ?2 ESCAPE '\\' AND substr(HVKEY, 1, length(?3)) = ?3)";
// Keep this condition equal to the one in kDeleteTree, so that the count tells how many rows
// DeletePrefix would remove.
const char* const kCountTree =
    "SELECT COUNT(*) FROM HVNVRAM WHERE HVKEY = ?1 OR "
    "(HVKEY LIKE ?2 ESCAPE '\\' AND substr(HVKEY, 1, length(?3)) = ?3)";
const char* const kCountPrefix = "SELECT COUNT(*) FROM HVNVRAM WHERE HVKEY LIKE ?1 ESCAPE '\\'";
const char* const kCountMatching =
    "SELECT COUNT(*) FROM HVNVRAM WHERE HVKEY LIKE ?1 ESCAPE '\\' AND HVKEY LIKE ?2 ESCAPE '\\'";
// Byte for byte and case-sensitive, as the encrypted-key patterns match.
const char* const kSelectKeysMatching =
    "SELECT HVKEY FROM HVNVRAM WHERE substr(HVKEY, 1, length(?1)) = ?1 AND instr(HVKEY, ?2) > 0 "
    "ORDER BY HVKEY";

// Makes "%", "_" and the escape character itself literal in a LIKE pattern.
std::string kv_like_escape(const char* text) {
  // Example: "a_b%" becomes "a\_b\%". Use the result in LIKE patterns only; in an equality or
  // substr parameter the added backslashes would count as text.
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '%' || *p == '_' || *p == '\\') out.push_back('\\');
    out.push_back(*p);
  }
  return out;
}

}  // namespace

// The instance's prepared statements, kept for reuse by statement text (the
// texts are fixed: values are always bound). Used under the instance's lock.
struct HvSqlite::StmtCache {
  std::unordered_map<std::string, sqlite3_stmt*> stmts;
  void Clear() {
    // Must run while the connection is still open, because the statements belong to it.
    for (auto& kv : stmts) sqlite3_finalize(kv.second);
    stmts.clear();
  }
};

namespace {

// One use of a prepared statement: taken from the cache (prepared on first
// use) and reset, unbound, when the use ends.
class KvStatement {
 public:
  // A hit hands out the cached statement itself, so two live KvStatement objects with the same
  // text would disturb each other's bindings and position. Do not nest uses of one text.
  KvStatement(HvSqlite::StmtCache* cache, sqlite3* db, const char* sql) : cache_(cache) {
    auto it = cache_->stmts.find(sql);
    if (it != cache_->stmts.end()) {
      stmt_ = it->second;
      return;
    }
    // A failed prepare is not cached: get() returns null to the caller and the next use tries
    // again.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      return;
    }
    cache_->stmts.emplace(sql, stmt_);
  }
  ~KvStatement() {
    if (stmt_ != nullptr) {
      // The reset ends the statement's hold on the file and allows new bindings. Clearing drops
      // pointers to the caller's text, which may be freed right after this.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  KvStatement(const KvStatement&) = delete;
  KvStatement& operator=(const KvStatement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must outlive this
  // object. Callers declare temporary strings before the KvStatement, since locals are destroyed
  // in reverse order.
  bool BindText(int i, const char* text) { return sqlite3_bind_text(stmt_, i, text, -1, SQLITE_STATIC) == SQLITE_OK; }

 private:
  HvSqlite::StmtCache* cache_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Counts rows with a statement whose text parameters are given in order.
int kv_count(HvSqlite::StmtCache* cache, sqlite3* db, const char* sql, int32_t* count, const std::string* params,
             int n) {
  KvStatement st(cache, db, sql);
  if (!st.get()) return -1;
  for (int i = 0; i < n; ++i) {
    if (!st.BindText(i + 1, params[i].c_str())) return -1;
  }
  // COUNT(*) yields a row even when nothing matches, so a missing row means failure, not zero.
  if (sqlite3_step(st.get()) != SQLITE_ROW) return -1;
  *count = static_cast<int32_t>(sqlite3_column_int64(st.get(), 0));
  return 0;
}

}  // namespace

// A borrowed view of the value to bind: text and blob are not copied and must stay alive until the
// write has stepped.
struct HvSqlite::Value {
  enum Kind { kNull, kInt, kText, kBlob } kind = kNull;
  int64_t i = 0;
  const char* text = nullptr;
  const void* blob = nullptr;
  size_t len = 0;

  static Value Int(int64_t v) {
    Value x;
    x.kind = kInt;
    x.i = v;
    return x;
  }
  static Value Text(const char* v) {
    Value x;
    x.kind = kText;
    x.text = v;
    return x;
  }
  static Value Blob(const void* v, size_t n) {
    Value x;
    x.kind = kBlob;
    x.blob = v;
    x.len = n;
    return x;
  }
};

HvSqlite::HvSqlite() : cache_(new StmtCache) { sem_create_mutex(&lock_); }

HvSqlite::~HvSqlite() {
  Close();
  cache_->Clear();
  delete cache_;
  sem_close(&lock_);
}

int sqlite_private_files(const char* path) {
  if (path == nullptr || plat::private_file_make(path) != HV_PLAT_OK) return -1;
  // Side files left by an earlier run can hold row data too, so they are narrowed as well; the
  // first failure stops the open.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string side = std::string(path) + suffix;
    if (plat::private_file_narrow(side.c_str()) != HV_PLAT_OK) return -1;
  }
  return 0;
}

int HvSqlite::Open(const char* path) {
  // A second Open is refused, since overwriting db_ would lose the first connection.
  if (!path || db_ || !lock_) return -1;
  if (sqlite_private_files(path) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvSqlite Failed to make %s private\n", path);
    return -1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(path, &db) != SQLITE_OK) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvSqlite Failed to open %s: %s\n", path,
                 db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite can hand back a handle even when the open fails; it carries the error text and must
    // still be closed. When memory ran out it is null, and closing null does nothing.
    sqlite3_close(db);
    return -1;
  }
  sqlite3_busy_timeout(db, kBusyTimeout_ms);
  // A write-ahead journal with normal syncing: a commit survives a crash of the
  // program (only a power loss may drop the last commits), at a fraction of the
  // cost of a full sync per write.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  char* err = nullptr;
  if (sqlite3_exec(db, kCreateSql, nullptr, nullptr, &err) != SQLITE_OK) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvSqlite Failed to create table: %s\n", err ? err : "unknown");
    sqlite3_free(err);
    sqlite3_close(db);
    return -1;
  }
  // Set once the table exists, and before AddBlobColumn, which needs db_. The failures above leave
  // it null, so Open can be tried again.
  db_ = db;
  AddBlobColumn();  // fails once the column exists
  return 0;
}

int HvSqlite::Close() {
  if (!db_) return 0;
  // sqlite3_close refuses while prepared statements remain, so they are finalized first. If it
  // still fails, db_ is kept and Close can be called again.
  cache_->Clear();
  if (sqlite3_close(db_) != SQLITE_OK) return -1;
  db_ = nullptr;
  return 0;
}

int HvSqlite::AddBlobColumn() {
  if (!db_) return -1;
  return sqlite3_exec(db_, kAddBlobSql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

int HvSqlite::MigrateVersion() {
  if (!db_) return -1;
  int64_t version = 0;
  {
    // The inner block ends this statement, and with it the read, before the schema change and the
    // version write below.
    KvStatement st(cache_, db_, "PRAGMA user_version");
    if (!st.get() || sqlite3_step(st.get()) != SQLITE_ROW) return -1;
    version = sqlite3_column_int64(st.get(), 0);
  }
  if (version > 0) return 0;
  AddBlobColumn();
  return sqlite3_exec(db_, "PRAGMA user_version = 1", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

int HvSqlite::ExecLocked(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

int HvSqlite::DeletePrefix(const char* key) {
  if (!key) return -1;
  // For key "Dev1" the parameters are "Dev1", "Dev1/%" and "Dev1/". "Dev1/Name" passes both tests;
  // "Dev10" fails LIKE; "dev1/Name" passes LIKE but fails substr, so it stays. Matching no row
  // still gives 0.
  const std::string below = kv_like_escape(key) + "/%";
  const std::string literal = std::string(key) + "/";
  SemGuard guard(&lock_);
  if (!db_) return -1;
  KvStatement st(cache_, db_, kDeleteTree);
  if (!st.get() || !st.BindText(1, key) || !st.BindText(2, below.c_str()) || !st.BindText(3, literal.c_str()))
    return -1;
  return sqlite3_step(st.get()) == SQLITE_DONE ? 0 : -1;
}

int HvSqlite::DeleteBeginningWith(const char* prefix) {
  // Every key begins with an empty prefix, so it is refused rather than emptying the table.
  if (!prefix || !prefix[0]) return -1;
  SemGuard guard(&lock_);
  if (!db_) return -1;
  // Compared byte for byte: no character of the prefix acts as a wildcard.
  KvStatement st(cache_, db_, "DELETE FROM HVNVRAM WHERE substr(HVKEY, 1, length(?1)) = ?1");
  if (!st.get() || !st.BindText(1, prefix)) return -1;
  return sqlite3_step(st.get()) == SQLITE_DONE ? 0 : -1;
}

int HvSqlite::CountTree(int32_t* count, const char* key) {
  if (!count || !key) return -1;
  *count = 0;
  const std::string params[3] = {key, kv_like_escape(key) + "/%", std::string(key) + "/"};
  SemGuard guard(&lock_);
  if (!db_) return -1;
  return kv_count(cache_, db_, kCountTree, count, params, 3);
}

int HvSqlite::CountPrefix(int32_t* count, const char* prefix) {
  if (!count || !prefix) return -1;
  *count = 0;
  const std::string params[1] = {kv_like_escape(prefix) + "%"};
  SemGuard guard(&lock_);
  if (!db_) return -1;
  return kv_count(cache_, db_, kCountPrefix, count, params, 1);
}

int HvSqlite::CountMatching(int32_t* count, const char* a, const char* b) {
  if (!count || !a || !b) return -1;
  *count = 0;
  // The two texts may overlap and stand in either order: "ab" and "bc" both match "Dev/abc".
  const std::string params[2] = {"%" + kv_like_escape(a) + "%", "%" + kv_like_escape(b) + "%"};
  SemGuard guard(&lock_);
  if (!db_) return -1;
  return kv_count(cache_, db_, kCountMatching, count, params, 2);
}

int HvSqlite::ListKeysMatching(const char* prefix, const char* text, HvKeyVisitFn visit, void* user) {
  if (!prefix || !text || !visit) return -1;
  SemGuard guard(&lock_);
  if (!db_) return -1;
  KvStatement st(cache_, db_, kSelectKeysMatching);
  if (!st.get() || !st.BindText(1, prefix) || !st.BindText(2, text)) return -1;
  int step;
  // The last step code tells the end of the rows from an error midway, when visit has already seen
  // some keys. A key pointer is valid until the next step, so visit must copy what it keeps.
  while ((step = sqlite3_step(st.get())) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(st.get(), 0);
    if (key != nullptr) visit(reinterpret_cast<const char*>(key), user);
  }
  return step == SQLITE_DONE ? 0 : -1;
}

// take runs while the row is current and the lock is held, because column pointers die with the
// reset in KvStatement. st is destroyed before guard, so the reset happens under the lock too.
// Without a row take is not called and the caller's output stays untouched.
template <typename Take>
int HvSqlite::ReadColumn(const char* sql, const char* key, Take take) {
  if (!key) return -1;
  SemGuard guard(&lock_);
  if (!db_) return -1;
  KvStatement st(cache_, db_, sql);
  if (!st.get() || !st.BindText(1, key)) return -1;
  if (sqlite3_step(st.get()) != SQLITE_ROW) return -1;
  return take(st.get());
}

// Keeps the low 32 bits of the stored integer: 4294967301 (2^32 + 5) reads as 5.
int HvSqlite::GetInt(int32_t* value, const char* key) {
  if (!value) return -1;
  return ReadColumn(kSelectInt, key, [value](sqlite3_stmt* s) {
    *value = static_cast<int32_t>(sqlite3_column_int64(s, 0));
    return 0;
  });
}

int HvSqlite::GetInt64(int64_t* value, const char* key) {
  if (!value) return -1;
  return ReadColumn(kSelectInt, key, [value](sqlite3_stmt* s) {
    *value = sqlite3_column_int64(s, 0);
    return 0;
  });
}

// Reverses the cast made when writing: 18446744073709551615 is stored as -1 and comes back whole
// here.
int HvSqlite::GetUInt64(uint64_t* value, const char* key) {
  if (!value) return -1;
  return ReadColumn(kSelectInt, key, [value](sqlite3_stmt* s) {
    *value = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    return 0;
  });
}

int HvSqlite::GetString(char* out, size_t cap, const char* key) {
  if (!out || cap == 0) return -1;
  return ReadColumn(kSelectString, key, [out, cap](sqlite3_stmt* s) {
    const unsigned char* text = sqlite3_column_text(s, 0);
    const size_t n = static_cast<size_t>(sqlite3_column_bytes(s, 0));
    const int r = str_copy_bounded_n(out, cap, reinterpret_cast<const char*>(text), n);
    return r == 1 ? static_cast<int>(kHvSqliteCut) : 0;
  });
}

int HvSqlite::GetBlob(void* out, size_t cap, const char* key, size_t* len) {
  if (!out) return -1;
  return ReadColumn(kSelectBlob, key, [out, cap, len](sqlite3_stmt* s) {
    // The type is asked first, because NULL and a zero-length blob both give a null pointer. The
    // zero-length one succeeds with *len 0.
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) return -1;
    const void* blob = sqlite3_column_blob(s, 0);
    size_t n = static_cast<size_t>(sqlite3_column_bytes(s, 0));
    // A larger blob is cut without a separate result: 10 bytes with cap 4 give 0 and *len 4.
    if (n > cap) n = cap;
    if (n > 0) std::memcpy(out, blob, n);
    if (len) *len = n;
    return 0;
  });
}

int HvSqlite::WriteLocked(const char* sql, const char* key, const Value& value, bool need_change) {
  KvStatement st(cache_, db_, sql);
  if (!st.get() || !st.BindText(1, key)) return -1;
  int rc = SQLITE_OK;
  switch (value.kind) {
    case Value::kInt:
      rc = sqlite3_bind_int64(st.get(), 2, value.i);
      break;
    case Value::kText:
      rc = sqlite3_bind_text(st.get(), 2, value.text, -1, SQLITE_STATIC);
      break;
    case Value::kBlob:
      // A null pointer would bind SQL NULL, which GetBlob reports as absent; a non-null pointer
      // with length 0 stores a zero-length blob.
      rc = sqlite3_bind_blob64(st.get(), 2, value.len ? value.blob : "", value.len, SQLITE_STATIC);
      break;
    case Value::kNull:
      rc = sqlite3_bind_null(st.get(), 2);
      break;
  }
  if (rc != SQLITE_OK || sqlite3_step(st.get()) != SQLITE_DONE) return -1;
  // An UPDATE that matches no row still ends in SQLITE_DONE, so the change count reveals a missing
  // key. SQLite counts matched rows, so writing the value already stored passes.
  if (need_change && sqlite3_changes(db_) == 0) return -1;
  return 0;
}

int HvSqlite::WriteOne(const char* sql, const char* key, const Value& value, bool need_change) {
  // Binding a null text pointer would store NULL and report success, so it is refused here.
  if (!key || (value.kind == Value::kText && !value.text)) return -1;
  SemGuard guard(&lock_);
  if (!db_) return -1;
  return WriteLocked(sql, key, value, need_change);
}

int HvSqlite::InsertInt(int32_t v, const char* key) { return WriteOne(kInsertInt, key, Value::Int(v), false); }
int HvSqlite::InsertInt64(int64_t v, const char* key) { return WriteOne(kInsertInt, key, Value::Int(v), false); }
int HvSqlite::InsertUInt64(uint64_t v, const char* key) {
  return WriteOne(kInsertInt, key, Value::Int(static_cast<int64_t>(v)), false);
}
int HvSqlite::InsertString(const char* v, const char* key) {
  return WriteOne(kInsertString, key, Value::Text(v), false);
}
int HvSqlite::UpdateInt(int32_t v, const char* key) { return WriteOne(kUpdateInt, key, Value::Int(v), true); }
int HvSqlite::UpdateInt64(int64_t v, const char* key) { return WriteOne(kUpdateInt, key, Value::Int(v), true); }
int HvSqlite::UpdateUInt64(uint64_t v, const char* key) {
  return WriteOne(kUpdateInt, key, Value::Int(static_cast<int64_t>(v)), true);
}
int HvSqlite::UpdateString(const char* v, const char* key) {
  return WriteOne(kUpdateString, key, Value::Text(v), true);
}
int HvSqlite::SetInt(int32_t v, const char* key) { return WriteOne(kUpsertInt, key, Value::Int(v), false); }
int HvSqlite::SetInt64(int64_t v, const char* key) { return WriteOne(kUpsertInt, key, Value::Int(v), false); }
int HvSqlite::SetUInt64(uint64_t v, const char* key) {
  return WriteOne(kUpsertInt, key, Value::Int(static_cast<int64_t>(v)), false);
}
int HvSqlite::SetString(const char* v, const char* key) { return WriteOne(kUpsertString, key, Value::Text(v), false); }
int HvSqlite::SetBlob(const void* data, size_t len, const char* key) {
  if (!data && len > 0) return -1;
  return WriteOne(kReplaceBlob, key, Value::Blob(data, len), false);
}

// No separator goes between base and index: "Dev/Item", 3 and "Name" give "Dev/Item3/Name".
int HvSqlite::FormatIndexedKey(HvStringSlot out, const char* base, int index, const char* leaf) {
  if (!out || !base || !leaf) return -1;
  return str_format_bounded(out, kHvSlotSize, "%s%d/%s", base, index, leaf) == 0 ? 0 : -1;
}

template <typename Read>
int HvSqlite::ReadArray(int count, int32_t* indices, Read read) {
  if (!indices || count < 0) return -1;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    // A failed read leaves found as it is, so the next key reuses the slot. With keys 0 and 2 of 3
    // present, values[0] and values[1] are filled, indices starts 0, 2 and the result is 2.
    // Another thread's write can fall between two reads.
    if (read(i, found) == 0) indices[found++] = i;
  }
  return found;
}

int HvSqlite::GetIntArray(int32_t* values, int32_t* indices, const char* const* keys, int count) {
  if (!values || !keys) return -1;
  return ReadArray(count, indices, [&](int i, int slot) { return GetInt(&values[slot], keys[i]); });
}

int HvSqlite::GetInt64Array(int64_t* values, int32_t* indices, const char* const* keys, int count) {
  if (!values || !keys) return -1;
  return ReadArray(count, indices, [&](int i, int slot) { return GetInt64(&values[slot], keys[i]); });
}

int HvSqlite::GetStringArray(HvStringSlot* values, int32_t* indices, const char* const* keys, int count) {
  if (!values || !keys) return -1;
  return ReadArray(count, indices, [&](int i, int slot) {
    // GetString also writes its buffer when it cuts, so it reads into tmp; the caller's slot is
    // filled just for a complete string.
    HvStringSlot tmp;
    if (GetString(tmp, sizeof tmp, keys[i]) != 0) return -1;  // absent, failed or cut
    std::memcpy(values[slot], tmp, sizeof tmp);
    return 0;
  });
}

int HvSqlite::GetIndexedIntArray(int32_t* values, int32_t* indices, const char* base, const char* leaf, int count) {
  if (!values) return -1;
  return ReadArray(count, indices, [&](int i, int slot) {
    HvStringSlot key;
    if (FormatIndexedKey(key, base, i, leaf) != 0) return -1;
    return GetInt(&values[slot], key);
  });
}

int HvSqlite::GetIndexedInt64Array(int64_t* values, int32_t* indices, const char* base, const char* leaf, int count) {
  if (!values) return -1;
  return ReadArray(count, indices, [&](int i, int slot) {
    HvStringSlot key;
    if (FormatIndexedKey(key, base, i, leaf) != 0) return -1;
    return GetInt64(&values[slot], key);
  });
}

int HvSqlite::GetIndexedStringArray(HvStringSlot* values, int32_t* indices, const char* base, const char* leaf,
                                    int count) {
  if (!values) return -1;
  return ReadArray(count, indices, [&](int i, int slot) {
    HvStringSlot key;
    HvStringSlot tmp;
    if (FormatIndexedKey(key, base, i, leaf) != 0) return -1;
    if (GetString(tmp, sizeof tmp, key) != 0) return -1;
    std::memcpy(values[slot], tmp, sizeof tmp);
    return 0;
  });
}

// Runs step(i) for every entry inside one transaction under the lock. The
// first failure is logged with SQLite's text, the transaction is rolled back
// and -1 returned, so a partial array never reaches the file.
template <typename Step>
int HvSqlite::RunArray(const char* what, int count, Step step) {
  if (count <= 0) return -1;
  // Held from BEGIN to the end, so no other locked call on this connection slips into the
  // transaction. step must use WriteLocked, since WriteOne would ask for the same lock again.
  SemGuard guard(&lock_);
  if (!db_) return -1;
  if (ExecLocked("BEGIN") != 0) return -1;
  for (int i = 0; i < count; ++i) {
    if (step(i) != 0) {
      // Logged before the rollback, which would replace SQLite's error text.
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvSqlite Failed to set %s array %s\n", what, sqlite3_errmsg(db_));
      ExecLocked("ROLLBACK");
      return -1;
    }
  }
  if (ExecLocked("COMMIT") != 0) {
    // A failed commit, for example on a busy file, can leave the transaction open, and the next
    // BEGIN would then fail.
    ExecLocked("ROLLBACK");
    return -1;
  }
  return 0;
}

int HvSqlite::SetIntArray(const int32_t* values, const char* const* keys, int count) {
  if (!values || !keys) return -1;
  return RunArray("int", count, [&](int i) {
    // A null key fails the step and undoes the entries before it. When a key occurs twice, the
    // later value wins.
    return keys[i] ? WriteLocked(kReplaceInt, keys[i], Value::Int(values[i]), false) : -1;
  });
}

int HvSqlite::SetInt64Array(const int64_t* values, const char* const* keys, int count) {
  if (!values || !keys) return -1;
  return RunArray("long", count, [&](int i) {
    return keys[i] ? WriteLocked(kReplaceInt, keys[i], Value::Int(values[i]), false) : -1;
  });
}

int HvSqlite::SetStringArray(const char* const* values, const char* const* keys, int count) {
  if (!values || !keys) return -1;
  return RunArray("string", count, [&](int i) {
    if (!keys[i] || !values[i]) return -1;
    return WriteLocked(kReplaceString, keys[i], Value::Text(values[i]), false);
  });
}

int HvSqlite::SetBlobArray(const void* const* data, const int32_t* lengths, const char* const* keys, int count) {
  if (!data || !lengths || !keys) return -1;
  return RunArray("blob", count, [&](int i) {
    // Checked before the cast, where a length of -1 would turn into a huge size_t.
    if (!keys[i] || lengths[i] < 0 || (!data[i] && lengths[i] > 0)) return -1;
    return WriteLocked(kReplaceBlob, keys[i], Value::Blob(data[i], static_cast<size_t>(lengths[i])), false);
  });
}

int HvSqlite::SetIndexedStringArray(const char* const* values, const char* base, const char* leaf, int count) {
  if (!values || !base || !leaf) return -1;
  return RunArray("string", count, [&](int i) {
    HvStringSlot key;
    if (!values[i] || FormatIndexedKey(key, base, i, leaf) != 0) return -1;
    // The upsert keeps the row's IntValue and BlobValue, unlike the REPLACE texts of the key-list
    // forms.
    return WriteLocked(kUpsertString, key, Value::Text(values[i]), false);
  });
}
