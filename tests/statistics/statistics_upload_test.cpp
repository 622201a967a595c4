// The statistics upload, the crash-file upload and the download listener,
// against the statistics stand-in on 127.0.0.1 (its test CA pinned).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/statistics_standin.h"
#include "comm/hv_json.h"
#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "net/http_parse.h"
#include "net/tls_context.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "statistics/internal/hv_crash_file_upload.h"
#include "statistics/internal/hv_data_statistics.h"
#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "statistics/internal/hv_data_statistics_net_service.h"
#include "statistics/internal/hv_data_upload_strategy.h"
#include "statistics/internal/hv_kernel_data_collect_listener.h"
#include "statistics_test_support.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace {

constexpr char kKey[] = "test-access-key";
constexpr char kSecret[] = "test-secret";
constexpr int kWaitMs = 20000;

HvDataStatisticsModule* UploadModule() { return HvDataStatisticsModule::Instance(); }

standin::TestCa* Ca() {
  // 127.0.0.1 can be pinned once per program.
  static standin::TestCa* ca = [] {
    auto* made = new standin::TestCa(standin::TestCa::Create("statistics test root"));
    SSLCtxManager::Instance().AddDomain("127.0.0.1", made->cert_pem().c_str(), nullptr);
    return made;
  }();
  return ca;
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line ends and zero bytes as they are. The stream is a temporary that closes
  // at the end of this statement, so the file is complete when the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Walks the top-level members in the order they stand in the text, which a lookup by name could
// not show. Text that does not parse gives an empty list, and the names are copied before the tree
// is deleted.
std::vector<std::string> MemberNames(const std::string& json) {
  std::vector<std::string> names;
  cJSON* root = hv_json_parse(json.c_str());
  for (const cJSON* item = root != nullptr ? root->child : nullptr; item != nullptr; item = item->next) {
    names.push_back(item->string);
  }
  cJSON_Delete(root);
  return names;
}

// Expects each entry of "el" to carry a text "eid", which is read without a check. A body without
// "el" gives an empty list.
std::vector<std::string> EventIds(const std::string& body) {
  std::vector<std::string> eids;
  cJSON* root = hv_json_parse(body.c_str());
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "el");
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, list) { eids.push_back(cJSON_GetObjectItemCaseSensitive(item, "eid")->valuestring); }
  cJSON_Delete(root);
  return eids;
}

