/*
 * Drives the process-wide statistics module through its public tracking functions and looks at
 * what arrives in its cache. An event passes from the tracking call through the module's filter
 * into a ring in memory, and from there into a table when it is flushed or the ring is small. The
 * module outlives each case, so the fixture initialises it again with a fresh folder, and cases
 * that change the filter or the memory limit put them back or rely on the next set-up. Two cases
 * need a module that nothing has initialised yet and skip themselves otherwise.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "statistics/internal/hv_data_statistics.h"
#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "statistics/internal/hv_data_statistics_net_service.h"
#include "statistics/hv_data_statistics_service.h"
#include "statistics_test_support.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace {

HvDataStatisticsModule* Module() { return HvDataStatisticsModule::Instance(); }

// The module is one per process: a case that initialises it gives it a cache
// in a folder of its own and no filter.
class InitialisedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    Module()->SetMemoryLimit(100);
    ASSERT_EQ(
        Module()->InitWithEventFilter(HvDataStatisticsBasicData(), "uvi-1", dir_.path().c_str(), 1, 0, "ak", "sk", {}),
        0);
    // Read again for each case and only after the init, so that the cases work on the cache this
    // init opened.
    cache_ = Module()->GetCache();
    ASSERT_NE(cache_, nullptr);
    ASSERT_TRUE(cache_->IsOpen());
  }

  testsupport::TempDir dir_{"stats"};
  HvDataStatisticsCacheSql* cache_ = nullptr;
};

TEST(StatisticsModule, AnUninitialisedModuleStoresNothing) {
  // An initialised module cannot be made uninitialised again here, so this case depends on running
  // first or in a process of its own.
  if (Module()->GetCache() != nullptr) GTEST_SKIP() << "another case of this process initialised the module";
  HvDataStatistics_TrackCommonEvent("Kernel.Login", "ann", "", nullptr);
  uint32_t id = HvDataStatistics_BeginEvent("Kernel.Login", "ann");
  HvDataStatistics_EndEvent(id, 0, nullptr, 3);
  HvDataStatistics_FlushCache();
  EXPECT_EQ(Module()->GetCache(), nullptr);
}

TEST(StatisticsModule, BasicDataWithOnlyApnHasTheFourFixedMembers) {
  HvDataStatisticsBasicData basic;
  basic.apn = "omnel";
  Module()->SetBasicData(basic);
  // JsonText deletes the object it is given, so BasicDataToJson has to build a new one for each
  // call. Empty reso and ram are left out, while apv, plv and sv are written even when empty.
  EXPECT_EQ(JsonText(Module()->BasicDataToJson()), "{\"apn\":\"omnel\",\"apv\":\"\",\"plv\":\"\",\"sv\":\"\"}");
  basic.ram = "8G";
  basic.reso = "1920x1080";
  Module()->SetBasicData(basic);
  EXPECT_EQ(JsonText(Module()->BasicDataToJson()),
            "{\"apn\":\"omnel\",\"apv\":\"\",\"plv\":\"\",\"sv\":\"\",\"reso\":\"1920x1080\",\"ram\":\"8G\"}");
}

TEST(StatisticsModule, PviIsAP_FiveDigitsAndTheTimeInThirteen) {
  Module()->UpdatePvi();
  std::string pvi = Module()->GetPvi();
  // After the p and five digits come thirteen characters that may be digits or blanks, so a
  // shorter time padded with blanks passes as well.
  EXPECT_TRUE(std::regex_match(pvi, std::regex("^p[0-9]{5}[ 0-9]{13}$"))) << pvi;
  // New records carry the current PVI.
  HvDataEventRecord record("E", "u", "common", "", nullptr, 0);
  EXPECT_EQ(record.GetPvi(), pvi);
}

// The thread of this process named name, by /proc.
bool ProcessHasThreadNamed(const std::string& name) {
  // The system keeps at most 15 characters of a thread's name, so a longer name would never match;
  // "datastatistics" has 14. A thread that ends during the walk has no readable name any more and
  // is passed over.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

// Made by the first tracked event, the module runs its upload worker from then
// on, idle and with no strategy while nothing initialised it.
TEST(StatisticsModule, TheUploadWorkerRunsFromTheModulesMaking) {
  if (Module()->GetCache() != nullptr) GTEST_SKIP() << "another case of this process initialised the module";
  HvDataStatistics_TrackCommonEvent("Kernel.Login", "ann", "", nullptr);
  HvDataStatisticsNetService* net = Module()->GetNetService();
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(net->IsIdle());
  // A new thread may not have run yet when the tracking call returns, so its name is waited for
  // and not looked up once.
  EXPECT_TRUE(testsupport::WaitFor([] { return ProcessHasThreadNamed("datastatistics"); }));
  EXPECT_EQ(Module()->GetStrategy(), nullptr);
}

TEST_F(InitialisedModule, EndedAndOneShotEventsReachTheCacheAnUnknownEndDoesNot) {
  // No Begin handed out this id, so its end must not leave even an empty record behind.
  HvDataStatistics_EndEvent(0x06FFFFFFu, 0, nullptr, 3);
  EXPECT_EQ(cache_->TotalCount(), 0);
  uint32_t id = HvDataStatistics_BeginEvent("Kernel.Login", "ann");
  HvDataStatistics_EndEvent(id, 0, nullptr, 3);
  HvDataStatistics_TrackExceptionEvent("Crash", "ann", "/x/a.dmp;/x/b.dmp", nullptr);
  ASSERT_EQ(cache_->TotalCount(), 2);
  HvDataEventRecord out[2];
  ASSERT_EQ(cache_->Fetch(2, out), 2);
  EXPECT_EQ(out[0].GetId(), id);
  EXPECT_EQ(out[0].GetEp(), "{\"td\":3,\"ec\":0}");
  EXPECT_EQ(out[1].GetDty(), "exception");
  EXPECT_EQ(out[1].GetPath(), "/x/a.dmp;/x/b.dmp");
  EXPECT_FALSE(out[1].GetPvi().empty());
}

TEST_F(InitialisedModule, TheFilterAdmitsOnlyItsNames) {
  Module()->SetEventFilter({"Kernel.Login"});
  HvDataStatistics_TrackCommonEvent("Other", "ann", "", nullptr);
  HvDataStatistics_TrackCommonEvent("Kernel.Login", "ann", "", nullptr);
  // The empty set admits every name again. It is put back before the check because the module is
  // shared by the whole process.
  Module()->SetEventFilter({});
  EXPECT_EQ(cache_->TotalCount(), 1);
}

TEST_F(InitialisedModule, TheTasksServiceTracksIntoTheSameEvents) {
  IPCStatisticsService* service = HvDataStatisticsService::Instance();
  int32_t id = service->BeginEvent("Kernel.AddDevice", "ann");
  // The service hands the id out as a signed number; ids that start at 0x06000000 stay positive in
  // 32 bits.
  EXPECT_GT(id, 0);
  service->AddPhase(id, 0, "Connect", 12, -15, "10.1.1.1", nullptr);
  service->EndEvent(id, -15, nullptr, 40);
  HvDataEventRecord out;
  ASSERT_EQ(cache_->Fetch(1, &out), 1);
  EXPECT_EQ(out.GetEp(),
            "{\"td\":40,\"ec\":-15,\"es\":[{\"sn\":\"Connect\",\"dt\":12,\"ec\":-15,\"clip\":\"10.1.1.1\"}]}");
}

TEST_F(InitialisedModule, SettingTheMemoryLimitDropsTheRingButKeepsRows) {
  HvDataStatistics_TrackCommonEvent("A", "u", "", nullptr);
  // The flush moves A into the table while B, tracked after it, stays in the ring. The new limit
  // then discards B, and A is the one row left.
  HvDataStatistics_FlushCache();
  HvDataStatistics_TrackCommonEvent("B", "u", "", nullptr);
  ASSERT_EQ(cache_->MemCount(), 1);
  Module()->SetMemoryLimit(10);
  EXPECT_EQ(cache_->MemCount(), 0);
  EXPECT_EQ(cache_->DbCount(), 1);
}

// Four threads track at once through a small ring, so writers run meanwhile;
// every record ends up once in the ring or the table. Run under the tsan preset
// too (scripts/test tsan).
TEST_F(InitialisedModule, FourThreadsTrackingLoseNothing) {
  // With room for 7 records and 200 coming, the ring has to be emptied into the table many times
  // while the other threads go on adding.
  Module()->SetMemoryLimit(7);
  constexpr int kPerThread = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        uint32_t id = HvDataStatistics_BeginEvent(("T" + std::to_string(t)).c_str(), "u");
        HvDataStatistics_AddPhase(id, 0, "P", 1, 0, "", nullptr);
        HvDataStatistics_EndEvent(id, 0, nullptr, 2);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  HvDataStatistics_FlushCache();
  EXPECT_EQ(cache_->TotalCount(), 4 * kPerThread);
  std::vector<HvDataEventRecord> all;
  // The records are read back as well as counted, so a record lost or stored twice would show even
  // if the cache's own count were right.
  cache_->FetchAll(&all);
  EXPECT_EQ(all.size(), 4u * kPerThread);
  Module()->SetMemoryLimit(100);
}

}  // namespace
