/*
 * Checks how statistics events move from a bounded memory ring into the SQLite file hvds.db, and
 * how they are read back and removed. Add fills the ring, a full ring is handed to a writer, and
 * Flush(1) waits for that writer, so row counts are checked after it. Fetch only reads, so a batch
 * stays in the cache until Delete is given the same records. Each test has its own folder, and
 * some reach the database file directly to prepare old or foreign rows.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <vector>

#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics_test_support.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/hvwlog.h"

namespace {

constexpr uint64_t kCt = 1700000000000ull;

class EventCache : public ::testing::Test {
 protected:
  // The module is reached through a shared instance, so a filter set by an earlier test could
  // otherwise still apply here.
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    HvDataStatisticsModule::Instance()->SetEventFilter({});
  }
  // The limit is the ring's capacity in records. A failed open is reported but the cache is still
  // returned, since gtest's ASSERT macros need a void function.
  std::unique_ptr<HvDataStatisticsCacheSql> Open(int32_t limit) {
    auto cache = std::make_unique<HvDataStatisticsCacheSql>(limit, dir_.path());
    EXPECT_TRUE(cache->IsOpen());
    return cache;
  }
  // Rows with the same eid told apart by id and ct.
  static void AddRecords(HvDataStatisticsCacheSql* cache, int count, uint32_t first_id, const char* dty = "common") {
    // A first_id of 31 and a count of 40 give ids 31 to 70 with ct kCt + 31 to kCt + 70, so id
    // order is also time order.
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(cache->Add(MakeRecord("Kernel.Login", first_id + i, kCt + first_id + i, dty)), 0);
    }
  }
  // Uses a connection of its own, and sqlite3_open creates the file when there is none. The
  // callers run it only while no cache is open on the folder.
  void Exec(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.Sub("hvds.db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  testsupport::TempDir dir_{"hvds"};
};

TEST_F(EventCache, TheAddToAFullRingWritesTheRingAndKeepsOnlyTheNewRecord) {
  auto cache = Open(100);
  AddRecords(cache.get(), 100, 1);
  EXPECT_EQ(cache->MemCount(), 100);
  EXPECT_EQ(cache->DbCount(), 0);
  // Record 101 finds the ring full: the 100 older ones go to the writer and it stays alone in the
  // ring. The flush then adds it, making 101 rows.
  AddRecords(cache.get(), 1, 101);
  EXPECT_EQ(cache->MemCount(), 1);
  cache->Flush(1);  // waits for the writer of the full ring too
  EXPECT_EQ(cache->DbCount(), 101);
  EXPECT_EQ(cache->MemCount(), 0);
}

TEST_F(EventCache, AZeroLimitTakesEveryRecordAndKeepsNone) {
  // With no room in the ring, Add still returns 0, and the flush makes sure no late write is
  // overlooked.
  auto cache = Open(0);
  AddRecords(cache.get(), 3, 1);
  cache->Flush(1);
  EXPECT_EQ(cache->TotalCount(), 0);
}

TEST_F(EventCache, FetchReadsRowsFirstThenTheOldestRingRecordsAndDeleteRemovesThem) {
  auto cache = Open(100);
  AddRecords(cache.get(), 30, 1);
  cache->Flush(1);
  AddRecords(cache.get(), 40, 31);
  // The batch spans both stores: the 30 rows, then ids 31 to 50 from the ring. Deleting it empties
  // the table and leaves ids 51 to 70.
  std::vector<HvDataEventRecord> batch(50);
  ASSERT_EQ(cache->Fetch(50, batch.data()), 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(batch[i].GetId(), static_cast<uint32_t>(i + 1)) << i;
  EXPECT_EQ(cache->TotalCount(), 70);  // a fetch removes nothing

  cache->Delete(batch.data(), 50, 0);
  EXPECT_EQ(cache->DbCount(), 0);
  EXPECT_EQ(cache->MemCount(), 20);
  HvDataEventRecord next;
  ASSERT_EQ(cache->Fetch(1, &next), 1);
  EXPECT_EQ(next.GetId(), 51u);
}

TEST_F(EventCache, DeleteKeepsExceptionRowsUnlessAskedAndCollectsThem) {
  auto cache = Open(4);
  AddRecords(cache.get(), 2, 1, "exception");
  AddRecords(cache.get(), 2, 3, "common");
  cache->Flush(1);
  HvDataEventRecord batch[4];
  ASSERT_EQ(cache->Fetch(4, batch), 4);
  // As large as the batch, because every record in it could be an exception.
  HvDataEventRecord exceptions[4];
  int32_t count = 0;
  cache->CollectExceptions(exceptions, &count, batch, 4);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(exceptions[1].GetId(), 2u);

  cache->Delete(batch, 4, 0);
  EXPECT_EQ(cache->DbCount(), 2);
  cache->Delete(exceptions, count, 1);
  EXPECT_EQ(cache->DbCount(), 0);
}

// The single quote would end a string literal if the text were pasted into SQL, so the insert and
// the delete both have to cope with it.
TEST_F(EventCache, AnEidWithAQuoteIsStoredReadAndDeleted) {
  auto cache = Open(10);
  HvDataEventRecord record = MakeRecord("it's \"quoted\"; DROP", 9, kCt);
  record.SetEp("{\"td\":1,\"ec\":0}");
  record.SetPath("a'b");
  ASSERT_EQ(cache->Add(record), 0);
  cache->Flush(1);
  HvDataEventRecord back;
  ASSERT_EQ(cache->Fetch(1, &back), 1);
  EXPECT_TRUE(back.Equals(&record));
  EXPECT_EQ(back.GetEp(), record.GetEp());
  EXPECT_EQ(back.GetPath(), "a'b");
  EXPECT_EQ(back.GetUsi(), record.GetUsi());
  cache->Delete(&back, 1, 0);
  EXPECT_EQ(cache->DbCount(), 0);
}

TEST_F(EventCache, AVersionZeroDatabaseMigrates) {
  // The layout before version 1: no DTY column, IDs without the id prefix.
  Exec(
      "CREATE TABLE HVEVENTCACHE (ID TEXT PRIMARY KEY, EID TEXT NOT NULL, USI TEXT NOT NULL, "
      "CT INTEGER NOT NULL, PATH TEXT, PVI TEXT, EP TEXT);"
      "INSERT INTO HVEVENTCACHE VALUES ('Old-1700000000000', 'Old', 'u', 1700000000000, '', '', '');");
  auto cache = Open(10);
  EXPECT_EQ(cache->DbCount(), 1);
  HvDataEventRecord back;
  ASSERT_EQ(cache->Fetch(1, &back), 1);
  EXPECT_EQ(back.GetId(), 0u);
  EXPECT_EQ(back.GetDty(), "common");
  // A row id reads id:eid-ct, and an old row without an id takes 0.
  EXPECT_EQ(back.RowId(), "0:Old-1700000000000");
  cache->Delete(&back, 1, 0);
  EXPECT_EQ(cache->DbCount(), 0);
  // Closes the database before Exec writes to it through another connection.
  cache.reset();

  // A database at version 2 is left alone on the next open.
  Exec("INSERT INTO HVEVENTCACHE (ID, EID, USI, CT) VALUES ('5:New-1', 'New', 'u', 1)");
  cache = Open(10);
  ASSERT_EQ(cache->Fetch(1, &back), 1);
  EXPECT_EQ(back.GetId(), 5u);
  EXPECT_EQ(back.RowId(), "5:New-1");
}

// Both records share the row id 7:Kernel.Login-1700000000007. The ring accepts both, and the clash
// appears only when they are inserted.
TEST_F(EventCache, ADuplicateIdIsLoggedAndStoredOnce) {
  testsupport::LogCapture log(HVLOG_MODULE_STATISTICS, HVLOG_ERROR);
  auto cache = Open(10);
  AddRecords(cache.get(), 1, 7);
  AddRecords(cache.get(), 1, 7);
  cache->Flush(1);
  EXPECT_EQ(cache->DbCount(), 1);
  EXPECT_NE(log.Text().find("HvDataStatisticsModule:: Insert Event to db meeting errors:"), std::string::npos);
}

TEST_F(EventCache, AnUnopenableFolderLeavesAWorkingRing) {
  // Built directly because Open() expects success; SQLite does not create missing folders.
  auto cache = std::make_unique<HvDataStatisticsCacheSql>(10, dir_.Sub("missing/deeper"));
  EXPECT_FALSE(cache->IsOpen());
  AddRecords(cache.get(), 2, 1);
  HvDataEventRecord out[2];
  EXPECT_EQ(cache->Fetch(2, out), 2);
  cache->Flush(1);  // the writer's statements fail; the ring was handed over
  EXPECT_EQ(cache->TotalCount(), 0);
}

}  // namespace
