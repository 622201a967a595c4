// The share-list context: schedule tests, merging of cloud records, the request
// records of device and social shares and the sequence numbers of new shares.
// Runs on an unstarted context (its device list and share list need no start).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <vector>
#include <string>

#include "cloudtasks/share_list_context.h"
#include "cloudtasks/internal/share_requests.h"
#include "context/ipc_app_context.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/friend_list.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"

namespace {

// Checks how shares are scheduled, merged, numbered and converted between the cloud's text records
// (CloudShareInfo_s) and the local ones (IPCShareInfo). The first tests use static functions or a
// bare share-list context, with hand-made times and records. The sharing_records tests put devices
// straight into the device list of an IPCAppContext, because building and applying shares looks up
// the device there. Calls that change a share list are made without holding its lock, while
// GetList and the grouping calls run under it, as they hand out pointers to live entries.
plat::CalendarTime At(int weekday, int hour, int minute) {
  plat::CalendarTime t{};
  t.weekday = weekday;  // 0 Sunday
  t.hour = hour;
  t.minute = minute;
  return t;
}

IPCShareInfo NightShare() {
  IPCShareInfo e = IPCShareInfo::Make();
  e.period_count = 1;
  // The first field is a mask of days with bit 0 for Monday, whereas CalendarTime counts from 0
  // for Sunday. Monday is 1 in both, but by different rules: Tuesday would be 2 in either,
  // Wednesday 4 here and 3 there.
  e.periods[0] = IPCSharePeriod{1, 22, 0, 6, 0};  // Monday night into Tuesday
  return e;
}

// The fields not set here keep the struct's defaults, and tests overwrite deviceId, subDevice or
// type where they matter.
CloudShareInfo_s Record(const char* id, const char* name, int32_t seq) {
  CloudShareInfo_s r;
  str_copy_field(r.shareId, id);
  str_copy_field(r.name, name);
  str_copy_field(r.deviceId, "cloud-1");
  str_copy_field(r.subDevice, "2");
  r.seqNum = seq;
  // Start and end as HHMM followed by the mask of days: 08:00 to 18:30 on the five days of mask
  // 31.
  str_copy_field(r.periods[0], "08001830-31");
  r.periodCount = 1;
  str_copy_field(r.permissions[0], "preview");
  str_copy_field(r.permissions[1], "motor");
  // A name the parser does not know; the merge test checks that it sets no permission bit.
  str_copy_field(r.permissions[2], "unknown");
  r.permissionCount = 3;
  return r;
}

}  // namespace

// When the end is earlier than the start, the hours after midnight belong to the day before.
// Tuesday 05:59 therefore counts through Monday's bit, while Monday 05:00 would need Sunday's,
// which is not set. The end minute itself is already outside.
TEST(sharing_list, PeriodOverMidnightIsActiveFromItsStartDayIntoTheNext) {
  const IPCShareInfo e = NightShare();
  struct Case {
    plat::CalendarTime now;
    int active;
  } cases[] = {
      {At(1, 23, 0), 1},  // Monday 23:00
      {At(2, 5, 59), 1},  // Tuesday 05:59
      {At(2, 6, 0), 0},   // Tuesday 06:00
      {At(1, 5, 0), 0},   // Monday 05:00 (the night before belongs to Sunday)
      {At(2, 23, 0), 0},  // Tuesday night: not a share day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IPCShareListContext::IsShareActiveAt(e, c.now), c.active) << c.now.weekday << " " << c.now.hour;
  }
  IPCShareInfo whole = IPCShareInfo::Make();
  whole.period_count = 1;
  // Equal start and end mean a full day, not an empty period: from Monday 09:30 up to and
  // including Tuesday 09:29.
  whole.periods[0] = IPCSharePeriod{1, 9, 30, 9, 30};
  EXPECT_EQ(IPCShareListContext::IsShareActiveAt(whole, At(1, 9, 30)), 1);
  EXPECT_EQ(IPCShareListContext::IsShareActiveAt(whole, At(1, 23, 59)), 1);
  EXPECT_EQ(IPCShareListContext::IsShareActiveAt(whole, At(2, 9, 29)), 1);
  EXPECT_EQ(IPCShareListContext::IsShareActiveAt(whole, At(2, 9, 30)), 0);
}