class Upload : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::TestCert cert = Ca()->Issue("127.0.0.1", {}, {"127.0.0.1"});
    ASSERT_EQ(server_.Start(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
    std::filesystem::create_directories(CrashDir());
    HvDataServiceEndpoints endpoints;
    endpoints.host = "127.0.0.1";
    // The port is known only once the server has started, so the server comes first and the
    // endpoints after it.
    endpoints.port = server_.port();
    endpoints.crash_host = "127.0.0.1";
    endpoints.crash_port = server_.port();
    UploadModule()->SetServiceEndpoints(endpoints);
    UploadModule()->SetCrashFolder(CrashDir().c_str());
    UploadModule()->SetMemoryLimit(100);
    // This is the number of tries in all, not of repeats after the first: a batch that keeps
    // failing is sent three times with two sleeps between.
    UploadModule()->SetRetries(3);
    HvDataStatisticsBasicData basic;
    basic.apn = "omnel";
    basic.sr = "1920x1080";
    ASSERT_EQ(UploadModule()->Init(basic, "uvi-1", dir_.path().c_str(), 1, 1, kKey, kSecret), 0);
    net_ = UploadModule()->GetNetService();
    ASSERT_NE(net_, nullptr);
    net_->SetPassPauseMs(1);
    // Stands in for the real sleep between tries, so a case with retries takes no longer than its
    // requests. It runs on the worker's thread, hence the lock.
    net_->SetRetrySleep([this](int32_t seconds) {
      std::lock_guard<std::mutex> guard(sleeps_lock_);
      sleeps_.push_back(seconds);
    });
  }
  void TearDown() override {
    // The sleep hook points into this fixture and the uploads talk to its server, so all of them
    // have to be finished before the server stops and the members are destroyed.
    EXPECT_TRUE(testsupport::WaitFor([&] { return net_->IsIdle(); }));
    EXPECT_TRUE(HvCrashFileUploadNetService::WaitIdle(kWaitMs));
    server_.Stop();
  }

  std::string CrashDir() { return dir_.path() + "/crash"; }
  HvDataStatisticsCacheSql* Cache() { return UploadModule()->GetCache(); }
  // Numbers the records with three digits, E000, E001 and so on, and gives each a time one
  // millisecond after the one before, so a case can tell their order from the name alone.
  void AddRecords(int n, const char* prefix) {
    for (int i = 0; i < n; ++i) {
      char eid[32];
      std::snprintf(eid, sizeof eid, "%s%03d", prefix, i);
      ASSERT_EQ(Cache()->Add(MakeRecord(eid, 0, 1700000000000ULL + static_cast<uint64_t>(i))), 0);
    }
    Cache()->Flush(1);
  }
  HvDataEventRecord CrashRecord(const std::string& paths, uint64_t ct) {
    HvDataEventRecord r = MakeRecord("Crash", 0, ct, "exception");
    r.SetPath(paths);
    r.SetEp(R"({"code":"11"})");
    return r;
  }
  // Runs one upload and waits until the worker and every crash upload are done.
  void UploadAndSettle(size_t requests) {
    net_->RequestUpload();
    // The count takes in every request, retries and crash uploads too. It is awaited first because
    // the worker may still look idle just after it was asked. The crash uploads are awaited last,
    // as it is the worker that starts them.
    ASSERT_TRUE(server_.WaitUploads(requests, kWaitMs));
    ASSERT_TRUE(testsupport::WaitFor([&] { return net_->IsIdle(); }));
    ASSERT_TRUE(HvCrashFileUploadNetService::WaitIdle(kWaitMs));
  }
  std::vector<int32_t> Sleeps() {
    std::lock_guard<std::mutex> guard(sleeps_lock_);
    return sleeps_;
  }

  testsupport::TempDir dir_{"stats_upload"};
  standin::StatisticsStandin server_{kKey, kSecret};
  HvDataStatisticsNetService* net_ = nullptr;
  std::mutex sleeps_lock_;
  std::vector<int32_t> sleeps_;
};

TEST_F(Upload, BatchesOfFiftyInRecordOrderSignedWithANewIdEach) {
  // These three settings are what put "ex", "tz" and "lg" into the member list expected below.
  UploadModule()->SetExtraParam("channel", "stable");
  UploadModule()->SetTimeZone(8);
  UploadModule()->SetLanguage("en");
  AddRecords(120, "E");
  UploadAndSettle(3);
  const std::vector<standin::StatisticsUpload> uploads = server_.Uploads();
  ASSERT_EQ(uploads.size(), 3u);
  const size_t sizes[] = {50, 50, 20};
  // Runs on across the batches: the second has to begin with E050 and the third with E100, so a
  // record lost, repeated or moved at a batch's edge is found.
  int next = 0;
  for (size_t i = 0; i < uploads.size(); ++i) {
    const standin::StatisticsUpload& u = uploads[i];
    EXPECT_EQ(u.path, "/api/data/appStatistics/uploadBasicData");
    EXPECT_TRUE(u.signature_ok) << i;
    // Each request takes the next id, so the third one carries 0x06000002.
    EXPECT_EQ(u.id, 0x06000000u + i);
    EXPECT_EQ(u.content_type, "application/json; charset=UTF-8");
    EXPECT_EQ(MemberNames(u.body), (std::vector<std::string>{"uvi", "sr", "srp", "ex", "tz", "lg", "el"}));
    const std::vector<std::string> eids = EventIds(u.body);
    ASSERT_EQ(eids.size(), sizes[i]);
    for (const std::string& eid : eids) {
      char want[32];
      std::snprintf(want, sizeof want, "E%03d", next++);
      EXPECT_EQ(eid, want);
    }
  }
  EXPECT_EQ(Cache()->TotalCount(), 0);
  EXPECT_TRUE(Sleeps().empty());
}

