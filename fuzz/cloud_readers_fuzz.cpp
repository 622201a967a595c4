// Cloud replies as the account, VMS and sharing readers take them: the input's
// first two bytes pick the comm of the cloud schema the reply answers; the rest
// is the reply text (hostile JSON: deep nesting, huge arrays, wrong types,
// overlong texts, negative counts), captured into the cloud object's engine as
// a finished request's reply would be. Every reader then runs over it into
// zeroed records of small capacity; only the ones of that comm find values.
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "fuzz_input.h"

namespace {

struct Schema {
  Schema() {
    if (cloudapi::LoadCloudAccountSchema(&config) != 0) __builtin_trap();
  }
  CommConfig config;
};

constexpr int32_t kRows = 3;
constexpr char kOrg[] = "org";

// A list the readers fill, freed on every path.
template <class T>
struct Rows {
  Rows() { list.init(kRows); }
  ~Rows() { list.free(1); }
  HvArrayList<T> list;
};

void ReadVms(HVWCOMMHLCLOUD* c, int32_t id) {
  { Rows<HvWVMSProject_s> r; c->OnGetRootProjects(id, &r.list, kOrg); }
  { Rows<HvWVMSProject_s> r; c->OnGetChildrenProjects(id, &r.list, kOrg, 1); }
  { Rows<HvWVMSRegion_s> r; c->OnGetRootRegions(id, &r.list); }
  { Rows<HvWVMSRegion_s> r; c->OnGetChildrenRegions(id, &r.list); }
  { Rows<RegionDeviceNum_s> r; c->OnGetDeviceNumInRegionList(id, &r.list); }
  {
    Rows<HvWVMSProjectForest_s> r;
    ForestDeviceMap devices;
    std::vector<ForestNvrEntry_s> nvrs;
    c->OnGetProjectForest(id, &r.list, &devices, &nvrs);
  }
  {
    Rows<HvWVMSProjectForest_s> r;
    ForestDeviceMap devices;
    c->OnGetSiteDeviceTree(id, &r.list, &devices);
  }
  char text[256] = {};
  c->OnGetForestWithRegion(id, text, sizeof text);
  { Rows<HvWEnterprises_s> r; c->OnGetUserVmsList(id, &r.list); }
  std::string s1, s2;
  c->OnGetTempkey(id, &s1);
  VmsResultMessage_s result{};
  c->OnGetCurrentUser(id, &result, &s1, kOrg);
  { Rows<SitePermission_s> r; c->OnGetPermissions(id, &r.list, kOrg, 1); }
  int32_t a = 0, b = 0, n = 0;
  c->OnGetLaunchStatus(id, &a, &b, &s2);
  VmsLatestSoftware_s software{};
  c->OnGetLatestSoftwareVersion(id, &software);
  { Rows<ServerComponent_s> r; c->OnGetServerComponent(id, &r.list, kOrg); }
  { Rows<HvWRegionDevice_s> r; c->OnGetDeviceInRegion(id, &r.list, &n); }
  RelayServerInfo_s relay{};
  c->OnGetRelayServerUrl(id, &relay);
  { Rows<HvWSiteDevice_s> r; c->OnGetSiteDeviceList(id, &r.list); }
  { Rows<IPCPLAYINGDEVICEBASICINFO> r; c->OnGetBasicInfos(id, &r.list, kOrg); }
}

void ReadVmsEvents(HVWCOMMHLCLOUD* c, int32_t id) {
  { Rows<HvWAlarmType_s> r; c->OnGetAlarmTypeList(id, &r.list); }
  {
    Rows<HvWAlarm_s> r;
    Rows<VmsPage_s> pages;
    c->OnGetAlarmMessagesPage(id, &r.list, &pages.list, kOrg);
  }
  { Rows<HvWAlarm_s> r; c->OnGetAlarmMessagesList(id, &r.list, kOrg); }
  { Rows<HvWUnreadAlarmNum_s> r; c->OnGetUnreadAlarmNum(id, &r.list); }
  { Rows<FavoritesNode_s> r; c->OnGetRootFavorites(id, &r.list, kOrg); }
  { Rows<FavoritesNode_s> r; c->OnGetChildrenFavorites(id, &r.list, kOrg, 1); }
  { Rows<FavoritesDevice_s> r; c->OnGetDeviceInFavorites(id, &r.list, 1); }
  {
    VmsBatchResult_s batch{};
    Rows<FavoritesDeviceResult_s> r;
    c->OnAddFavoritesDevice(id, &batch, &r.list, 1);
  }
  {
    ViewPageInfo_s page{};
    Rows<VmsView_s> r;
    c->OnGetViewPage(id, &page, &r.list, kOrg);
  }
  { Rows<VmsViewDevice_s> r; c->OnGetViewDetail(id, &r.list, kOrg, 1); }
}

void ReadVmsMedia(HVWCOMMHLCLOUD* c, int32_t id) {
  VmsPage_s page{};
  { Rows<HvWEvidenceRecord> r; c->OnGetEvidencePage(id, &page, &r.list, kOrg); }
  { Rows<HvWEvidenceSimpleRecord> r; c->OnGetEvidenceFilePage(id, &page, &r.list, kOrg); }
  std::vector<HvWEvidenceRecord> record(1);
  c->OnGetEvidenceDetail(id, record.data(), kOrg);
  AddEvidenceResult_s added{};
  c->OnAddEvidence(id, &added, kOrg);
  {
    HvWEvidenceDeleteMessage overall{};
    Rows<HvWEvidenceDeleteMessage> r;
    c->OnDeleteEvidences(id, &overall, &r.list, kOrg);
  }
  {
    HvWEvidenceFileDeleteMessage overall{};
    Rows<HvWEvidenceFileDeleteMessage> r;
    c->OnDeleteEvidenceFiles(id, &overall, &r.list, kOrg);
  }
  {
    Rows<EvidenceTag_s> types, results;
    c->OnGetPredefinedTag(id, &types.list, &results.list);
  }
  VmsResultMessage_s result{};
  { Rows<int64_t> r; c->OnGetCalendar(id, &result, &r.list, kOrg); }
  int32_t total = 0, index = 0, code = 0;
  std::string message;
  { Rows<ScheduleImage_s> r; c->OnGetScheduleImagesList(id, &total, &index, &code, &message, &r.list, kOrg, 1, 1); }
  { Rows<CloudTimelineEvent_s> r; c->OnLocalTimelineQuery(id, &result, &total, &r.list, 1); }
  std::vector<ReplayIndexData_s> replay(1);
  c->OnGetReplayDetail(id, replay.data(), kOrg, 1);
  c->OnGetVideoReplayDetail(id, &message);
  std::vector<CloudEventRecord_s> events;
  c->OnGetCloudEventThumbnail(id, &events);
  std::vector<ChannelVideo_s> videos;
  c->OnGetChannelVideoResult(id, &code, &videos);
}

void ReadAccount(HVWCOMMHLCLOUD* c, int32_t id) {
  std::vector<CloudIpInfo_s> ips(kRows);
  int32_t count = 0, total = 0, index = 0, a = 0, b = 0, same = 0;
  c->OnGetIpInfo(id, ips.data(), kRows, &count);
  c->OnGetCloudAccountStatus(id, &a);
  std::vector<CloudDeviceInfo_s> devices(kRows);
  c->OnGetDeviceInfo(id, &devices[0]);
  c->OnGetDeviceList(id, 1, &devices[1]);
  c->OnGetDeviceListByPage(id, devices.data(), kRows, &count, &total, &index);
  char url[128] = {};
  c->OnGetDeviceStatus(id, &a, &b, url, sizeof url, &same);
  int32_t codes[kRows] = {};
  char times[kRows][CLOUD_OFFLINE_TIME_LEN] = {};
  char ids[kRows][CLOUD_OFFLINE_TIME_LEN] = {};
  c->OnGetLastOfflineTimeByDeviceList(id, codes, times, kRows, &count, ids);
  c->OnGetQRCodeByDeviceId(id, url, sizeof url);
  std::vector<CloudPluginInfo_s> plugins(3);
  c->OnGetInstalledPlugin(id, 0, &plugins[0]);
  c->OnGetPluginEntry(id, 1, &plugins[1]);
  c->OnGetStorePlugin(id, 2, &plugins[2]);
  CloudPluginCounts_s counts{};
  c->OnGetDevicePluginsNum(id, &counts);
  std::vector<IPCAppPushMessage_s> messages(kRows);
  c->OnGetPushMsg(id, &messages[0], &a);
  c->OnGetNotificationByPage(id, messages.data(), kRows, &count);
  std::vector<FeedbackMessage_s> feedback(kRows);
  c->OnFetchFeedback(id, feedback.data(), kRows, &count);
  c->OnCheckUnreadFeedback(id, &a);
  std::vector<CloudShareInfo_s> shares(kRows);
  c->OnGetIntimateShareInfo(id, &shares[0]);
  c->OnGetIntimateShareListByDeviceForOwner(id, shares.data(), kRows, &count);
  c->OnGetIntimateShareListBySharerForOwner(id, shares.data(), kRows, &count);
  c->OnGetIntimateShareListForOwner(id, shares.data(), kRows, &count);
  c->OnGetIntimateShareListForSharer(id, shares.data(), kRows, &count);
  c->OnGetShareInfoSocialForApp(id, &shares[0]);
  c->OnGetShareInfoSocialListByPage(id, shares.data(), kRows, &count);
  c->OnShareDeviceSocial(id, url, sizeof url);
  char sub[64] = {};
  c->OnPassthroughForShare(id, 0, url, sizeof url, sub, sizeof sub, &a);
  std::vector<ShareListResult_s> results(kRows);
  c->OnShareDeviceList(id, results.data(), kRows, &count);
  std::string token, server;
  c->OnGetPushToken(id, &token, &server);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Schema schema;
  fuzz::Input in(data, size);
  const int32_t pick = static_cast<int32_t>(in.Byte()) << 8 | in.Byte();
  const std::string reply = in.Rest();
  const int32_t comms = schema.config.GetCommCount();
  if (comms <= 0) return 0;
  const char* comm = schema.config.GetCommName(pick % comms);
  if (comm == nullptr) return 0;
  HVWCOMMHLCLOUD cloud(&schema.config, "", "127.0.0.1", 443);
  HVWCOMMUNICATION* engine = cloud.GetComm();
  if (engine == nullptr) return 0;
  CommMethod* m = comm_method_new();
  if (m != nullptr && engine->ParseMethod(m, "", comm) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    if (engine->ParseResponse(reply.c_str(), m) == 0) {
      ReadVms(&cloud, m->commId);
      ReadVmsEvents(&cloud, m->commId);
      ReadVmsMedia(&cloud, m->commId);
      ReadAccount(&cloud, m->commId);
    }
    // What no reader took goes with the reply, as it does after a task.
    HVWCOMMUNICATION::ReleaseReplyValues(m->commId);
  }
  comm_method_delete(m);
  return 0;
}
