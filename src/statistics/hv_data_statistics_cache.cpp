/*
 * Caches event records in a memory ring and moves them to an SQLite table when the ring is full or
 * a flush is asked for. Each flush copies the ring into a job for a writer thread, and tickets
 * make the writers insert one after another in flush order. The cache lock covers the ring, the
 * SQLite mutex covers the table, and a third lock covers the writer counters. The cache lock is
 * taken before the other two, and writers must never take it, because a waiting flush holds it
 * until they finish.
 */
#include "statistics/internal/hv_data_statistics_cache.h"

#include <sqlite3.h>

#include <cstring>

#include "statistics/internal/hv_data_statistics_module.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"
#include "util/sem.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_STATISTICS;
constexpr int32_t kSchemaVersion = 2;

// IF NOT EXISTS leaves an older table as it is, without DTY; Migrate() adds that column.
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS HVEVENTCACHE (ID TEXT PRIMARY KEY, EID TEXT NOT NULL, USI TEXT NOT NULL, "
    "CT INTEGER NOT NULL, PATH TEXT, PVI TEXT, EP TEXT, DTY TEXT)";

// Scoped SQLite mutex (a null mutex, of a database never opened, is a no-op).
class SqlGuard {
 public:
  explicit SqlGuard(sqlite3_mutex* mutex) : mutex_(mutex) { sqlite3_mutex_enter(mutex_); }
  ~SqlGuard() { sqlite3_mutex_leave(mutex_); }
  SqlGuard(const SqlGuard&) = delete;
  SqlGuard& operator=(const SqlGuard&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

std::string ColumnText(sqlite3_stmt* stmt, int i) {
  const unsigned char* text = sqlite3_column_text(stmt, i);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// A row's ID: the decimal id before the first ':' (0 when there is none).
uint32_t IdOfRowId(const std::string& row_id) {
  // "7:login-1700" gives 7. Text before the colon that is no number, or one above UINT32_MAX,
  // gives 0.
  size_t colon = row_id.find(':');
  uint64_t id = 0;
  if (colon == std::string::npos || num_parse_u64(row_id.data(), colon, UINT32_MAX, &id) != NUM_PARSE_OK) return 0;
  return static_cast<uint32_t>(id);
}

// Matches columns by name, so their order in the table does not matter and unknown ones are
// skipped. A NULL DTY keeps the default set first.
HvDataEventRecord RecordOfRow(sqlite3_stmt* stmt) {
  HvDataEventRecord record;
  record.SetDty("common");  // a row from before the DTY column
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    if (std::strcmp(name, "EID") == 0)
      record.SetEid(ColumnText(stmt, i));
    else if (std::strcmp(name, "USI") == 0)
      record.SetUsi(ColumnText(stmt, i));
    else if (std::strcmp(name, "PATH") == 0)
      record.SetPath(ColumnText(stmt, i));
    else if (std::strcmp(name, "PVI") == 0)
      record.SetPvi(ColumnText(stmt, i));
    else if (std::strcmp(name, "EP") == 0)
      record.SetEp(ColumnText(stmt, i));
    else if (std::strcmp(name, "CT") == 0)
      record.SetCt(static_cast<uint64_t>(sqlite3_column_int64(stmt, i)));
    else if (std::strcmp(name, "DTY") == 0 && sqlite3_column_type(stmt, i) != SQLITE_NULL)
      record.SetDty(ColumnText(stmt, i));
    else if (std::strcmp(name, "ID") == 0)
      record.SetId(IdOfRowId(ColumnText(stmt, i)));
  }
  return record;
}
}  // namespace

// Owns a copy of the ring's records, so the ring can be refilled while the writer works.
// WriterBody() deletes the job, or FlushLocked() does when no thread could be started.
struct HvDataStatisticsCacheSql::WriteJob {
  HvDataStatisticsCacheSql* cache;
  std::vector<HvDataEventRecord> records;
  uint64_t ticket = 0;  // writers write in the order their rings were full
};

HvDataStatisticsCache::HvDataStatisticsCache(int32_t memory_limit)
    : ring_(std::make_unique<HvQueue>(memory_limit > 0 ? static_cast<uint32_t>(memory_limit) : 0)) {}

HvDataStatisticsCacheSql::HvDataStatisticsCacheSql(int32_t memory_limit, const std::string& folder)
    : HvDataStatisticsCache(memory_limit) {
  OpenDatabase(folder);
  if (db_ == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Failed to Init Cache Database: %s/%s\n",
                 folder.c_str(), "hvds.db");
  }
}

// Writers use the database and its mutex, so they must be finished before either goes. Only
// writers already started are waited for; the ring is not flushed here.
HvDataStatisticsCacheSql::~HvDataStatisticsCacheSql() {
  WaitForWriters();
  if (db_ != nullptr) sqlite3_close(db_);
  if (sql_mutex_ != nullptr) sqlite3_mutex_free(sql_mutex_);
}

void HvDataStatisticsCacheSql::OpenDatabase(const std::string& folder) {
  // Paths are UTF-8 on this platform already.
  std::string path = folder + "/hvds.db";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: can't open database: %s\n", sqlite3_errmsg(db));
    // SQLite usually returns a handle even when opening fails, and it has to be closed; the error
    // text is read before that.
    sqlite3_close(db);
    return;
  }
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  // Set only once the table exists. After a failure db_ stays null, which ReadRows(),
  // WriteRecords() and Delete() test before touching the table.
  db_ = db;
  // A fast mutex is not recursive: a method holding a SqlGuard must not call another that takes
  // one, or it deadlocks.
  sql_mutex_ = sqlite3_mutex_alloc(SQLITE_MUTEX_FAST);
  CountRows();
  Migrate();
}

