// The device record: defaults, list-membership state word, routing, share
// words, channel helpers, hidden flags and the request-object lifecycle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicemodel/device.h"
#include "comm/internal/comm_method.h"
#include "comm/comm_executor.h"
#include "comm/data/comm_test_schemas.h"
#include "comm/hvwcommunication.h"
#include "util/msgq.h"
#include "util/bounded_copy.h"

namespace {

// Checks the device record by setting fields on an IPCDevice and reading back what its getters,
// routing answers and channel helpers derive from them. The list-state word feeds the online and
// routing answers, and the route goes into request targets. The module specs and the multi-sensor
// word decide whether the device record or a channel record is used. The reset tests move fields
// off their defaults before comparing. The last tests build the request object, handing the device
// a schema and a one-slot executor before CreateComm, and tell from that slot whether the object
// is still registered.
void DevAddChannels(IPCDevice* dev, int n) {
  for (int i = 0; i < n; ++i) {
    IPCChannel* c = new IPCChannel();
    c->SetChannelId(i);
    ASSERT_EQ(0, dev->GetChannelList()->add(c));
  }
}

TEST(DeviceRecord, FreshRecordDefaults) {
  IPCDevice dev;
  EXPECT_EQ(-1, dev.GetDeviceId());
  EXPECT_EQ(80, dev.GetHttpPort());
  EXPECT_EQ(-1, dev.GetSharePermission(-1));
  // Kind 5 asks for the whole state word; with no list bit set the answer is -1 rather than 0.
  EXPECT_EQ(-1, dev.GetListState(5));
  EXPECT_EQ(0, dev.IsInList(5));
  // On an empty state word kind 0 goes direct unless the second argument is 1, which yields the
  // cloud route even without membership. Kind 3 has no route and gives -1.
  EXPECT_EQ(0, dev.IsCloudRoute(0, 0));
  EXPECT_EQ(1, dev.IsCloudRoute(0, 1));
  EXPECT_EQ(0, dev.IsCloudRoute(1, 0));
  EXPECT_EQ(-1, dev.IsCloudRoute(3, 0));
  EXPECT_EQ(0, dev.IsChannelHidden(5, 0));
  EXPECT_EQ(1, dev.GetMultiUser());
  EXPECT_EQ(1, dev.GetCommonModuleSpec()->multi_user);
  EXPECT_EQ(1, dev.GetVmsWord());
  EXPECT_EQ(-1, dev.GetSpareWordA());
  EXPECT_EQ(-1, dev.GetSpareWordB());
  EXPECT_EQ(std::string(kChannelsHiddenLen, '0'), std::string(dev.GetChannelsHidden(), kChannelsHiddenLen));
  EXPECT_EQ(nullptr, dev.GetComm());
  EXPECT_EQ(0, dev.GetCommLoginState());
}

TEST(DeviceRecord, ResetRestoresDefaultsAndEmptiesLists) {
  IPCDevice dev;
  dev.SetDeviceId(42);
  dev.SetHttpPort(8080);
  dev.SetAlias("front door");
  dev.SetListState(1, 0);
  dev.SetChannelHidden(1, 3, 1);
  DevAddChannels(&dev, 2);
  ASSERT_EQ(0, dev.GetFaceListA()->addCopy(FaceEntry{}));
  // The mark is set before the reset so that its survival can be told apart from a default.
  dev.SetInUseA(1);
  EXPECT_EQ(0, dev.ReleaseCommAndReset());
  EXPECT_EQ(1, dev.GetInUseA());  // the user's mark outlives the reset
  EXPECT_EQ(-1, dev.GetDeviceId());
  EXPECT_EQ(80, dev.GetHttpPort());
  EXPECT_STREQ("", dev.GetAlias());
  EXPECT_EQ(0, dev.GetState());
  EXPECT_EQ(0, dev.IsChannelHidden(3, 1));
  EXPECT_EQ(0, dev.GetChannelList()->count());
  EXPECT_EQ(0, dev.GetFaceListA()->count());
}

// Reset: every field back to zero or its default, the lists empty, the in-use
// marks kept. Each row sets a field away from its reset value.
void reset_fill_bytes(void* p, size_t n) {
  // Writes 0x5A, 0x5B and so on, wrapping at 256, so index 166 holds 0x00. The first byte is
  // nonzero, which is enough for a filled record to differ from a zeroed one.
  uint8_t* b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(0x5A + i);
}
// The explicit length keeps zero bytes in the string; building it from the pointer alone would
// stop at the first one and hide the rest of the record.
std::string reset_bytes_of(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// One row of the reset table. The lambdas capture nothing and so convert to plain function
// pointers, which is why the device comes in as a parameter. An empty want on a byte row is
// replaced in the test loop once the record's size is known.
struct ResetFieldCase {
  const char* name;
  void (*set)(IPCDevice* d);
  std::string (*read)(IPCDevice* d);
  std::string want;
};

// Byte rows want all zero bytes; the size comes from a fresh record's read.
#define RESET_REC(name, expr, n)                                                                  \
  ResetFieldCase {                                                                                \
    name, [](IPCDevice* d) { reset_fill_bytes((expr), sizeof(*(expr)) * (n)); },                  \
        [](IPCDevice* d) { return reset_bytes_of((expr), sizeof(*(expr)) * (n)); }, std::string() \
  }
// Word rows write 77, which differs from the reset values listed here, and compare decimal text.
// The two in-use rows want 77 back, so they prove that Reset leaves those marks alone.
#define RESET_WORD(name, getter, setter, want)                                                           \
  ResetFieldCase {                                                                                       \
    name, [](IPCDevice* d) { d->setter(77); }, [](IPCDevice* d) { return std::to_string(d->getter()); }, \
        std::to_string(want)                                                                             \
  }

// Runs in three phases on one device: dirty the fields row by row, fill the lists, then call Reset
// once and read everything back. A field added to the record needs a row here, or a Reset that
// forgets it goes unnoticed.
TEST(DeviceRecord, ResetZeroesEveryRecordAndAppliesDefaults) {
  std::vector<ResetFieldCase> cases = {
      RESET_WORD("DeviceID", GetDeviceId, SetDeviceId, -1),
      RESET_WORD("HttpPort", GetHttpPort, SetHttpPort, 80),
      RESET_WORD("State", GetState, SetState, 0),
      RESET_WORD("Type", GetType, SetType, 0),
      RESET_WORD("ShareFlag", GetShareFlag, SetShareFlag, 0),
      RESET_WORD("VmsWord", GetVmsWord, SetVmsWord, 1),
      RESET_WORD("SpareWordA", GetSpareWordA, SetSpareWordA, -1),
      RESET_WORD("SpareWordB", GetSpareWordB, SetSpareWordB, -1),
      RESET_WORD("FirmwareUpgradeWord", GetFirmwareUpgradeWord, SetFirmwareUpgradeWord, 0),
      RESET_WORD("WlanWord", GetWlanWord, SetWlanWord, 0),
      RESET_WORD("ScaleCount", GetScaleCount, SetScaleCount, 0),
      RESET_WORD("LinkageSupportType", GetLinkageSupportType, SetLinkageSupportType, 0),
      RESET_WORD("GreeterCtrl", GetGreeterCtrl, SetGreeterCtrl, 0),
      RESET_WORD("GreeterWord", GetGreeterWord, SetGreeterWord, 0),
      RESET_WORD("AlarmClockCapability", GetAudioAlarmClockCapability, SetAudioAlarmClockCapability, 0),
      RESET_WORD("TourInfo", GetTourInfo, SetTourInfo, 0),
      RESET_WORD("HideInactive", GetHideInactiveWord, SetHideInactiveWord, 0),
      RESET_WORD("CapabilityFromStore", GetCapabilityFromStore, SetCapabilityFromStore, 0),
      RESET_WORD("ChannelInfoFromStore", GetChannelInfoFromStore, SetChannelInfoFromStore, 0),
      RESET_WORD("CapabilityComplete", GetCapabilityComplete, SetCapabilityComplete, 0),
      RESET_WORD("DeviceCountWord", GetDeviceCountWord, SetDeviceCountWord, 0),
      RESET_WORD("InUseA", GetInUseA, SetInUseA, 77),  // marks of tasks still holding the record
      RESET_WORD("InUseB", GetInUseB, SetInUseB, 77),
      ResetFieldCase{"SharePermission", [](IPCDevice* d) { d->SetSharePermission(3, -1); },
                     [](IPCDevice* d) { return std::to_string(d->GetSharePermission(-1)); }, "-1"},
      ResetFieldCase{"MultiUser",
                     [](IPCDevice* d) {
                       // The device and common specs hold separate multi_user words, both 1 after
                       // a reset, so both are cleared here and read back as a pair such as 0/0 or
                       // 1/1.
                       d->GetDeviceModuleSpec()->multi_user = 0;
                       d->GetCommonModuleSpec()->multi_user = 0;
                     },
                     [](IPCDevice* d) {
                       return std::to_string(d->GetDeviceModuleSpec()->multi_user) + "/" +
                              std::to_string(d->GetCommonModuleSpec()->multi_user);
                     },
                     "1/1"},
      ResetFieldCase{"Alias", [](IPCDevice* d) { d->SetAlias("porch"); },
                     [](IPCDevice* d) { return std::string(d->GetAlias()); }, ""},
      ResetFieldCase{"OfflineTime", [](IPCDevice* d) { d->SetOfflineTime("3 days"); },
                     [](IPCDevice* d) { return std::string(d->GetOfflineTime()); }, ""},
      ResetFieldCase{"DisplayText", [](IPCDevice* d) { d->SetDisplayText("hello"); },
                     [](IPCDevice* d) { return std::string(d->GetDisplayText()); }, ""},
      ResetFieldCase{"ChannelsHidden", [](IPCDevice* d) { d->SetChannelsHidden(std::string(512, '1').c_str()); },
                     [](IPCDevice* d) { return std::string(d->GetChannelsHidden(), kChannelsHiddenLen); },
                     std::string(kChannelsHiddenLen, '0')},
      RESET_REC("RecordPlan", d->GetRecordPlan(), 1),
      RESET_REC("SdCards", d->GetSdCardInfo(), kCameraStorageEntries),
      RESET_REC("Disks", d->GetDiskInfo(), kRecorderDiskEntries),
      RESET_REC("SwitchStatus", d->GetSwitchStatusInfo(), 1),
      RESET_REC("Unnamed", d->GetUnnamedRecord(), 1),
      RESET_REC("ImageOptions", d->GetImageOption(0), kImageOptionCount),
      RESET_REC("OSD", d->GetOSDInfo(), 1),
      RESET_REC("WlanAp", d->GetWlanApInfo(), 1),
      RESET_REC("CapabilityPresence", d->GetCapabilityPresence(), 1),
      RESET_REC("FaceCounts", d->GetFaceComparisonConfig()->counts, 2),
      RESET_REC("FaceSettings", &d->GetFaceComparisonConfig()->settings, 1),
      RESET_REC("ScaleCapability", d->GetScaleCapability(), 1),
      RESET_REC("FishEye", d->GetFishEyeCapability(-1), 1),
      RESET_REC("GreeterAudio", d->GetGreeterAudio(), 1),
      RESET_REC("GreeterPlan", d->GetGreeterPlan(), 1),
      RESET_REC("RingtoneLeading", d->GetRingtoneConfig()->leading, kRingtoneLeadingWords),
      RESET_REC("RingtoneSettings", d->GetRingtoneConfig()->settings, kRingtoneSettingWords),
      RESET_REC("Cpe", d->GetCpeInfo(), 1),
      RESET_REC("Upnp", d->GetUpnpInfo(), 1),
      RESET_REC("Multicast", d->GetMulticastConfig(0), kMulticastConfigCount),
      RESET_REC("Firewall", d->GetFirewallConfig(), 1),
      RESET_REC("Motion", d->GetMotionDetectionInfo(), 1),
      RESET_REC("Intrusion", d->GetIntrusionDetectionInfo(), 1),
      RESET_REC("AlarmEnable", d->GetEventAlarmEnableInfo(0), 1),
  };
  IPCDevice dev;
  for (ResetFieldCase& c : cases) {
    // Read before the row's setter runs, since the fresh value supplies both the record's size and
    // the proof that the setter changed something.
    const std::string fresh = c.read(&dev);
    // Turns the empty want of a byte row into as many zero bytes as the record has. Text rows such
    // as Alias also want an empty string, but their fresh value has length 0, so the size test
    // leaves them as they are.
    if (c.want.empty() && fresh.size() > 1) c.want = std::string(fresh.size(), '\0');
    c.set(&dev);
    // Without this check a setter that does nothing would let its row pass even if Reset skipped
    // the field.
    ASSERT_NE(fresh, c.read(&dev)) << c.name << ": the row must change the field";
  }
  // Every member list and the channel list hold elements.
  DevAddChannels(&dev, 3);
  HvArrayList<FaceEntry>* faces[] = {dev.GetFaceListA(), dev.GetFaceListB()};
  for (auto* l : faces) ASSERT_EQ(0, l->addCopy(FaceEntry{}));
  ASSERT_EQ(0, dev.GetRingtoneListA()->addCopy(RingtoneEntry{}));
  ASSERT_EQ(0, dev.GetRingtoneListB()->addCopy(HvWSaverPicInfo_s{}));
  HvArrayList<LinkageEntry>* links[] = {dev.GetLinkageListA(), dev.GetLinkageListB()};
  for (auto* l : links) ASSERT_EQ(0, l->addCopy(LinkageEntry{}));
  ASSERT_EQ(0, dev.GetChmAddedList()->addCopy(HvWChmAddedDevice_s{}));
  ASSERT_EQ(0, dev.GetChmProbeList()->addCopy(HvWChmProbeDevice_s{}));
  ASSERT_EQ(0, dev.GetAudioAlarmClockPlans()->addCopy(AudioAlarmClockPlan{}));
  ASSERT_EQ(0, dev.GetClientConnectionInfoList()->addCopy(ClientConnection{}));
  ASSERT_EQ(0, dev.GetPtzPlanList()->addCopy(PtzPlan{}));
  ASSERT_EQ(0, dev.GetGreeterFiles()->addCopy(GreeterFile{}));

  // A single Reset has to undo all the rows together, with the lists filled as well.
  EXPECT_EQ(0, dev.Reset());
  for (const ResetFieldCase& c : cases) EXPECT_EQ(c.want, c.read(&dev)) << c.name;
  const int32_t counts[] = {dev.GetChannelList()->count(),
                            dev.GetFaceListA()->count(),
                            dev.GetFaceListB()->count(),
                            dev.GetRingtoneListA()->count(),
                            dev.GetRingtoneListB()->count(),
                            dev.GetLinkageListA()->count(),
                            dev.GetLinkageListB()->count(),
                            dev.GetChmAddedList()->count(),
                            dev.GetChmProbeList()->count(),
                            dev.GetAudioAlarmClockPlans()->count(),
                            dev.GetClientConnectionInfoList()->count(),
                            dev.GetPtzPlanList()->count(),
                            dev.GetGreeterFiles()->count()};
  for (size_t i = 0; i < sizeof(counts) / sizeof(counts[0]); ++i) EXPECT_EQ(0, counts[i]) << "list " << i;
  // The emptied lists stay usable.
  EXPECT_EQ(0, dev.GetRingtoneListA()->addCopy(RingtoneEntry{}));
  // A count of 1 shows the list restarted from empty and did not bring an old entry back.
  EXPECT_EQ(1, dev.GetRingtoneListA()->count());
}
#undef RESET_REC
#undef RESET_WORD

TEST(DeviceRecord, StateWordTransitions) {
  IPCDevice dev;
  // Each list kind owns two neighbouring bits: offline at 2*kind and online at 2*kind+1. Kind 0
  // uses 0x1 and 0x2, kind 1 uses 0x4 and 0x8, and online in kind 4 is bit 9, 0x200. Setting one
  // bit of a pair clears the other, and -1 clears both.
  const struct {
    int32_t value;
    int32_t kind;
    int32_t word;
  } steps[] = {
      {1, 0, 0x2},                   // cloud member, online
      {0, 0, 0x1},                   // offline replaces online
      {1, 0, 0x2},   {-1, 0, 0x0},   // leaves the cloud list
      {0, 1, 0x4},   {7, 2, 0x4},    // unknown value: nothing changes
      {1, 4, 0x204}, {1, 6, 0x204},  // unknown kind: nothing changes
      {0, 5, 0x204},                 // kind 5 only understands -1
      {-1, 5, 0x0},                  // leaves every list
  };
  // The steps share one record, so a row's expected word includes what earlier rows left. The
  // 0x204 is 0x4 from the local offline step plus 0x200 from kind 4, and the order of the rows
  // matters.
  for (const auto& s : steps) {
    dev.SetListState(s.value, s.kind);
    EXPECT_EQ(s.word, dev.GetState()) << "value " << s.value << " kind " << s.kind;
  }
  dev.SetState(0x3);  // never produced by the setter: offline wins
  EXPECT_EQ(0, dev.GetListState(0));
  // Kind 5 returns the raw word, not a 0 or 1 answer.
  EXPECT_EQ(0x3, dev.GetListState(5));
  // Neither bit of kind 1 is set in 0x3, so the device is not a member; the unknown kind 9 gives
  // the same -1.
  EXPECT_EQ(-1, dev.GetListState(1));
  EXPECT_EQ(-1, dev.GetListState(9));
  dev.SetState(0x8);
  EXPECT_EQ(1, dev.GetListState(1));
  EXPECT_EQ(1, dev.IsInList(1));
  EXPECT_EQ(0, dev.IsInList(9));
}

TEST(DeviceRecord, CloudRouteTable) {
  // Route 1 means through the cloud and 0 means direct. State 0xA is 0x8 plus 0x2, online both
  // locally and in the cloud, and the direct path wins. State 0x6 is 0x4 plus 0x2, where the local
  // entry is offline, so the cloud is used. LAN reachability beats both cloud bits.
  const struct {
    int32_t state;
    uint8_t lan;
    int route;
    int online0;
  } cases[] = {
      {0x2, 0, 1, 1},                   // cloud online
      {0x6, 0, 1, 1},                   // cloud online, local member offline
      {0xA, 0, 0, 1},                   // local online: direct
      {0x1, 0, 1, 0},                   // cloud offline still routes through the cloud
      {0x22, 0, 0, 1},                  // online in the third list: direct
      {0x2, 1, 0, 1},                   // reachable on the LAN: direct, and online
      {0x1, 1, 0, 1},  {0x4, 0, 0, 0},  // not a cloud member
  };
  for (const auto& c : cases) {
    // A new record per row keeps the state and LAN words of one case from reaching the next.
    IPCDevice dev;
    dev.SetState(c.state);
    dev.SetLanReachable(c.lan);
    EXPECT_EQ(c.route, dev.IsCloudRoute(0, 0)) << std::hex << c.state << " lan " << int(c.lan);
    EXPECT_EQ(c.online0, dev.IsOnlineInList(0)) << std::hex << c.state;
    // For kind 2 the second argument does not force the cloud, unlike kind 0 on a fresh record.
    EXPECT_EQ(0, dev.IsCloudRoute(2, 1));
  }
}

TEST(DeviceRecord, RequestTargetCarriesRouteChannelNumberAndType) {
  // Ids count from 0 and request numbers from 1, so id 3 becomes 4. The -1 that stands for the
  // device itself passes through and must not become 0.
  EXPECT_EQ(-1, ChannelIdToNumber(-1));
  EXPECT_EQ(1, ChannelIdToNumber(0));
  EXPECT_EQ(4, ChannelIdToNumber(3));
  IPCDevice dev;
  dev.SetState(0x2);
  dev.SetType(DEVICE_TYPE_RECORDER);
  IpcRequestTarget t;
  // Filling the target with 0x7F first exposes a field that MakeRequestTarget forgets to write.
  // The id check below covers all 64 bytes for the same reason, not just the first terminator.
  memset(&t, 0x7F, sizeof(t));
  // The key's middle value picks the list kind: kind 0 with state 0x2 gives route 1, kind 1 goes
  // direct, and kind 4 has no route, so the target carries -1.
  dev.MakeRequestTarget(&t, IPCDeviceKey{1, 0, 3});
  EXPECT_EQ(1, t.route);
  EXPECT_EQ(4, t.channel);
  EXPECT_EQ(std::string(64, '\0'), std::string(t.id, 64));
  EXPECT_EQ(DEVICE_TYPE_RECORDER, t.device_type);
  dev.MakeRequestTarget(&t, IPCDeviceKey{1, 1, -1});
  EXPECT_EQ(0, t.route);
  EXPECT_EQ(-1, t.channel);
  dev.MakeRequestTarget(&t, IPCDeviceKey{1, 4, 0});
  EXPECT_EQ(-1, t.route);
}

TEST(DeviceRecord, MembershipHelpers) {
  IPCDevice dev;
  // Both entries are offline. IsCloudOnly still answers 1 because the local entry is not online,
  // while IsOnlyInCloudList looks at membership and answers 0. Once the local bit is 0x8,
  // IsCloudOnly turns to 0 as well.
  dev.SetState(0x1 | 0x4);
  EXPECT_EQ(1, dev.IsCloudOnly());
  EXPECT_EQ(0, dev.IsOnlyInCloudList());
  EXPECT_EQ(1, dev.IsInCloudList());
  dev.SetState(0x1 | 0x8);
  EXPECT_EQ(0, dev.IsCloudOnly());
  // The first mask is the online bits and the second the offline bits. State 0x9 contains 0x1 but
  // not 0x2, hence 0; when neither mask matches, the result is -1.
  EXPECT_EQ(0, dev.GetListStateByMasks(0x2, 0x1));
  dev.SetState(0x2);
  EXPECT_EQ(1, dev.GetListStateByMasks(0x2, 0x1));
  EXPECT_EQ(-1, dev.GetListStateByMasks(0x8, 0x4));
  EXPECT_EQ(0, dev.IsSharedDevice(0));
  dev.SetShareFlag(1);
  // The share flag counts for the cloud list only; the same device asked about kind 1 is not
  // shared.
  EXPECT_EQ(1, dev.IsSharedDevice(0));
  EXPECT_EQ(0, dev.IsSharedDevice(1));
}

TEST(DeviceRecord, VoiceCallModeIsInvertedForSubtypeFour) {
  IPCDevice dev;
  dev.SetVoiceCallMode(1);
  EXPECT_EQ(1, dev.GetBaseInfo()->VoiceCallMode);
  // The subtype has to be in place before the mode is written, because the setter decides then
  // whether to invert. For subtype 4 a mode of 1 is stored as 0 and the getter turns it back, so
  // code reading the base info directly sees the inverted value.
  dev.SetSubType(4);
  dev.SetVoiceCallMode(1);
  EXPECT_EQ(0, dev.GetBaseInfo()->VoiceCallMode);
  EXPECT_EQ(1, dev.GetVoiceCallMode());
  dev.SetVoiceCallMode(0);
  EXPECT_EQ(1, dev.GetBaseInfo()->VoiceCallMode);
  EXPECT_EQ(0, dev.GetVoiceCallMode());
}

TEST(DeviceRecord, TextSettersCutToTheFieldWidth) {
  IPCDevice dev;
  std::string hundred(100, 'a');
  dev.SetAlias(hundred.c_str());
  // The alias keeps 64 characters of the 100, while the address keeps 127 of the 300. Overlong
  // text is cut rather than refused, and a null password is stored as empty text.
  EXPECT_EQ(std::string(64, 'a'), dev.GetAlias());
  std::string long_ip(300, '1');
  dev.SetIP(long_ip.c_str());
  EXPECT_EQ(127u, strlen(dev.GetIP()));
  dev.SetPassword(nullptr);
  EXPECT_STREQ("", dev.GetPassword());
}

TEST(DeviceRecord, HiddenChannelFlags) {
  IPCDevice dev;
  // Two characters belong to each channel: kind 1 sits at 2*channel and kind 0 at 2*channel+1.
  // Channel 255 kind 0 is therefore index 511, the last of the 512, and channel 0 kind 1 is index
  // 0.
  EXPECT_EQ(0, dev.SetChannelHidden(1, 255, 0));
  EXPECT_EQ('1', dev.GetChannelsHidden()[511]);
  EXPECT_EQ(1, dev.IsChannelHidden(255, 0));
  EXPECT_EQ(0, dev.IsChannelHidden(255, 1));
  // Channel 256 would need index 513, past the end of the text, so the setter refuses it, as it
  // does a negative channel or a kind other than 0 and 1.
  EXPECT_EQ(-1, dev.SetChannelHidden(1, 256, 0));
  EXPECT_EQ(-1, dev.SetChannelHidden(1, -1, 1));
  EXPECT_EQ(-1, dev.SetChannelHidden(1, 3, 2));
  EXPECT_EQ(0, dev.SetChannelHidden(1, 0, 1));
  EXPECT_EQ('1', dev.GetChannelsHidden()[0]);

  // Hide inactive: every channel not in use gets the flag of that kind.
  DevAddChannels(&dev, 3);
  // Channel 1 is the only enabled one, so hiding inactive channels marks 0 and 2 and passes over
  // it.
  dev.GetChannelList()->get(1)->SetEnabled(1);
  EXPECT_EQ(0, dev.SetHideInactive(1, 0));
  EXPECT_EQ(1, dev.GetHideInactive(0));
  EXPECT_EQ(0, dev.GetHideInactive(1));
  EXPECT_EQ(1, dev.IsChannelHidden(0, 0));
  EXPECT_EQ(0, dev.IsChannelHidden(1, 0));
  EXPECT_EQ(1, dev.IsChannelHidden(2, 0));
  EXPECT_EQ(-1, dev.SetHideInactive(1, 3));
  // Switching the option off also clears the flags it set, so channel 0 is visible again for kind
  // 0.
  EXPECT_EQ(0, dev.SetHideInactive(0, 0));
  EXPECT_EQ(0, dev.IsChannelHidden(0, 0));

  // Raw text: at most 512 characters over the start.
  dev.SetChannelsHidden("11");
  EXPECT_EQ('1', dev.GetChannelsHidden()[1]);
  EXPECT_EQ('0', dev.GetChannelsHidden()[2]);
}

TEST(DeviceRecord, ShareWordsAddressDeviceOrChannel) {
  IPCDevice dev;
  DevAddChannels(&dev, 2);
  dev.SetShareMode(0x4, 1);
  EXPECT_EQ(0x4, dev.GetShareMode(1));
  // A channel's mode also reaches the device word, so the device shows the modes given to its
  // channels. Permissions are not merged this way: after channel 0 gets 0x10 below, the device's
  // own word is still -1.
  EXPECT_EQ(0x4, dev.GetShareMode(-1));  // OR-ed into the device word
  dev.SetSharePermission(0x10, 0);
  EXPECT_EQ(0x10, dev.GetSharePermission(0));
  EXPECT_EQ(-1, dev.GetSharePermission(-1));
  dev.SetShareValue(5, 7);  // beyond the list: nothing
  EXPECT_EQ(0, dev.GetShareValue(7));
  EXPECT_EQ(1, dev.HasSharePermission(0x10, 0));
  EXPECT_EQ(0, dev.HasSharePermission(0x2, 0));
  // A mask of 0 asks for nothing and is granted even for a channel outside the list; a real bit
  // for that same channel is denied.
  EXPECT_EQ(1, dev.HasSharePermission(0, 9));
  EXPECT_EQ(0, dev.HasSharePermission(0x10, 9));

  dev.SetShareFlag(1);
  dev.SetShareId("s-1");
  dev.GetChannelList()->get(0)->SetShareState(3);
  // Clearing covers the flag, id, permissions and channel share state, and puts permissions back
  // to -1 rather than 0. Share modes are left out on purpose here, so callers must not expect them
  // to go.
  dev.ClearShareWords();
  EXPECT_EQ(0, dev.GetShareFlag());
  EXPECT_STREQ("", dev.GetShareId());
  EXPECT_EQ(-1, dev.GetSharePermission(-1));
  EXPECT_EQ(-1, dev.GetSharePermission(0));
  EXPECT_EQ(0, dev.GetChannelList()->get(0)->GetShareState());
  EXPECT_EQ(0x4, dev.GetShareMode(1));  // the channel's mode stays
}

TEST(DeviceRecord, ChannelHelpersFollowTheModuleSpec) {
  IPCDevice dev;
  dev.GetDeviceModuleSpec()->max_channels = 3;
  // Adds channels until the list reaches the spec's maximum of 3, giving each one its position as
  // its id.
  EXPECT_EQ(0, dev.EnsureChannels());
  ASSERT_EQ(3, dev.GetChannelList()->count());
  EXPECT_EQ(2, dev.GetChannelList()->get(2)->GetChannelId());
  EXPECT_EQ(3, dev.GetChannelCount());
  // Setting the multi-sensor word moves the channel count from the device spec to the common one,
  // so the answer drops from 3 to 2 although the list still holds three records.
  dev.SetMultiSensor(1);
  dev.GetCommonModuleSpec()->max_channels = 2;
  EXPECT_EQ(2, dev.GetChannelCount());
  EXPECT_EQ(0, dev.EnsureChannels());
  EXPECT_EQ(3, dev.GetChannelList()->count());  // never shrinks

  dev.SetAlias("cam");
  dev.SetMultiSensor(0);
  EXPECT_STREQ("cam", dev.GetChannelAlias(0));  // single camera
}

// A single camera keeps its presets and tours on the device record, whatever
// the index (a camera added by address has no channel records); other devices
// use the channel at position max(index, 0), none past the list.
TEST(DeviceRecord, PresetAndTourListsOfSingleCamerasAndChannels) {
  IPCDevice single;
  single.SetType(DEVICE_TYPE_CAMERA);
  ASSERT_EQ(0, single.GetChannelList()->count());
  HvArrayList<IPCPRESET_s>* presets = single.GetPresetList(-1);
  ASSERT_NE(nullptr, presets);
  EXPECT_EQ(presets, single.GetPresetList(0));
  EXPECT_EQ(presets, single.GetPresetList(3));
  ASSERT_NE(nullptr, single.GetTourList(-1));
  EXPECT_EQ(single.GetTourList(-1), single.GetTourList(2));
  presets->addCopy(IPCPRESET_s{1, 0, 0, "gate", 0, 0, {}});
  EXPECT_EQ(1, single.GetPresetList(-1)->count());
  // The preset list lives on the device record, so Reset has to empty it along with the other
  // member lists.
  single.Reset();
  EXPECT_EQ(0, single.GetPresetList(-1)->count());

  const struct {
    int32_t type;
    int32_t multi_sensor;
  } kinds[] = {{DEVICE_TYPE_RECORDER, 0}, {DEVICE_TYPE_CAMERA, 1}};
  for (const auto& k : kinds) {
    IPCDevice dev;
    dev.SetType(k.type);
    dev.SetMultiSensor(k.multi_sensor);
    // Without channel records there is nothing to return, and the device's own list is not used as
    // a fallback. Callers have to handle null.
    EXPECT_EQ(nullptr, dev.GetPresetList(-1));
    EXPECT_EQ(nullptr, dev.GetTourList(0));
    // Both specs get the same maximum because the multi-sensor word decides which one is
    // consulted; either way two channels are made.
    dev.GetDeviceModuleSpec()->max_channels = 2;
    dev.GetCommonModuleSpec()->max_channels = 2;
    ASSERT_EQ(0, dev.EnsureChannels());
    // Index -1 is raised to 0 and so reaches the first channel, whereas index 2 is past a list of
    // two and gives null.
    EXPECT_EQ(dev.GetChannelList()->get(0)->GetPresetList(), dev.GetPresetList(-1));
    EXPECT_EQ(dev.GetChannelList()->get(1)->GetPresetList(), dev.GetPresetList(1));
    EXPECT_EQ(dev.GetChannelList()->get(1)->GetTourList(), dev.GetTourList(1));
    EXPECT_EQ(nullptr, dev.GetTourList(2));
  }
}

// A device is multi-channel by the "multi_sensor" word of its own module
// summary alone: neither its channel count nor its common block makes it so.
TEST(DeviceRecord, MultiChannelIsTheDevicesMultiSensorWord) {
  IPCDevice dev;
  dev.GetDeviceModuleSpec()->max_channels = 4;
  // Four channels and the common block's word are both set first, so the 0 that follows shows that
  // neither of them counts.
  dev.GetCommonModuleSpec()->multi_sensor = 1;
  EXPECT_EQ(0, dev.IsMultiChannel());
  dev.GetDeviceModuleSpec()->multi_sensor = 2;  // any value but 0
  EXPECT_EQ(1, dev.IsMultiChannel());
  dev.SetType(DEVICE_TYPE_CAMERA);
  EXPECT_EQ(0, dev.IsSingleCamera());
  dev.SetMultiSensor(0);
  EXPECT_EQ(0, dev.IsMultiChannel());
  EXPECT_EQ(1, dev.IsSingleCamera());
}

TEST(DeviceRecord, ChannelAuthorityNeedsVersionAboveOnePointZero) {
  IPCDevice dev;
  dev.SetType(DEVICE_TYPE_RECORDER);
  ChannelAuthorityEntry entries[3] = {};
  // Entry numbers start at 1, so number 2 describes the channel at position 1. Numbers 0 and 9
  // fall outside the four channels and are skipped without failing the whole call.
  entries[0].number = 2;
  str_copy_field(entries[0].name, "Yard");
  entries[1].number = 9;  // beyond the list
  entries[2].number = 0;
  ChannelAuthority data{};
  str_copy_field(data.version, "1.0");
  data.channel_count = 4;
  data.reonboarding = 1;
  data.entry_count = 3;
  data.entries = entries;
  // The version is checked before anything is applied: at 1.0 the call fails and the channel list
  // stays empty.
  EXPECT_EQ(-1, dev.ApplyChannelAuthority(&data));
  EXPECT_EQ(0, dev.GetChannelList()->count());
  str_copy_field(data.version, "1.1");
  EXPECT_EQ(0, dev.ApplyChannelAuthority(&data));
  ASSERT_EQ(4, dev.GetChannelList()->count());
  EXPECT_EQ(1, dev.GetReonboarding());
  // Of the four channels created, only the one named by a usable entry counts as enabled.
  EXPECT_EQ(1, dev.CountEnabledChannels());
  EXPECT_EQ(1, dev.IsChannelInUse(1));
  EXPECT_EQ(0, dev.IsChannelInUse(0));
  EXPECT_STREQ("Yard", dev.GetChannelList()->get(1)->GetAlias());
  // The name from the entry is kept on the channel record, yet GetChannelAlias answers with a
  // generated text whose number is the index plus one.
  EXPECT_STREQ("Channel 2", dev.GetChannelAlias(1));
  EXPECT_STREQ("Channel 1", dev.GetChannelAlias(0));
}

TEST(DeviceRecord, HugeVersionTextsCountAsLateVersions) {
  IPCDevice dev;
  dev.SetType(DEVICE_TYPE_RECORDER);
  ChannelAuthority data{};
  // 900000000 fits in a signed 32-bit integer, but ten times that does not, so a comparison that
  // scales the leading number in 32 bits would wrap and could make a huge version look old.
  str_copy_field(data.version, "900000000");
  data.channel_count = 2;
  EXPECT_EQ(0, dev.ApplyChannelAuthority(&data));
  EXPECT_EQ(2, dev.GetChannelList()->count());

  IPCDevice cam;
  cam.SetType(DEVICE_TYPE_CAMERA);
  str_copy_field(cam.GetDeviceModuleSpec()->cpe_version, "999999999");
  EXPECT_EQ(1, cam.IsCpeVersionAbove9());
  str_copy_field(cam.GetDeviceModuleSpec()->cpe_version, "0.9");
  EXPECT_EQ(0, cam.IsCpeVersionAbove9());
}

TEST(DeviceRecord, ChannelListNeverGrowsPastTheHiddenFlagRange) {
  IPCDevice dev;
  dev.SetType(DEVICE_TYPE_RECORDER);
  ChannelAuthority data{};
  str_copy_field(data.version, "1.1");
  data.channel_count = 200000;  // a reply's word, not a real device
  EXPECT_EQ(0, dev.ApplyChannelAuthority(&data));
  // The list stops at 256 channels because the hidden flags have room for 512 characters, two per
  // channel. A count taken from a reply must not create records whose flags have no place.
  EXPECT_EQ(256, dev.GetChannelList()->count());
}

TEST(DeviceRecord, MacAndQrHelpers) {
  IPCDevice dev;
  // The address is the low 48 bits, highest byte first, with leading zeros kept as two digits.
  // Zero means no address and gives empty text instead of six 00 pairs.
  dev.SetMacFromInt64(0x0011223344AALL);
  EXPECT_STREQ("00-11-22-33-44-AA", dev.GetMac());
  dev.SetMacFromInt64(0);
  EXPECT_STREQ("", dev.GetMac());

  // Room for the 17 characters that follow the three-character prefix, plus the terminator. In the
  // first text that is A to Q, and the trailing 000 is left out.
  char code[18];
  dev.SetQRCode("HV1ABCDEFGHIJKLMNOPQ000");
  ASSERT_EQ(0, dev.GetQRCodeDeviceCode(code, sizeof(code)));
  EXPECT_STREQ("ABCDEFGHIJKLMNOPQ", code);
  dev.SetQRCode("XX1ABCDEFGHIJKLMNOPQ000");
  EXPECT_EQ(-1, dev.GetQRCodeDeviceCode(code, sizeof(code)));
  dev.SetQRCode("HV1ABC");
  EXPECT_EQ(-1, dev.GetQRCodeDeviceCode(code, sizeof(code)));
  EXPECT_EQ(-1, dev.GetQRCodeDeviceCode(code, 10));
}

TEST(DeviceRecord, CloudRelayDefaultsFollowTheRegion) {
  IPCDevice dev;
  // Expected servers are taken from the shared endpoint table, so the test checks which entry is
  // chosen and does not depend on its text.
  CloudRelayEndpoints* ep = device_cloud_relay_endpoints();
  dev.SetCloudRelayDefaults("https://aps1.example/app");
  EXPECT_STREQ(ep->stun_aps, dev.GetStunServer());
  dev.SetCloudRelayDefaults("https://euw1.example/app");
  EXPECT_STREQ(ep->stun_euw, dev.GetStunServer());
  // A null URL matches no region and falls back to the third entry, as opposed to leaving the
  // previous region's server in place.
  dev.SetCloudRelayDefaults(nullptr);
  EXPECT_STREQ(ep->stun_other, dev.GetStunServer());
  EXPECT_NE(nullptr, strstr(dev.GetRelayHttpUrl(), ":80"));
  EXPECT_NE(nullptr, strstr(dev.GetRelayHttpsUrl(), ":443"));
}

// The request object: one engine slot while it exists, set up from the record.
class DeviceCommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_text = commtest::DeviceSchema();
    ASSERT_EQ(0, schema.LoadFromMemory(schema_text.data(), nullptr, 256, 0));
    // With a single slot, registering a second engine works as a probe: -1 means the device's
    // request object holds the slot, 0 means it is free.
    ASSERT_EQ(0, executor.InitSlots(1));
    dev.SetCommSchema(&schema);
    dev.SetCommExecutor(&executor);
    dev.SetIP("127.0.0.1");
    dev.SetHttpPort(8443);
    dev.SetDeviceId(77);
    dev.SetCloudDeviceId("cloud-77");
    dev.SetVmsId("vms-1");
    dev.SetVmsDeviceId2(5);
  }
  // Members are destroyed in reverse order, so the device goes first and can still unregister its
  // request object while the executor and schema exist. Moving dev above them would break that.
  std::vector<char> schema_text;
  CommConfig schema;
  HVWCOMMEXECUTOR executor;
  IPCDevice dev;
};

