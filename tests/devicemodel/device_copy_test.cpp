/*
 * Checks how device records are combined and edited: merging a found record into a stored one,
 * copying a whole record, and copying, clearing or trimming the lists a record holds. The
 * whole-record test is driven by a table whose rows know how to fill and read one field; source
 * and destination get different contents, are read as text, copied, and read again. The lists work
 * the same way, with tagged elements turned into comparable text. A field that is added to the
 * record or changes sides between copied and kept needs its row changed here as well.
 */
#include "devicemodel/device_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicemodel/device_list.h"
#include "devicemodel/device_member_lists.h"
#include "devicemodel_doubles.h"

namespace {

using dmtest::make_device;

struct MergeAddressCase {
  const char* name;
  const char* incoming_ip;
  int32_t incoming_state;
  int32_t incoming_port;
  const char* want_ip;
  int32_t want_port;
};

class DeviceMergeAddressTest : public ::testing::TestWithParam<MergeAddressCase> {};

// Both records have the same id and cloud id, so the merge sees one device found twice. The
// address and the port are checked separately because the merge decides on each of them
// separately.
TEST_P(DeviceMergeAddressTest, KeepsOrTakesAddress) {
  const MergeAddressCase& c = GetParam();
  std::unique_ptr<IPCDevice> stored(make_device(7, "CLOUD7", DEVICE_STATE_LOCAL));
  stored->SetIP("10.0.0.5");
  stored->SetHttpPort(8080);
  std::unique_ptr<IPCDevice> incoming(make_device(7, "CLOUD7", c.incoming_state));
  incoming->SetIP(c.incoming_ip);
  incoming->SetHttpPort(c.incoming_port);
  // The second key word is the list kind, 0 for a cloud record and 1 for a local one. It is chosen
  // by equality with DEVICE_STATE_CLOUD, so a new row with another cloud state needs this
  // expression widened.
  IPCDeviceKey key = {7, c.incoming_state == DEVICE_STATE_CLOUD ? 0 : 1, -1};
  ASSERT_EQ(0, stored->MergeFound(incoming.get(), &key));
  EXPECT_STREQ(c.want_ip, stored->GetIP());
  EXPECT_EQ(c.want_port, stored->GetHttpPort());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceMergeAddressTest,
    ::testing::Values(MergeAddressCase{"EmptyIpKeepsStored", "", DEVICE_STATE_LOCAL, 81, "10.0.0.5", 81},
                      MergeAddressCase{"NewIpTaken", "10.0.0.9", DEVICE_STATE_LOCAL, 81, "10.0.0.9", 81},
                      MergeAddressCase{"CloudKeepsStoredPort", "10.0.0.9", DEVICE_STATE_CLOUD, 443, "10.0.0.9", 8080},
                      MergeAddressCase{"LocalBringsItsPort", "", DEVICE_STATE_LOCAL_ONLINE, 9000, "10.0.0.5", 9000}),
    [](const ::testing::TestParamInfo<MergeAddressCase>& i) { return std::string(i.param.name); });

// The state is a set of bits, and a merge must add the new online bit without dropping the one
// already there. A plain assignment of the incoming state would lose the cloud side.
TEST(DeviceMergeTest, LocalAddKeepsCloudOnlineAndSetsLocalOnline) {
  std::unique_ptr<IPCDevice> stored(make_device(1, "C1", DEVICE_STATE_CLOUD_ONLINE));
  std::unique_ptr<IPCDevice> incoming(make_device(1, "C1", DEVICE_STATE_LOCAL_ONLINE));
  IPCDeviceKey key = {1, 1, -1};
  stored->MergeFound(incoming.get(), &key);
  EXPECT_EQ(DEVICE_STATE_CLOUD_ONLINE | DEVICE_STATE_LOCAL_ONLINE, stored->GetState());
}

// Capabilities reported by a device that is online locally outrank those in a cloud record. The
// stored record keeps its spec value 11 and its four channels, although the cloud record is online
// too and offers 22 and eight channels.
TEST(DeviceMergeTest, CloudRecordDoesNotOverrideLocallyOnlineCapabilities) {
  std::unique_ptr<IPCDevice> stored(make_device(2, "C2", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_RECORDER, 4));
  stored->GetDeviceModuleSpec()->msg_push = 11;
  std::unique_ptr<IPCDevice> incoming(make_device(2, "C2", DEVICE_STATE_CLOUD_ONLINE, DEVICE_TYPE_RECORDER, 8));
  incoming->GetDeviceModuleSpec()->msg_push = 22;
  IPCDeviceKey key = {2, 0, -1};
  stored->MergeFound(incoming.get(), &key);
  EXPECT_EQ(11, stored->GetDeviceModuleSpec()->msg_push);
  EXPECT_EQ(4, stored->GetChannelList()->count());
  // The other way round the online incoming record's capabilities win.
  std::unique_ptr<IPCDevice> offline(make_device(3, "C3", DEVICE_STATE_CLOUD, DEVICE_TYPE_RECORDER, 4));
  // Here the stored record is not online and the incoming one is online locally, so the incoming
  // spec value 33 and all eight channels replace the stored ones. The key says local this time, to
  // match the incoming record.
  std::unique_ptr<IPCDevice> local(make_device(3, "C3", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_RECORDER, 8));
  local->GetDeviceModuleSpec()->msg_push = 33;
  IPCDeviceKey local_key = {3, 1, -1};
  offline->MergeFound(local.get(), &local_key);
  EXPECT_EQ(33, offline->GetDeviceModuleSpec()->msg_push);
  EXPECT_EQ(8, offline->GetChannelList()->count());
}

TEST(DeviceMergeTest, SharedRecordStaysShared) {
  std::unique_ptr<IPCDevice> stored(make_device(4, "C4", DEVICE_STATE_CLOUD_ONLINE));
  stored->SetShareFlag(1);
  stored->SetShareId("share-4");
  stored->SetSharePermission(0x12, -1);
  // The incoming record is left without a share flag, share id or permission. Merging must not
  // take these unset fields as news, or a shared device would turn into an owned one after the
  // next cloud listing.
  std::unique_ptr<IPCDevice> incoming(make_device(4, "C4", DEVICE_STATE_CLOUD_ONLINE));
  IPCDeviceKey key = {4, 0, -1};
  stored->MergeFound(incoming.get(), &key);
  EXPECT_EQ(1, stored->GetShareFlag());
  EXPECT_STREQ("share-4", stored->GetShareId());
  EXPECT_EQ(0x12, stored->GetSharePermission(-1));
}

TEST(DeviceCopyTest, KeepsDestinationHandlesAndGreeterFiles) {
  // Locals are destroyed in reverse order, so declaring the executor first keeps it alive until
  // the record that got a request object from it is gone.
  HVWCOMMEXECUTOR executor;
  executor.InitSlots(8);
  std::unique_ptr<IPCDevice> source(make_device(5, "C5", DEVICE_STATE_LOCAL, DEVICE_TYPE_RECORDER, 3));
  source->SetIP("192.168.1.20");
  source->GetDeviceModuleSpec()->msg_push = 5;
  GreeterFile file = {};
  greeter_file_set_id(&file, 77);
  source->GetGreeterFiles()->addCopy(file);
  AudioAlarmClockPlan plan = {};
  alarm_clock_plan_set_index(&plan, 9);
  source->GetAudioAlarmClockPlans()->addCopy(plan);

  std::unique_ptr<IPCDevice> dest(make_device(6, "C6", 0));
  dmtest::give_comm(dest.get(), &executor);
  HVWCOMMHLIPC* own_comm = dest->GetComm();
  // Without this check a null handle would equal a null handle after the copy, and the test would
  // pass with nothing kept.
  ASSERT_NE(nullptr, own_comm);

  ASSERT_EQ(0, DeviceCopyTo(source.get(), dest.get()));
  EXPECT_EQ(own_comm, dest->GetComm());
  EXPECT_EQ(5, dest->GetDeviceId());
  EXPECT_STREQ("192.168.1.20", dest->GetIP());
  EXPECT_EQ(5, dest->GetDeviceModuleSpec()->msg_push);
  EXPECT_EQ(3, dest->GetChannelList()->count());
  // Channels must be new records and not shared pointers, since each device has its own channel
  // list and either device can be reset or destroyed first.
  EXPECT_NE(source->GetChannelList()->get(0), dest->GetChannelList()->get(0));
  // The greeter files stay behind while the alarm clock plans go along. The source has one element
  // in each list, so the counts 0 and 1 show the difference.
  EXPECT_EQ(0, dest->GetGreeterFiles()->count());
  ASSERT_EQ(1, dest->GetAudioAlarmClockPlans()->count());
  EXPECT_NE(source->GetAudioAlarmClockPlans()->get(0), dest->GetAudioAlarmClockPlans()->get(0));
}

// ---- the whole-record copy, field by field ----

// Fills a field with a byte pattern that differs per seed.
void copy_fill_bytes(void* p, size_t n, uint8_t seed) {
  uint8_t* b = static_cast<uint8_t*>(p);
  // Byte i is seed + 7 * i cut to eight bits, so seed 9 gives 9, 16, 23. Neighbouring bytes
  // differ, which shows a shifted or partial copy, and two different seeds differ in each byte.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
}
// The length is passed on, so zero bytes inside a record do not end the text. Padding bytes are
// included, which means that a record read this way must be copied as a whole and not member by
// member.
std::string copy_bytes_of(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
std::string copy_word_text(int64_t v) { return std::to_string(v); }

// One row of the whole-record test. The two functions are plain pointers, so the lambdas in the
// table cannot capture anything; what they need must come from the arguments, constants or static
// data. The read function gives text for any kind of field, which lets one loop compare records,
// words and strings alike.
struct CopyFieldCase {
  const char* name;
  bool copied;  // false: the destination keeps its own value
  void (*fill)(IPCDevice* d, uint8_t seed);
  std::string (*read)(IPCDevice* d);
};

// A record reached through a getter that returns its address.
#define COPY_REC(name, expr, copied)                                                            \
  CopyFieldCase {                                                                               \
    name, copied, [](IPCDevice* d, uint8_t s) { copy_fill_bytes((expr), sizeof(*(expr)), s); }, \
        [](IPCDevice* d) { return copy_bytes_of((expr), sizeof(*(expr))); }                     \
  }
// An array of n records reached through a getter returning the first.
#define COPY_ARR(name, expr, n, copied)                                                               \
  CopyFieldCase {                                                                                     \
    name, copied, [](IPCDevice* d, uint8_t s) { copy_fill_bytes((expr), sizeof(*(expr)) * (n), s); }, \
        [](IPCDevice* d) { return copy_bytes_of((expr), sizeof(*(expr)) * (n)); }                     \
  }
// A word with a getter and a setter.
#define COPY_WORD(name, getter, setter, copied)                         \
  CopyFieldCase {                                                       \
    name, copied, [](IPCDevice* d, uint8_t s) { d->setter(1000 + s); }, \
        [](IPCDevice* d) { return copy_word_text(d->getter()); }        \
  }

// A row's position decides its seeds, and all fills run before the first read. Rows may therefore
// touch the same storage: the later fill wins in both records, and the reads see the final state.
// A word row stores 1000 + seed, so seed 3 gives 1003, while record and array rows are filled byte
// by byte.
std::vector<CopyFieldCase> copy_field_cases() {
  std::vector<CopyFieldCase> cases = {
      COPY_REC("BaseInfo", d->GetBaseInfo(), true),
      COPY_REC("DeviceModuleSpec", d->GetDeviceModuleSpec(), true),
      COPY_REC("CommonModuleSpec", d->GetCommonModuleSpec(), true),
      COPY_REC("Motion", d->GetMotionDetectionInfo(), true),
      COPY_REC("LineCrossing", d->GetLineCrossingDetectionInfo(), true),
      COPY_REC("Face", d->GetFaceDetectionInfo(), true),
      COPY_REC("Vehicle", d->GetVehicleDetectionInfo(), true),
      COPY_REC("SceneChange", d->GetSceneChangeDetectionInfo(), true),
      COPY_REC("Defocus", d->GetDefocusDetectionInfo(), true),
      COPY_REC("AudioException", d->GetAudioExceptionDetectionInfo(), true),
      COPY_REC("Cry", d->GetCryDetectionInfo(), true),
      COPY_REC("Tamper", d->GetTamperDetectionInfo(), true),
      COPY_REC("RecordPlan", d->GetRecordPlan(), true),
      COPY_REC("WifiConnection", d->GetWifiConnectionInfo(), true),
      COPY_WORD("PlanAdvance", GetPlanAdvance, SetPlanAdvance, true),
      COPY_ARR("SdCards", d->GetSdCardInfo(), kCameraStorageEntries, true),
      COPY_ARR("Disks", d->GetDiskInfo(), kRecorderDiskEntries, true),
      COPY_WORD("SdCount", GetSdCount, SetSdFormatStatus, true),
      COPY_WORD("DiskCount", GetDiskCount, SetDiskCount, true),
      COPY_WORD("PasswordStatus", GetPasswordStatus, SetPasswordStatus, true),
      COPY_REC("FirmwareCheck", d->GetFirmwareCheckInfo(), true),
      COPY_REC("FirmwareUpgrade", d->GetFirmwareUpgradeInfo(), true),
      COPY_WORD("FirmwareUpgradeWord", GetFirmwareUpgradeWord, SetFirmwareUpgradeWord, true),
      COPY_REC("FirmwareDownload", d->GetFirmwareDownloadStatus(), true),
      COPY_REC("SwitchStatus", d->GetSwitchStatusInfo(), true),
      COPY_REC("MotorCapability", d->GetMotorCapability(-1), true),
      COPY_REC("MotorStatus", d->GetMotorStatus(), true),
      COPY_REC("PTZCapability", d->GetPTZCapability(-1), true),
      COPY_REC("Unnamed", d->GetUnnamedRecord(), true),
      COPY_ARR("ImageOptions", d->GetImageOption(0), kImageOptionCount, true),
      COPY_REC("CoverRegion", d->GetCoverRegionInfo(), true),
      COPY_REC("Hz", d->GetHzConfig(), true),
      COPY_REC("ContextA", d->GetContextRecordA(), true),
      COPY_REC("ContextB", d->GetContextRecordB(), true),
      COPY_REC("ROI", d->GetROIRegionInfo(), true),
      COPY_WORD("VmsWord", GetVmsWord, SetVmsWord, true),
      COPY_REC("ROI2", d->GetROIRegionInfo2(), true),
      COPY_REC("OSD", d->GetOSDInfo(), true),
      COPY_REC("MainStream", d->GetMainStreamInfo(), true),
      COPY_REC("SubStream", d->GetSubStreamInfo(), true),
      COPY_REC("AvCapability1", d->GetAvCapability1(), true),
      COPY_REC("AvCapability2", d->GetAvCapability2(), true),
      COPY_REC("AvCapability3", d->GetAvCapability3(), true),
      COPY_REC("Clock", d->GetClockInfo(), true),
      COPY_REC("Dst", d->GetDstInfo(), true),
      COPY_REC("Reboot", d->GetRebootInfo(), true),
      COPY_REC("DeviceLog", d->GetDeviceLog(), true),
      COPY_REC("Park", d->GetParkConfig(), true),
      CopyFieldCase{"WideDynamic", true,
                    [](IPCDevice* d, uint8_t s) {
                      // The setter takes all three words at once but the getter gives one at a
                      // time. Seed 3 stores 3, 4, 5 and reads back as 3/4/5, so swapped words show
                      // up as well as missing ones.
                      const int32_t w[3] = {s, s + 1, s + 2};
                      d->SetWideDynamic(w);
                    },
                    [](IPCDevice* d) {
                      return copy_word_text(d->GetWideDynamic(0)) + "/" + copy_word_text(d->GetWideDynamic(1)) + "/" +
                             copy_word_text(d->GetWideDynamic(2));
                    }},
      COPY_REC("WlanAp", d->GetWlanApInfo(), true),
      COPY_WORD("WlanWord", GetWlanWord, SetWlanWord, false),
      COPY_REC("CapabilityPresence", d->GetCapabilityPresence(), false),
      COPY_REC("AudioCapability", d->GetAudioCapability(), true),
      COPY_REC("Microphone", d->GetMicAudioConfig(), true),
      COPY_REC("Speaker", d->GetSpeakerAudioConfig(), true),
      COPY_WORD("SpareWordA", GetSpareWordA, SetSpareWordA, true),
      COPY_WORD("SpareWordB", GetSpareWordB, SetSpareWordB, true),
      COPY_REC("AICapability", d->GetAICapability(-1), true),
      COPY_ARR("FaceCounts", d->GetFaceComparisonConfig()->counts, 2, true),
      COPY_REC("FaceSettings", &d->GetFaceComparisonConfig()->settings, true),
      COPY_REC("PassengerFlow", d->GetPassengerFlowSetting(), true),
      COPY_WORD("LinkageSupportType", GetLinkageSupportType, SetLinkageSupportType, true),
      CopyFieldCase{"PreviewWords", false,
                    [](IPCDevice* d, uint8_t s) {
                      for (int32_t w = 0; w < 3; ++w) {
                        // The slots count from 1, not from 0. The six values are seed + 1 to seed
                        // + 6, for example 11 to 16 for seed 10, so no two word and slot pairs
                        // hold the same value and a mix-up between them is visible.
                        for (int32_t slot = 1; slot <= 2; ++slot) d->SetPreviewWord(w, s + w * 2 + slot, slot);
                      }
                    },
                    [](IPCDevice* d) {
                      std::string t;
                      for (int32_t w = 0; w < 3; ++w) {
                        for (int32_t slot = 1; slot <= 2; ++slot) t += copy_word_text(d->GetPreviewWord(w, slot)) + "/";
                      }
                      return t;
                    }},
      COPY_REC("ScaleCapability", d->GetScaleCapability(), true),
      CopyFieldCase{"ScaleCount", true, [](IPCDevice* d, uint8_t s) { d->SetScaleCount(s % kScalePairMax); },
                    [](IPCDevice* d) { return copy_word_text(d->GetScaleCount()); }},
      COPY_REC("AlarmAudioType", d->GetAlarmAudioTypeCapability(), true),
      COPY_REC("FishEye", d->GetFishEyeCapability(-1), true),
      COPY_REC("ImageCapability", d->GetImageCapability(-1), true),
      COPY_REC("SmartDetection", d->GetSmartDetection(-1), true),
      COPY_REC("SmartMsgPush", d->GetSmartMsgPushCapability(), true),
      COPY_REC("AlarmStatus", d->GetDeviceAlarmStatus(), true),
      COPY_REC("LinkageCapability", d->GetLinkageCapability(), true),
      COPY_WORD("GreeterCtrl", GetGreeterCtrl, SetGreeterCtrl, true),
      CopyFieldCase{"GreeterPlanMode", false,
                    [](IPCDevice* d, uint8_t s) { d->SetGreeterPlan(*d->GetGreeterPlan(), s); },
                    [](IPCDevice* d) { return copy_word_text(d->GetGreeterPlanMode()); }},
      COPY_REC("GreeterAudio", d->GetGreeterAudio(), false),
      COPY_REC("GreeterMute", d->GetGreeterMute(), false),
      COPY_REC("GreeterLine", d->GetGreeterLine(), false),
      COPY_REC("GreeterPlan", d->GetGreeterPlan(), false),
      COPY_WORD("GreeterWord", GetGreeterWord, SetGreeterWord, false),
      COPY_ARR("RingtoneLeading", d->GetRingtoneConfig()->leading, kRingtoneLeadingWords, true),
      COPY_ARR("RingtoneSettings", d->GetRingtoneConfig()->settings, kRingtoneSettingWords, true),
      CopyFieldCase{"DisplayText", true,
                    [](IPCDevice* d, uint8_t s) { d->SetDisplayText(("screen " + std::to_string(s)).c_str()); },
                    [](IPCDevice* d) { return std::string(d->GetDisplayText()); }},
      COPY_WORD("AlarmClockCapability", GetAudioAlarmClockCapability, SetAudioAlarmClockCapability, true),
      COPY_WORD("TourInfo", GetTourInfo, SetTourInfo, true),
      COPY_REC("ScanTour", d->GetScanTourInfo(), true),
      COPY_REC("Cpe", d->GetCpeInfo(), false),
      COPY_REC("WanStatus", d->GetWanStatus(), true),
      COPY_REC("Hums", d->GetHumsConfig(), true),
      CopyFieldCase{"UpnpWithoutMappingFlag", true,
                    [](IPCDevice* d, uint8_t s) { copy_fill_bytes(d->GetUpnpInfo(), sizeof(UpnpInfo), s); },
                    [](IPCDevice* d) {
                      // Member by member: the record's tail padding need not be copied.
                      const UpnpInfo* u = d->GetUpnpInfo();
                      // The mapping flag is left out on purpose: the copy keeps the destination's
                      // own flag, which the next row checks. Comparing the record as a whole would
                      // fail on it.
                      return copy_bytes_of(&u->status, sizeof(u->status)) +
                             copy_bytes_of(u->mappings, sizeof(u->mappings));
                    }},
      CopyFieldCase{"UpnpMappingFlag", false, [](IPCDevice* d, uint8_t s) { d->SetUpnpOn(s); },
                    [](IPCDevice* d) { return copy_word_text(d->GetUpnpInfo()->mapping_on); }},
      COPY_ARR("Multicast", d->GetMulticastConfig(0), kMulticastConfigCount, true),
      COPY_REC("Firewall", d->GetFirewallConfig(), true),
      COPY_REC("PortInfo", d->GetPortInfo(), true),
      COPY_WORD("UnusualDetection", GetUnusualDetection, SetUnusualDetection, true),
      COPY_WORD("SubStreamBitrate", GetSubStreamBitrate, SetSubStreamBitrate, true),
      COPY_REC("CondenseInterval", d->GetCondenseVideoInterval(), true),
      CopyFieldCase{"OfflineTime", true,
                    [](IPCDevice* d, uint8_t s) { d->SetOfflineTime(("2026-12-" + std::to_string(s)).c_str()); },
                    [](IPCDevice* d) { return std::string(d->GetOfflineTime()); }},
      COPY_WORD("HideInactive", GetHideInactiveWord, SetHideInactiveWord, true),
      CopyFieldCase{"ChannelsHidden", true,
                    [](IPCDevice* d, uint8_t s) {
                      // The text is built at the full fixed length, because the read function
                      // takes exactly kChannelsHiddenLen characters and does not look for an end.
                      std::string t(kChannelsHiddenLen, '0');
                      // The seed sets the distance between the ones, from 2 to 6 places. Seed 3
                      // puts them 5 apart and seed 4 puts them 6 apart, so the source and
                      // destination texts differ although both begin with a one.
                      for (size_t i = 0; i < t.size(); ++i) t[i] = (i % (s % 5 + 2)) == 0 ? '1' : '0';
                      d->SetChannelsHidden(t.c_str());
                    },
                    [](IPCDevice* d) { return std::string(d->GetChannelsHidden(), kChannelsHiddenLen); }},
      COPY_WORD("CapabilityFromStore", GetCapabilityFromStore, SetCapabilityFromStore, false),
      COPY_WORD("ChannelInfoFromStore", GetChannelInfoFromStore, SetChannelInfoFromStore, false),
      COPY_WORD("CapabilityComplete", GetCapabilityComplete, SetCapabilityComplete, false),
      COPY_WORD("InUseA", GetInUseA, SetInUseA, false),
      COPY_WORD("InUseB", GetInUseB, SetInUseB, false),
      COPY_WORD("DeviceCountWord", GetDeviceCountWord, SetDeviceCountWord, false),
  };
  // The eleven region sets and the five alarm-enable records.
  static const int32_t kRegionTypes[] = {
      SMART_EVENT_INTRUSION,         SMART_EVENT_PEOPLE,       SMART_EVENT_REGIONENTRANCE, SMART_EVENT_REGIONEXITING,
      SMART_EVENT_LOITERING,         SMART_EVENT_GATHERING,    SMART_EVENT_FASTMOVING,     SMART_EVENT_PARKING,
      SMART_EVENT_UNATTENDEDBAGGAGE, SMART_EVENT_OBJECTREMOVE, SMART_EVENT_ABANDONANDTAKEN};
  // One row covers all region sets by joining their bytes into one text. The type array is static,
  // so the lambdas can use it without a capture. A set missing from the copy changes only its part
  // of the text, which is enough to fail the row.
  cases.push_back(CopyFieldCase{"RegionSets", true,
                                [](IPCDevice* d, uint8_t s) {
                                  for (int32_t t : kRegionTypes) {
                                    // Adding the type to the seed gives the sets of one record
                                    // different patterns, so a set copied into the place of
                                    // another is noticed. The sum is cut to a byte by the
                                    // parameter type.
                                    copy_fill_bytes(d->GetRegionSet(t), sizeof(RegionSet), s + t);
                                  }
                                },
                                [](IPCDevice* d) {
                                  std::string out;
                                  for (int32_t t : kRegionTypes) {
                                    out += copy_bytes_of(d->GetRegionSet(t), sizeof(RegionSet));
                                  }
                                  return out;
                                }});
  cases.push_back(CopyFieldCase{"AlarmEnable", true,
                                [](IPCDevice* d, uint8_t s) {
                                  for (int32_t k = 0; k < kAlarmEnableKinds; ++k) {
                                    // Each kind gets its own seed for the same reason as the
                                    // region sets: equal contents would hide a copy that mixes up
                                    // the kinds.
                                    copy_fill_bytes(d->GetEventAlarmEnableInfo(k), sizeof(EventAlarmEnable), s + k);
                                  }
                                },
                                [](IPCDevice* d) {
                                  std::string out;
                                  for (int32_t k = 0; k < kAlarmEnableKinds; ++k) {
                                    out += copy_bytes_of(d->GetEventAlarmEnableInfo(k), sizeof(EventAlarmEnable));
                                  }
                                  return out;
                                }});
  return cases;
}
#undef COPY_REC
#undef COPY_ARR
#undef COPY_WORD

// Each field must either take the source's value or keep the destination's, as its row says, and
// the source must not change. Both records start out empty, so what is read later comes from the
// fills.
TEST(DeviceCopyTest, EveryFieldIsCopiedOrKeptAsListed) {
  const std::vector<CopyFieldCase> cases = copy_field_cases();
  std::unique_ptr<IPCDevice> source(new IPCDevice());
  std::unique_ptr<IPCDevice> dest(new IPCDevice());
  for (size_t i = 0; i < cases.size(); ++i) {
    // Row i gives the source the odd seed 2i + 1 and the destination the even seed 2i + 2, for
    // example 11 and 12 for row 5. Odd and even stay different even after the cut to a byte.
    cases[i].fill(source.get(), static_cast<uint8_t>(2 * i + 1));
    cases[i].fill(dest.get(), static_cast<uint8_t>(2 * i + 2));
  }
  // The preview words read 0 for recorders: keep both records cameras.
  source->SetType(DEVICE_TYPE_CAMERA);
  // The type has to be set before the snapshots are taken. With a recorder on both sides the
  // preview words would read 0 twice, and the check that the two fills differ would stop the test.
  dest->SetType(DEVICE_TYPE_CAMERA);
  std::vector<std::string> src_before, dst_before;
  for (const CopyFieldCase& c : cases) {
    // The values are kept as text because the copy overwrites the destination, and afterwards its
    // old contents could not be read any more.
    src_before.push_back(c.read(source.get()));
    dst_before.push_back(c.read(dest.get()));
    // If both records read the same, a copied field could not be told from a kept one. The test
    // stops here, before the copy, so a poor fill is not reported as a fault of the copy.
    ASSERT_NE(src_before.back(), dst_before.back()) << c.name << ": the two fills must differ";
  }

  ASSERT_EQ(0, DeviceCopyTo(source.get(), dest.get()));
  for (size_t i = 0; i < cases.size(); ++i) {
    const CopyFieldCase& c = cases[i];
    EXPECT_EQ(src_before[i], c.read(source.get())) << c.name << ": the source changed";
    // A row marked copied expects the source's snapshot, and any other row expects the
    // destination's own. Comparing with snapshots and not with the live source also catches a copy
    // that changes both records.
    EXPECT_EQ(c.copied ? src_before[i] : dst_before[i], c.read(dest.get()))
        << c.name << (c.copied ? ": not copied" : ": overwritten");
  }
}

// Fills every member list of a record with n elements tagged with base + i.
void copy_fill_lists(IPCDevice* d, int32_t n, int32_t base) {
  for (int32_t i = 0; i < n; ++i) {
    // With n = 3 and base = 100 each list gets the tags 100, 101, 102. Since addCopy stores a
    // copy, the local element can be changed and added again, as is done with the face and the
    // linkage entry.
    const int32_t tag = base + i;
    FaceEntry face = {};
    face.list_number = tag;
    d->GetFaceListA()->addCopy(face);
    face.age[0] = 'b';
    d->GetFaceListB()->addCopy(face);
    RingtoneEntry tone = {};
    tone.words[0] = tag;
    d->GetRingtoneListA()->addCopy(tone);
    HvWSaverPicInfo_s picture = {};
    picture.pic_id = tag;
    // The id and the size both hold the tag, and the text form adds them up, so a picture tagged
    // 100 shows as 200. A copy that drops one of the two members gives 100 and is found.
    picture.pic_size = tag;
    d->GetRingtoneListB()->addCopy(picture);
    LinkageEntry link = {};
    link.instance = tag;
    d->GetLinkageListA()->addCopy(link);
    d->GetLinkageListB()->addCopy(link);
    AudioAlarmClockPlan plan = {};
    alarm_clock_plan_set_index(&plan, tag);
    d->GetAudioAlarmClockPlans()->addCopy(plan);
    GreeterFile file = {};
    greeter_file_set_id(&file, tag);
    d->GetGreeterFiles()->addCopy(file);
    ClientConnection client = {};
    client.connect_type = tag;
    d->GetClientConnectionInfoList()->addCopy(client);
    PtzPlan ptz = {};
    ptz.weekday_bits = tag;
    d->GetPtzPlanList()->addCopy(ptz);
    HvWChmAddedDevice_s added = {};
    added.id = tag;
    d->GetChmAddedList()->addCopy(added);
    HvWChmProbeDevice_s found = {};
    found.ifidx = tag;
    d->GetChmProbeList()->addCopy(found);
  }
}

// The tag of an element: the sum of its first two words.
template <typename T>
int64_t copy_element_tag(const T& e) {
  // This serves element types with a words array, such as RingtoneEntry; for the types below the
  // plain overloads are preferred. The first word is widened to 64 bits before the addition so
  // that the sum cannot overflow.
  return static_cast<int64_t>(e.words[0]) + e.words[1];
}
// The overloads from here on must stand before copy_list_text. That template looks up names in
// this namespace where it is written, so an overload declared after it would not be found, and the
// generic version with its words member would be tried instead.
int64_t copy_element_tag(const LinkageEntry& e) { return static_cast<int64_t>(e.instance) + e.linkage_sensor_list[0]; }

int64_t copy_element_tag(const FaceEntry& e) { return e.list_number; }
int64_t copy_element_tag(const HvWSaverPicInfo_s& e) { return static_cast<int64_t>(e.pic_id) + e.pic_size; }
int64_t copy_element_tag(const AudioAlarmClockPlan& e) { return alarm_clock_plan_index(e); }
int64_t copy_element_tag(const GreeterFile& e) { return greeter_file_id(e); }
int64_t copy_element_tag(const HvWChmAddedDevice_s& e) { return e.id; }
int64_t copy_element_tag(const HvWChmProbeDevice_s& e) { return e.ifidx; }
int64_t copy_element_tag(const ClientConnection& e) { return e.connect_type; }
// The count and the tag of every element.
template <typename T>
std::string copy_list_text(HvArrayList<T>* list) {
  // Three elements tagged 100 to 102 give the text 3:100,101,102, with a comma after each. Count,
  // order and tags are thus compared in one step, and a failure prints both lists in readable
  // form.
  std::string t = std::to_string(list->count()) + ":";
  for (int32_t i = 0; i < list->count(); ++i) t += std::to_string(copy_element_tag(*list->get(i))) + ",";
  return t;
}
// PtzPlan has no tag overload, so its list gets a text function of its own, which the compiler
// prefers over the template. The format is the same, with the weekday bits and the start time
// added as the tag.
std::string copy_list_text(HvArrayList<PtzPlan>* list) {
  std::string t = std::to_string(list->count()) + ":";
  for (int32_t i = 0; i < list->count(); ++i) {
    t += std::to_string(list->get(i)->weekday_bits + list->get(i)->start_time) + ",";
  }
  return t;
}
// Whether a and b hold the same element object anywhere.
template <typename T>
bool copy_lists_share_elements(HvArrayList<T>* a, HvArrayList<T>* b) {
  // Equal text only shows equal contents. This looks for each element pointer of a in b, at any
  // position, because one shared object would be enough for a change or a delete in one list to
  // damage the other.
  for (int32_t i = 0; i < a->count(); ++i) {
    if (b->indexOf(a->get(i)) >= 0) return true;
  }
  return false;
}

TEST(DeviceCopyTest, ListsAreCopiedAsNewElementsOrKept) {
  std::unique_ptr<IPCDevice> source(make_device(8, "C8", DEVICE_STATE_CLOUD, DEVICE_TYPE_RECORDER, 4));
  std::unique_ptr<IPCDevice> dest(make_device(9, "C9", DEVICE_STATE_LOCAL, DEVICE_TYPE_CAMERA, 1));
  // The two records differ in count and in tags, three from 100 against two from 500. The text
  // therefore shows whose elements a list holds, and also whether a copy was appended to the old
  // elements instead of replacing them.
  copy_fill_lists(source.get(), 3, 100);
  copy_fill_lists(dest.get(), 2, 500);
  IPCDevice* s = source.get();
  IPCDevice* d = dest.get();
  // The wanted texts are made here, before the copy, because the rows for kept lists read the
  // destination and must see it untouched. The first seven rows take the source's text, the last
  // five the destination's own.
  struct ListCase {
    const char* name;
    bool copied;
    std::string want;
  } cases[] = {
      {"FacesA", true, copy_list_text(s->GetFaceListA())},
      {"FacesB", true, copy_list_text(s->GetFaceListB())},
      {"Ringtones", true, copy_list_text(s->GetRingtoneListA())},
      {"SaverPictures", true, copy_list_text(s->GetRingtoneListB())},
      {"LinkageA", true, copy_list_text(s->GetLinkageListA())},
      {"LinkageB", true, copy_list_text(s->GetLinkageListB())},
      {"AlarmClockPlans", true, copy_list_text(s->GetAudioAlarmClockPlans())},
      {"GreeterFiles", false, copy_list_text(d->GetGreeterFiles())},
      {"Clients", false, copy_list_text(d->GetClientConnectionInfoList())},
      {"PtzPlans", false, copy_list_text(d->GetPtzPlanList())},
      {"ChmAdded", false, copy_list_text(d->GetChmAddedList())},
      {"ChmProbed", false, copy_list_text(d->GetChmProbeList())},
  };
  ASSERT_EQ(0, DeviceCopyTo(s, d));
  // These entries are matched to the table above by position only, so a new list has to be added
  // to both at the same place.
  const std::string got[] = {
      copy_list_text(d->GetFaceListA()),
      copy_list_text(d->GetFaceListB()),
      copy_list_text(d->GetRingtoneListA()),
      copy_list_text(d->GetRingtoneListB()),
      copy_list_text(d->GetLinkageListA()),
      copy_list_text(d->GetLinkageListB()),
      copy_list_text(d->GetAudioAlarmClockPlans()),
      copy_list_text(d->GetGreeterFiles()),
      copy_list_text(d->GetClientConnectionInfoList()),
      copy_list_text(d->GetPtzPlanList()),
      copy_list_text(d->GetChmAddedList()),
      copy_list_text(d->GetChmProbeList()),
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].want, got[i]) << cases[i].name;
  EXPECT_FALSE(copy_lists_share_elements(s->GetFaceListA(), d->GetFaceListA()));
  EXPECT_FALSE(copy_lists_share_elements(s->GetRingtoneListB(), d->GetRingtoneListB()));
  EXPECT_FALSE(copy_lists_share_elements(s->GetLinkageListB(), d->GetLinkageListB()));
  // Channels: plain full copies of the source's.
  ASSERT_EQ(4, d->GetChannelList()->count());
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(i, d->GetChannelList()->get(i)->GetChannelId());
    EXPECT_NE(s->GetChannelList()->get(i), d->GetChannelList()->get(i));
  }
  // Emptying the source leaves the copies intact (no element is shared).
  s->Reset();
  EXPECT_EQ(3, d->GetRingtoneListA()->count());
  // The element is read again after the source was reset, so the copy must have its own storage
  // and not only its own count.
  EXPECT_EQ(100, d->GetRingtoneListA()->get(0)->words[0]);
}