void HvDataStatisticsCacheSql::Migrate() {
  SqlGuard guard(sql_mutex_);
  sqlite3_stmt* stmt = nullptr;
  int32_t version = 0;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    version = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
  if (version >= kSchemaVersion) return;
  // Step results are not checked: on a fresh table the ALTER fails (the column
  // is there) and the UPDATE finds no rows.
  sqlite3_exec(db_, "ALTER TABLE HVEVENTCACHE ADD COLUMN DTY TEXT", nullptr, nullptr, nullptr);
  // Turns an ID such as "login-1700" into "0:login-1700", the form RowId() gives for id 0, so
  // Delete() can find the row by its key.
  sqlite3_exec(db_, "UPDATE HVEVENTCACHE SET ID='0:'||ID", nullptr, nullptr, nullptr);
  // Recording the version keeps the next open from putting a second "0:" in front of the IDs.
  sqlite3_exec(db_, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
}

void HvDataStatisticsCacheSql::CountRows() {
  if (db_ == nullptr) return;
  SqlGuard guard(sql_mutex_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM HVEVENTCACHE", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    row_count_ = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
}

std::vector<HvDataEventRecord> HvDataStatisticsCacheSql::ReadRows(const std::string& sql) {
  std::vector<HvDataEventRecord> rows;
  if (db_ == nullptr) return rows;
  SqlGuard guard(sql_mutex_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Read Records from db errors: %s \n",
                 sqlite3_errmsg(db_));
    return rows;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(RecordOfRow(stmt));
  sqlite3_finalize(stmt);
  return rows;
}

// Returns -1 for a record the module does not accept, else 0. A full ring is handed to a
// background writer first, so the caller does not wait for the insert.
int HvDataStatisticsCacheSql::Add(const HvDataEventRecord& record) {
  if (!HvDataStatisticsModule::Instance()->AcceptsEvent(record)) return -1;
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Add Record to memory cache. %s[%llu]\n",
               record.GetEid().c_str(), static_cast<unsigned long long>(record.GetCt()));
  SemGuard guard(&lock_);
  if (ring_->IsFull()) {
    FlushLocked(0);
    ring_->Clear();  // records a writer could not take are lost
  }
  ring_->Push(record);
  return 0;
}

int32_t HvDataStatisticsCacheSql::MemCount() {
  SemGuard guard(&lock_);
  return static_cast<int32_t>(ring_->Size());
}

// Table rows come first and the ring fills what is left: with n 50, 30 rows and 40 records in the
// ring, out gets 30 rows and 20 ring records. out must have room for n.
int32_t HvDataStatisticsCacheSql::Fetch(int32_t n, HvDataEventRecord* out) {
  if (n <= 0 || out == nullptr) return 0;
  SemGuard guard(&lock_);
  int32_t copied = 0;
  if (row_count_ != 0) {
    std::vector<HvDataEventRecord> rows = ReadRows("SELECT * FROM HVEVENTCACHE LIMIT " + std::to_string(n));
    for (HvDataEventRecord& row : rows) out[copied++] = std::move(row);
  }
  copied += static_cast<int32_t>(ring_->CopyOut(out + copied, static_cast<uint32_t>(n - copied)));
  return copied;
}

// Replaces the contents of out, with the ring's records ahead of the table rows, the reverse of
// Fetch().
void HvDataStatisticsCacheSql::FetchAll(std::vector<HvDataEventRecord>* out) {
  if (out == nullptr) return;
  SemGuard guard(&lock_);
  out->clear();
  for (uint32_t i = 0; i < ring_->Size(); ++i) out->push_back(ring_->At(i));
  if (row_count_ != 0) {
    std::vector<HvDataEventRecord> rows = ReadRows("SELECT * FROM HVEVENTCACHE");
    for (HvDataEventRecord& row : rows) out->push_back(std::move(row));
  }
}

void HvDataStatisticsCacheSql::Flush(int32_t wait) {
  SemGuard guard(&lock_);
  FlushLocked(wait);
  if (wait) WaitForWriters();  // also when the ring was empty
}

// The caller holds the cache lock. The ring is cleared only after a writer has started; on failure
// it stays filled, and the caller decides what becomes of it.
void HvDataStatisticsCacheSql::FlushLocked(int32_t wait) {
  uint32_t count = ring_->Size();
  if (count == 0) return;
  auto* job = new WriteJob{this, std::vector<HvDataEventRecord>(count)};
  ring_->CopyOut(job->records.data(), count);
  {
    std::lock_guard<std::mutex> guard(writers_lock_);
    // Counter and ticket change under one lock, so the writer is already counted before its thread
    // exists and WaitForWriters() cannot miss it.
    ++writers_;
    job->ticket = next_ticket_++;
  }
  HVTHREAD record;
  if (HvDataStatistics_StartThread(&HvDataStatisticsCacheSql::WriterBody, job, &record, wait ? 0 : 1) != 0) {
    const uint64_t ticket = job->ticket;
    delete job;
    // The ticket is already drawn, so its turn has to be used up even without a thread; otherwise
    // later writers would wait for it forever.
    WaitTurn(ticket);
    WriterDone();
    return;
  }
  ring_->Clear();
  // The cache lock stays held: the writers take only the SQLite mutex. A
  // waiting flush also waits for the writers of earlier full rings, so what
  // was added before it is in the table when it returns.
  if (wait) {
    thread_join(&record);
    WaitForWriters();
  }
}

void HvDataStatisticsCacheSql::WaitForWriters() {
  std::unique_lock<std::mutex> guard(writers_lock_);
  writers_done_.wait(guard, [this] { return writers_ == 0; });
}

void HvDataStatisticsCacheSql::WaitTurn(uint64_t ticket) {
  std::unique_lock<std::mutex> guard(writers_lock_);
  writers_done_.wait(guard, [&] { return turn_ == ticket; });
}

void* HvDataStatisticsCacheSql::WriterBody(void* argument) {
  auto* job = static_cast<WriteJob*>(argument);
  HvDataStatisticsCacheSql* cache = job->cache;
  // Rings reach the table in the order they were full, so rows keep record order.
  cache->WaitTurn(job->ticket);
  cache->WriteRecords(job->records);
  // Freed before WriterDone(), since nothing of the job is needed once the turn passes on.
  delete job;
  cache->WriterDone();  // the last touch of the cache: it may be closed after this
  return nullptr;
}

void HvDataStatisticsCacheSql::WriterDone() {
  std::lock_guard<std::mutex> guard(writers_lock_);
  --writers_;
  ++turn_;
  // Wakes everyone because WaitForWriters() and WaitTurn() wait on the same variable for different
  // conditions. Notifying under the lock keeps a waiting destructor from going on before this call
  // is through.
  writers_done_.notify_all();
}

void HvDataStatisticsCacheSql::WriteRecords(const std::vector<HvDataEventRecord>& records) {
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Write all mem cache (num: %d) to db\n",
               static_cast<int>(records.size()));
  if (db_ == nullptr) return;
  SqlGuard guard(sql_mutex_);
  // One transaction for the whole batch spares a disk commit per row.
  sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  int32_t inserted = 0;
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO HVEVENTCACHE (ID, EID, USI, CT, PATH, PVI, EP, DTY) VALUES (?,?,?,?,?,?,?,?)", -1,
                         &stmt, nullptr) == SQLITE_OK) {
    for (const HvDataEventRecord& r : records) {
      std::string row_id = r.RowId();
      sqlite3_bind_text(stmt, 1, row_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, r.GetEid().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 3, r.GetUsi().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 4, static_cast<sqlite3_int64>(r.GetCt()));
      sqlite3_bind_text(stmt, 5, r.GetPath().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 6, r.GetPvi().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 7, r.GetEp().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 8, r.GetDty().c_str(), -1, SQLITE_TRANSIENT);
      // ID is the primary key, so two records with the same id, name and millisecond collide: the
      // second insert fails, is logged and not counted, and the rest of the batch goes on.
      if (sqlite3_step(stmt) == SQLITE_DONE) {
        ++inserted;
      } else {
        hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Insert Event to db meeting errors: %s \n",
                     sqlite3_errmsg(db_));
      }
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
  row_count_ += inserted;
}