TEST(sharing_list, ShareActiveNowReadsTheInjectedClock) {
  // Monday 2024-01-01 23:00 and Tuesday 06:00, local time.
  auto local_ms = [](int day, int hour) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 stand for January 2024.
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = day;
    t.tm_hour = hour;
    // With -1 mktime decides for itself whether summer time applies, so the local hour comes out
    // as asked in any time zone.
    t.tm_isdst = -1;
    // The seconds are widened before the multiplication, so the milliseconds cannot overflow a
    // narrower time_t.
    return static_cast<int64_t>(std::mktime(&t)) * 1000;
  };
  plat::FakeClock clock(1000, local_ms(1, 23));
  // Declared after the clock and so destroyed before it, which means the clock outlives its use as
  // the source.
  plat::ScopedClockSource scoped(&clock);
  IPCShareListContext shares;
  const IPCShareInfo e = NightShare();
  EXPECT_EQ(shares.IsShareActiveNow(&e), 1);
  clock.SetWallMs(local_ms(2, 6));
  EXPECT_EQ(shares.IsShareActiveNow(&e), 0);
  // The clock still stands at Tuesday 06:00, which lies between 05:00 and 07:00, and mask 2 is
  // Tuesday's bit.
  EXPECT_EQ(shares.IsInSchedule(5, 0, 7, 0, 2), 1);
}

TEST(sharing_list, MergeReplacesTheEntryOfTheSameShareIdAndKeepsTheLength) {
  IPCShareListContext shares;
  CloudShareInfo_s first[2] = {Record("a", "one", 1), Record("b", "two", 2)};
  ASSERT_EQ(shares.SetShareList(first, 2, kShareListReceived), 0);
  CloudShareInfo_s again = Record("a", "renamed", 9);
  // The entry with the same share id is overwritten where it stands: "a" stays at index 0, "b" is
  // untouched and the length stays 2.
  ASSERT_EQ(shares.SetShareList(&again, 1, kShareListReceived), 0);
  shares.Lock();
  HvArrayList<IPCShareInfo>* list = shares.GetList(kShareListReceived);
  ASSERT_EQ(list->count(), 2);
  EXPECT_STREQ(list->get(0)->share_id, "a");
  EXPECT_STREQ(list->get(0)->share_name, "renamed");
  EXPECT_EQ(list->get(0)->seq_num, 9);
  // The record's subDevice text "2" becomes the channel number.
  EXPECT_EQ(list->get(0)->channel, 2);
  // "preview" gives bit 1 and "motor" bit 16; the unknown third name adds nothing.
  EXPECT_EQ(list->get(0)->permission, 1 | 16);
  ASSERT_EQ(list->get(0)->period_count, 1);
  EXPECT_EQ(list->get(0)->periods[0].start_hour, 8);
  EXPECT_EQ(list->get(0)->periods[0].end_minute, 30);
  EXPECT_EQ(list->get(0)->periods[0].weekdays, 31);
  EXPECT_EQ(list->get(0)->enable, 0);  // the cloud's value
  EXPECT_STREQ(list->get(1)->share_id, "b");
  shares.Unlock();
  // An appended page keeps duplicates and skips records without an id.
  CloudShareInfo_s page[2] = {Record("a", "dup", 1), Record("", "none", 1)};
  // Unlike SetShareList, appending does not look for the same id, so a second "a" goes to the end
  // and the list becomes a, b, a.
  ASSERT_EQ(shares.AppendShares(page, 2, kShareListReceived), 0);
  shares.Lock();
  EXPECT_EQ(shares.GetList(kShareListReceived)->count(), 3);
  shares.Unlock();
  // Starts at a value no record has, so a call that leaves it unwritten would be noticed.
  int32_t seq = -5;
  EXPECT_EQ(shares.GetShareSeqNum(&seq, "a"), 0);
  // Two entries now have the id "a". The first one answers with 9, not the appended one with 1.
  EXPECT_EQ(seq, 9);
  // An id that is not in the list, here "zz", is passed over and does not make the call fail.
  ASSERT_EQ(shares.RemoveSharesByIds({"a", "zz"}, kShareListReceived), 0);
  shares.Lock();
  // One entry goes for each id given: a, b, a becomes b, a, with the appended duplicate still
  // there.
  EXPECT_EQ(shares.GetList(kShareListReceived)->count(), 2);
  EXPECT_STREQ(shares.GetList(kShareListReceived)->get(0)->share_id, "b");
  shares.Unlock();
}