TEST(DeviceCopyTest, KeepsAllDestinationHandles) {
  HVWCOMMEXECUTOR executor;
  executor.InitSlots(4);
  CommConfig schema;
  std::unique_ptr<IPCDevice> source(make_device(10, "C10", DEVICE_STATE_CLOUD_ONLINE));
  std::unique_ptr<IPCDevice> dest(make_device(11, "C11", 0));
  HVWCOMMEXECUTOR source_executor;
  // The source gets an executor of its own, different from the destination's. Only then does
  // finding the destination's executor after the copy prove that it was kept and not just equal by
  // chance.
  source->SetCommExecutor(&source_executor);
  dest->SetCommSchema(&schema);
  dmtest::give_comm(dest.get(), &executor);
  HVWCOMMHLIPC* own_comm = dest->GetComm();
  ASSERT_NE(nullptr, own_comm);
  ASSERT_EQ(0, DeviceCopyTo(source.get(), dest.get()));
  EXPECT_EQ(own_comm, dest->GetComm());
  EXPECT_EQ(&executor, dest->GetCommExecutor());
  EXPECT_EQ(&schema, dest->GetCommSchema());
  EXPECT_EQ(nullptr, dest->GetCloudComm());
  // The source had no request object before and must have none after, so the handles do not travel
  // in either direction. The id 10 below shows that the rest of the record was copied all the
  // same.
  EXPECT_EQ(nullptr, source->GetComm());
  EXPECT_EQ(10, dest->GetDeviceId());
  // Copying a record onto itself is refused with -1, like a null on either side. This differs from
  // CopyChannels, which answers 0 for the same list, so callers cannot treat the two alike.
  EXPECT_EQ(-1, DeviceCopyTo(dest.get(), dest.get()));
  EXPECT_EQ(-1, DeviceCopyTo(nullptr, dest.get()));
  EXPECT_EQ(-1, DeviceCopyTo(source.get(), nullptr));
  dest->DestroyComm();
}

