/*
 * Tries parts of IPCAppContext that can run here without a device or server, from number maps and
 * the file cache to share pushes and schema loading. Each test that needs a context builds a fresh
 * one, so calls that must come first, such as SetCachePath before the file cache or
 * GetShareListContext before a push, are made within the test. Results are read back through
 * getters, the captured log or the app's out queue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "context_test_support.h"
#include "media/media_codec_caps.h"
#include "stores/file_cache_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tasks/message_texts.h"
#include "util/hvwlog.h"
#include "util/msgq.h"

namespace {

void WriteFile(const std::filesystem::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(bytes, 'x');
}

TEST(sdk_app_info_Maps, ServiceTypesMapAsTheTablesSay) {
  struct Case {
    int32_t type;
    int32_t first;
    int32_t second;
  } cases[] = {{1, 1, 4}, {2, 2, 5}, {3, 3, 8}, {4, 6, 8}, {0, 7, 8}, {5, 7, 8}, {-1, 7, 8}};
  // 0, 5 and -1 lie outside 1 to 4 and fall back to 7 and 8. The second map gives 8 for types 3
  // and 4 as well.
  for (const Case& c : cases) {
    EXPECT_EQ(IPCAppContext::MapServiceType(c.type), c.first) << c.type;
    EXPECT_EQ(IPCAppContext::MapServiceType2(c.type), c.second) << c.type;
  }
  EXPECT_EQ(IPCAppContext::ReturnMinusFive(), -5);
  EXPECT_EQ(IPCAppContext::ReturnMinusFive2(), -5);
}

TEST(sdk_app_info_Unsupported, MessageSyncAndBadgeFailAndSayWhatWasAsked) {
  IPCAppContext ctx;
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_INFO);
  EXPECT_EQ(ctx.SetMessageSynced(3, 1), -1);
  EXPECT_EQ(ctx.SetMessageSynced(40, 0), -1);  // no bit for it
  // The call returns -1 but still marks the type: type 3 sets bit 3, giving 8. Type 40 has no
  // place in the mask and leaves it as it was.
  EXPECT_EQ(ctx.GetSyncedMessageTypes(), 1u << 3);
  EXPECT_EQ(ctx.CloudReqSetBadge(7), -1);
  EXPECT_EQ(ctx.NotSupported(), -1);
  const std::string text = log.Text();
  EXPECT_NE(text.find("SetMessageSynced:: iMessageGenType = 3, bUpdateCloudBadge = 1"), std::string::npos);
  EXPECT_NE(text.find("CloudReqSetBadge:: pcDeviceToken = -1, iBadge = 7"), std::string::npos);
}

TEST(sdk_app_info_Strings, AddIfAbsentTellsWhetherTheTextWasThere) {
  IPCAppContext ctx;
  EXPECT_EQ(ctx.AddStringIfAbsent("a"), 0);
  EXPECT_EQ(ctx.AddStringIfAbsent("b"), 0);
  EXPECT_EQ(ctx.AddStringIfAbsent("a"), 1);
  EXPECT_EQ(ctx.AddStringIfAbsent(nullptr), -1);
}

TEST(sdk_app_info_Folders, SizeCountsOnlyTheFilesDirectlyInside) {
  testsupport::TempDir dir;
  const std::filesystem::path root(dir.path());
  EXPECT_EQ(IPCAppContext::GetFolderSize(root.string().c_str()), 0);  // empty: listable, nothing in it
  WriteFile(root / "a.bin", 10);
  WriteFile(root / "b.bin", 32);
  std::filesystem::create_directory(root / "sub");
  WriteFile(root / "sub" / "c.bin", 1000);
  // 10 + 32 = 42; the 1000 bytes in sub are left out. A missing folder gives -1, which keeps it
  // apart from an empty one at 0.
  EXPECT_EQ(IPCAppContext::GetFolderSize(root.string().c_str()), 42);
  EXPECT_EQ(IPCAppContext::GetFolderSize((root / "missing").string().c_str()), -1);
  EXPECT_EQ(IPCAppContext::GetFolderSize(nullptr), -1);
}

TEST(sdk_app_info_FileCache, MadeOnceOverTheCachePathClearedAndDropped) {
  testsupport::TempDir dir;
  IPCAppContext ctx;
  EXPECT_EQ(ctx.SetupFileCacheContext(), -1);  // no cache path yet
  EXPECT_EQ(ctx.GetFileCacheContext(), nullptr);
  EXPECT_EQ(ctx.ClearFileCache(), -1);
  // The cache folder lies beside download.tmp, not around it, so the source file cannot add to the
  // folder size checked at the end.
  const std::filesystem::path cache = std::filesystem::path(dir.path()) / "cache";
  ASSERT_EQ(ctx.SetCachePath(cache.string().c_str()), 0);
  ASSERT_EQ(ctx.SetupFileCacheContext(), 0);
  IPCFileCacheContext* made = ctx.GetFileCacheContext();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetContext(), &ctx);
  // A second setup succeeds without replacing the object, so pointers handed out earlier stay
  // good.
  EXPECT_EQ(ctx.SetupFileCacheContext(), 0);
  EXPECT_EQ(ctx.GetFileCacheContext(), made);
  const std::filesystem::path source = std::filesystem::path(dir.path()) / "download.tmp";
  WriteFile(source, 5);
  ASSERT_EQ(made->AddFile(source.string().c_str(), "key", 0), 0);
  ASSERT_EQ(made->GetFileCount(), 1);
  EXPECT_EQ(ctx.ClearFileCache(), 0);
  EXPECT_EQ(made->GetFileCount(), 0);
  EXPECT_EQ(IPCAppContext::GetFolderSize(cache.string().c_str()), 0);
  ctx.CleanupFileCacheContext();
  EXPECT_EQ(ctx.GetFileCacheContext(), nullptr);
}

TEST(sdk_app_info_Client, AppInfoReachesTheCodecRecord) {
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetAppInfo("Model Q", "12.4", nullptr, "Omnel", "1.2.3", "0", "guid", nullptr, nullptr), 0);
  char model[64] = {};
  char os[64] = {};
  // The record is read without the context, so SetAppInfo must have passed the texts on to it: the
  // first argument as model, the second as system version.
  media_codec_caps_texts(model, os);
  EXPECT_STREQ(model, "Model Q");
  EXPECT_STREQ(os, "12.4");
  EXPECT_EQ(ctx.GetMediaCodecCaps(), media_codec_caps_get());
  EXPECT_STREQ(ctx.GetAppVersion(), "1.2.3");
}

TEST(sdk_app_info_Records, LoginLogCountStaysWithinTheTable) {
  IPCAppContext ctx;
  TerminalLoginLog_s logs[3] = {};
  ctx.StoreTerminalLoginLogs(logs, 3);
  EXPECT_EQ(ctx.GetLoginLogCount(), 3);
  EXPECT_EQ(ctx.SetLoginLogCount(1), 0);
  EXPECT_EQ(ctx.GetLoginLogCount(), 1);
  EXPECT_EQ(ctx.SetLoginLogCount(TERMINAL_LOGIN_LOG_MAX + 1), -1);
  EXPECT_EQ(ctx.SetLoginLogCount(-1), -1);
  // Refused counts, one above the table size and one below zero, leave the last good count in
  // place.
  EXPECT_EQ(ctx.GetLoginLogCount(), 1);
  EXPECT_EQ(ctx.IsReservedWordZero(), 1);
  ctx.SetLocalFlag(7);
  EXPECT_EQ(ctx.GetLocalFlag(), 7);
}

TEST(sdk_app_info_Downloads, ResultCodeAndStashedTextFollowTheDownloadCode) {
  IPCAppContext ctx;
  struct Case {
    int32_t code;
    int32_t result;
    int text;
  } cases[] = {{0, 0, 508}, {-4, -17, 546}, {-9, -15, 509}, {-3, -3, 509}, {-100, -1, 509}};
  // -4 becomes -17, -9 becomes -15, -3 stays and -100 ends as -1. The text is chosen separately:
  // 508 for success, 546 for -4 and 509 for the others.
  for (const Case& c : cases) {
    IPCDownloadResult_s record{99, -1};
    ASSERT_EQ(ctx.SetDownloadResultText(&record, c.code), 0) << c.code;
    EXPECT_EQ(record.result, c.result) << c.code;
    char text[512] = {};
    int32_t code = 1;
    // stash_id is how the record leads to its text. The message code is 0 even for failed
    // downloads; the failure is told by record.result.
    ASSERT_EQ(ctx.GetStashedMessage(text, sizeof(text), &code, nullptr, record.stash_id), 0) << c.code;
    EXPECT_STREQ(text, IPCUtils::MessageText(c.text)) << c.code;
    EXPECT_EQ(code, 0) << c.code;
  }
  EXPECT_EQ(ctx.SetDownloadResultText(nullptr, 0), -1);
}

TEST(sdk_app_info_Push, ShareKindsBroadcastAndMarkTheListForAReload) {
  IPCAppContext ctx;
  ctxtest::KeepOutQueues(&ctx);
  // Same type and kind as the last case below, which does broadcast; without a share list nothing
  // goes out.
  IPCPushRecord_s push{2, "share changed", 2};
  EXPECT_EQ(ctx.OnRecvPush(&push), 0);  // no share list yet: nothing
  HVMESSAGE m{};
  EXPECT_NE(msgq_take(&m, ctx.GetAppOutQueue(0)), 0);
  IPCShareListContext* shares = ctx.GetShareListContext();
  ASSERT_NE(shares, nullptr);
  struct Case {
    int32_t type;
    int32_t kind;
    int broadcast;
    int32_t flag;
  } cases[] = {{2, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}, {2, 4, 1, 0}, {2, 5, 1, 1}, {2, 2, 1, 1}};
  // Type 1 is ignored, and so is kind 1 of type 2. Kinds 0 and 4 only broadcast; 5 and 2 also set
  // the refresh flag.
  for (const Case& c : cases) {
    shares->SetRefreshFlag(0);
    push.message_type = c.type;
    push.kind = c.kind;
    EXPECT_EQ(ctx.OnRecvPush(&push), 0);
    int broadcasts = 0;
    // Empties the queue so that no message is counted in the next case; only code 3 is a
    // broadcast.
    while (msgq_take(&m, ctx.GetAppOutQueue(0)) == 0) {
      if (m.code == 3) ++broadcasts;
    }
    EXPECT_EQ(broadcasts, c.broadcast) << c.type << "/" << c.kind;
    EXPECT_EQ(shares->GetRefreshFlag(), c.flag) << c.type << "/" << c.kind;
  }
}

TEST(sdk_app_info_Schemas, AccountRecoveryAndAlarmMessageSchemasLoadOnFirstUse) {
  IPCAppContext ctx;
  const CommConfig* find = ctx.GetFindPwdCommConfig();
  const CommConfig* alarm = ctx.GetMsgAlarmCommConfig();
  EXPECT_NE(find, nullptr);
  EXPECT_NE(alarm, nullptr);
  EXPECT_NE(find, alarm);
  EXPECT_EQ(ctx.GetFindPwdCommConfig(), find);
  EXPECT_EQ(ctx.GetProjectListContext(), nullptr);  // before the first start
  EXPECT_EQ(ctx.GetRegionListContext(), nullptr);
}

}  // namespace

namespace {

TEST(sdk_app_info_Reconnect, UnknownDeviceStartsNoLogin) {
  IPCAppContext ctx;
  int32_t slot = 0;
  const IPCDeviceKey key{99, 1, -1};
  // No device was added to this context, so the key matches none; the call returns -6 in spite of
  // its name and leaves slot at 0.
  EXPECT_EQ(ctx.ReturnZeroHook(&slot, key), -6);
  EXPECT_EQ(slot, 0);
}

}  // namespace
