// The context's sharing and friend request methods against a double of the
// task launch: which task each starts, what it copies, and the bundle's
// immediate answer; the app download address.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cloudtasks/internal/share_bundle_tasks.h"
#include "cloudtasks/share_list_context.h"
#include "context/ipc_app_context.h"
#include "devicemodel/device_list_context.h"
#include "support/out_queues.h"
#include "tasks/message_texts.h"
#include "util/bounded_copy.h"

namespace {

// Inherits the request methods unchanged and replaces just the launch they end in, so a test sees
// the finished order and no task starts. The constructor keeps the app-out queue because the
// bundle's unforced answer is read from there.
class RecordingContext : public IPCAppContext {
 public:
  // The bundle's immediate answer stays on the app-out queue for the test.
  RecordingContext() { testsupport::KeepOutQueues(this); }
  // The order arrives by value and is copied into the vector, so it can be inspected long after
  // the request method has returned. The caller's id is written even when launch_result is set to
  // a failure.
  int LaunchShareTask(int32_t* id_out, IPCShareTaskOrder order) override {
    orders.push_back(order);
    if (id_out != nullptr) *id_out = next_id;
    return launch_result;
  }
  std::vector<IPCShareTaskOrder> orders;
  // Stays the same from launch to launch until a test changes it. The bundle test relies on that:
  // a different value makes a reused id distinguishable from a fresh one.
  int32_t next_id = 4242;
  int launch_result = 0;
};

// Starts from Make() so that the fields not named here hold its defaults rather than leftover
// memory.
IPCShareInfo Entry(const char* id, int64_t device, int32_t channel) {
  IPCShareInfo e = IPCShareInfo::Make();
  str_copy_field(e.share_id, id);
  e.DeviceID = device;
  e.channel = channel;
  return e;
}

// The channel is text here: "1" as sub is what a cancel for channel 1 must match.
CloudShareInfo_s Cloud(const char* id, int64_t mac, const char* sub) {
  CloudShareInfo_s r;
  str_copy_field(r.shareId, id);
  r.deviceMac = mac;
  str_copy_field(r.subDevice, sub);
  return r;
}

}  // namespace