// The blocks a record makes on first use: a copy from a record that never made
// them leaves the destination's reading as zeroes, a reset does the same, and
// a copy from one that did carries the content over.
TEST(DeviceCopyTest, BlocksMadeOnFirstUseCopyAndResetAsZeroes) {
  std::unique_ptr<IPCDevice> filled(make_device(20, "C20", DEVICE_STATE_CLOUD));
  std::unique_ptr<IPCDevice> fresh(make_device(21, "C21", DEVICE_STATE_CLOUD));
  filled->GetSmartEventSettings(SMART_EVENT_LOITERING)->sensitivity = 55;
  filled->GetFirewallConfig()->blacklist_count = 3;

  std::unique_ptr<IPCDevice> dest(make_device(22, "C22", 0));
  ASSERT_EQ(0, DeviceCopyTo(filled.get(), dest.get()));
  EXPECT_EQ(55, dest->GetSmartEventSettings(SMART_EVENT_LOITERING)->sensitivity);
  EXPECT_EQ(3, dest->GetFirewallConfig()->blacklist_count);

  // The destination still holds 55 and 3 from the first copy. A copy that merely skipped the
  // blocks the source never made would leave these old values in place, so they have to be cleared
  // or dropped.
  ASSERT_EQ(0, DeviceCopyTo(fresh.get(), dest.get()));
  EXPECT_EQ(0, dest->GetSmartEventSettings(SMART_EVENT_LOITERING)->sensitivity);
  EXPECT_EQ(0, dest->GetFirewallConfig()->blacklist_count);

  // After the reset the getters still return a block that can be read, now with zeroes, so callers
  // need no null check for a valid event type.
  filled->Reset();
  EXPECT_EQ(0, filled->GetSmartEventSettings(SMART_EVENT_LOITERING)->sensitivity);
  EXPECT_EQ(0, filled->GetFirewallConfig()->blacklist_count);
  // kSmartEventTypes is one past the last event type. An index outside the range gives null and
  // makes no block.
  EXPECT_EQ(nullptr, filled->GetSmartEventSettings(kSmartEventTypes));
}