// Only the generator's lowest byte is used, and the sum is kept to eight bits, so the bits from 32
// upwards cannot change. In the third case 0xFF + 0x02 = 0x101 leaves 0x01 and drops the carry; in
// the last one 0xF0 + 0xFF = 0x1EF leaves 0xEF.
TEST(sharing_list, NewShareSeqNumAddsTheGeneratorsLowByteIntoBits24To31WithoutCarry) {
  struct Case {
    int64_t tick;
    uint32_t generator;
    int64_t expected;
  } cases[] = {
      {0x0000000012345678LL, 0x05000000u, 0x0000000012345678LL},
      {0x0000000012345678LL, 0x05000003u, 0x0000000015345678LL},
      {0x00000001FF000001LL, 0x05000002u, 0x0000000101000001LL},  // the byte wraps, bit 32 stays
      {0x00000000F0ABCDEFLL, 0x050001FFu, 0x00000000EFABCDEFLL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IPCShareListContext::ComposeShareSeqNum(c.tick, c.generator), c.expected) << std::hex << c.tick;
  }
  IPCShareListContext shares;
  EXPECT_GT(shares.NewShareSeqNum(), 0);
}

// Three independent rules show in the table. Without stream4 both URLs carry resolution=VGA,
// unless the local one is shortened. With channels the type is nvr and the channel is named,
// otherwise it is video without a channel. With api_13 the local URL is just "/stream", while the
// relay URL does not change.
TEST(sharing_list, SocialShareUrlsFollowApiLevelStreamCapabilityAndChannels) {
  struct Case {
    int with_channels;
    int api_13;
    int stream4;
    const char* relay;
    const char* local;
  } cases[] = {
      {1, 0, 0, "/relayservice?deviceid=D&type=nvr&resolution=VGA&channel=2",
       "/stream/video/h264?resolution=VGA&channel=2"},
      {1, 0, 1, "/relayservice?deviceid=D&type=nvr&channel=2", "/stream/video/h264?channel=2"},
      {1, 1, 0, "/relayservice?deviceid=D&type=nvr&resolution=VGA&channel=2", "/stream"},
      {0, 0, 0, "/relayservice?deviceid=D&type=video&resolution=VGA", "/stream/video/h264?resolution=VGA"},
      {0, 1, 1, "/relayservice?deviceid=D&type=video", "/stream"},
  };
  for (const Case& c : cases) {
    char relay[256];
    char local[256];
    // Channel 2 is passed in every case and must not show up in the URLs when with_channels is 0.
    ASSERT_EQ(share_social_urls(relay, sizeof relay, local, sizeof local, "D", c.with_channels, 2, c.api_13, c.stream4),
              0);
    EXPECT_STREQ(relay, c.relay);
    EXPECT_STREQ(local, c.local);
  }
}

