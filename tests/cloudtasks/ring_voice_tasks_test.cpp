// The doorbell ring and custom-voice members against the real context and the
// business cloud scripted on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_service_rig.h"
#include "platform/clock.h"
#include "support/wait_for.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace ring_voice_test {

constexpr char kDev[] = "HV0A1B2C3D4E5F6071829304";

// The timestamp is what the tests tell rings apart by; the other fields keep their defaults.
HvWRingLog_s Ring(int64_t ts) {
  HvWRingLog_s r;
  r.timestamp = ts;
  return r;
}

// Copies the stamps out under the store's lock and compares nothing while holding it. The list
// belongs to the store and may be changed by a task, so its pointer is not passed on.
std::vector<int64_t> RingStamps(CSClientAA* store) {
  store->Lock();
  std::vector<int64_t> out;
  for (int32_t i = 0; i < store->GetRingLogList()->count(); ++i)
    out.push_back(store->GetRingLogList()->get(i)->timestamp);
  store->Unlock();
  return out;
}

// Builds one page of the voice list with consecutive ids: first 60, count 5 and total 65 give f60
// to f64. The total describes the whole list and is independent of the number of entries on the
// page.
std::string VoicePage(int first, int count, int total) {
  std::string out = R"("total":)" + std::to_string(total) + R"(,"voiceFileList":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"fileId":"f)" + std::to_string(first + i) + R"(","text":"t"})";
  }
  return out + "]";
}

// One format shared by the upload and conversion tests: 8000 samples a second, 16 bits, one
// channel.
HvWAudioFormat_s Format() {
  HvWAudioFormat_s f;
  str_copy_field(f.format, "pcm");
  f.sampleRate = 8000;
  f.bitWidth = 16;
  f.channel = 1;
  return f;
}

using cloud_rings_voices = CloudServiceRig;

// The local ring list changes only when the cloud did what was asked.
TEST_F(cloud_rings_voices, TheRingListChangesOnlyAfterSuccess) {
  // Atomic and captured by reference, because the scripted cloud reads it while answering and the
  // test changes it between cases.
  std::atomic<int> refuse{1};
  StartCloud([&refuse](const std::string&, const QJsonObject&) {
    return refuse ? ClosingReply(R"({"error_code":-20001,"result":{}})") : CsOk("");
  });
  const HvWRingLog_s rings[] = {Ring(100), Ring(200), Ring(300)};
  store_->SetRingLogs(rings, 3, 1);
  const int64_t drop[] = {200};
  // The cases share one store, so their order matters. The two refused ones run first and must
  // leave all three rings; the accepted delete then takes out 200, and the clean empties what is
  // left.
  struct Case {
    const char* what;
    int refuse;
    std::function<int(int32_t*)> post;
    int32_t code;
    std::vector<int64_t> left;
  } cases[] = {
      {"refused delete",
       1,
       [&](int32_t* id) { return ctx_.CloudDeleteRingHistoryList(id, kDev, 0, 1, drop); },
       -10,
       {100, 200, 300}},
      {"refused clean",
       1,
       [&](int32_t* id) { return ctx_.CloudCleanAllRingHistoryList(id, kDev, 0); },
       -10,
       {100, 200, 300}},
      {"delete", 0, [&](int32_t* id) { return ctx_.CloudDeleteRingHistoryList(id, kDev, 0, 1, drop); }, 0, {100, 300}},
      {"clean", 0, [&](int32_t* id) { return ctx_.CloudCleanAllRingHistoryList(id, kDev, 0); }, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the request is posted, so the cloud's answer already follows the current case.
    refuse = c.refuse;
    int32_t id = 0;
    ASSERT_EQ(c.post(&id), 0);
    EXPECT_EQ(Result(id).code, c.code);
    EXPECT_EQ(RingStamps(store_.get()), c.left);
  }
  // The first delete on record is the refused one: the request does go out, and it is the answer
  // that decides whether the local list changes.
  EXPECT_EQ(Sent("deleteHistoryList").at(0)["timestampList"].toArray().size(), 1);
}

// Each page names the start of the next. The request from 10 is told to go on at 50, and the page
// for 50 answers 0, which ends the paging. A single call thus collects the rings 10 and 50.
TEST_F(cloud_rings_voices, RingPagesFollowTheTimeCursorAndSwitchesAreReported) {
  StartCloud([](const std::string& method, const QJsonObject& body) {
    if (method == "getAlarmConfig") return CsOk(R"("isEnabled":1)");
    if (method == "getHistoryCountOfDate") return CsOk(R"("count":12)");
    if (body["startTimestamp"].toDouble() == 10) {
      return CsOk(R"("nextTimestamp":50,"eventList":[{"timestamp":10,"cloudStorageStatus":1,"snapshotUrl":"s"}])");
    }
    return CsOk(R"("nextTimestamp":0,"eventList":[{"timestamp":50,"cloudStorageStatus":0,"snapshotUrl":"s"}])");
  });
  const HvWRingLog_s other[] = {Ring(7)};  // another channel's rings
  store_->SetRingLogs(other, 1, 1);
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudGetRingHistoryList(&id, kDev, 1, 10, 90), 0);
  EXPECT_EQ(Result(id).code, 0);
  // The ring at 7 was in the list before the call and is gone, so the fetched pages replace the
  // list and are not added to it.
  EXPECT_EQ(RingStamps(store_.get()), (std::vector<int64_t>{10, 50}));
  ASSERT_EQ(ctx_.CloudGetRingAlarmConfig(&id, kDev, 1), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  // Single numbers come back in the message's extra field: the switch here, the day's count of 12
  // further down.
  EXPECT_EQ(m.extra, 1);
  ASSERT_EQ(ctx_.CloudGetRingHistoryCountOfDate(&id, kDev, 1, "20260301"), 0);
  m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(m.extra, 12);
}

// The task asks for 30 entries at a time and moves the start by 30 until it holds the announced
// total: 30 + 30 + 5 = 65 takes three requests, starting at 0, 30 and 60.
TEST_F(cloud_rings_voices, VoicePagesOf30UntilTheTotal) {
  StartCloud([](const std::string& method, const QJsonObject& body) {
    if (method != "getVoiceListByPage") return ClosingReply(R"({"error_code":-1})");
    const int start = body["start"].toInt();
    return CsOk(VoicePage(start, start < 60 ? 30 : 5, 65));
  });
  // An entry already in the list for type 2. It must not survive the fetch, or the count would be
  // 66 and "f0" might not come first.
  HvWCloudVoiceEntry_s stale;
  str_copy_field(stale.fileId, "stale");
  store_->SetVoiceEntries(2, &stale, 1, 1);
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudReqGetCloudVoiceListByPage(&id, 2), 0);
  EXPECT_EQ(Result(id).code, 0);
  const auto sent = Sent("getVoiceListByPage");
  ASSERT_EQ(sent.size(), 3u);
  const int starts[] = {0, 30, 60};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i]["start"].toInt(), starts[i]);
    EXPECT_EQ(sent[i]["limit"].toInt(), 30);
    EXPECT_EQ(sent[i]["type"].toInt(), 2);
  }
  // The list is read in place through the store's pointer, so the lock is held until the last
  // entry has been looked at.
  store_->Lock();
  HvArrayList<HvWCloudVoiceEntry_s>* list = store_->GetVoiceEntryList(2);
  ASSERT_EQ(list->count(), 65);
  EXPECT_STREQ(list->get(0)->fileId, "f0");
  EXPECT_STREQ(list->get(64)->fileId, "f64");
  store_->Unlock();
}