// The settings records a listed device holds only once asked for (switches,
// plans, storage tables, image options, network settings; a channel's image
// options and OSD): reads of a record never made give zeroes and make
// nothing, a copy carries what was set, a copy from a device that never made
// them and a reset read as zeroes again.
TEST(DeviceCopyTest, SettingsRecordsMadeOnFirstUseCopyAndResetAsZeroes) {
  std::unique_ptr<IPCDevice> filled(make_device(30, "C30", DEVICE_STATE_CLOUD));
  std::unique_ptr<IPCDevice> fresh(make_device(31, "C31", DEVICE_STATE_CLOUD));
  EXPECT_EQ(0, fresh->GetStorageLoopStatus());
  RecordPlan zero_plan = {};
  // The expected mode is worked out from a zeroed plan and not written as a number, so the check
  // holds whatever mode such a plan stands for.
  EXPECT_EQ(record_plan_mode(&zero_plan), fresh->GetRecordPlanMode());

  filled->SetStorageLoopStatus(4);
  MsgAlarmPlanEntry entry = {};
  // The first argument is the value that is read back after the copy as alarm_plan.value, which is
  // 7.
  ASSERT_EQ(0, filled->SetMsgAlarmPlan(7, &entry, 1));
  RecordPlan plan = {};
  plan.enabled = 1;
  filled->SetRecordPlan(plan);
  filled->GetMsgAlarmPlanSchedule()[6] = ArmingDay{};
  // Later slots are used on purpose: day 6 here, card 2, image option 8 and multicast entry 1
  // below. A copy that carries only the first element of an array would pass with slot 0 but fails
  // with these.
  filled->GetMsgAlarmPlanSchedule()[6].count = 2;
  filled->GetSdCardInfo()[2].status = 3;
  filled->SetSdFormatStatus(3);
  ImageOption option = {};
  option.chroma = 61;
  filled->SetImageOption(8, option);
  MulticastConfig multicast = {};
  multicast.port = 5004;
  filled->SetMulticastConfig(1, multicast);
  HumsConfig hums = {};
  hums.enable = 1;
  // What is set through SetPlatformBindConfig is read back below through GetHumsConfig; both work
  // on the same record.
  filled->SetPlatformBindConfig(hums);
  // The list takes the raw pointer, and the test keeps using it after the add. It stays usable
  // only as long as the record's channel list holds the channel.
  IPCChannel* channel = new IPCChannel();
  channel->SetImageOption(6, option);
  OSDInfo osd = {};
  osd.color = 5;
  channel->SetOSDInfo(osd);
  filled->GetChannelList()->add(channel);

  std::unique_ptr<IPCDevice> dest(make_device(32, "C32", 0));
  ASSERT_EQ(0, DeviceCopyTo(filled.get(), dest.get()));
  EXPECT_EQ(4, dest->GetStorageLoopStatus());
  EXPECT_EQ(7, dest->GetSwitchStatusInfo()->alarm_plan.value);
  EXPECT_EQ(1, dest->GetRecordPlan()->enabled);
  EXPECT_EQ(2, dest->GetMsgAlarmPlanSchedule()[6].count);
  EXPECT_EQ(3, dest->GetSdCardInfo()[2].status);
  EXPECT_EQ(61, dest->GetImageOption(8)->chroma);
  EXPECT_EQ(5004, dest->GetMulticastConfig(1)->port);
  EXPECT_EQ(1, dest->GetHumsConfig()->enable);
  ASSERT_EQ(1, dest->GetChannelList()->count());
  EXPECT_EQ(61, dest->GetChannelList()->get(0)->GetImageOption(6)->chroma);
  EXPECT_EQ(5, dest->GetChannelList()->get(0)->GetOSDInfo()->color);
  // The three calls use the size of each table as index, one past its last entry, and must give
  // null and not a pointer beyond the table.
  EXPECT_EQ(nullptr, dest->GetImageOption(kImageOptionCount));
  EXPECT_EQ(nullptr, dest->GetMulticastConfig(kMulticastConfigCount));
  EXPECT_EQ(nullptr, dest->GetChannelList()->get(0)->GetImageOption(kChannelImageScenes));

  // This second copy goes over a destination that has all these records filled. Each value checked
  // above must fall back to 0, so records the source never made may not leave old settings behind.
  ASSERT_EQ(0, DeviceCopyTo(fresh.get(), dest.get()));
  EXPECT_EQ(0, dest->GetStorageLoopStatus());
  EXPECT_EQ(0, dest->GetSwitchStatusInfo()->alarm_plan.value);
  EXPECT_EQ(0, dest->GetRecordPlan()->enabled);
  EXPECT_EQ(0, dest->GetMsgAlarmPlanSchedule()[6].count);
  EXPECT_EQ(0, dest->GetSdCardInfo()[2].status);
  EXPECT_EQ(0, dest->GetImageOption(8)->chroma);
  EXPECT_EQ(0, dest->GetMulticastConfig(1)->port);
  EXPECT_EQ(0, dest->GetHumsConfig()->enable);

  // The channel belongs to the list of filled, so it is reset and read before filled itself is
  // reset, which may remove the channel.
  channel->Reset();
  EXPECT_EQ(0, channel->GetImageOption(6)->chroma);
  EXPECT_EQ(0, channel->GetOSDInfo()->color);
  filled->Reset();
  EXPECT_EQ(0, filled->GetStorageLoopStatus());
  EXPECT_EQ(0, filled->GetRecordPlan()->enabled);
  EXPECT_EQ(0, filled->GetImageOption(8)->chroma);
  EXPECT_EQ(0, filled->GetHumsConfig()->enable);
}