// Each test gets its own context and fills the device list itself, so device ids need to be unique
// only within a test.
class sharing_records : public ::testing::Test {
 protected:
  // A cloud-list device of the type with the streaming versions listed.
  IPCDevice* AddDevice(int64_t id, int32_t type, std::initializer_list<const char*> versions, int stream4,
                       const char* relay = nullptr) {
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetType(type);
    // The cloud id is derived from the number, 31 becoming "cloud-31"; share records must use that
    // text to match the device.
    d->SetCloudDeviceId(("cloud-" + std::to_string(id)).c_str());
    d->SetAlias("Porch");
    d->SetListState(1, 0);
    ModuleSpec* modules = d->GetDeviceModuleSpec();
    int32_t n = 0;
    for (const char* v : versions) str_copy_bounded(modules->streaming_support_versions[n++], kModuleSpecVersionLen, v);
    // The count goes together with the entries written above, so an empty list of versions leaves
    // a device that names no streaming version.
    modules->streaming_version_count = n;
    // Without this argument no relay version is recorded, which leads to the older relay server in
    // the social share test.
    if (relay != nullptr) {
      str_copy_bounded(modules->relay_support_versions[0], kModuleSpecVersionLen, relay);
      modules->relay_version_count = 1;
    }
    // An extra stream of type 4 is the capability that takes resolution=VGA out of the share's
    // URLs.
    if (stream4) {
      modules->exstreams[0] = 4;
      modules->exstream_count = 1;
    }
    ctx_.GetDeviceListContext()->Lock();
    ctx_.GetDeviceListContext()->GetDeviceList()->add(d);
    ctx_.GetDeviceListContext()->Unlock();
    return d;
  }

  IPCAppContext ctx_;
};

TEST_F(sharing_records, SocialShareRecordTakesRelayVersionAndUrlsFromTheDevice) {
  IPCServiceUrls_s urls{};
  // Only parts of these URLs end up in the record: the host relay.example and port 8080 from this
  // one without its path, and the secure port 8443 from the next.
  str_copy_field(urls.new_ca_relay, "http://relay.example:8080/x");
  str_copy_field(urls.new_ca_relays, "https://relay.example:8443");
  str_copy_field(urls.relay, "http://old.example:80");
  str_copy_field(urls.relays, "https://old.example:443");
  ctx_.StoreServerInfo(kServerInfoDefault, urls);
  // The devices cover three streaming cases. Version 1.0 gives an empty relayVersion and the long
  // local URL, 1.3 is reported as it is with "/stream", and of 1.3 and 2.0 the record takes 2.0.
  AddDevice(11, DEVICE_TYPE_RECORDER, {"1.0"}, 0, "1.0");
  AddDevice(12, DEVICE_TYPE_CAMERA, {"1.3"}, 1);  // no relay protocol: below 1.0
  AddDevice(13, DEVICE_TYPE_CAMERA, {"1.3", "2.0"}, 0, "2.0");
  struct Case {
    int64_t id;
    const char* version;
    const char* relay;
    const char* local;
    const char* server;
    int32_t port;
    int32_t secure_port;
  } cases[] = {
      {11, "", "/relayservice?deviceid=cloud-11&type=nvr&resolution=VGA&channel=2",
       "/stream/video/h264?resolution=VGA&channel=2", "relay.example", 8080, 8443},
      {12, "1.3", "/relayservice?deviceid=cloud-12&type=video", "/stream", "old.example", 80, 443},
      {13, "2.0", "/relayservice?deviceid=cloud-13&type=video&resolution=VGA", "/stream", "relay.example", 8080, 8443},
  };
  IPCShareListContext* shares = ctx_.GetShareListContext();
  ASSERT_NE(shares, nullptr);
  for (const Case& c : cases) {
    IPCShareInfo e = IPCShareInfo::Make();
    e.DeviceID = c.id;
    e.channel = 2;
    e.share_type = 1;
    // For a social share this field holds the year in which it ends, not a number of periods. With
    // month 12, day 31, 23 hours and 59 minutes from the social part it gives "203012312359".
    e.period_count = 2030;
    // The platform bits 1, 4 and 8 come out as wechat, weibo and qq, in ascending order of the
    // bits.
    e.social = IPCSocialShare{12, 31, 23, 59, 1 | 4 | 8, "pw"};
    CloudShareInfo_s out;
    ASSERT_EQ(shares->BuildSocialShare(&out, &e), 0);
    EXPECT_STREQ(out.relayVersion, c.version);
    EXPECT_STREQ(out.relayRequestUrl, c.relay);
    EXPECT_STREQ(out.localRequestUrl, c.local);
    EXPECT_STREQ(out.relayServer, c.server);
    EXPECT_EQ(out.relayPort, c.port);
    EXPECT_EQ(out.relaysPort, c.secure_port);
    EXPECT_STREQ(out.datetime, "203012312359");
    // All three shares ask for channel 2, but only the recorder has channels; the cameras report
    // "0".
    EXPECT_STREQ(out.subDevice, c.id == 11 ? "2" : "0");
    EXPECT_EQ(strlen(out.uploaderKey), 32u);
    // The key has the form of a version 4 UUID without hyphens: 32 characters, with the version
    // digit at index 12.
    EXPECT_EQ(out.uploaderKey[12], '4');
    ASSERT_EQ(out.platformCount, 3);
    EXPECT_STREQ(out.platforms[0], "wechat");
    EXPECT_STREQ(out.platforms[1], "weibo");
    EXPECT_STREQ(out.platforms[2], "qq");
    EXPECT_GT(out.shareExpiresIn, 0);
  }
  IPCShareInfo unknown = IPCShareInfo::Make();
  unknown.DeviceID = 99;
  CloudShareInfo_s out;
  // Relay, URLs and cloud id come from the device, so a share whose device is not in the list
  // cannot be built.
  EXPECT_EQ(shares->BuildSocialShare(&out, &unknown), -1);
}