TEST_F(DeviceCommTest, CreateRegistersOneSlotAndDestroyFreesIt) {
  HVWCOMMUNICATION other;
  ASSERT_EQ(0, dev.CreateComm(nullptr, 0));
  HVWCOMMHLIPC* comm = dev.GetComm();
  ASSERT_NE(nullptr, comm);
  EXPECT_EQ(-1, executor.RegisterComm(&other));  // the only slot is taken

  EXPECT_EQ(0, comm->GetSetupResult());
  // The protocol follows the HTTPS support word, not the port: 8443 with that word unset still
  // means HTTP.
  EXPECT_EQ(static_cast<uint32_t>(HVWCOMMHLIPC_PROTOCOL_HTTP), comm->GetComm()->GetProtocol());
  EXPECT_EQ(1, comm->GetComm()->IsSerial());
  EXPECT_STREQ("127.0.0.1", comm->GetComm()->GetIPDomain());
  EXPECT_EQ(8443, comm->GetComm()->GetPort());
  EXPECT_STREQ("cloud-77", comm->GetDeviceID());
  EXPECT_EQ(77, comm->GetDeviceNumber());
  EXPECT_STREQ("vms-1", comm->GetVmsID());
  EXPECT_EQ(5, comm->GetParentDeviceNumber());
  EXPECT_EQ(0, dev.GetCommLoginState());
  comm->SetLoginState(1);
  // The device keeps no login state of its own to update; the value set on the request object
  // shows through, and without an object it reads 0.
  EXPECT_EQ(1, dev.GetCommLoginState());

  EXPECT_EQ(0, dev.DestroyComm());
  EXPECT_EQ(nullptr, dev.GetComm());
  EXPECT_EQ(0, executor.RegisterComm(&other));
  // The probe gives the slot back before it goes out of scope, so the executor is not left holding
  // an engine that no longer exists.
  EXPECT_EQ(0, executor.UnregisterComm(&other));
  EXPECT_EQ(0, dev.DestroyComm());  // nothing left to destroy
}