// ---- greeter, ringtone and face-comparison records ----

TEST(DeviceMemberListsTest, GreeterConfigCopyAndClear) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  GreeterSettings set;
  // The pattern covers the whole settings record, so the memcmp below notices any member that the
  // setter or the copy leaves out.
  copy_fill_bytes(&set, sizeof(set), 9);
  d->SetGreeterSettings(set);
  copy_fill_lists(d.get(), 2, 40);

  GreeterSettings out = {};
  HvArrayList<GreeterFile> files;
  d->CopyGreeterConfigTo(&out, &files);
  EXPECT_EQ(0, memcmp(&set, &out, sizeof(set)));
  ASSERT_EQ(2, files.count());
  // The file ids are 40 and 41, so index 1 must hold 41. The next line shows that the caller gets
  // an element of its own, which is why its list survives the clearing below.
  EXPECT_EQ(41, greeter_file_id(*files.get(1)));
  EXPECT_NE(d->GetGreeterFiles()->get(1), files.get(1));
  d->CopyGreeterConfigTo(nullptr, nullptr);  // nothing to fill: no effect

  d->ClearGreeterConfig();
  GreeterSettings zero = {};
  // This record starts without a value, so GetGreeterSettings has to fill all of it to match the
  // zeroed one. The control word and the file list are not part of these settings and are checked
  // on their own.
  GreeterSettings now;
  d->GetGreeterSettings(&now);
  EXPECT_EQ(0, memcmp(&zero, &now, sizeof(now)));
  EXPECT_EQ(0, d->GetGreeterCtrl());
  EXPECT_EQ(0, d->GetGreeterFiles()->count());
  EXPECT_EQ(2, files.count());  // the caller's copies stay
}

