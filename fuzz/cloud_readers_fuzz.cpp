// Cloud replies as the account and VMS request classes read them (HVWCOMMHLCLOUD
// and the readers HVWCOMMHLVMS adds on its own engine): the input picks the
// class, the reader and its parameter, the rest is the reply its request's comm
// receives (see cloud_reply.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud_reply.h"
#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlvms.h"

namespace {

using fuzz::CheckCount;
using fuzz::kOrg;
using fuzz::kRows;
using fuzz::Rows;
using fuzz::TextOut;
using C = HVWCOMMHLCLOUD;
using V = HVWCOMMHLVMS;

// Neither the reader's name nor the comm is unique in this table: OnGetDeviceStatus stands under
// two comms, and "requestUrl" is read by five readers. Each row makes its own outputs, which are
// gone when the call ends, so nothing a reader wrote can reach the next run.
const fuzz::ReaderRow<C> kCloudReaders[] = {
    // App versions and firmware.
    {"OnGetAppVersions", "getAppVersions",
     [](C* c, int32_t id, uint8_t) {
       AppVersionInfo_s info;
       c->OnGetAppVersions(id, &info);
     }},
    {"OnGetNewestAppVersion", "getNewestAppVersion",
     [](C* c, int32_t id, uint8_t p) {
       AppVersionInfo_s info;
       // This struct is input as well as output: the level has to be set before the call. It takes
       // the whole byte, 0 to 255, with no modulus, so values outside any expected range are tried
       // too.
       info.updateLevel = p;
       c->OnGetNewestAppVersion(id, &info);
     }},
    {"OnGetNewestAppVersionWithPlatform", "getNewestAppVersionWithPlatform",
     [](C* c, int32_t id, uint8_t) {
       AppVersionInfo_s info;
       c->OnGetNewestAppVersionWithPlatform(id, &info);
     }},
    {"OnGetFwList", "getFwList",
     [](C* c, int32_t id, uint8_t) {
       CloudFirmwareInfo_s info;
       c->OnGetFwList(id, &info);
     }},
    // Plain results of VMS operations.
    {"OnAddFavorites", "addFavorites",
     [](C* c, int32_t id, uint8_t) {
       // The braces zero the result first, so a field the reader leaves alone reads as zero and
       // not as whatever was on the stack.
       VmsResultMessage_s r{};
       c->OnAddFavorites(id, &r, kOrg);
     }},
    {"OnAddView", "addView",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnAddView(id, &r, kOrg);
     }},
    {"OnBatchDeleteAlarms", "batch-delete",
     [](C* c, int32_t id, uint8_t) {
       // The comm's name need not resemble the reader's. The second column has to be the comm as
       // the schema spells it, here "batch-delete".
       VmsResultMessage_s r{};
       c->OnBatchDeleteAlarms(id, &r, kOrg);
     }},
    {"OnBatchMarkAlarmsRead", "read-mark",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnBatchMarkAlarmsRead(id, &r, kOrg);
     }},
    {"OnDeleteFavorites", "deleteFavorites",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       // The trailing 1 is a fixed argument. The input varies the reply alone, so a finding here
       // does not depend on this value having been chosen by the input.
       c->OnDeleteFavorites(id, &r, kOrg, 1);
     }},
    {"OnDeleteFavoritesDevice", "deleteFavoritesDevice",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnDeleteFavoritesDevice(id, &r, kOrg, 1);
     }},
    {"OnDeleteView", "deleteView",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnDeleteView(id, &r, kOrg, 1);
     }},
    {"OnEditFavorites", "editFavorites",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnEditFavorites(id, &r, kOrg);
     }},
    {"OnEditEvidence", "editEvidence",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnEditEvidence(id, &r, kOrg);
     }},
    {"OnModifyView", "modifyView",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnModifyView(id, &r, kOrg, 1);
     }},
    {"OnUpdateDevicePassword", "updateDevicePassword",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s r{};
       c->OnUpdateDevicePassword(id, &r, kOrg, 1);
     }},
    {"OnResetDevicePassword", "reset",
     [](C* c, int32_t id, uint8_t) {
       // Takes the message as a bounded text and the code as a number of its own, where the
       // operations above fill one VmsResultMessage_s. The size must be that of message.
       TextOut message(16);
       int32_t code = 0;
       c->OnResetDevicePassword(id, message.data(), message.size(), &code);
     }},
    {"OnStartLaunch", "startLaunch",
     [](C* c, int32_t id, uint8_t) {
       int32_t code = 0;
       c->OnStartLaunch(id, &code);
     }},
    {"OnCheckUserInfo", "checkUserInfo",
     [](C* c, int32_t id, uint8_t) {
       // Two texts with different bounds: the 16 belongs to message and the 8 to left, and each
       // size must follow its own pointer in the call.
       TextOut message(16), left(8);
       // Four separate numbers, all zeroed, since they are plain integers that would otherwise
       // hold garbage if the reader returned early. They share one type, so the compiler would not
       // notice two of them swapped in the call.
       int32_t code = 0, remain = 0, remainRead = 0, leftRead = 0;
       c->OnCheckUserInfo(id, message.data(), message.size(), &code, &remain, left.data(), left.size(), &remainRead,
                          &leftRead);
     }},
    {"OnTempkeyLogin", "tempkeylogin",
     [](C* c, int32_t id, uint8_t) {
       TextOut cookie(32), csrf(16);
       int32_t kind = 0;
       c->OnTempkeyLogin(id, cookie.data(), cookie.size(), csrf.data(), csrf.size(), &kind);
     }},
    // VMS organisation, projects, regions and forests.
    {"OnGetRootProjects", "get-roots",
     [](C* c, int32_t id, uint8_t) {
       // The reader gets the address of the list and no capacity, so there is no CheckCount after
       // the call as there is for the readers that fill plain arrays. The rows live as long as r,
       // which is to the end of this call.
       Rows<HvWVMSProject_s> r;
       c->OnGetRootProjects(id, &r.list, kOrg);
     }},
    {"OnGetChildrenProjects", "get-children",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWVMSProject_s> r;
       c->OnGetChildrenProjects(id, &r.list, kOrg, 1);
     }},
    {"OnGetRootRegions", "regionRoots?hideEmpty=true",
     [](C* c, int32_t id, uint8_t) {
       // The query part belongs to the comm's name in the table; "regionRoots" alone would be a
       // different name.
       Rows<HvWVMSRegion_s> r;
       c->OnGetRootRegions(id, &r.list);
     }},
    {"OnGetChildrenRegions", "regionChildren?hideEmpty=true",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWVMSRegion_s> r;
       c->OnGetChildrenRegions(id, &r.list);
     }},
    {"OnGetDeviceNumInRegionList", "deviceNumInRegionList",
     [](C* c, int32_t id, uint8_t) {
       Rows<RegionDeviceNum_s> r;
       c->OnGetDeviceNumInRegionList(id, &r.list);
     }},
    {"OnGetProjectForest", "get-forest",
     [](C* c, int32_t id, uint8_t) {
       // One reply fills three outputs: the forest rows, a map of devices and a list of recorder
       // entries. OnGetSiteDeviceTree below takes the first two only.
       Rows<HvWVMSProjectForest_s> r;
       ForestDeviceMap devices;
       std::vector<ForestNvrEntry_s> nvrs;
       c->OnGetProjectForest(id, &r.list, &devices, &nvrs);
     }},
    {"OnGetSiteDeviceTree", "siteDeviceTree",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWVMSProjectForest_s> r;
       ForestDeviceMap devices;
       c->OnGetSiteDeviceTree(id, &r.list, &devices);
     }},
    // Its own comm ("forestWithRegion") is not in the schema: it finds nothing
    // in any reply, the forest's among them.
    {"OnGetForestWithRegion", "get-forest",
     [](C* c, int32_t id, uint8_t) {
       // A plain bounded text and not a list, unlike the other reader of this comm,
       // OnGetProjectForest.
       TextOut text(32);
       c->OnGetForestWithRegion(id, text.data(), text.size());
     }},
    {"OnGetUserVmsList", "getUserVmsList",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWEnterprises_s> r;
       c->OnGetUserVmsList(id, &r.list);
     }},
    {"OnGetTempkey", "tempkey",
     [](C* c, int32_t id, uint8_t) {
       std::string key;
       c->OnGetTempkey(id, &key);
     }},
    {"OnGetTempKey", "tempkey",
     [](C* c, int32_t id, uint8_t) {
       // Not a repeat of the row above: OnGetTempKey and OnGetTempkey are two methods whose names
       // differ only in the case of one letter, and both read "tempkey". Dropping either row would
       // leave one of them untried.
       std::string key;
       c->OnGetTempKey(id, &key);
     }},
    {"OnGetCurrentUser", "currentUser",
     [](C* c, int32_t id, uint8_t) {
       // Two kinds of output from one reply: the plain result, zeroed by its braces, and the role
       // as a string that starts empty and grows as needed, so no size is passed.
       VmsResultMessage_s result{};
       std::string role;
       c->OnGetCurrentUser(id, &result, &role, kOrg);
     }},
    {"OnGetPermissions", "get-permissions",
     [](C* c, int32_t id, uint8_t) {
       Rows<SitePermission_s> r;
       c->OnGetPermissions(id, &r.list, kOrg, 1);
     }},
    {"OnGetLaunchStatus", "getLaunchStatus",
     [](C* c, int32_t id, uint8_t) {
       int32_t status = 0, code = 0;
       std::string url;
       c->OnGetLaunchStatus(id, &status, &code, &url);
     }},
    {"OnGetLatestSoftwareVersion", "getLatestSoftwareVersion",
     [](C* c, int32_t id, uint8_t) {
       VmsLatestSoftware_s software{};
       c->OnGetLatestSoftwareVersion(id, &software);
     }},
    {"OnGetServerComponent", "getServerComponent?isPersonal=true",
     [](C* c, int32_t id, uint8_t) {
       Rows<ServerComponent_s> r;
       c->OnGetServerComponent(id, &r.list, kOrg);
     }},
    // VMS device rows.
    {"OnGetDeviceInRegion", "deviceInRegion",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWRegionDevice_s> r;
       // The count is not compared with kRows, because the reader is given a list and no capacity
       // to keep to.
       int32_t count = 0;
       c->OnGetDeviceInRegion(id, &r.list, &count);
     }},
    {"OnGetIpcPage", "getIpcPage",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWRegionDevice_s> r;
       // Three numbers of the same type are passed by address in the order last, number, count;
       // swapped, they would still compile.
       int32_t last = 0, number = 0, count = 0;
       c->OnGetIpcPage(id, &r.list, &last, &number, &count);
     }},
    {"OnGetDeviceDetails", "getDeviceDetails",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWRegionDevice_s> r;
       c->OnGetDeviceDetails(id, &r.list);
     }},
    {"OnGetRelayServerUrl", "getRelayServerUrl",
     [](C* c, int32_t id, uint8_t) {
       RelayServerInfo_s relay{};
       c->OnGetRelayServerUrl(id, &relay);
     }},
    {"OnGetSiteDeviceList", "getSiteDeviceList",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWSiteDevice_s> r;
       c->OnGetSiteDeviceList(id, &r.list);
     }},
    {"OnGetBasicInfos", "getBasicInfos",
     [](C* c, int32_t id, uint8_t) {
       Rows<IPCPLAYINGDEVICEBASICINFO> r;
       c->OnGetBasicInfos(id, &r.list, kOrg);
     }},
    // VMS alarms, favorites and views.
    {"OnGetAlarmTypeList", "get-types",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWAlarmType_s> r;
       c->OnGetAlarmTypeList(id, &r.list);
     }},
    {"OnGetAlarmMessagesPage", "alarm-messages-page",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWAlarm_s> r;
       // The page data comes out as a list of its own beside the alarms, where OnGetEvidencePage
       // below fills a single VmsPage_s.
       Rows<VmsPage_s> pages;
       c->OnGetAlarmMessagesPage(id, &r.list, &pages.list, kOrg);
     }},
    {"OnGetAlarmMessagesList", "alarm-messages-list",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWAlarm_s> r;
       c->OnGetAlarmMessagesList(id, &r.list, kOrg);
     }},
    {"OnGetRealtimeAlarmList", "alarm-messages-list",
     [](C* c, int32_t id, uint8_t) {
       // Reads the same comm as OnGetAlarmMessagesList, with the same arguments, so any reply to
       // "alarm-messages-list" must be one that both readers can take.
       Rows<HvWAlarm_s> r;
       c->OnGetRealtimeAlarmList(id, &r.list, kOrg);
     }},
    {"OnGetUnreadAlarmNum", "unread-num",
     [](C* c, int32_t id, uint8_t) {
       Rows<HvWUnreadAlarmNum_s> r;
       c->OnGetUnreadAlarmNum(id, &r.list);
     }},
    {"OnGetRootFavorites", "getRootFavorites",
     [](C* c, int32_t id, uint8_t) {
       Rows<FavoritesNode_s> r;
       c->OnGetRootFavorites(id, &r.list, kOrg);
     }},
    {"OnGetChildrenFavorites", "getChildrenFavorites",
     [](C* c, int32_t id, uint8_t) {
       Rows<FavoritesNode_s> r;
       c->OnGetChildrenFavorites(id, &r.list, kOrg, 1);
     }},
    {"OnGetDeviceInFavorites", "getDeviceInFavoritesToJson",
     [](C* c, int32_t id, uint8_t) {
       // The comm is named "getDeviceInFavoritesToJson", longer than the reader's name. The call
       // passes the fixed 1 without the organisation, unlike the two favorites readers above.
       Rows<FavoritesDevice_s> r;
       c->OnGetDeviceInFavorites(id, &r.list, 1);
     }},
    {"OnAddFavoritesDevice", "addFavoritesDevice",
     [](C* c, int32_t id, uint8_t) {
       // The result of the whole batch and the results of the single devices are separate outputs:
       // one zeroed struct and one list.
       VmsBatchResult_s batch{};
       Rows<FavoritesDeviceResult_s> r;
       c->OnAddFavoritesDevice(id, &batch, &r.list, 1);
     }},
    {"OnGetViewPage", "getViewPage",
     [](C* c, int32_t id, uint8_t) {
       ViewPageInfo_s page{};
       Rows<VmsView_s> r;
       c->OnGetViewPage(id, &page, &r.list, kOrg);
     }},
    {"OnGetViewDetail", "getViewDetail",
     [](C* c, int32_t id, uint8_t) {
       Rows<VmsViewDevice_s> r;
       c->OnGetViewDetail(id, &r.list, kOrg, 1);
     }},
    // VMS evidence records and cloud-storage video.
    {"OnGetEvidencePage", "getEvidencePage",
     [](C* c, int32_t id, uint8_t) {
       VmsPage_s page{};
       Rows<HvWEvidenceRecord> r;
       c->OnGetEvidencePage(id, &page, &r.list, kOrg);
     }},
    {"OnGetEvidenceFilePage", "getEvidenceFilePage",
     [](C* c, int32_t id, uint8_t) {
       VmsPage_s page{};
       Rows<HvWEvidenceSimpleRecord> r;
       c->OnGetEvidenceFilePage(id, &page, &r.list, kOrg);
     }},
    {"OnGetEvidenceDetail", "getEvidenceDetail",
     [](C* c, int32_t id, uint8_t) {
       // Kept on the heap and value-initialised by make_unique; the pointer given to the reader is
       // borrowed, and the record is freed when the call ends.
       auto record = std::make_unique<HvWEvidenceRecord>();
       c->OnGetEvidenceDetail(id, record.get(), kOrg);
     }},
    {"OnAddEvidence", "addEvidence",
     [](C* c, int32_t id, uint8_t) {
       AddEvidenceResult_s added{};
       c->OnAddEvidence(id, &added, kOrg);
     }},
    {"OnDeleteEvidences", "deleteEvidences",
     [](C* c, int32_t id, uint8_t) {
       // The same type serves twice, once for the overall message and once for each row of the
       // list. The evidence-file reader below has the same shape with its own message type.
       HvWEvidenceDeleteMessage overall{};
       Rows<HvWEvidenceDeleteMessage> r;
       c->OnDeleteEvidences(id, &overall, &r.list, kOrg);
     }},
    {"OnDeleteEvidenceFiles", "deleteEvidenceFiles",
     [](C* c, int32_t id, uint8_t) {
       HvWEvidenceFileDeleteMessage overall{};
       Rows<HvWEvidenceFileDeleteMessage> r;
       c->OnDeleteEvidenceFiles(id, &overall, &r.list, kOrg);
     }},
    {"OnGetPredefinedTag", "getPredefinedTag",
     [](C* c, int32_t id, uint8_t) {
       // Two lists of one type, told apart only by their place in the call: types first, results
       // second.
       Rows<EvidenceTag_s> types, results;
       c->OnGetPredefinedTag(id, &types.list, &results.list);
     }},
    {"OnGetCalendar", "calendar",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s result{};
       // The rows are bare 64-bit numbers here, not structs, so the list type has to work for a
       // plain integer as well.
       Rows<int64_t> r;
       c->OnGetCalendar(id, &result, &r.list, kOrg);
     }},
    {"OnGetScheduleImagesList", "getScheduleImagesList",
     [](C* c, int32_t id, uint8_t) {
       int32_t total = 0, index = 0, code = 0;
       std::string message;
       Rows<ScheduleImage_s> r;
       // Both trailing arguments are the same fixed 1, so this call would not show it if the
       // reader mixed them up.
       c->OnGetScheduleImagesList(id, &total, &index, &code, &message, &r.list, kOrg, 1, 1);
     }},
    {"OnLocalTimelineQuery", "localTimelineQuery",
     [](C* c, int32_t id, uint8_t) {
       VmsResultMessage_s result{};
       int32_t total = 0;
       Rows<CloudTimelineEvent_s> r;
       c->OnLocalTimelineQuery(id, &result, &total, &r.list, 1);
     }},
    {"OnGetReplayDetail", "detail",
     [](C* c, int32_t id, uint8_t) {
       // Owned by the unique_ptr and lent to the reader for the call, as with the evidence record
       // above.
       auto data = std::make_unique<ReplayIndexData_s>();
       c->OnGetReplayDetail(id, data.get(), kOrg, 1);
     }},
    {"OnGetVideoReplayDetail", "video/replay/detail",
     [](C* c, int32_t id, uint8_t) {
       // "video/replay/detail" and the "detail" of the row above are two different comms; only the
       // full text with its slashes tells them apart.
       std::string uri;
       c->OnGetVideoReplayDetail(id, &uri);
     }},
    {"OnGetCloudEventThumbnail", "cloudEventThumbnail",
     [](C* c, int32_t id, uint8_t) {
       // The vector itself is handed over, empty, so its length after the call is the number of
       // events. There is no count to keep in step and no capacity to check.
       std::vector<CloudEventRecord_s> events;
       c->OnGetCloudEventThumbnail(id, &events);
     }},
    {"OnGetChannelVideoResult", "get-channel-video-result",
     [](C* c, int32_t id, uint8_t) {
       int32_t user = 0;
       std::vector<ChannelVideo_s> videos;
       c->OnGetChannelVideoResult(id, &user, &videos);
     }},
    // Service addresses and the account.
    {"OnGetServiceUrls", "requestUrl",
     [](C* c, int32_t id, uint8_t) {
       IPCServiceUrls_s urls;
       // First of the five readers of "requestUrl". This one and the next two also take a host
       // text, fixed to the loopback address, and fill a struct of addresses; the last two pull a
       // single text out of the same reply.
       c->OnGetServiceUrls(id, &urls, "127.0.0.1");
     }},
    {"OnRequestUrl", "requestUrl",
     [](C* c, int32_t id, uint8_t) {
       CloudServiceUrls_s urls;
       c->OnRequestUrl(id, &urls, "127.0.0.1");
     }},
    {"OnRequestUrlWithModels", "requestUrl",
     [](C* c, int32_t id, uint8_t) {
       CloudServiceUrls_s urls;
       c->OnRequestUrlWithModels(id, &urls, "127.0.0.1");
     }},
    {"OnRequestUrlGetUrl", "requestUrl",
     [](C* c, int32_t id, uint8_t) {
       TextOut url(16);
       c->OnRequestUrlGetUrl(id, url.data(), url.size());
     }},
    {"OnRequestUrlGetIp", "requestUrl",
     [](C* c, int32_t id, uint8_t) {
       TextOut ip(8);
       c->OnRequestUrlGetIp(id, ip.data(), ip.size());
     }},
    {"OnRequestPlatformInfo", "requestPlatformInfo",
     [](C* c, int32_t id, uint8_t) {
       PlatformAppKeys_s keys{};
       c->OnRequestPlatformInfo(id, &keys);
     }},
    {"OnGetPushToken", "getPushToken",
     [](C* c, int32_t id, uint8_t) {
       std::string token, server;
       c->OnGetPushToken(id, &token, &server);
     }},
    {"OnGetIpInfo", "getIpInfo",
     [](C* c, int32_t id, uint8_t) {
       // Filled through a raw pointer, so the length of the vector, the capacity in the call and
       // the limit in CheckCount must stay the same number.
       std::vector<CloudIpInfo_s> ips(kRows);
       int32_t count = 0;
       c->OnGetIpInfo(id, ips.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetTerminalLoginLogs", "getTerminalLoginLogs",
     [](C* c, int32_t id, uint8_t) {
       // The reader is given no capacity, so the array has to be as long as the constant, and the
       // count is checked against that constant and not kRows. A shorter vector would leave the
       // reader no way to know where to stop.
       std::vector<TerminalLoginLog_s> logs(TERMINAL_LOGIN_LOG_MAX);
       int32_t count = 0;
       c->OnGetTerminalLoginLogs(logs.data(), &count, id);
       CheckCount(count, TERMINAL_LOGIN_LOG_MAX);
     }},
    {"OnBindDeviceByQRCode", "bindDeviceByQRCode",
     [](C* c, int32_t id, uint8_t) {
       TextOut device(16);
       c->OnBindDeviceByQRCode(id, device.data(), device.size());
     }},
    // The count tells the caller how many the reply held beyond the capacity too.
    {"OnGetMultiVersionConfig", "getMultiVersionConfig",
     [](C* c, int32_t id, uint8_t) {
       std::vector<MultiVersionConfig_s> entries(kRows);
       int32_t count = 0;
       // kRows bounds the entries written, not the count that comes back: with more in the reply
       // than fits, the count may pass the vector's length and must not be used to index it.
       c->OnGetMultiVersionConfig(id, &count, entries.data(), kRows);
       if (count < 0) __builtin_trap();
     }},
    // Devices and plug-ins.
    {"OnGetCloudAccountStatus", "getCloudAccountStatus",
     [](C* c, int32_t id, uint8_t) {
       int32_t status = 0;
       c->OnGetCloudAccountStatus(id, &status);
     }},
    {"OnGetDeviceInfo", "getDeviceInfo",
     [](C* c, int32_t id, uint8_t) {
       CloudDeviceInfo_s info;
       c->OnGetDeviceInfo(id, &info);
     }},
    {"OnGetDeviceList", "getDeviceList",
     [](C* c, int32_t id, uint8_t p) {
       CloudDeviceInfo_s info;
       // The input chooses which entry to read, from 0 to 3: p = 7 gives 3. A reply with fewer
       // entries is thereby asked for one it does not hold.
       c->OnGetDeviceList(id, p % 4, &info);
     }},
    {"OnGetDeviceListByPage", "getDeviceListByPage",
     [](C* c, int32_t id, uint8_t) {
       std::vector<CloudDeviceInfo_s> devices(kRows);
       int32_t count = 0, total = 0, index = 0;
       c->OnGetDeviceListByPage(id, devices.data(), kRows, &count, &total, &index);
       // Only count is held to the capacity, as the number of rows in the array; total and index
       // go unchecked, since they do not say how much was written.
       CheckCount(count, kRows);
     }},
    {"OnGetDeviceStatus", "getDeviceStatusByQRCode",
     [](C* c, int32_t id, uint8_t) {
       TextOut url(16);
       int32_t online = 0, bind = 0, same = 0;
       c->OnGetDeviceStatus(id, &online, &bind, url.data(), url.size(), &same);
     }},
    {"OnGetDeviceStatus", "getDeviceStatusByBarcode",
     [](C* c, int32_t id, uint8_t) {
       // The same reader as the row above, under its other comm. Each comm needs its own row, or
       // replies to one of them would never be tried.
       TextOut url(16);
       int32_t online = 0, bind = 0, same = 0;
       c->OnGetDeviceStatus(id, &online, &bind, url.data(), url.size(), &same);
     }},
    {"OnGetLastOfflineTimeByDeviceList", "getLastOfflineTimeByDeviceList",
     [](C* c, int32_t id, uint8_t) {
       std::vector<int32_t> codes(kRows);
       // One block of kRows fixed-length texts, zeroed by make_unique. Its get() yields a pointer
       // to arrays of CLOUD_OFFLINE_TIME_LEN characters, so the reader steps from text to text by
       // that length. A vector of strings could not be passed in its place.
       auto times = std::make_unique<char[][CLOUD_OFFLINE_TIME_LEN]>(kRows);
       auto ids = std::make_unique<char[][CLOUD_OFFLINE_TIME_LEN]>(kRows);
       int32_t count = 0;
       // Three arrays share the one capacity: codes, times and ids must each hold kRows entries,
       // though ids stands after the count at the end of the call.
       c->OnGetLastOfflineTimeByDeviceList(id, codes.data(), times.get(), kRows, &count, ids.get());
       CheckCount(count, kRows);
     }},
    {"OnGetQRCodeByDeviceId", "getQRCodeByDeviceId",
     [](C* c, int32_t id, uint8_t) {
       TextOut code(16);
       c->OnGetQRCodeByDeviceId(id, code.data(), code.size());
     }},
    {"OnCheckStorageSupport", "checkStorageSupport",
     [](C* c, int32_t id, uint8_t p) {
       TextOut device(16), version(8);
       int32_t support = 0, code = 0;
       // 64 bits wide, unlike the two numbers above: the reader writes through its address, so the
       // width has to match the parameter.
       int64_t reported = 0;
       // The index from the input and the request id come last here, in that order, where most
       // rows pass the id first. Both are integers, so swapping them would compile and read the
       // wrong entry.
       c->OnCheckStorageSupport(device.data(), device.size(), &support, version.data(), version.size(), &reported,
                                &code, p % 4, id);
     }},
    {"OnGetInstalledPlugin", "getDeviceInstalledPlugins",
     [](C* c, int32_t id, uint8_t p) {
       CloudPluginInfo_s plugin;
       // The index again runs from 0 to 3, as for the two plug-in readers that follow; each of the
       // three has a comm of its own but fills the same struct.
       c->OnGetInstalledPlugin(id, p % 4, &plugin);
     }},
    {"OnGetPluginEntry", "getDeviceNotInstalledPlugins",
     [](C* c, int32_t id, uint8_t p) {
       CloudPluginInfo_s plugin;
       c->OnGetPluginEntry(id, p % 4, &plugin);
     }},
    {"OnGetStorePlugin", "getPlugins",
     [](C* c, int32_t id, uint8_t p) {
       CloudPluginInfo_s plugin;
       c->OnGetStorePlugin(id, p % 4, &plugin);
     }},
    {"OnGetDevicePluginsNum", "getDevicePluginsNum",
     [](C* c, int32_t id, uint8_t) {
       CloudPluginCounts_s counts{};
       c->OnGetDevicePluginsNum(id, &counts);
     }},
    // Messages and feedback.
    {"OnGetPushMsg", "push",
     [](C* c, int32_t id, uint8_t) {
       IPCAppPushMessage_s msg;
       int32_t badge = 0;
       c->OnGetPushMsg(id, &msg, &badge);
     }},
    {"OnGetNotificationByPage", "getNotificationByPage",
     [](C* c, int32_t id, uint8_t) {
       std::vector<IPCAppPushMessage_s> msgs(kRows);
       int32_t count = 0;
       // The capacity stands before the count's address, the reverse of OnGetMultiVersionConfig; a
       // new row has to follow its own reader's order.
       c->OnGetNotificationByPage(id, msgs.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnFetchFeedback", "fetchFeedback",
     [](C* c, int32_t id, uint8_t) {
       std::vector<FeedbackMessage_s> msgs(kRows);
       int32_t count = 0;
       c->OnFetchFeedback(id, msgs.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnCheckUnreadFeedback", "checkUnreadFeedback",
     [](C* c, int32_t id, uint8_t) {
       int32_t unread = 0;
       c->OnCheckUnreadFeedback(id, &unread);
     }},
    // Shares.
    {"OnGetIntimateShareInfo", "getIntimateShareInfo",
     [](C* c, int32_t id, uint8_t) {
       // A single share is made on the heap and lent to the reader. The list readers below use the
       // same struct in a vector, with a capacity and a count.
       auto share = std::make_unique<CloudShareInfo_s>();
       c->OnGetIntimateShareInfo(id, share.get());
     }},
    {"OnGetIntimateShareListByDeviceForOwner", "getIntimateShareListByDeviceForOwner",
     [](C* c, int32_t id, uint8_t) {
       std::vector<CloudShareInfo_s> shares(kRows);
       int32_t count = 0;
       c->OnGetIntimateShareListByDeviceForOwner(id, shares.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetIntimateShareListBySharerForOwner", "getIntimateShareListBySharerForOwner",
     [](C* c, int32_t id, uint8_t) {
       std::vector<CloudShareInfo_s> shares(kRows);
       int32_t count = 0;
       c->OnGetIntimateShareListBySharerForOwner(id, shares.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetIntimateShareListForOwner", "getIntimateShareListForOwner",
     [](C* c, int32_t id, uint8_t) {
       std::vector<CloudShareInfo_s> shares(kRows);
       int32_t count = 0;
       c->OnGetIntimateShareListForOwner(id, shares.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetIntimateShareListForSharer", "getIntimateShareListForSharer",
     [](C* c, int32_t id, uint8_t) {
       std::vector<CloudShareInfo_s> shares(kRows);
       int32_t count = 0;
       c->OnGetIntimateShareListForSharer(id, shares.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetShareInfoSocialForApp", "getShareInfoSocialForApp",
     [](C* c, int32_t id, uint8_t) {
       auto share = std::make_unique<CloudShareInfo_s>();
       c->OnGetShareInfoSocialForApp(id, share.get());
     }},
    {"OnGetShareInfoSocialListByPage", "getShareInfoSocialListByPage",
     [](C* c, int32_t id, uint8_t) {
       std::vector<CloudShareInfo_s> shares(kRows);
       int32_t count = 0;
       c->OnGetShareInfoSocialListByPage(id, shares.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnShareDeviceSocial", "shareDeviceSocial",
     [](C* c, int32_t id, uint8_t) {
       TextOut share(16);
       c->OnShareDeviceSocial(id, share.data(), share.size());
     }},
    // The share check of a device request relayed for a share.
    {"OnPassthroughForShare", "passthroughForShare",
     [](C* c, int32_t id, uint8_t p) {
       // Two texts with their own bounds, 16 for share and 8 for sub, each passed with its own
       // size. The index ahead of them, p % 4, picks among the first four entries of the reply.
       TextOut share(16), sub(8);
       int32_t code = 0;
       c->OnPassthroughForShare(id, p % 4, share.data(), share.size(), sub.data(), sub.size(), &code);
     }},
    {"OnShareDeviceList", "shareDeviceList",
     [](C* c, int32_t id, uint8_t) {
       std::vector<ShareListResult_s> results(kRows);
       int32_t count = 0;
       c->OnShareDeviceList(id, results.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
};

// The table of the VMS class holds only the readers it adds. OnMessageForward has no output at
// all, so its row can only show that reading the reply comes to an end without a fault.
const fuzz::ReaderRow<V> kVmsReaders[] = {
    {"OnGetDiscoverConfig", "getDiscoverConfig",
     [](V* v, int32_t id, uint8_t) {
       IPCAppNetworkConfig_s config;
       v->OnGetDiscoverConfig(id, &config);
     }},
    {"OnSetDiscoverConfig", "setDiscoverConfig",
     [](V* v, int32_t id, uint8_t) {
       // The reader's one output is a number, zeroed so that a reply without it leaves a known
       // value.
       int32_t state = 0;
       v->OnSetDiscoverConfig(id, &state);
     }},
    {"OnMessageForward", "messageForward", [](V* v, int32_t id, uint8_t) { v->OnMessageForward(id); }},
    {"OnGetAppVersionsLast", "getAppVersions",
     [](V* v, int32_t id, uint8_t) {
       AppVersionInfo_s info;
       // Reads "getAppVersions" like OnGetAppVersions in the table above, but through the other
       // class, so that comm's layout matters to both tables.
       v->OnGetAppVersionsLast(id, &info);
     }},
};

// Both classes are built on this one schema, so the comm names of both tables are looked up in the
// same place. It is returned by reference, and the factories below pass on its address, not that
// of a copy.
const CommConfig& Schema() { return fuzz::LoadedSchema<cloudapi::LoadCloudAccountSchema>(); }
// Builds a new object on each call and gives it to the caller. Host and port name the loopback
// address, as in the VMS factory below.
std::unique_ptr<C> MakeCloud() { return std::make_unique<C>(&Schema(), "", "127.0.0.1", 443); }
std::unique_ptr<V> MakeVms() { return std::make_unique<V>(&Schema(), "127.0.0.1", "127.0.0.1", 443); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma operator runs both table checks from left to right and then yields true for the
  // static. This happens once, on the first input, before any of its bytes are read.
  static const bool checked =
      (fuzz::CheckTable(kCloudReaders, MakeCloud), fuzz::CheckTable(kVmsReaders, MakeVms), true);
  (void)checked;
  fuzz::Input in(data, size);
  // The lowest bit of the first byte picks the class: 42 is even and takes the cloud readers, 43
  // takes the VMS readers. The short VMS table thus gets half of all byte values.
  if (in.Byte() % 2 == 0) {
    // Passed by pointer, so the bytes after the first go on to choose the reader and its parameter
    // and to form the reply.
    fuzz::RunClass(kCloudReaders, MakeCloud, &in);
  } else {
    fuzz::RunClass(kVmsReaders, MakeVms, &in);
  }
  // Zero is what libFuzzer expects from a run that ended normally; a broken promise ends the
  // process before this line.
  return 0;
}