// Results are compared by position, so the calls and the rows of the table further down must stay
// in the same order. A call added in the middle also shifts the fixed indexes 2, 5, 7 and 10 used
// at the end.
TEST(sharing_requests, EachMethodLaunchesItsTaskWithCopiesOfItsArguments) {
  RecordingContext ctx;
  int32_t id = 0;
  const IPCShareInfo two[2] = {Entry("s1", 5, 0), Entry("s2", 6, 1)};
  ASSERT_EQ(ctx.DeleteFriendAndShareInfos(&id, "bob@example.com"), 0);
  ASSERT_EQ(ctx.GetServiceInfoForAllDevices(&id, 1, 1), 0);
  ASSERT_EQ(ctx.AddDeviceShare(&id, two, 2), 0);
  // The count is 1 although the array holds two entries, so the order must carry one. The last
  // argument is the mode, not the queue choice, as the expected row (queue 0, mode 1) shows.
  ASSERT_EQ(ctx.ModifyDeviceShare(&id, two, 1, 1), 0);
  ASSERT_EQ(ctx.CancelShares(&id, 1, two, 2, 1), 0);
  const std::vector<std::string> off = {"a", "b"};
  // The first list ends up in disable_ids and the second in enable_ids. A null list is accepted
  // here and becomes an empty one, unlike the share lists, where null with a count is refused.
  ASSERT_EQ(ctx.ChangeIntimateShareEnableStatus(&id, &off, nullptr, "cloud-5", 3), 0);
  ASSERT_EQ(ctx.GetIntimateShareInfo(&id, "s9", 1), 0);
  ASSERT_EQ(ctx.GetIntimateShareListAsOwner(&id, "cloud-5", 2, 0), 0);
  // Shares its task kind with the call before it; mode 1 and the sharer's name in the text field
  // tell the two apart.
  ASSERT_EQ(ctx.GetIntimateShareListAsOwnerBySharer(&id, "carol", 1), 0);
  ASSERT_EQ(ctx.GetShareListAsOwner(&id, 1), 0);
  // Has no kind of its own: it launches the sharer list task with mode 1. The statistics label and
  // the event id 17 are what mark the order as coming from this method.
  ASSERT_EQ(ctx.QueryShareInfo(&id, 1, 0, 17), 0);
  EXPECT_EQ(id, 4242);

  struct Expect {
    IPCShareTaskKind kind;
    int internal;
    int32_t mode;
    size_t entries;
    const char* text;
  } expected[] = {
      {IPCShareTaskKind::kDeleteFriendAndShareInfos, 0, 0, 0, "bob@example.com"},
      {IPCShareTaskKind::kGetServiceInfoForAllDevices, 1, 0, 0, ""},
      {IPCShareTaskKind::kAddDeviceShare, 0, 0, 2, ""},
      {IPCShareTaskKind::kModifyDeviceShare, 0, 1, 1, ""},
      {IPCShareTaskKind::kCancelShares, 1, 1, 2, ""},
      {IPCShareTaskKind::kChangeIntimateShareEnableStatus, 0, 0, 0, "cloud-5"},
      {IPCShareTaskKind::kGetIntimateShareInfo, 1, 0, 0, "s9"},
      {IPCShareTaskKind::kGetIntimateShareListAsOwner, 0, 0, 0, "cloud-5"},
      {IPCShareTaskKind::kGetIntimateShareListAsOwner, 1, 1, 0, "carol"},
      {IPCShareTaskKind::kGetShareListAsOwner, 1, 0, 0, ""},
      {IPCShareTaskKind::kGetShareListAsSharer, 0, 1, 0, ""},
  };
  // Must be an ASSERT, because the loop indexes the expected table by the order's position and a
  // surplus order would read past its end.
  ASSERT_EQ(ctx.orders.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < ctx.orders.size(); ++i) {
    const IPCShareTaskOrder& o = ctx.orders[i];
    EXPECT_EQ(o.kind, expected[i].kind) << i;
    EXPECT_EQ(o.internal_queue, expected[i].internal) << i;
    EXPECT_EQ(o.mode, expected[i].mode) << i;
    EXPECT_EQ(o.entries.size(), expected[i].entries) << i;
    EXPECT_EQ(o.text, expected[i].text) << i;
  }
  // The entry count alone would not show that the second element was copied correctly, so its id
  // is checked too.
  EXPECT_STREQ(ctx.orders[2].entries[1].share_id, "s2");
  EXPECT_EQ(ctx.orders[5].channel_text, "3");
  EXPECT_EQ(ctx.orders[5].disable_ids, off);
  EXPECT_TRUE(ctx.orders[5].enable_ids.empty());
  EXPECT_EQ(ctx.orders[7].channel_text, "2");
  EXPECT_STREQ(ctx.orders[10].statistics_label, "QueryShareInfo");
  EXPECT_EQ(ctx.orders[10].event_id, 17);
  // Null lists with a count are refused before anything is launched.
  EXPECT_EQ(ctx.AddDeviceShare(&id, nullptr, 3), -1);
  EXPECT_EQ(ctx.CancelShares(&id, 0, nullptr, 1, 0), -1);
  EXPECT_EQ(ctx.orders.size(), sizeof expected / sizeof expected[0]);
}

TEST(sharing_requests, SocialShareRecordIsCopiedSoTheCallerNeedNotKeepIt) {
  RecordingContext ctx;
  int32_t id = 0;
  {
    IPCShareInfo record = Entry("", 8, 0);
    record.share_type = 1;
    str_copy_field(record.social.password, "secret");
    ASSERT_EQ(ctx.AddSocialShare(&id, &record), 0);
    // Changed between the two calls: the first order must still say 8 and the second 9, which
    // fails if both refer to the one record.
    record.DeviceID = 9;
    ASSERT_EQ(ctx.ModifySocialShare(&id, &record), 0);
    std::memset(&record, 0xA5, sizeof record);  // the caller reuses its record at once
  }
  ASSERT_EQ(ctx.orders.size(), 2u);
  EXPECT_EQ(ctx.orders[0].kind, IPCShareTaskKind::kAddSocialShare);
  // Checked first because the record's fields mean something only when the order says it carries
  // one.
  ASSERT_TRUE(ctx.orders[0].has_record);
  EXPECT_EQ(ctx.orders[0].record.DeviceID, 8);
  EXPECT_STREQ(ctx.orders[0].record.social.password, "secret");
  EXPECT_EQ(ctx.orders[1].kind, IPCShareTaskKind::kModifySocialShare);
  EXPECT_EQ(ctx.orders[1].record.DeviceID, 9);
  EXPECT_EQ(ctx.AddSocialShare(&id, nullptr), -1);
  EXPECT_EQ(ctx.orders.size(), 2u);
}

