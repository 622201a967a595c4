// The event cache: finished records wait here until the upload has sent them.
// The newest records sit in a memory ring; a full ring goes, as one
// transaction written by a background thread, into the table HVEVENTCACHE of
// hvds.db. Reads take database rows first, then the ring.
// Thread-safety: every operation but the counts holds the cache lock; database
// statements run under the SQLite mutex, which the writer threads take alone
// (lock order: cache lock, then SQLite mutex). The cache waits for its writers
// before it closes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "statistics/internal/hv_queue.h"

struct sqlite3;
struct sqlite3_mutex;

class HvDataStatisticsCache {
 public:
  explicit HvDataStatisticsCache(int32_t memory_limit);
  virtual ~HvDataStatisticsCache() = default;
  // 0 when taken (a full ring is written out first), -1 when the module's
  // event filter refuses it.
  virtual int Add(const HvDataEventRecord& record) = 0;
  // Rows as last counted or adjusted.
  virtual int32_t DbCount() = 0;
  virtual int32_t MemCount() = 0;
  virtual int32_t TotalCount() = 0;
  // Up to n records into out: database rows first, then the ring, oldest
  // first. The count copied; nothing is removed.
  virtual int32_t Fetch(int32_t n, HvDataEventRecord* out) = 0;
  // Every record: the ring's, then the rows (out is replaced).
  virtual void FetchAll(std::vector<HvDataEventRecord>* out) = 0;
  // Writes the ring to the database on a writer thread; wait != 0 waits for it
  // and for every earlier writer.
  virtual void Flush(int32_t wait) = 0;
  // Deletes the records' rows (those of type "exception" only with
  // delete_exceptions) and pops those that lead the ring, in order.
  virtual void Delete(const HvDataEventRecord* records, int32_t n, int32_t delete_exceptions) = 0;
  // Appends copies of the "exception" records among records to out[*count...]
  // (room for n) and counts them in *count.
  virtual void CollectExceptions(HvDataEventRecord* out, int32_t* count, const HvDataEventRecord* records,
                                 int32_t n) = 0;

 protected:
  std::unique_ptr<HvQueue> ring_;
};

class HvDataStatisticsCacheSql : public HvDataStatisticsCache {
 public:
  // Opens folder/hvds.db; without it the ring still works and every
  // database statement fails (logged).
  HvDataStatisticsCacheSql(int32_t memory_limit, const std::string& folder);
  ~HvDataStatisticsCacheSql() override;

  int Add(const HvDataEventRecord& record) override;
  int32_t DbCount() override { return row_count_; }
  int32_t MemCount() override;
  int32_t TotalCount() override { return MemCount() + DbCount(); }
  int32_t Fetch(int32_t n, HvDataEventRecord* out) override;
  void FetchAll(std::vector<HvDataEventRecord>* out) override;
  void Flush(int32_t wait) override;
  void Delete(const HvDataEventRecord* records, int32_t n, int32_t delete_exceptions) override;
  void CollectExceptions(HvDataEventRecord* out, int32_t* count, const HvDataEventRecord* records, int32_t n) override;

  // A new, empty ring of capacity records (the old ring's records are dropped).
  void ResizeMemory(int32_t capacity);
  // Deletes every row.
  void ClearDatabase();
  bool IsOpen() const { return db_ != nullptr; }

 private:
  struct WriteJob;
  static void* WriterBody(void* job);

  void OpenDatabase(const std::string& folder);
  void Migrate();
  void CountRows();
  // The rows of a SELECT, read by column name.
  std::vector<HvDataEventRecord> ReadRows(const std::string& sql);
  void FlushLocked(int32_t wait);
  void WriteRecords(const std::vector<HvDataEventRecord>& records);
  // Waits until the writers of earlier tickets are done.
  void WaitTurn(uint64_t ticket);
  void WriterDone();
  void WaitForWriters();

  plat::Mutex lock_;       // the cache lock: guards ring_
  sqlite3* db_ = nullptr;  // statements under sql_mutex_
  sqlite3_mutex* sql_mutex_ = nullptr;
  std::atomic<int32_t> row_count_{0};

  std::mutex writers_lock_;
  std::condition_variable writers_done_;
  int32_t writers_ = 0;       // guarded by writers_lock_: writer threads still running
  uint64_t next_ticket_ = 0;  // guarded by writers_lock_: the ticket of the next writer
  uint64_t turn_ = 0;         // guarded by writers_lock_: the ticket allowed to write now
};