TEST(DeviceMemberListsTest, RingtoneConfigCopyReplacesListsAndClearZeroes) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  // This points at the live configuration inside the record, not at a copy. The same pointer can
  // therefore be used to fill it, to compare it, and to see the effect of the clearing at the end.
  RingtoneConfig* r = d->GetRingtoneConfig();
  for (int32_t i = 0; i < kRingtoneLeadingWords; ++i) r->leading[i] = 10 + i;
  for (int32_t i = 0; i < kRingtoneSettingWords; ++i) r->settings[i] = 20 + i;
  d->SetDisplayText("Welcome home");
  copy_fill_lists(d.get(), 3, 70);
  r->saver = DisplaySaverInfo{7, 45, 100, 200};

  RingtoneConfig out = {};
  RingtoneEntry stale = {};
  stale.words[0] = 999;
  // The target starts with one old element tagged 999 in each list. If the copy appended, the text
  // would begin with 4:999 and not match the record's own list of three.
  out.ringtones.addCopy(stale);
  HvWSaverPicInfo_s stale_picture = {};
  stale_picture.pic_id = 999;
  out.saver_pictures.addCopy(stale_picture);
  d->CopyRingtoneConfigTo(&out);
  EXPECT_EQ(0, memcmp(r->leading, out.leading, sizeof(out.leading)));
  EXPECT_EQ(0, memcmp(r->settings, out.settings, sizeof(out.settings)));
  EXPECT_STREQ("Welcome home", out.display_text);
  EXPECT_EQ(45, out.saver.pic_total_count);
  EXPECT_EQ(7, out.saver.base_pic_id);
  EXPECT_EQ(copy_list_text(&r->ringtones), copy_list_text(&out.ringtones));
  EXPECT_EQ(copy_list_text(&r->saver_pictures), copy_list_text(&out.saver_pictures));
  EXPECT_FALSE(copy_lists_share_elements(&r->ringtones, &out.ringtones));

  // A display text longer than the field is cut and terminated.
  const std::string long_text(400, 'x');
  d->SetDisplayText(long_text.c_str());
  // The long text is cut to one character less than the field, which leaves room for the
  // terminator. It is set only after the copy, so it does not disturb the comparison with the
  // copied text.
  EXPECT_EQ(std::string(kRingtoneDisplayTextLen - 1, 'x'), d->GetDisplayText());

  d->ClearRingtoneConfig();
  RingtoneConfig zero = {};
  EXPECT_EQ(0, memcmp(zero.leading, r->leading, sizeof(zero.leading)));
  EXPECT_EQ(0, memcmp(zero.settings, r->settings, sizeof(zero.settings)));
  EXPECT_STREQ("", d->GetDisplayText());
  EXPECT_EQ(0, r->ringtones.count());
  EXPECT_EQ(0, r->saver_pictures.count());
  EXPECT_EQ(0, r->saver.pic_total_count);
  EXPECT_EQ(3, out.ringtones.count());  // the caller's copies stay
}