// Removes records from the table by RowId(), then from the front of the ring. With
// delete_exceptions 0, the table rows of "exception" records stay.
void HvDataStatisticsCacheSql::Delete(const HvDataEventRecord* records, int32_t n, int32_t delete_exceptions) {
  if (records == nullptr || n <= 0) return;
  SemGuard guard(&lock_);
  if (db_ != nullptr) {
    SqlGuard sql(sql_mutex_);
    sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM HVEVENTCACHE WHERE ID=?", -1, &stmt, nullptr) == SQLITE_OK) {
      for (int32_t i = 0; i < n; ++i) {
        if (delete_exceptions == 0 && records[i].GetDty() == "exception") continue;
        std::string row_id = records[i].RowId();
        sqlite3_bind_text(stmt, 1, row_id.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Delete Records from db errors: %s \n",
                       sqlite3_errmsg(db_));
        }
        sqlite3_reset(stmt);
      }
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
  }
  // Counted anew, because deleting an ID that is not there also ends in SQLITE_DONE and so tells
  // nothing about the rows removed. The guard above must have ended by now, as CountRows() takes
  // the same mutex.
  CountRows();
  for (int32_t i = 0; i < n; ++i) {
    if (ring_->Size() == 0) break;
    // Compares with the front of the ring only, so records must come in ring order, as Fetch()
    // returns them. With A, B, C in the ring and a table row R, the list R, A, B skips R, pops A
    // and B, and leaves C.
    if (records[i].Equals(&ring_->At(0))) ring_->Pop();
  }
}