TEST_F(DeviceCommTest, ResetKeepsHandlesAndReleaseFreesTheSlot) {
  HVWCOMMUNICATION other;
  ASSERT_EQ(0, dev.CreateComm(nullptr, 0));
  HVWCOMMHLIPC* comm = dev.GetComm();
  ASSERT_NE(nullptr, comm);
  // Reset clears data only. The failed probe a few lines down confirms that the request object is
  // still registered as well as still reachable.
  EXPECT_EQ(0, dev.Reset());  // a reset record keeps its request object and borrowed handles
  EXPECT_EQ(comm, dev.GetComm());
  EXPECT_EQ(&executor, dev.GetCommExecutor());
  EXPECT_EQ(&schema, dev.GetCommSchema());
  EXPECT_EQ(-1, executor.RegisterComm(&other));

  dev.SetInUseB(1);
  // This variant also destroys the request object and frees its slot, but keeps the borrowed
  // executor and the in-use mark.
  EXPECT_EQ(0, dev.ReleaseCommAndReset());
  EXPECT_EQ(nullptr, dev.GetComm());
  EXPECT_EQ(&executor, dev.GetCommExecutor());
  EXPECT_EQ(1, dev.GetInUseB());
  EXPECT_EQ(-1, dev.GetDeviceId());
  EXPECT_EQ(0, executor.RegisterComm(&other));  // the slot came back
  EXPECT_EQ(0, executor.UnregisterComm(&other));
}