TEST(DeviceMemberListsTest, FaceComparisonCopyTakesCountsSettingsAndLists) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  FaceComparisonConfig* f = d->GetFaceComparisonConfig();
  f->counts[0] = 12;
  f->counts[1] = 34;
  copy_fill_bytes(&f->settings, sizeof(f->settings), 3);
  copy_fill_lists(d.get(), 2, 7);

  FaceComparisonConfig out = {};
  FaceEntry stale = {};
  stale.list_number = 999;
  // As with the ringtones, an old element in the target shows whether the copy replaces the list
  // or appends to it.
  out.faces_a.addCopy(stale);
  d->CopyFaceComparisonTo(&out);
  EXPECT_EQ(12, out.counts[0]);
  EXPECT_EQ(34, out.counts[1]);
  EXPECT_EQ(0, memcmp(&f->settings, &out.settings, sizeof(out.settings)));
  EXPECT_EQ(copy_list_text(&f->faces_a), copy_list_text(&out.faces_a));
  EXPECT_EQ(copy_list_text(&f->faces_b), copy_list_text(&out.faces_b));
  EXPECT_FALSE(copy_lists_share_elements(&f->faces_b, &out.faces_b));
  d->CopyFaceComparisonTo(f);  // onto itself: unchanged
  // Copying onto itself has to be noticed before the target's lists are emptied. Otherwise source
  // and target would be cleared together and the count would be 0 and not 2.
  EXPECT_EQ(2, f->faces_a.count());
}