TEST_F(sharing_records, DeviceShareRecordNamesChannelAndModelAndListsPeriodsAndPermissions) {
  AddDevice(21, DEVICE_TYPE_RECORDER, {}, 0);
  AddDevice(22, DEVICE_TYPE_CAMERA, {}, 0);
  IPCShareListContext* shares = ctx_.GetShareListContext();
  IPCShareInfo e = IPCShareInfo::Make();
  e.DeviceID = 21;
  e.channel = 3;
  e.period_count = 2;
  e.periods[0] = IPCSharePeriod{31, 8, 0, 18, 0};
  e.periods[1] = IPCSharePeriod{96, 22, 5, 6, 0};
  // The bits are given out of order on purpose; the names come out in ascending order of their
  // bits: 1 preview, 4 msg, 16 motor.
  e.permission = 16 | 1 | 4;
  CloudShareInfo_s out;
  // The last argument becomes the groupId as decimal text, and this value needs more than 32 bits.
  ASSERT_EQ(shares->BuildDeviceShare(&out, &e, 1234567890123LL), 0);
  EXPECT_STREQ(out.deviceId, "cloud-21");
  EXPECT_STREQ(out.groupId, "1234567890123");
  EXPECT_STREQ(out.subDevice, "3");
  EXPECT_STREQ(out.name, "Channel3-HALVERN NVR");
  EXPECT_STREQ(out.category, "ipc");
  EXPECT_STREQ(out.version, "1.0.0");
  ASSERT_EQ(out.periodCount, 2);
  EXPECT_STREQ(out.periods[0], "08001800-31");
  // Hours and minutes are padded to two digits, so 22:05 to 06:00 reads "22050600", followed by
  // the day mask 96.
  EXPECT_STREQ(out.periods[1], "22050600-96");
  ASSERT_EQ(out.permissionCount, 3);
  EXPECT_STREQ(out.permissions[0], "preview");
  EXPECT_STREQ(out.permissions[1], "msg");
  EXPECT_STREQ(out.permissions[2], "motor");
  // The same share is used again with channel 3 still set; for a camera the channel is ignored, so
  // subDevice is "0" and the name has no channel prefix.
  e.DeviceID = 22;
  CloudShareInfo_s camera;
  ASSERT_EQ(shares->BuildDeviceShare(&camera, &e, 1), 0);
  EXPECT_STREQ(camera.subDevice, "0");
  EXPECT_STREQ(camera.name, "HALVERN Camera");
}