TEST_F(DeviceCommTest, HttpsDevicesAndSharedCloudDevices) {
  // These three settings come before CreateComm because the request object is set up from the
  // record as it is created. HTTPS support picks the protocol; cloud membership and the share flag
  // let the share id and its number through.
  dev.SetHttpsSupport(1);
  dev.SetListState(1, 0);
  dev.SetShareFlag(1);
  ASSERT_EQ(0, dev.CreateComm("share-9", 3));
  HVWCOMMHLIPC* comm = dev.GetComm();
  ASSERT_NE(nullptr, comm);
  EXPECT_EQ(static_cast<uint32_t>(HVWCOMMHLIPC_PROTOCOL_HTTPS), comm->GetComm()->GetProtocol());
  char share[kIpcShareIdLen];
  int32_t sub = 0;
  ASSERT_EQ(0, comm->GetShareInfo(share, sizeof share, &sub));
  EXPECT_STREQ("share-9", share);
  EXPECT_EQ(3, sub);
  EXPECT_EQ(-1, comm->GetShareInfo(nullptr, 0, &sub));
  // The destructor and ReleaseCommAndReset unregister as DestroyComm does.
  EXPECT_EQ(0, dev.ReleaseCommAndReset());
  HVWCOMMUNICATION other;
  EXPECT_EQ(0, executor.RegisterComm(&other));
  EXPECT_EQ(0, executor.UnregisterComm(&other));
}

