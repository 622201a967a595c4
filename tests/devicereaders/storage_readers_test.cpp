// Readers of the storage, record plan and playback replies against replies of
// the device stand-in on the delivered dictionary: capped disk rows, texts cut
// to their fields, the hard disk's local filter and fall-backs, record plan
// days, the upload strategy, capped interval and speed lists; and a record plan
// written and read back through the stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivered_device_fixture.h"
#include "devicemodel/capability_read_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/storage_records.h"

namespace {

using readtest::DeliveredDevice;

// Adds no state of its own; the tests use the inherited ipc, queue and device.
class StorageReaders : public DeliveredDevice {};

// One day's list as the device sends it: ["e1","e2",...], percent-encoded.
std::string DayText(const std::vector<std::string>& entries) {
  // %5b and %5d are the brackets, %22 the quote and %2c the comma. Entries are inserted as they
  // are, so their colon must already be written %3a: "0800-1200%3a2" becomes
  // %5b%220800-1200%3a2%22%5d.
  std::string out = "%5b";
  for (size_t i = 0; i < entries.size(); ++i) out += (i > 0 ? "%2c%22" : "%22") + entries[i] + "%22";
  return out + "%5d";
}

// The number becomes part of the row's name, so DiskRow(2, ...) gives a row called hd_info_2.
std::string DiskRow(int n, const std::string& keys) { return "{\"hd_info_" + std::to_string(n) + "\":{" + keys + "}}"; }

TEST_F(StorageReaders, SdCardRowsAreCappedAtThreeAndSpaceTextsCut) {
  std::string rows;
  // Five rows are two more than the reader takes. Each free_space is 32 characters long, to
  // overrun its field.
  for (int i = 1; i <= 5; ++i) {
    rows += std::string(i > 1 ? "," : "") + "{\"sd_info_" + std::to_string(i) + "\":{\"disk_name\":\"sd" +
            std::to_string(i) + "\",\"rw_attr\":\"r\",\"free_space\":\"" + std::string(32, '7') +
            "\",\"total_space\":\"64GB\",\"status\":\"normal\"}}";
  }
  // A fourth slot beyond the cap shows that the reader stops in time: its name must still be empty
  // at the end.
  HvWDiskInfo_s disks[4] = {};
  int32_t count = -1;
  ASSERT_EQ(0,
            ipc->OnGetSdCardInfo(ModuleReply("sd_manage", "sd_info", "{\"sd_info\":[" + rows + "]}"), disks, &count));
  EXPECT_EQ(3, count);
  EXPECT_STREQ("sd3", disks[2].disk_name);
  // Label texts are stored as numbers: "r" gives 1 here and "normal" gives 2 on the next line.
  EXPECT_EQ(1, disks[0].rw_attr);
  EXPECT_EQ(2, disks[0].status);
  EXPECT_EQ(std::string(15, '7'), disks[0].free_space);  // 32 characters cut into 16 bytes
  // The rows have no space keys for video, so the video fields take the general free and total
  // values, cut in the same way.
  EXPECT_EQ(std::string(15, '7'), disks[0].video_free_space);
  EXPECT_STREQ("64GB", disks[1].video_total_space);
  EXPECT_STREQ("", disks[3].disk_name);
  EXPECT_EQ(-1, ipc->OnGetSdCardInfo(1, nullptr, &count));
}

TEST_F(StorageReaders, HardDisksKeepOnlyLocalRowsUpToTheFirstIncompleteOne) {
  // The keys shared by all five rows. total_space is left out on purpose, so that row 4 can lack
  // it.
  const std::string base = R"("rw_attr":"rw","status":"normal","free_space":"10GB")";
  const std::string body =
      "{\"hd_info\":[" +
      DiskRow(1, R"("disk_name":"a",)" + base + R"(,"total_space":"1TB","type":"local",)" +
                     R"("record_duration":"3600","video_total_space":"900GB")") +
      "," + DiskRow(2, R"("disk_name":"b",)" + base + R"(,"total_space":"2TB","type":"remote")") + "," +
      DiskRow(3, R"("disk_name":"c",)" + base + R"(,"total_space":"3TB","type":"local","record_duration":"x")") + "," +
      DiskRow(4, R"("disk_name":"d",)" + base + R"(,"type":"local")") + "," +
      DiskRow(5, R"("disk_name":"e",)" + base + R"(,"total_space":"5TB","type":"local")") + "]}";
  // Three slots leave room for row e, which is local and complete. A count of 2 therefore proves
  // that the list ended at d and not that the array was full.
  HvWDiskInfo_s disks[3] = {};
  int32_t count = -1;
  EXPECT_EQ(0, ipc->OnGetHardDiskInfo(ModuleReply("harddisk_manage", "hd_info", body), disks, &count));
  EXPECT_EQ(2, count);  // a and c; b is remote, d lacks total_space and ends the list
  EXPECT_STREQ("a", disks[0].disk_name);
  EXPECT_STREQ("10GB", disks[0].video_free_space);  // falls back to free_space
  // Row a has its own video_total_space, which wins over its total_space of 1TB. Row c has none
  // and shows 3TB from total_space below.
  EXPECT_STREQ("900GB", disks[0].video_total_space);
  EXPECT_EQ(3600, disks[0].record_duration);
  EXPECT_STREQ("c", disks[1].disk_name);
  EXPECT_EQ(0, disks[1].record_duration);  // no number: 0
  EXPECT_STREQ("3TB", disks[1].video_total_space);

  HvWDiskInfo_s one{};
  // One reply id serves both indexed reads below, so reading a row does not use up the reply.
  const int32_t id = ModuleReply("harddisk_manage", "hd_info", body);
  // The index counts rows from 0, so 1 is row b, the remote one that the list reader left out. Its
  // type text "remote" gives 1.
  EXPECT_EQ(0, ipc->OnGetHardDiskInfoByIndex(id, 1, &one));  // no local filter
  EXPECT_EQ(1, one.type);
  // Index 3 is row d. The row that ends the list above is an error when it is asked for directly.
  EXPECT_LT(ipc->OnGetHardDiskInfoByIndex(id, 3, &one), 0);  // no total_space
}

TEST_F(StorageReaders, RecordPlanDaysAndChannels) {
  std::vector<std::string> twelve;
  for (int h = 0; h < 12; ++h) {
    char entry[32];
    // Makes 0000-0030, 0100-0130 and so on up to 1100-1130, each of type 1. The doubled percent
    // sign prints one, which leaves the encoded colon %3a in the text.
    snprintf(entry, sizeof entry, "%02d00-%02d30%%3a1", h, h);
    twelve.push_back(entry);
  }
  const std::string body = R"({"chn1_channel":{"enabled":"on","monday":")" + DayText(twelve) + R"(","tuesday":")" +
                           DayText({"0800-1200%3a2", "bad", "1300-1400%3a1"}) + R"("}})";
  HvWRecordPlan_s plan{};
  plan.days[0].count = 9;  // sunday: not in the reply, kept
  // Channel -1 reads the chn1_channel section, the same one that channel 0 uses in the round trip
  // below.
  const int32_t channels[] = {-1};
  EXPECT_EQ(0, ipc->OnGetRecordPlan(ModuleReply("record_plan", "chn1_channel", body), channels, 1, &plan));
  EXPECT_EQ(1, plan.enabled);
  EXPECT_EQ(9, plan.days[0].count);
  EXPECT_EQ(10, plan.days[1].count);  // twelve entries give ten
  // The tenth entry kept is 0900-0930, so the first ten stay in their order and the last two are
  // dropped.
  EXPECT_EQ(9, plan.days[1].segments[9].start_hour);
  EXPECT_EQ(30, plan.days[1].segments[9].end_minute);
  EXPECT_EQ(2, plan.days[2].count);  // the entry that does not parse is skipped
  EXPECT_EQ(2, plan.days[2].segments[0].type);
  // The entry after "bad" moves up to index 1, so the segments have no gap.
  EXPECT_EQ(13, plan.days[2].segments[1].start_hour);
}