TEST_F(sharing_records, ReceivedSharesBecomeSharedDevicesAndOwnedSharesMarkTheirDevices) {
  IPCDevice* own = AddDevice(31, DEVICE_TYPE_CAMERA, {}, 0);
  IPCShareListContext* shares = ctx_.GetShareListContext();
  CloudShareInfo_s received = Record("r1", "from bob", 1);
  str_copy_field(received.deviceId, "cloud-77");
  // This number becomes the id of the device made from the share, as the check for 77 below shows.
  received.deviceMac = 77;
  str_copy_field(received.deviceType, "voroz.ipcam");
  str_copy_field(received.ownerUserName, "bob");
  received.isOnline = 1;
  received.enable = 1;
  ASSERT_EQ(shares->SetShareList(&received, 1, kShareListReceived), 0);
  // "cloud-77" was never added by the test; applying the received list is what puts it into the
  // device list.
  ASSERT_EQ(shares->ApplyShareListToDevices(kShareListReceived), 0);
  IPCDeviceListContext* devices = ctx_.GetDeviceListContext();
  devices->Lock();
  IPCDevice* shared = devices->FindDeviceByIdText(nullptr, "cloud-77", 0);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->IsSharedDevice(0), 1);
  EXPECT_EQ(shared->GetDeviceId(), 77);
  EXPECT_STREQ(shared->GetShareOwner(), "bob");
  devices->Unlock();
  // The service state the cloud names is kept on the listed device only.
  EXPECT_EQ(shares->SetDeviceServiceState("cloud-77", 3), 0);
  // An id that is not listed gives -1, and no device is made for it.
  EXPECT_EQ(shares->SetDeviceServiceState("cloud-unknown", 3), -1);
  devices->Lock();
  // The device is looked up again instead of using the pointer from the earlier locked section.
  EXPECT_EQ(devices->FindDeviceByIdText(nullptr, "cloud-77", 0)->GetCloudServiceState(), 3);
  devices->Unlock();

  CloudShareInfo_s owned = Record("o1", "to carol", 1);
  str_copy_field(owned.deviceId, "cloud-31");
  // Record names sub-device "2"; "0" makes the share mean the camera itself.
  str_copy_field(owned.subDevice, "0");
  ASSERT_EQ(shares->SetShareList(&owned, 1, kShareListOwned), 0);
  ASSERT_EQ(shares->ApplyShareListToDevices(kShareListOwned), 0);
  devices->Lock();
  EXPECT_EQ(own->GetShareMode(-1), 1);
  devices->Unlock();
  ASSERT_EQ(shares->ClearShares(kShareListOwned), 0);
  devices->Lock();
  // Clearing the owned list takes the mark off the device by itself, with no second apply.
  EXPECT_EQ(own->GetShareMode(-1), 0);
  devices->Unlock();

  // The received entry is gone: the shared device leaves the cloud list.
  ASSERT_EQ(shares->RemoveSharesByIds({"r1"}, kShareListReceived), 0);
  // Removing the entry changes only the share list. This second step compares the devices with it
  // and drops those that no received share backs any more.
  ASSERT_EQ(shares->RemoveStaleSharedDevices(), 0);
  devices->Lock();
  EXPECT_EQ(devices->FindDeviceByIdText(nullptr, "cloud-77", 0), nullptr);
  devices->Unlock();
}