TEST_F(Upload, AFailedBatchIsTriedThreeTimesThenDeleted) {
  // The HTTP status is 200 each time, so it is the code in the body that makes the batch fail.
  for (int i = 0; i < 3; ++i) server_.QueueReply(200, R"({"error_code":-1,"msg":"bad batch"})");
  AddRecords(10, "F");
  UploadAndSettle(3);
  const std::vector<standin::StatisticsUpload> uploads = server_.Uploads();
  ASSERT_EQ(uploads.size(), 3u);
  // A retry is not the same request sent again: it gets a new id, and with it a new signature.
  EXPECT_NE(uploads[0].id, uploads[1].id);
  EXPECT_NE(uploads[1].id, uploads[2].id);
  const std::vector<int32_t> sleeps = Sleeps();
  // Three tries have two gaps between them; after the last one there is nothing left to wait for.
  // Each wait is checked against a range of 5 to 30 seconds, as its exact length is not fixed.
  ASSERT_EQ(sleeps.size(), 2u);
  for (int32_t s : sleeps) {
    EXPECT_GE(s, 5);
    EXPECT_LE(s, 30);
  }
  EXPECT_EQ(Cache()->TotalCount(), 0);
}

TEST_F(Upload, NothingIsSentWithoutKeys) {
  net_->SetKeys("", "");
  AddRecords(5, "K");
  net_->RequestUpload();
  // No request reaches the server here, so the end of the attempt can be seen only from the
  // worker's own state.
  ASSERT_TRUE(testsupport::WaitFor([&] { return net_->GetPendingBatches() == 0 && net_->IsIdle(); }));
  EXPECT_TRUE(server_.Uploads().empty());
  // Missing keys do not count as a failed try, which would have cost the records after three
  // rounds. All five are still there to be sent later.
  EXPECT_EQ(Cache()->TotalCount(), 5);
  // With the keys back the same records go out.
  net_->SetKeys(kKey, kSecret);
  UploadAndSettle(1);
  EXPECT_EQ(Cache()->TotalCount(), 0);
}

TEST_F(Upload, TheStrategyTimerAsksOnceRightAfterItStarts) {
  AddRecords(3, "T");
  // The case never calls RequestUpload, so the upload awaited below can only come from the timer
  // this strategy starts.
  ASSERT_EQ(UploadModule()->CreateStrategy(0), 0);
  ASSERT_NE(UploadModule()->GetStrategy(), nullptr);
  ASSERT_TRUE(server_.WaitUploads(1, kWaitMs));
  EXPECT_NE(UploadModule()->GetStrategy()->GetLastTrigger(), 0);
  // Takes the timer away again, so that it cannot ask for uploads in the cases that follow.
  ASSERT_EQ(UploadModule()->CreateStrategy(1), 0);
  EXPECT_EQ(UploadModule()->GetStrategy(), nullptr);
}