TEST(sharing_requests, CancelChoosesItsEntriesFromTheListTheModeNames) {
  RecordingContext ctx;
  IPCShareListContext* shares = ctx.GetShareListContext();
  ASSERT_NE(shares, nullptr);
  // r1 and r2 share device 5 and differ by channel, while r3 is on device 6, so a choice by id, by
  // device or by channel gives a different result.
  CloudShareInfo_s received[3] = {Cloud("r1", 5, "0"), Cloud("r2", 5, "1"), Cloud("r3", 6, "0")};
  ASSERT_EQ(shares->SetShareList(received, 3, kShareListReceived), 0);
  int32_t id = 0;
  // Mode 0 searches the received list. The entries follow the order of the ids asked for, r3
  // before r1, and the unknown id is skipped without failing the call.
  ASSERT_EQ(ctx.CancelSharesByIds(&id, 0, {"r3", "missing", "r1"}, 1), 0);
  // Device 5 with channel 1 leaves r2 alone: r1 is on channel 0 and r3 on another device.
  ASSERT_EQ(ctx.CancelSharesOfDevice(&id, 0, 5, 1, 0), 0);
  ASSERT_EQ(ctx.CancelSharesById(&id, 0, "r2", 0), 0);
  ASSERT_EQ(ctx.CancelSharesByIds(&id, 1, {"r1"}, 0), 0);  // the owned list holds none
  ASSERT_EQ(ctx.orders.size(), 4u);
  ASSERT_EQ(ctx.orders[0].entries.size(), 2u);
  EXPECT_STREQ(ctx.orders[0].entries[0].share_id, "r3");
  EXPECT_STREQ(ctx.orders[0].entries[1].share_id, "r1");
  EXPECT_EQ(ctx.orders[0].internal_queue, 1);
  ASSERT_EQ(ctx.orders[1].entries.size(), 1u);
  EXPECT_STREQ(ctx.orders[1].entries[0].share_id, "r2");
  ASSERT_EQ(ctx.orders[2].entries.size(), 1u);
  EXPECT_STREQ(ctx.orders[2].entries[0].share_id, "r2");
  // Finding nothing is not an error: the task is still launched, with an empty list.
  EXPECT_TRUE(ctx.orders[3].entries.empty());
  EXPECT_EQ(ctx.orders[3].mode, 1);
}

TEST(sharing_requests, KnockShareNeedsAListedDeviceAndRepliesInternally) {
  RecordingContext ctx;
  IPCShareKnockEntry entry{};
  str_copy_field(entry.share_id, "s1");
  str_copy_field(entry.sub_device, "0");
  int32_t id = 0;
  // With no such device in the list the call stops at -6 before any launch.
  EXPECT_EQ(ctx.KnockShare(&id, IPCDeviceKey{55, 0, -1}, &entry, 1, 1, 0, 0, 3), -6);
  EXPECT_TRUE(ctx.orders.empty());
  IPCDevice* d = new IPCDevice();
  d->SetDeviceId(55);
  d->SetListState(1, 0);
  // The list is changed between Lock and Unlock, as it belongs to the context and is not the
  // test's own.
  ctx.GetDeviceListContext()->Lock();
  ctx.GetDeviceListContext()->GetDeviceList()->add(d);
  ctx.GetDeviceListContext()->Unlock();
  // Repeats the refused call argument for argument, so the listed device is what makes the
  // difference.
  ASSERT_EQ(ctx.KnockShare(&id, IPCDeviceKey{55, 0, -1}, &entry, 1, 1, 0, 0, 3), 0);
  ASSERT_EQ(ctx.orders.size(), 1u);
  const IPCShareTaskOrder& o = ctx.orders[0];
  EXPECT_EQ(o.kind, IPCShareTaskKind::kDeviceShareKnock);
  EXPECT_EQ(o.internal_queue, 1);
  ASSERT_EQ(o.knocks.size(), 1u);
  EXPECT_STREQ(o.knocks[0].share_id, "s1");
  EXPECT_EQ(o.values[0], 1);
  EXPECT_STREQ(o.statistics_label, "KnockShare");
}