TEST_F(StorageReaders, RecordPlanRoundTripThroughTheDevice) {
  HvWRecordPlan_s plans[2] = {};
  plans[0].enabled = 1;
  plans[0].days[1].count = 2;
  // The values are start hour, start minute, end hour, end minute and type. The next one, 13:30 to
  // 18:45 of type 2, is stored as "1330-1845:2".
  plans[0].days[1].segments[0] = {8, 0, 12, 0, 1};
  plans[0].days[1].segments[1] = {13, 30, 18, 45, 2};
  plans[1].days[6].count = 1;
  plans[1].days[6].segments[0] = {0, 0, 23, 59, 2};
  // Plans and channels are paired by position: plans[1] belongs to channel 2. Channel 0 is the
  // device's chn1_channel section.
  const int32_t channels[] = {0, 2};
  // An ASSERT, because the stored texts and the read-back below mean nothing if the device did not
  // take the plan.
  ASSERT_EQ(0, DeviceCode(ipc->SetRecordPlan(plans, channels, 2, &queue, Device())));
  // An empty day is stored as its one empty entry.
  EXPECT_EQ("[\"0000-0000:0\"]", device.Value("record_plan", "chn1_channel", "sunday"));
  EXPECT_EQ("[\"0800-1200:1\",\"1330-1845:2\"]", device.Value("record_plan", "chn1_channel", "monday"));

  const int32_t id = ipc->GetRecordPlan(channels, 2, &queue, Device());
  ASSERT_EQ(0, DeviceCode(id));
  HvWRecordPlan_s back[2] = {};
  // The channel list must be the one used for the request, so that back[i] lines up with plans[i].
  EXPECT_EQ(0, ipc->OnGetRecordPlan(id, channels, 2, back));
  EXPECT_EQ(1, back[0].enabled);
  EXPECT_EQ(2, back[0].days[1].count);
  EXPECT_EQ(45, back[0].days[1].segments[1].end_minute);
  EXPECT_EQ(2, back[0].days[1].segments[1].type);
  EXPECT_EQ(1, back[0].days[0].count);  // the empty entry reads back as one slot of type 0
  EXPECT_EQ(0, back[1].enabled);
  EXPECT_EQ(23, back[1].days[6].segments[0].end_hour);
}