// The token is requested before the file is opened, so a missing file still costs one request. The
// task then ends with -1 and an empty payload.
TEST_F(cloud_rings_voices, AnUnopenableVoiceFileFailsAfterTheToken) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method == "getUploadToken") return CsOk(R"("uploadToken":"up-1","expireTime":600)");
    // An answer for an upload that should not happen. If one were sent, this id would turn up
    // where an empty payload is expected.
    return CsOk(R"("fileId":"never")");
  });
  const HvWAudioFormat_s format = Format();
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudReqUploadCloudVoice(&id, "hello", (data_.path() + "/missing.pcm").c_str(), &format), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, -1);
  EXPECT_STREQ(m.payload, "");
  EXPECT_EQ(Sent("getUploadToken").size(), 1u);
  EXPECT_EQ(SentCount(), 1u);  // nothing uploaded
}

TEST_F(cloud_rings_voices, AnUploadPostsTheFileAndReportsItsId) {
  std::string upload;
  std::mutex upload_lock;
  // The handler is set on the cloud directly because this test needs the raw request, with its
  // query text and binary body, and not a parsed JSON object. The context, the service token and
  // the cloud service context are therefore set up by hand below.
  cloud_.SetHandler([&](const std::string& request) {
    if (MethodOf(request) == "getUploadToken") return CsOk(R"("uploadToken":"up-1","expireTime":600)");
    std::lock_guard<std::mutex> lock(upload_lock);
    upload = request;
    return CsOk(R"("fileId":"file-77","voiceUrl":"https://v/77","expireTime":300)");
  });
  StartContext({}, kCsSettings);
  ctx_.SetServiceToken("account-token");
  ASSERT_EQ(ctx_.SetupCloudServiceContext(), 0);
  // The length is given because the bytes contain a zero: built from the literal alone the string
  // would end after "RIFF". The twelve are 4 + 3 + 5, and a body handled as text would lose the
  // rest.
  const std::string bytes = std::string("RIFF\0\x01\x02voice", 12);
  const std::string path = data_.path() + "/hello.pcm";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // upload starts. Binary mode keeps the bytes as they are.
  std::ofstream(path, std::ios::binary) << bytes;
  const HvWAudioFormat_s format = Format();
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudReqUploadCloudVoice(&id, "hello there", path.c_str(), &format), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_STREQ(m.payload, "file-77");
  // The handler writes this string under the same lock, so it is read under it too.
  std::lock_guard<std::mutex> lock(upload_lock);
  EXPECT_EQ(MethodOf(upload), "uploadVoice");
  EXPECT_NE(upload.find("uploadToken=up-1"), std::string::npos);
  EXPECT_EQ(BodyOf(upload), bytes);
  HvWCloudVoice_s kept;
  auto store = ctx_.GetCloudServiceContext();
  store->Lock();
  ASSERT_EQ(store->FindCloudVoice("file-77", &kept), 0);
  store->Unlock();
  EXPECT_STREQ(kept.voiceUrl, "https://v/77");
  EXPECT_STREQ(kept.type, "0");
  // The reply has no sample rate, so this value comes from the format passed with the request. The
  // kept voice joins both sources.
  EXPECT_EQ(kept.sampleRate, 8000);
}

// The text is sent once, then the task asks for the outcome until a voice URL appears. The script
// answers two polls with an empty URL and the third with a real one.
TEST_F(cloud_rings_voices, ConversionPollsAreASecondApartUntilTheVoiceIsThere) {
  // The pause between polls runs on the test clock; the gaps are read on it.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  std::mutex times_lock;
  // Negative until the cloud has answered once, which keeps the waiting loop from moving the clock
  // too early.
  int64_t replied_ms = -1;
  std::vector<int64_t> gaps_ms;
  int polls = 0;
  StartCloud([&](const std::string& method, const QJsonObject&) {
    std::lock_guard<std::mutex> lock(times_lock);
    std::string reply;
    if (method == "words2voice") {
      reply = CsOk(R"("fileId":"conv-1")");
    } else {
      // Measures from the previous reply to the arrival of this poll. For the first poll that
      // previous reply is the one to words2voice.
      gaps_ms.push_back(plat::monotonic_ms() - replied_ms);
      // Polls 1 and 2 answer with retryTimes 2 and 3, and the task sends the number it was given,
      // so the three requests carry 1, 2 and 3.
      reply = ++polls < 3 ? CsOk(R"("voiceUrl":"","expireTime":0,"retryTimes":)" + std::to_string(polls + 1))
                          : CsOk(R"("voiceUrl":"https://v/conv-1","expireTime":60,"retryTimes":3)");
    }
    replied_ms = plat::monotonic_ms();
    return reply;
  });
  const HvWAudioFormat_s format = Format();
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudReqConvertTextToVoice(&id, "hello", "female", "soft", 50, &format), 0);
  // The clock moves in small steps after each reply, up to well past the
  // pause (the task reads its reply a little later than the cloud sent it),
  // and then stands: a poll on its way never meets the engine's reply limit.
  HVMESSAGE m{};
  m.code = -999;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    // A zero wait looks at the queue without blocking, so the loop can go on to move the clock
    // when no result is there.
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(id), 0, &m, ctx_.GetAppOutQueue(0)) == 0) return true;
    // The same lock as in the handler, so no reply can be stamped between the comparison and the
    // step.
    std::lock_guard<std::mutex> lock(times_lock);
    if (replied_ms >= 0 && plat::monotonic_ms() - replied_ms < 3500) clock.AdvanceMs(50);
    return false;
  }));
  EXPECT_EQ(m.code, 0);
  EXPECT_STREQ(m.payload, "conv-1");
  const auto polled = Sent("getTransResult");
  ASSERT_EQ(polled.size(), 3u);
  EXPECT_EQ(polled[0]["retryTimes"].toInt(), 1);
  EXPECT_EQ(polled[2]["retryTimes"].toInt(), 3);  // the count the cloud gave back
  std::lock_guard<std::mutex> lock(times_lock);
  // Only a lower bound is checked: the clock moves in 50 ms steps and may have gone further before
  // the poll arrives.
  for (int64_t gap : gaps_ms) EXPECT_GE(gap, 1000);
  HvWCloudVoice_s kept;
  store_->Lock();
  // A converted voice is kept in the store under its file id, as an uploaded one is.
  EXPECT_EQ(store_->FindCloudVoice("conv-1", &kept), 0);
  store_->Unlock();
}

}  // namespace ring_voice_test
}  // namespace cloudtasks_test