TEST(sharing_requests, BundleAnswersAtOnceUnlessForcedOrStaleAndNeverRunsTwice) {
  RecordingContext ctx;
  int32_t first = 0;
  // Neither forced nor stale, so no task runs, yet the caller still gets an id under which the
  // answer is already waiting.
  ASSERT_EQ(ctx.GetShareListAndFriendList(&first, 0), 0);
  EXPECT_TRUE(ctx.orders.empty());
  HVMESSAGE msg{};
  ASSERT_EQ(msgq_fetch_by_id(static_cast<uint32_t>(first), &msg, 1, ctx.GetAppOutQueue(0)), 0);
  EXPECT_EQ(msg.code, 0);
  char text[kStashTextMax] = {};
  int32_t code = 0;
  uint32_t value = 0;
  // The message holds no text itself; its value is the key under which the text was stashed.
  ctx.GetStashedMessage(text, sizeof text, &code, &value, static_cast<int32_t>(msg.value));
  EXPECT_STREQ(text, IPCUtils::MessageText(537));

  int32_t forced = 0;
  ASSERT_EQ(ctx.GetShareListAndFriendList(&forced, 1), 0);
  EXPECT_EQ(forced, 4242);
  ASSERT_EQ(ctx.orders.size(), 1u);
  EXPECT_EQ(ctx.orders[0].kind, IPCShareTaskKind::kGetShareListAndFriendList);
  // A second launch would now hand out 5000, so getting 4242 again proves that the running bundle
  // was joined.
  ctx.next_id = 5000;
  int32_t again = 0;
  ASSERT_EQ(ctx.GetShareListAndFriendList(&again, 1), 0);
  EXPECT_EQ(again, 4242);  // the running bundle's id
  EXPECT_EQ(ctx.orders.size(), 1u);
  // Ends the running bundle by its id. The stale mark on the owned list then makes even an
  // unforced call launch, and that launch gets 5000.
  ctx.GetShareListContext()->ReleaseBundleRequest(4242);
  ctx.GetShareListContext()->SetOwnedListStale(1);
  ASSERT_EQ(ctx.GetShareListAndFriendList(&again, 0), 0);
  EXPECT_EQ(again, 5000);
  EXPECT_EQ(ctx.orders.size(), 2u);
}

TEST(sharing_requests, TheAppDownloadUrlNeedsTheWebHost) {
  IPCAppContext ctx;
  char url[128];
  EXPECT_EQ(ctx.GetAppDownloadUrl(url, sizeof url), -1);
  // The buffer was never initialised, so the empty string must have been written by the failing
  // call.
  EXPECT_STREQ(url, "");
  DeploymentSettings settings;
  settings.Set("web.host", "www.example.com");
  settings.Set("web.share_page", "https://share.example.com/s");
  ctx.SetDeploymentSettings(settings);
  ASSERT_EQ(ctx.GetAppDownloadUrl(url, sizeof url), 0);
  // The host setting is combined with a fixed scheme and path; the share page setting plays no
  // part.
  EXPECT_STREQ(url, "https://www.example.com/appdown/ipc");
}

namespace {

class ClockContext : public IPCAppContext {
 public:
  // Copies the key, since the pointer need not stay valid after the call.
  int UpdateTime(int32_t*, const IPCDeviceKey* key) override {
    keys.push_back(*key);
    return 0;
  }
  std::vector<IPCDeviceKey> keys;
};

}  // namespace

// Run is called by hand and handles one message per call, so the test can look at the context
// between two messages.
TEST(sharing_requests, TheVirtualRecorderPassesClockMessagesOnAndDropsOthers) {
  ClockContext ctx;
  VIRTUALNVRTASK task(&ctx);
  msgq* queue = task.GetMessageQueue();
  HVMESSAGE m{};
  m.id = 99;
  ASSERT_EQ(msgq_post(&m, queue), 0);
  m.id = 25;
  // The extra field carries the device id, which must come out as the key's device_id with list
  // kind 1.
  m.extra = 4242;
  ASSERT_EQ(msgq_post(&m, queue), 0);
  EXPECT_EQ(task.Run(), 0);  // 99: dropped
  EXPECT_TRUE(ctx.keys.empty());
  EXPECT_EQ(task.Run(), 0);
  ASSERT_EQ(ctx.keys.size(), 1u);
  EXPECT_EQ(ctx.keys[0].device_id, 4242);
  EXPECT_EQ(ctx.keys[0].list_kind, 1);
  EXPECT_EQ(task.Run(), 0);  // an empty queue: nothing, and the task keeps running
  EXPECT_EQ(msgq_count(queue), 0);
  EXPECT_EQ(ctx.keys.size(), 1u);
}