// Appends from out[*count] on, so the caller must set *count first and leave room: with *count 2
// and three exceptions, out[2] to out[4] are filled and *count becomes 5.
void HvDataStatisticsCacheSql::CollectExceptions(HvDataEventRecord* out, int32_t* count,
                                                 const HvDataEventRecord* records, int32_t n) {
  if (out == nullptr || count == nullptr || records == nullptr) return;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < n; ++i) {
    if (records[i].GetDty() == "exception" && records[i].CopyTo(&out[*count])) ++*count;
  }
}

// Starts over with an empty ring; the old ring's records are not carried over, so a caller that
// wants to keep them flushes first.
void HvDataStatisticsCacheSql::ResizeMemory(int32_t capacity) {
  SemGuard guard(&lock_);
  ring_ = std::make_unique<HvQueue>(capacity > 0 ? static_cast<uint32_t>(capacity) : 0);
}

// Empties the table only. Records in the ring, or with a writer still waiting for its turn, can
// reach the table afterwards.
void HvDataStatisticsCacheSql::ClearDatabase() {
  if (db_ == nullptr) return;
  SqlGuard guard(sql_mutex_);
  sqlite3_exec(db_, "DELETE FROM HVEVENTCACHE", nullptr, nullptr, nullptr);
  row_count_ = 0;
}