TEST_F(Upload, AnExceptionRecordUploadsItsTwoFilesThenOnlyTheyGo) {
  // The length is given because the text has a zero byte in it: 20 covers its 19 characters and
  // the zero that ends the literal. The line end and the dashes look like the start of a boundary
  // and must pass through as plain content.
  const std::string a = WriteFile(CrashDir() + "/a.dmp", std::string("dump-a\r\n--x--\0bytes", 20));
  const std::string b = WriteFile(CrashDir() + "/b.dmp", "dump-b");
  const std::string other = WriteFile(CrashDir() + "/old.dmp", "older dump");
  ASSERT_EQ(Cache()->Add(CrashRecord(a + ";" + b, 1700000000123ULL)), 0);
  Cache()->Flush(1);
  // One request carries the record itself, the second carries both dumps together.
  UploadAndSettle(2);
  const std::vector<standin::StatisticsUpload> uploads = server_.Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  const standin::StatisticsUpload& crash = uploads[1];
  EXPECT_EQ(crash.path, kCrashLogPath);
  EXPECT_EQ(crash.content_type, std::string("multipart/form-data; boundary=") + kCrashBoundary);
  EXPECT_TRUE(crash.multipart_ok) << crash.body;
  EXPECT_TRUE(crash.signature_ok);
  ASSERT_EQ(crash.files.size(), 2u);
  EXPECT_EQ(crash.files[0].content, std::string("dump-a\r\n--x--\0bytes", 20));
  EXPECT_EQ(crash.files[1].content, "dump-b");
  // The file name sent with a part is an MD5, so the dump's path on this machine does not go out
  // in it.
  for (const auto& f : crash.files) EXPECT_TRUE(f.name_is_md5) << f.filename;
  EXPECT_EQ(MemberNames(crash.params), (std::vector<std::string>{"ct", "uvi", "usi", "sr", "srp", "ep"}));
  // The exact bytes of the body around the parts.
  EXPECT_EQ(crash.body.rfind(std::string("\r\n--") + kCrashBoundary + "--\r\n"),
            crash.body.size() - std::strlen(kCrashBoundary) - 8);
  EXPECT_NE(crash.body.find("Content-Disposition: form-data; name=\"crashParams\"; \r\n\r\n{\"ct\":1700000000123"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  // A dump no record named was never sent: it stays.
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_EQ(Cache()->TotalCount(), 0);
}

TEST_F(Upload, ADumpWrittenWhileTheUploadRunsIsKept) {
  const std::string a = WriteFile(CrashDir() + "/a.dmp", "dump-a");
  const std::string fresh = CrashDir() + "/fresh.dmp";
  ASSERT_EQ(Cache()->Add(CrashRecord(a, 1)), 0);
  Cache()->Flush(1);
  server_.SetBeforeReply([&](const standin::StatisticsUpload& u) {
    // Only the crash upload carries files, so the dump appears after that request was read and
    // before its reply. A clean-up that emptied the whole folder would take it along.
    if (!u.files.empty()) WriteFile(fresh, "written during the upload");
  });
  UploadAndSettle(2);
  ASSERT_EQ(server_.Uploads().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

TEST_F(Upload, ACrashFolderSwappedForALinkDuringTheUploadChangesNothingOutsideIt) {
  testsupport::TempDir elsewhere{"stats_link_target"};
  // This file has the same name as the dump that is sent. A removal that followed the path again
  // after the upload would go through the link and delete this one.
  const std::string outside = WriteFile(elsewhere.path() + "/a.dmp", "not ours");
  const std::string a = WriteFile(CrashDir() + "/a.dmp", "dump-a");
  const std::string moved = dir_.path() + "/crash.moved";
  ASSERT_EQ(Cache()->Add(CrashRecord(a, 1)), 0);
  Cache()->Flush(1);
  bool swapped = false;
  // Runs before the reply to the crash upload, so the swap happens after the dump was read and
  // before it is removed. The calls report through ec, which keeps an exception from leaving the
  // hook.
  server_.SetBeforeReply([&](const standin::StatisticsUpload& u) {
    if (u.files.empty()) return;
    std::error_code ec;
    std::filesystem::rename(CrashDir(), moved, ec);
    if (!ec) std::filesystem::create_directory_symlink(elsewhere.path(), CrashDir(), ec);
    swapped = !ec;
  });
  UploadAndSettle(2);
  ASSERT_TRUE(swapped);
  EXPECT_TRUE(std::filesystem::exists(outside));
  // The file that was sent is the one removed, in the folder opened at the start.
  EXPECT_FALSE(std::filesystem::exists(moved + "/a.dmp"));
  // Removes the link itself and not the folder it points to, then moves the real folder back to
  // its place.
  std::filesystem::remove(CrashDir());
  std::filesystem::rename(moved, CrashDir());
}

TEST_F(Upload, CrashFilesStayUntilTheServiceSaysZero) {
  const std::string a = WriteFile(CrashDir() + "/a.dmp", "dump-a");
  const std::string other = WriteFile(CrashDir() + "/old.dmp", "older dump");
  ASSERT_EQ(Cache()->Add(CrashRecord(a, 1)), 0);
  Cache()->Flush(1);
  // Replies are used in the order they were queued: the first accepts the statistics batch, the
  // next three refuse each try of the crash upload. That makes the four requests awaited.
  server_.QueueReply(200, R"({"error_code":0})");
  for (int i = 0; i < 3; ++i) server_.QueueReply(200, R"({"error_code":-9,"msg":"storage full"})");
  UploadAndSettle(4);
  EXPECT_EQ(server_.Uploads().size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(other));
  // The record is given up either way.
  EXPECT_EQ(Cache()->TotalCount(), 0);
}

// The crash-log service naming "error_code" twice has not said 0: the dump
// stays, as for any other refusal.
TEST_F(Upload, ACrashAnswerNamingItsCodeTwiceKeepsTheDump) {
  const std::string a = WriteFile(CrashDir() + "/a.dmp", "dump-a");
  ASSERT_EQ(Cache()->Add(CrashRecord(a, 1)), 0);
  Cache()->Flush(1);
  server_.QueueReply(200, R"({"error_code":0})");
  // Reading only the first of the two codes would give 0 and delete the dump. Each such answer has
  // to count as a failed try, so the upload goes through all three.
  for (int i = 0; i < 3; ++i) server_.QueueReply(200, R"({"error_code":0,"error_code":1})");
  UploadAndSettle(4);
  EXPECT_EQ(server_.Uploads().size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(a));
}

TEST_F(Upload, A401AnswerStartsNoCrashUpload) {
  const std::string a = WriteFile(CrashDir() + "/a.dmp", "dump-a");
  ASSERT_EQ(Cache()->Add(CrashRecord(a, 1)), 0);
  Cache()->Flush(1);
  // The body says 0 and the status says 401; the status has to win. There is also no second try of
  // the batch, since one request is all that arrives.
  server_.QueueReply(401, R"({"error_code":0})");
  UploadAndSettle(1);
  EXPECT_EQ(server_.Uploads().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(a));
}

// Of the four records one names a file outside the crash folder, one leaves the folder by "..",
// one is too large and one is in order. Only the last may be read, sent and deleted.
TEST_F(Upload, OnlyCrashDumpsThatFitAreReadAndOthersAreKept) {
  testsupport::TempDir elsewhere{"stats_elsewhere"};
  const std::string outside = WriteFile(elsewhere.path() + "/notes.txt", "private");
  const std::string escape = CrashDir() + "/../escape.txt";
  WriteFile(dir_.path() + "/escape.txt", "also private");
  // One byte above the limit for the whole body, so the dump cannot fit even before the parts
  // around it are counted.
  const std::string big = WriteFile(CrashDir() + "/big.dmp", std::string(kCrashBodyMax + 1, 'x'));
  const std::string good = WriteFile(CrashDir() + "/good.dmp", "dump");
  ASSERT_EQ(Cache()->Add(CrashRecord(outside, 1)), 0);
  ASSERT_EQ(Cache()->Add(CrashRecord(escape, 2)), 0);
  ASSERT_EQ(Cache()->Add(CrashRecord(big, 3)), 0);
  ASSERT_EQ(Cache()->Add(CrashRecord(good, 4)), 0);
  Cache()->Flush(1);
  UploadAndSettle(2);
  const std::vector<standin::StatisticsUpload> uploads = server_.Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  ASSERT_EQ(uploads[1].files.size(), 1u);
  EXPECT_EQ(uploads[1].files[0].content, "dump");
  EXPECT_FALSE(std::filesystem::exists(good));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/escape.txt"));
  // The oversize dump is kept, and with it the folder.
  EXPECT_TRUE(std::filesystem::exists(big));
  // All four records are given up, also the three whose files were not sent.
  EXPECT_EQ(Cache()->TotalCount(), 0);
}

// The crash upload's seams for one test, put back whatever the test's end.
struct CrashUploadSeams {
  // The hooks hold shares of these two values, so a pass that is still running when the case ends
  // counts into memory that exists.
  std::shared_ptr<std::atomic<int64_t>> passes = std::make_shared<std::atomic<int64_t>>(0);
  // What the upload's sleep on its connection watches while it lasts; -1 between sleeps.
  std::shared_ptr<testsupport::Noted<int>> sleep_watches = std::make_shared<testsupport::Noted<int>>(-1);
  explicit CrashUploadSeams(int32_t wait_step_ms) {
    std::shared_ptr<std::atomic<int64_t>> count = passes;
    HvCrashFileUploadNetService::SetPassHook([count] { count->fetch_add(1); });
    std::shared_ptr<testsupport::Noted<int>> watches = sleep_watches;
    HvCrashFileUploadNetService::SetWaitHook(
        [watches](bool begins, int watched) { watches->store(begins ? watched : -1); });
    HvCrashFileUploadNetService::SetWaitStepMs(wait_step_ms);
  }
  // Hooks and wait step belong to the class and not to one upload, so they would reach into later
  // cases. The uploads are opened again because the case that uses the seams calls StopAll.
  ~CrashUploadSeams() {
    HvCrashFileUploadNetService::SetPassHook(nullptr);
    HvCrashFileUploadNetService::SetWaitHook(nullptr);
    HvCrashFileUploadNetService::SetWaitStepMs(kStatisticsPassMs);
    HvCrashFileUploadNetService::ReopenForTests();
  }
};

// A crash upload sleeps on its connection: its body streams as fast as the
// service takes it, and once the whole body is out it sleeps until the reply
// comes, watching for bytes to read alone (room to write, found at once, would
// turn its loop without end); StopAll wakes it from that sleep, for one more
// pass that sees the stop. The sleep's step here is far longer than the waits
// below: an upload that slept it out, or waited for its reply while body bytes
// were left to send, would fail them.
TEST(CrashUploadWait, AnUploadWaitingForItsReplyRestsOnItsConnectionAndStopAllWakesIt) {
  constexpr int32_t kLongStepMs = 15000;
  constexpr int64_t kDumpBytes = 256 * 1024;
  testsupport::TempDir dir{"stats_crash_wait"};
  const std::string crash = dir.Sub("crash");
  std::filesystem::create_directories(crash);
  UploadModule()->SetCrashFolder(crash.c_str());
  const standin::TestCert cert = Ca()->Issue("127.0.0.1", {}, {"127.0.0.1"});
  standin::LoopbackServer silent;  // reads the request, never answers
  ASSERT_EQ(silent.StartStreamHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
  HvDataEventRecord record = MakeRecord("Crash", 0, 1, "exception");
  // At 262144 bytes the dump takes many writes, so the case sees the sending of the body as well
  // as the wait that follows it.
  record.SetPath(WriteFile(crash + "/wait.dmp", std::string(static_cast<size_t>(kDumpBytes), 'd')));
  // Set before the upload starts, so that the first sleep already has the long step and the first
  // pass is counted.
  CrashUploadSeams seams(kLongStepMs);
  ASSERT_EQ(HvCrashFileUploadNetService::Start(kCrashLogPath, "127.0.0.1", &record, 1, silent.port(), kKey, kSecret,
                                               nullptr),
            0);
  std::string request_line;
  ASSERT_TRUE(silent.WaitFrame(kWaitMs, &request_line));
  EXPECT_EQ(request_line.rfind("POST /api/data/appStatistics/uploadCrashLog HTTP/1.1", 0), 0u) << request_line;
  // The body's closing boundary came last, then the sleep that waits for the reply.
  const std::string body_end = std::string("\r\n--") + kCrashBoundary + "--\r\n";
  const auto body_whole = [&] {
    const std::string tail = silent.StreamTail();
    // The length is compared first: with a tail shorter than the closing boundary the subtraction
    // would wrap round and compare would throw.
    return tail.size() >= body_end.size() && tail.compare(tail.size() - body_end.size(), body_end.size(), body_end) == 0;
  };
  // The value must be exactly the one for reading. A sleep that also watched for room to write
  // would have another value and fail here.
  ASSERT_TRUE(testsupport::WaitFor([&] { return body_whole() && seams.sleep_watches->load() == plat::kReadyRead; }))
      << silent.StreamedBytes() << " bytes after the request line; the upload's sleep watches "
      << seams.sleep_watches->load();
  // The parts and the boundaries around the dump come on top of its own bytes, so the total has to
  // be larger.
  EXPECT_GT(silent.StreamedBytes(), kDumpBytes);

  const int64_t before = seams.passes->load();
  std::atomic<bool> stopped{false};
  // StopAll runs on a thread of its own so that its duration can be checked from here. If it
  // misses the limit the check fails, and the join still waits until it is done.
  std::thread stopper([&] {
    HvCrashFileUploadNetService::StopAll();
    stopped.store(true);
  });
  EXPECT_TRUE(testsupport::WaitFor([&] { return stopped.load(); }));
  stopper.join();
  EXPECT_LE(seams.passes->load() - before, 1);
  // Stopped, not given up: the dump stays for a later upload.
  EXPECT_TRUE(std::filesystem::exists(crash + "/wait.dmp"));
  silent.Stop();
}

TEST(UploadSigning, AuthorizationMatchesTheServiceRecomputation) {
  const std::string body = R"({"uvi":"u"})";
  const std::string auth = HvDataStatisticsNetService::Authorization("ak", "sk", body, 100663296u, "/p/x");
  // The id is written in decimal: 100663296 is 0x06000000. The first 30 characters reach just into
  // the word "Signature".
  EXPECT_EQ(auth.substr(0, 30), "Id=100663296, AccessKey=ak, Si");
  EXPECT_EQ(auth.size(), std::string("Id=100663296, AccessKey=ak, Signature=").size() + 40);
  // The constants are positions in the table of names, so an entry added or moved in one and not
  // in the other would send a value under the wrong header.
  EXPECT_STREQ(kHttpHeaderNames[kStatHeaderXAuthorization], "X-Authorization");
  EXPECT_STREQ(kHttpHeaderNames[kStatHeaderContentLength], "Content-Length");
  EXPECT_STREQ(kHttpHeaderNames[kStatHeaderContentType], "Content-Type");
  EXPECT_STREQ(kHttpHeaderNames[kStatHeaderAccept], "Accept");
  EXPECT_STREQ(kHttpHeaderNames[kStatHeaderAcceptEncoding], "Accept-Encoding");
  EXPECT_STREQ(kHttpHeaderNames[kStatHeaderConnection], "Connection");
  // Both variables are kept from one row to the next, so the parser has to set them each time. The
  // row after "why" expects an empty message and would fail if the old one were left.
  int32_t code = 0;
  std::string message;
  // A message is handed on only together with a code that was accepted and is not 0; a refused
  // reply gives -1 and no message. The form of the number matters as well as its value: -0 passes
  // as 0, while 0e0 is refused. 2147483648 is one more than a signed 32-bit number can hold.
  const struct {
    std::string reply;
    int32_t code;
    const char* message;
  } cases[] = {{R"({"error_code":0,"msg":"x"})", 0, ""},
               {"{\"error_code\":0}\r\n", 0, ""},
               // A key named twice (at the top or deeper), a second text
               // after the first or bytes behind a zero byte: which answer is
               // meant is unknown, so none is taken.
               {R"({"error_code":0,"error_code":1})", -1, ""},
               {R"({"error_code":1,"error_code":0})", -1, ""},
               {R"({"error_code":0,"data":{"a":1,"a":2}})", -1, ""},
               {R"({"error_code":0}{"error_code":1})", -1, ""},
               {R"({"error_code":0} x)", -1, ""},
               {std::string("{\"error_code\":0}\0{\"error_code\":1}", 33), -1, ""},
               {R"({"error_code":7,"msg":"why"})", 7, "why"},
               {R"({"msg":"none"})", -1, ""},
               // Only an integral code in the 32-bit range is a code: a
               // fraction or a huge number must not read as success.
               {R"({"error_code":0.5,"msg":"half"})", -1, ""},
               {R"({"error_code":1e20})", -1, ""},
               {R"({"error_code":0e0})", -1, ""},
               {R"({"error_code":2147483648})", -1, ""},
               {R"({"error_code":"0"})", -1, ""},
               {R"({"error_code":-0})", 0, ""},
               {"not json", -1, ""}};
  for (const auto& c : cases) {
    HvDataStatisticsNetService::ParseUploadReply(c.reply, &code, &message);
    // Printed as a C string, the reply with the zero byte shows only its first half in a failure
    // message, although the parser was given all 33 bytes.
    EXPECT_EQ(code, c.code) << c.reply.c_str();
    EXPECT_EQ(message, c.message) << c.reply.c_str();
  }
}

// The smallest listener that can be traced: the first number of a report becomes the phase's name,
// so 2 gives "P2", and zero or less gives an empty name, which means that no phase begins.
class PhaseCollector : public HvKernelDataCollectListener {
 public:
  PhaseCollector() : HvKernelDataCollectListener("ann", "Kernel.Download", 1) {}

 protected:
  std::string PhaseName(int64_t a, int32_t, const HvDataParams*) override {
    return a > 0 ? "P" + std::to_string(a) : "";
  }
  void FillEndParams(HvDataParams* params) override { (*params)["file"] = "f.bin"; }
};

TEST(DownloadListener, ProgressClosesThePreviousPhaseAndTheLastIsNotRecorded) {
  testsupport::TempDir dir{"stats_listener"};
  ASSERT_EQ(UploadModule()->Init(HvDataStatisticsBasicData(), "uvi-1", dir.path().c_str(), 1, 0, "", ""), 0);
  plat::FakeClock clock;
  // With a clock that moves only by AdvanceMs the durations can be compared exactly. It is
  // declared after the clock and so destroyed before it, which ends its use of the clock in time.
  plat::ScopedClockSource scoped(&clock);
  PhaseCollector listener;
  // Without a started trace there is no event to end or to add to, and both calls say so with -1.
  EXPECT_EQ(listener.EndTrace(0, nullptr), -1);
  EXPECT_EQ(listener.ReportProgress(1, 0, nullptr), -1);
  ASSERT_EQ(listener.StartTrace(), 0);
  ASSERT_NE(listener.GetEventId(), 0u);
  EXPECT_EQ(listener.ReportProgress(1, 0, nullptr), 0);
  clock.AdvanceMs(10);
  EXPECT_EQ(listener.ReportProgress(0, 0, nullptr), 0);  // no phase named: nothing changes
  // Starting P2 is what records P1, with the 10 ms that passed since P1 began. The empty report
  // before it must not have closed P1 or restarted its time.
  EXPECT_EQ(listener.ReportProgress(2, 0, nullptr), 0);
  clock.AdvanceMs(20);
  // The 5 belongs to the phase that this report closes: P2 is recorded with 20 ms and code 5, and
  // P3 begins.
  EXPECT_EQ(listener.ReportProgress(3, 5, nullptr), 0);
  clock.AdvanceMs(40);
  ASSERT_EQ(listener.EndTrace(0, nullptr), 0);
  HvDataEventRecord out[1];
  ASSERT_EQ(UploadModule()->GetCache()->Fetch(1, out), 1);
  cJSON* ep = hv_json_parse(out[0].GetEp().c_str());
  ASSERT_NE(ep, nullptr);
  const cJSON* phases = cJSON_GetObjectItemCaseSensitive(ep, "es");
  // P3 was still open for 40 ms when the trace ended, so only P1 and P2 are in the list.
  ASSERT_EQ(cJSON_GetArraySize(phases), 2) << out[0].GetEp();
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(phases, 0), "sn")->valuestring, "P1");
  EXPECT_EQ(hv_json_int64(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(phases, 0), "dt")), 10);
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(phases, 1), "sn")->valuestring, "P2");
  EXPECT_EQ(hv_json_int64(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(phases, 1), "dt")), 20);
  EXPECT_EQ(hv_json_int64(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(phases, 1), "ec")), 5);
  cJSON_Delete(ep);
}

}  // namespace