TEST_F(StorageReaders, UploadStrategyCondenseAndScaleLists) {
  const int32_t strategy = ModuleReply(
      "cloud_storage", "upload_strategy",
      R"({"upload_strategy":[{"upload_strategy_1":{"upload_mode":"0"}},{"upload_strategy_2":{"upload_mode":"2",)"
      R"("idle_hours":["0100-0500","0130-0430","0000-0000","2200-2359","0100-0200","0300-0400","1200-1300"]}}]})");
  int32_t modes[4] = {-1, -1, -1, -1};
  // One flat array holds kUploadStrategyDays entries for each of four instances, so the entry for
  // a day is at instance * kUploadStrategyDays + day.
  HvWPlan_s hours[4 * kUploadStrategyDays] = {};
  hours[3].type = 77;  // instance 0, mode 0: untouched
  hours[3].start_hour = 77;
  EXPECT_EQ(0, ipc->OnGetUploadStrategy(modes, hours, strategy));
  EXPECT_EQ(0, modes[0]);
  EXPECT_EQ(2, modes[1]);
  EXPECT_EQ(77, hours[3].start_hour);
  // Instance 1 starts at index 7, so its entries run on from there: 0100-0500 at 7, 0130-0430 at 8
  // and 2200-2359 at 10.
  EXPECT_EQ(1, hours[7].start_hour);
  EXPECT_EQ(5, hours[7].end_hour);
  EXPECT_EQ(30, hours[8].start_minute);
  EXPECT_EQ(59, hours[10].end_minute);
  // These entries have no type after the times, and the type stays 0.
  EXPECT_EQ(0, hours[7].type);

  // Eight intervals are sent but six are read. The -5 in the seventh slot would be overwritten if
  // the reader went on.
  int32_t intervals[7] = {0, 0, 0, 0, 0, 0, -5};
  EXPECT_EQ(0, ipc->OnGetCondenseVideo(
                   intervals, ModuleReply("download_capability", "condense_video",
                                          R"({"condense_video":{"interval":["1","2","3","4","5","6","7","8"]}})")));
  EXPECT_EQ(6, intervals[5]);
  EXPECT_EQ(-5, intervals[6]);

  std::string rows;
  // Twenty rows are four more than the reader keeps. change_pts is 1 for odd rows, so the first
  // row must read back as 1.
  for (int i = 1; i <= 20; ++i)
    rows += std::string(i > 1 ? "," : "") + "{\"scale_capability_" + std::to_string(i) + "\":{\"value\":\"" +
            std::to_string(i) + "x\",\"change_pts\":\"" + std::to_string(i % 2) + "\"}}";
  HvWPlaybackScale_s scales[kPlaybackScaleMax] = {};
  int32_t count = 0;
  EXPECT_EQ(
      0, ipc->OnGetScaleCapability(ModuleReply("playback", "scale_capability", "{\"scale_capability\":[" + rows + "]}"),
                                   scales, &count));
  EXPECT_EQ(16, count);
  // The last row kept is number 16, so the cap drops rows from the end.
  EXPECT_STREQ("16x", scales[15].value);
  EXPECT_EQ(1, scales[0].change_pts);
}

TEST_F(StorageReaders, MediaEncryptionFromCetWithoutAParentRecorder) {
  // With parent number 0 the switch is read from the cet reply. With parent number 9 the same
  // reply gives -1 and the output keeps its -1.
  ipc->SetParentDeviceNumber(0);
  int32_t enabled = -1;
  EXPECT_EQ(0, ipc->OnGetMediaEncrypt(ModuleReply("cet", "media_encrypt", R"({"media_encrypt":{"enabled":"on"}})"),
                                      &enabled));
  EXPECT_EQ(1, enabled);
  ipc->SetParentDeviceNumber(9);
  enabled = -1;
  EXPECT_EQ(-1, ipc->OnGetMediaEncrypt(ModuleReply("cet", "media_encrypt", R"({"media_encrypt":{"enabled":"on"}})"),
                                       &enabled));  // read from media_server instead
  EXPECT_EQ(-1, enabled);
}

}  // namespace