TEST(DeviceMemberListsTest, DeletePlansKeepsOrderOfTheRest) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  for (int32_t i = 1; i <= 6; ++i) {
    // The plan is made with new and its pointer is handed to the record, unlike addCopy, which
    // would leave the caller with an element of its own. The test does not delete it.
    AudioAlarmClockPlan* p = new AudioAlarmClockPlan();
    *p = {};
    alarm_clock_plan_set_index(p, i);
    d->AddAudioAlarmClockPlan(p);
  }
  // A null plan is ignored and takes no place in the list, and so is a null id array below even
  // with a count of 2. Six plans less the ids 3 and 5 leave exactly four.
  d->AddAudioAlarmClockPlan(nullptr);
  const int32_t ids[] = {3, 5};
  d->DeleteAudioAlarmClockPlans(ids, 2);
  d->DeleteAudioAlarmClockPlans(nullptr, 2);
  HvArrayList<AudioAlarmClockPlan>* plans = d->GetAudioAlarmClockPlans();
  ASSERT_EQ(4, plans->count());
  const int32_t want[] = {1, 2, 4, 6};
  // The order matters as well as the contents: deleting from the middle closes the gaps and leaves
  // 1, 2, 4, 6.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(want[i], alarm_clock_plan_index(*plans->get(i)));
}

TEST(DeviceMemberListsTest, GreeterReplaceLeavesNineBuiltIns) {
  std::unique_ptr<IPCDevice> d(make_device(1, "", 0));
  GreeterFile old = {};
  greeter_file_set_id(&old, 500);
  d->GetGreeterFiles()->addCopy(old);
  // Each text is a name followed by two numbers, joined by underscores, and the last number is the
  // file id. The first text ends in a dot, which must not upset the id: it still reads as 101 with
  // the name Welcome.
  const char* texts[kGreeterBuiltInFiles] = {"Welcome_1_101.", "Goodbye_1_102", "Hello_1_103",
                                             "Bell_2_104",     "Alarm_2_105",   "Door_2_106",
                                             "Chime_3_107",    "Tone_3_108",    "Quiet_3_109"};
  // No files are passed, only the built-in texts. The old file 500 has to go, so the list holds
  // just the nine built-in files.
  d->SetGreeterFileList(nullptr, 0, 1, texts);
  HvArrayList<GreeterFile>* files = d->GetGreeterFiles();
  ASSERT_EQ(kGreeterBuiltInFiles, files->count());
  EXPECT_EQ(1, greeter_file_builtin(*files->get(0)));
  EXPECT_EQ(101, greeter_file_id(*files->get(0)));
  EXPECT_STREQ("Welcome", greeter_file_name(*files->get(0)));
  // Id 500 counts as new because its file was just replaced, while 109 belongs to the last
  // built-in file. Id 0 is not new either, although no file in the list has it.
  EXPECT_EQ(1, d->IsNewGreeterFileId(500));
  EXPECT_EQ(0, d->IsNewGreeterFileId(109));
  EXPECT_EQ(0, d->IsNewGreeterFileId(0));
}

TEST(DeviceListTest, TakeRemovesWithoutDeleting) {
  IPCDEVICELIST list;
  EXPECT_EQ(0, list.count());
  EXPECT_EQ(0, list.GetExtra());
  list.add(make_device(1, "a", 0));
  list.add(make_device(2, "b", 0));
  list.add(make_device(3, "c", 0));
  // take gives the record back to the caller, who now has to delete it, hence the unique_ptr. The
  // records behind it move up, so id 3 is then found at index 1.
  std::unique_ptr<IPCDevice> b(list.take(1));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2, b->GetDeviceId());
  ASSERT_EQ(2, list.count());
  EXPECT_EQ(1, list.get(0)->GetDeviceId());
  EXPECT_EQ(3, list.get(1)->GetDeviceId());
  // An index past the end gives null and leaves the list as it is.
  EXPECT_EQ(nullptr, list.take(5));
}

}  // namespace