TEST_F(sharing_records, OwnedSharesGroupBySharerAndDeviceAndTakeFriendAliases) {
  AddDevice(41, DEVICE_TYPE_CAMERA, {}, 0);
  IPCShareListContext* shares = ctx_.GetShareListContext();
  ASSERT_EQ(ctx_.GetFriendListContext()->AddFriend("carol", "Aunt Carol"), 0);
  CloudShareInfo_s owned[3] = {Record("o1", "a", 1), Record("o2", "b", 1), Record("o3", "c", 1)};
  str_copy_field(owned[0].sharerUserName, "dave");
  str_copy_field(owned[1].sharerUserName, "carol");
  str_copy_field(owned[2].sharerUserName, "carol");
  for (CloudShareInfo_s& r : owned) str_copy_field(r.deviceId, "cloud-41");
  // The third share moves to channel 0 while the other two stay on channel 2, so one device gives
  // two groups, of one and two shares.
  str_copy_field(owned[2].subDevice, "0");
  ASSERT_EQ(shares->SetShareList(owned, 3, kShareListOwned), 0);
  // Needs the friend added above: carol's shares get the alias from that entry, while dave has
  // none to take.
  ASSERT_EQ(shares->FillSharerAliases(), 0);
  shares->Lock();
  // The groups hold pointers into the share list, so they are valid only while the lock is held
  // and the list is unchanged; neither map is used after the unlock.
  std::map<std::string, std::vector<IPCShareInfo*>> by_sharer;
  ASSERT_EQ(shares->GroupBySharer(&by_sharer), 0);
  ASSERT_EQ(by_sharer.size(), 2u);
  EXPECT_EQ(by_sharer.begin()->first, "carol");  // byte order
  ASSERT_EQ(by_sharer["carol"].size(), 2u);
  EXPECT_STREQ(by_sharer["carol"][0]->sharer_alias, "Aunt Carol");
  EXPECT_STREQ(by_sharer["dave"][0]->sharer_alias, "");  // not a friend: unchanged
  std::map<IPCShareDeviceKey, std::vector<IPCShareInfo*>> by_device;
  ASSERT_EQ(shares->GroupByDevice(&by_device), 0);
  ASSERT_EQ(by_device.size(), 2u);
  EXPECT_EQ(by_device.begin()->first, IPCShareDeviceKey(41, 0));
  EXPECT_EQ(by_device.rbegin()->first, IPCShareDeviceKey(41, 2));
  EXPECT_EQ(by_device.rbegin()->second.size(), 2u);
  shares->Unlock();

  // Index 7 lies past the three entries and 0 comes twice, and the call still succeeds; only a
  // negative count gives -1. Entry 0 is dave's share, so removing carol's afterwards leaves the
  // list empty.
  const int32_t indices[] = {0, 7, 0};
  ASSERT_EQ(shares->RemoveIndices(indices, 3, kShareListOwned), 0);
  EXPECT_EQ(shares->RemoveIndices(indices, -1, kShareListOwned), -1);
  ASSERT_EQ(shares->RemoveSharesBySharer("carol"), 0);
  shares->Lock();
  EXPECT_EQ(shares->GetList(kShareListOwned)->count(), 0);
  shares->Unlock();
}

TEST_F(sharing_records, ShareUrlNeedsAnOwnedSocialShareOfAKnownDeviceAndTheSharePage) {
  AddDevice(51, DEVICE_TYPE_CAMERA, {}, 0);
  IPCShareListContext* shares = ctx_.GetShareListContext();
  CloudShareInfo_s social = Record("soc-1", "social share", 1);
  // Type 1 marks a social share; the account record below keeps its default and is refused for
  // that reason.
  social.type = 1;
  str_copy_field(social.deviceId, "cloud-51");
  CloudShareInfo_s account = Record("acc-1", "x", 1);
  str_copy_field(account.deviceId, "cloud-51");
  CloudShareInfo_s both[2] = {social, account};
  ASSERT_EQ(shares->SetShareList(both, 2, kShareListOwned), 0);
  // Filled beforehand so that the check below can tell that a failed call empties the buffer.
  char url[256] = "x";
  EXPECT_EQ(ctx_.GetShareUrl(url, sizeof url, "soc-1"), -1);  // no share page configured
  EXPECT_STREQ(url, "");
  DeploymentSettings settings;
  settings.Set("web.share_page", "https://share.example.com/s");
  // The settings are put in after the first failure and the same context then succeeds, so the
  // share page is looked up at each call.
  ctx_.SetDeploymentSettings(settings);
  ASSERT_EQ(ctx_.GetShareUrl(url, sizeof url, "soc-1"), 0);
  // The configured page with "?shareId=" and the share's id added to it.
  EXPECT_STREQ(url, "https://share.example.com/s?shareId=soc-1");
  EXPECT_EQ(ctx_.GetShareUrl(url, sizeof url, "acc-1"), -1);  // not a social share
  EXPECT_EQ(ctx_.GetShareUrl(url, sizeof url, "none"), -1);
}