TEST_F(DeviceCommTest, UnsharedDevicesGetNoShareInfoAndSetCommSwapsObjects) {
  // The same arguments as for a shared device, but this record has neither the share flag nor
  // cloud membership, so the id and number are dropped.
  ASSERT_EQ(0, dev.CreateComm("share-9", 3));
  char share[kIpcShareIdLen];
  // Starts at -1 so that the 0 expected later must have been written by GetShareInfo.
  int32_t sub = -1;
  ASSERT_EQ(0, dev.GetComm()->GetShareInfo(share, sizeof share, &sub));
  EXPECT_STREQ("", share);
  EXPECT_EQ(0, sub);

  HVWCOMMHLIPC* mine = dev.GetComm();
  // The second argument asks for the old object to be destroyed. With the same pointer passed in,
  // doing so would leave the device holding freed memory, so this case has to be caught first.
  dev.SetComm(mine, 1);  // the same object: nothing happens
  EXPECT_EQ(mine, dev.GetComm());
  HVWCOMMHLIPC* replacement = new HVWCOMMHLIPC(nullptr, &schema, "127.0.0.2", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  dev.SetComm(replacement, 1);  // destroys and unregisters the old one
  EXPECT_EQ(replacement, dev.GetComm());
  HVWCOMMUNICATION other;
  // The slot is free although the device now has a replacement: SetComm takes the old object out
  // of the executor but does not register the new one.
  EXPECT_EQ(0, executor.RegisterComm(&other));
  EXPECT_EQ(0, executor.UnregisterComm(&other));
}

TEST(DeviceComm, DestroyingTheRequestObjectDetachesItFromCloudPassthroughRequests) {
  std::vector<char> cloud_text = commtest::CloudSchema();
  std::vector<char> cloud_msgs = commtest::CloudMessages();
  std::vector<char> device_text = commtest::DeviceSchema();
  CommConfig cloud_schema;
  CommConfig device_schema;
  ASSERT_EQ(0, cloud_schema.LoadFromMemory(cloud_text.data(), cloud_msgs.data(), 256, 512));
  ASSERT_EQ(0, device_schema.LoadFromMemory(device_text.data(), nullptr, 256, 0));
  msgq results;
  ASSERT_EQ(0, msgq_init(1, 1, 256, 0, &results));
  HVWCOMMUNICATION cloud;
  ASSERT_EQ(0, cloud.Init(&cloud_schema, "cloud.example", 443, ""));

  HVWCOMMHLIPC* comm = new HVWCOMMHLIPC(&cloud, &device_schema, "127.0.0.1", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  EXPECT_EQ(&cloud, comm->GetPassthroughComm());
  CommMethod* inner = comm_method_new();
  ASSERT_NE(nullptr, inner);
  // The cloud engine now holds a request that wraps an inner method for the device's engine, so it
  // refers to an object whose lifetime it does not control. A positive id means the request was
  // accepted.
  int id = cloud.CallNestedPathMethod(comm->GetComm(), inner, "", "/api/v1/app/vms/x/devices/1", 5000, &results,
                                      "login", -1);
  ASSERT_GT(id, 0);
  delete comm;  // must not leave the cloud request pointing at the freed engine

  // No executor runs the cloud engine in this test, so the request is still waiting and its link
  // to the device engine can be inspected.
  CommMethod* m = cloud.GetSubmittedMethod();
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(nullptr, m->nestedEngine);
  // The request itself outlives the detaching and can still be cancelled by id. It was given the
  // results queue, so it is cancelled before that queue is destroyed.
  EXPECT_EQ(0, cloud.CancelMethod(id));
  HVMESSAGE msg;
  // Takes out whatever the queue holds; the loop ends at the first nonzero return.
  while (msgq_take(&msg, &results) == 0) {
  }
  msgq_destroy(&results);
}

}  // namespace
