// The VMS-over-cloud requests on the wire: each builder against a loopback HTTPS
// server that records the exact bytes (request line and body), with the time-out
// it queued; and the input that must send nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlvms.h"
#include "cloudapi_fixture.h"
#include "support/log_capture.h"
#include "util/time_util.h"

namespace cloudtest {
namespace {

using Build = std::function<int(HVWCOMMHLCLOUD*, msgq*)>;

// One row of a request table. RunTable passes build to Send and compares what the server recorded
// with line and body, and the queued time-out with timeoutMs.
struct WireCase {
  const char* what;
  // Returns the comm id of the submitted request. Send needs it to be above 0, because the
  // refusals tested further down come back as negative codes.
  Build build;
  // The HTTP version is left out here, since RunTable appends " HTTP/1.1" before comparing.
  std::string line;  // method and target
  // Compared as text, not as parsed JSON, so key order, quoting and left-out keys all count. A
  // builder that merely reorders its fields fails its row.
  std::string body;
  int32_t timeoutMs;
};

// Fixture for the table tests. The server, the client object and the message queue come from the
// base class and last for a whole test, so the server's list of recorded requests grows from row
// to row.
class CloudApiVmsRequests : public VmsLoopbackTest {
 protected:
  // Runs one build to its result; the recorded request, or "" when none came.
  std::string Send(const Build& build, int32_t* timeoutMs) {
    // The reply is handed to the server before the request is built, so an answer is waiting when
    // Drive runs the exchange. It is the same empty success for each row, because only the
    // outgoing side is under test.
    standin::LoopbackCase c;
    c.reply = {JsonReply(R"({"errorCode":0,"result":{}})")};
    server_.AddCase(c);
    // Taken before the build so that a new request can be told from an earlier row's. With 3
    // recorded before and 4 after, the last one belongs to this row; if the count stays at 3, the
    // result is "" and not the previous row's bytes.
    const size_t before = server_.Requests().size();
    const int id = build(vms_.get(), &rig_.queue);
    // EXPECT and an explicit return are used because the fatal ASSERT macros work only in
    // functions returning void. Driving a refused build would make no sense, as there is no id to
    // wait for.
    EXPECT_GT(id, 0);
    if (id <= 0) return "";
    // The time-out is not part of the bytes on the wire, so it is read from the queued method,
    // right after the build and before Drive runs it. A null method gives -1, which matches no
    // row, so the comparison in RunTable fails.
    const CommMethod* m = vms_->GetComm()->GetSubmittedMethod();
    *timeoutMs = m != nullptr ? m->timeoutMs : -1;
    HVMESSAGE msg{};
    // Drive carries the exchange through to the result for this id. A failure is noted but does
    // not stop the function, so whatever the server did record is still compared.
    EXPECT_EQ(rig_.Drive(id, &msg), 0);
    const auto all = server_.Requests();
    return all.size() > before ? all.back() : std::string();
  }
  // Runs the rows in order on one fixture. The checks are non-fatal, so a broken row does not hide
  // those after it, and the row's label is printed with each mismatch.
  void RunTable(const std::vector<WireCase>& cases) {
    for (const WireCase& c : cases) {
      // Stays 0 when Send returns early on a refused build. No row expects 0, so such a row fails
      // here as well as inside Send.
      int32_t timeoutMs = 0;
      const std::string r = Send(c.build, &timeoutMs);
      EXPECT_EQ(RequestLine(r), c.line + " HTTP/1.1") << c.what;
      EXPECT_EQ(BodyOf(r), c.body) << c.what;
      EXPECT_EQ(timeoutMs, c.timeoutMs) << c.what;
    }
  }
};

// Common start of the targets that carry the organization id. Targets outside it are spelled out
// in their rows: login, for example, has no id, and three replay and video rows use /api/v1/vms/
// without the app part.
const std::string kApp = std::string("/api/v1/app/vms/") + kVms;

// Requests without fields still carry the body "{}", the GET ones included. Ids in the path are
// percent-encoded, so "ca 7" becomes ca%207, and a forward prefix is put in front of the complete
// normal target instead of replacing a part of it.
TEST_F(CloudApiVmsRequests, OrganisationAndSites) {
  // Several integer arguments become words: 1 and 0 give PC_CLIENT and PLUGIN for software, RELAY
  // and STUN for servers. The get-forest flags are the strings "false" and "true", not JSON
  // booleans. An empty search value drops its key, while the region id -2 goes into the path
  // unchanged.
  const std::vector<WireCase> cases = {
      {"login", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->Login("ann@example.com", "secret-pass", q, 0); },
       "POST /api/v1/app/vms/login",
       R"({"username":"ann@example.com","password":"secret-pass","idmLoginType":"HALVERNID"})", 5000},
      {"login without password",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->LoginWithoutPassword("ann@example.com", q); },
       "POST /api/v1/app/vms/login", R"({"username":"ann@example.com","idmLoginType":"HALVERNID"})", 5000},
      {"tempkeylogin", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->TempKeyLogin(kVms, q); },
       "POST " + kApp + "/tempkeylogin", "{}", 5000},
      {"tempkey", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetTempKey(nullptr, q); }, "GET /api/v1/vms/tempkey", "{}",
       5000},
      {"tempkey behind a forward prefix",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetTempKey("/api/v1/vms/cloud-access/ca-7/forward", q); },
       "GET /api/v1/vms/cloud-access/ca-7/forward/api/v1/vms/tempkey", "{}", 5000},
      {"getUserVmsList", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetUserVmsList("", q); },
       "POST /api/v1/app/vms/getUserVmsList", "{}", 5000},
      {"info", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetAccountIdsInfo(q); }, "GET /api/v1/vms/halvernIds/info",
       "{}", 5000},
      {"currentUser", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetCurrentUser(kVms, q); },
       "GET " + kApp + "/users/currentUser", "{}", 5000},
      {"startLaunch", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->StartLaunch("ca-7", q); },
       "POST /api/v1/vms/cloud-access/ca-7/launch/startLaunch", "{}", 5000},
      {"getLaunchStatus", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetLaunchStatus("ca 7", q); },
       "GET /api/v1/vms/cloud-access/ca%207/getLaunchStatus", "{}", 5000},
      {"getServerComponent", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetServerComponent(kVms, q); },
       "GET " + kApp + "/configs/getServerComponent?isPersonal=true", "{}", 5000},
      {"latest PC client", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetLatestSoftwareVersion(kVms, 1, q); },
       "POST " + kApp + "/configs/getLatestSoftwareVersion", R"({"type":"PC_CLIENT"})", 5000},
      {"latest plug-in", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetLatestSoftwareVersion(kVms, 0, q); },
       "POST " + kApp + "/configs/getLatestSoftwareVersion", R"({"type":"PLUGIN"})", 5000},
      {"relay server", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetRelayServerUrl(kVms, 1, 42, q); },
       "POST " + kApp + "/configs/getRelayServerUrl", R"({"serverType":"RELAY","deviceId":42})", 5000},
      {"stun server", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetRelayServerUrl(kVms, 0, 42, q); },
       "POST " + kApp + "/configs/getRelayServerUrl", R"({"serverType":"STUN","deviceId":42})", 5000},
      {"get-roots", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetRootSites(kVms, q); },
       "POST " + kApp + "/sites/get-roots", "{}", 5000},
      {"get-children", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetChildrenSites(kVms, 9000000001, q); },
       "POST " + kApp + "/sites/get-children", R"({"siteId":9000000001})", 5000},
      {"get-forest", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetSiteForest(kVms, "ADMIN", q); },
       "POST " + kApp + "/sites/get-forest",
       R"({"role":"ADMIN","isAdminModel":"false","showVideoPoint":"true","showNvr":"true"})", 5000},
      {"get-permissions", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetSitePermissions(kVms, 31, q); },
       "POST " + kApp + "/sites/31/users/get-permissions", "{}", 5000},
      {"regionRoots", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetRootRegions(kVms, 5, q); },
       "POST " + kApp + "/projects/5/regions/regionRoots?hideEmpty=true", "{}", 5000},
      {"regionChildren", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetChildrenRegions(kVms, 5, -2, q); },
       "POST " + kApp + "/projects/5/regions/-2/regionChildren?hideEmpty=true", "{}", 5000},
      {"siteDeviceTree", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetSiteDeviceTree(kVms, "lobby", q); },
       "POST " + kApp + "/video/siteDeviceTree", R"({"searchValue":"lobby"})", 5000},
      {"siteDeviceTree without search", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetSiteDeviceTree(kVms, "", q); },
       "POST " + kApp + "/video/siteDeviceTree", "{}", 5000},
  };
  RunTable(cases);
}

// The time-outs differ by request here: 15000 for device details and schedule images, 60000 for
// the IPC page, 10000 for the user check and 5000 for the rest. Changing a builder's time-out
// therefore needs its row changed too.
TEST_F(CloudApiVmsRequests, Devices) {
  // The site id does not always travel the same way. Most site requests put 31 into the path,
  // while getIpcPage sends it in the body as query.siteId. The device id 123456789012 does not fit
  // in 32 bits, so a narrowed value would show up in the body.
  const std::vector<WireCase> cases = {
      {"getDeviceDetails", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetDeviceDetails(kVms, 123456789012, q); },
       "POST " + kApp + "/devices/getDeviceDetails", R"({"deviceId":123456789012})", 15000},
      {"deviceNumInRegionList",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         return c->GetDeviceNumInRegionList(kVms, {3, 4}, q);
       },
       "POST " + kApp + "/devices/deviceNumInRegionList", R"({"ids":[3,4]})", 5000},
      {"deviceInRegion", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetDeviceInRegion(kVms, 8, 2, q); },
       "POST " + kApp + "/devices/deviceInRegion", R"({"regionId":8,"projectId":2})", 5000},
      {"getSiteDeviceList",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // The type names become a JSON string array in the order given; the site id 31 appears in
         // the path only.
         return c->GetSiteDeviceList(kVms, 31, {"IPC", "NVR"}, q);
       },
       "POST " + kApp + "/sites/31/devices/getSiteDeviceList", R"({"deviceTypes":["IPC","NVR"]})", 5000},
      {"getIpcPage: page size 10 and the three fixed sort rows",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetIpcPage(kVms, 31, 2, q); }, "POST " + kApp + "/devices/getIpcPage",
       R"({"query":{"siteId":31},"page":{"size":10,"number":2},"sort":[{"name":"onlineStatus","sortDirection":"DESC"},)"
       R"({"name":"parentId","sortDirection":"DESC"},{"name":"channel","sortDirection":"ASC"}]})",
       60000},
      {"getBasicInfos",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // The second id is above 4294967296, the range of 32 bits. Cut to 32 bits it would arrive
         // as 410065409, so the row proves that list elements keep their full width.
         return c->GetBasicInfos(kVms, {7, 9000000001}, q);
       },
       "POST " + kApp + "/devices/getBasicInfos", R"({"deviceIds":[7,9000000001]})", 5000},
      {"updateDevicePassword",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->UpdateDevicePassword(kVms, 31, 7, "n3w-pass", q); },
       "POST " + kApp + "/sites/31/devices/updateDevicePassword", R"({"deviceId":7,"devicePassword":"n3w-pass"})",
       5000},
      {"checkUserInfo", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->CheckUserInfo(kVms, 31, 7, "admin", "pw", q); },
       "POST " + kApp + "/sites/31/devices/7/checkUserInfo", R"({"username":"admin","password":"pw"})", 10000},
      {"reset", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->ResetDeviceAccount(kVms, 31, 7, "admin", "pw", q); },
       "POST " + kApp + "/sites/31/devices/7/cloud/reset", R"({"username":"admin","password":"pw"})", 5000},
      {"getScheduleImagesList",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // An index of 0 is sent here, unlike the zero ids and times that other builders leave
         // out. The feature "7" stays a quoted string while the event types 1 and 2 are numbers,
         // and the device id 7 goes into the path and not into the body.
         return c->GetScheduleImagesList(kVms, 31, 7, "20240101000000", "20240101235959", 0, 20, "7", {1, 2}, q);
       },
       "POST " + kApp + "/sites/31/devices/7/getScheduleImagesList",
       R"({"startTime":"20240101000000","endTime":"20240101235959","index":0,"number":20,"event_feature":"7","eventType":[1,2]})",
       15000},
  };
  RunTable(cases);
}

// Many rows here pin which values count as absent. Times of 0, a favorites id of 0, a page size of
// 0, empty lists and negative page numbers, types or read statuses drop their key, but a page
// number, view type or read status of 0 is real and is sent. An object left without keys, such as
// sort, page or query, disappears as well.
TEST_F(CloudApiVmsRequests, AlarmsFavoritesAndViews) {
  // The view's windows as four parallel arrays and a count.
  const int64_t siteIds[] = {31, 32};
  // The arrays are read by shared index. Index 1 gives site 32, device 8, window 1 and "dev-b",
  // which together form the second deviceList entry, so an element added to one array needs its
  // partner in the other three.
  const int64_t deviceIds[] = {7, 8};
  const int32_t windowNums[] = {0, 1};
  const char* const devIds[] = {"dev-a", "dev-b"};
  // Some builds capture the arrays above by reference. That holds because RunTable finishes with
  // them before this function returns; the table must not outlive it.
  const std::vector<WireCase> cases = {
      {"get-types", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetAlarmTypes(kVms, q); },
       "POST " + kApp + "/alarm-events/get-types", "{}", 5000},
      {"alarm-messages-page",
       [&](HVWCOMMHLCLOUD* c, msgq* q) {
         // Sort names and directions are paired by position, "time" with "DESC". The next two
         // numbers are page size 20 and page number 0, and the final 0 is the read status, which
         // is sent. The two times lie 3600000 ms apart, one hour.
         return c->GetAlarmMessagesPage(kVms, {"time"}, {"DESC"}, 20, 0, {1, 5}, {77}, "IPC", 1700000000000,
                                        1700003600000, 0, q);
       },
       "POST " + kApp + "/alarm-messages/alarm-messages-page",
       R"({"sort":[{"name":"time","sortDirection":"DESC"}],"page":{"size":20,"number":0},"query":{"types":[1,5],)"
       R"("sourceIds":[77],"source":"IPC","startTime":1700000000000,"endTime":1700003600000,"readStatus":0}})",
       5000},
      // No source ids, page size 0, read status -1: none of them sent.
      {"alarm-messages-page, bare",
       [&](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetAlarmMessagesPage(kVms, {}, {}, 0, 3, {}, {}, "", 0, 0, -1, q); },
       "POST " + kApp + "/alarm-messages/alarm-messages-page", R"({"page":{"number":3}})", 5000},
      {"alarm-messages-list",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetRealtimeAlarmList(kVms, 0, 1700000000000, q); },
       "POST " + kApp + "/alarm-messages/alarm-messages-list", R"({"endTime":1700000000000})", 5000},
      {"unread-num", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetUnreadAlarmNum(kVms, q); },
       "POST " + kApp + "/alarm-messages/unread-num", "{}", 5000},
      {"batch-delete",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // Both ids go out in one array. The row after this one passes an empty list, which is not
         // refused: the request is still sent, with "{}" as its body.
         return c->BatchDeleteAlarm(kVms, {5, 6}, q);
       },
       "POST " + kApp + "/alarm-messages/batch-delete", R"({"ids":[5,6]})", 5000},
      {"batch-delete of nothing", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->BatchDeleteAlarm(kVms, {}, q); },
       "POST " + kApp + "/alarm-messages/batch-delete", "{}", 5000},
      {"read-mark", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->MarkAlarmRead(kVms, {5}, q); },
       "POST " + kApp + "/alarm-messages/read-mark", R"({"ids":[5]})", 5000},
      {"getRootFavorites", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetRootFavorites(kVms, q); },
       "POST " + kApp + "/favorites/getRootFavorites", "{}", 5000},
      {"getChildrenFavorites", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetChildrenFavorites(kVms, 12, q); },
       "POST " + kApp + "/favorites/getChildrenFavorites", R"({"favoritesId":12})", 5000},
      {"getChildrenFavorites of 0", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetChildrenFavorites(kVms, 0, q); },
       "POST " + kApp + "/favorites/getChildrenFavorites", "{}", 5000},
      {"addFavorites",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // The 0 is the favorites id and produces no favoritesId key. The editFavorites row passes
         // 12 in its call, and there the key appears between the name and the device list.
         return c->AddFavorites(kVms, "Doors", 0, {7, 8}, q);
       },
       "POST " + kApp + "/favorites/addFavorites", R"({"name":"Doors","deviceIdList":[7,8]})", 5000},
      {"editFavorites", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->EditFavorites(kVms, "Doors", 12, {7}, q); },
       "POST " + kApp + "/favorites/editFavorites", R"({"name":"Doors","favoritesId":12,"deviceIdList":[7]})", 5000},
      {"deleteFavorites", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->DeleteFavorites(kVms, 12, q); },
       "POST " + kApp + "/favorites/deleteFavorites", R"({"id":12})", 5000},
      {"getDeviceInFavoritesToJson", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetDeviceInFavorites(kVms, 12, q); },
       "POST " + kApp + "/favoritesDevice/getDeviceInFavoritesToJson", R"({"id":12})", 5000},
      {"addFavoritesDevice", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->AddFavoritesDevice(kVms, 12, {7}, 31, q); },
       "POST " + kApp + "/favoritesDevice/addFavoritesDevice", R"({"favoritesId":12,"deviceIdList":[7],"siteId":31})",
       5000},
      {"deleteFavoritesDevice", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->DeleteFavoritesDevice(kVms, 12, {7}, q); },
       "POST " + kApp + "/favoritesDevice/deleteFavoritesDevice", R"({"favoritesId":12,"deviceIdList":[7]})", 5000},
      {"getViewPage", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetViewPage(kVms, "ASC", "name", 10, 0, 1, q); },
       "POST " + kApp + "/views/getViewPage",
       R"({"sort":[{"name":"name","sortDirection":"ASC"}],"page":{"size":10,"number":0},"query":{"type":1}})", 5000},
      {"getViewPage, bare", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetViewPage(kVms, "", nullptr, 0, -1, -1, q); },
       "POST " + kApp + "/views/getViewPage", "{}", 5000},
      {"getViewDetail", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetViewDetail(kVms, 44, q); },
       "POST " + kApp + "/views/getViewDetail", R"({"id":44})", 5000},
      {"addView",
       [&](HVWCOMMHLCLOUD* c, msgq* q) {
         // The 2 is the number of elements read from the arrays and the 4 is the screen count.
         // They are independent, so a view with four screens may list two devices. The view type 0
         // is sent.
         return c->AddView(kVms, siteIds, deviceIds, windowNums, devIds, 2, "Lobby", 4, 0, q);
       },
       "POST " + kApp + "/views/addView",
       R"({"name":"Lobby","screenNum":4,"type":0,"deviceList":[{"siteId":31,"deviceId":7,"windowNumId":0,"devId":"dev-a"},)"
       R"({"siteId":32,"deviceId":8,"windowNumId":1,"devId":"dev-b"}]})",
       5000},
      {"addView with a negative screen count still submits",
       [&](HVWCOMMHLCLOUD* c, msgq* q) {
         // Null arrays are accepted because the window count is 0, and deviceList is then left
         // out. The same nulls with a count of 2 are refused in RefusedInputSendsNothing. The
         // screen count of -1 only drops screenNum.
         return c->AddView(kVms, nullptr, nullptr, nullptr, nullptr, 0, "Lobby", -1, 0, q);
       },
       "POST " + kApp + "/views/addView", R"({"name":"Lobby","type":0})", 5000},
      {"modifyView",
       [&](HVWCOMMHLCLOUD* c, msgq* q) {
         // With a count of 1 only the first element of each array is used, though the arrays hold
         // two. This builder takes no view type, and the view id 44 lands between screenNum and
         // deviceList.
         return c->ModifyView(kVms, 44, siteIds, deviceIds, windowNums, devIds, 1, "Hall", 1, q);
       },
       "POST " + kApp + "/views/modifyView",
       R"({"name":"Hall","screenNum":1,"id":44,"deviceList":[{"siteId":31,"deviceId":7,"windowNumId":0,"devId":"dev-a"}]})",
       5000},
      {"deleteView", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->DeleteView(kVms, 44, q); },
       "POST " + kApp + "/views/deleteView", R"({"id":44})", 5000},
  };
  RunTable(cases);
}

// Covers evidence, replay and stored video. As in the alarm rows, unset fields vanish from the
// body: the calendar's start time of 0 is not sent. In the thumbnail row the order argument 1
// becomes "ASC".
TEST_F(CloudApiVmsRequests, EvidenceAndCloudStorage) {
  // Only the fields set below reach the body; those left at their defaults produce no key. The
  // keys gain a query prefix on the way, so typeTagId is sent as queryTypeTagId.
  VmsEvidenceQuery query;
  // Each name needs a direction at the same position in sortDirections. Lists of unequal length
  // are refused with -1, as a row of RefusedInputSendsNothing checks.
  query.sortNames = {"eventTime"};
  query.sortDirections = {"DESC"};
  query.pageSize = 10;
  query.pageNumber = 0;
  query.typeTagId = 3;
  query.deviceId = 7;
  query.searchValue = "door";
  // A local time just after midnight names that day.
  const int64_t justAfterMidnight = time_from_local_fields(plat::CalendarTime{2024, 3, 9, 0, 0, 5, 0, 0, 0});
  // The expected date 20240309 depends on local time being used for the conversion. East of UTC,
  // five seconds past local midnight is still 8 March in UTC, so a UTC conversion would send
  // 20240308 there.
  const std::vector<WireCase> cases = {
      {"getPredefinedTag", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetPredefinedTag(kVms, q); },
       "POST " + kApp + "/evidences/getPredefinedTag", "{}", 5000},
      {"getEvidencePage", [&](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetEvidencePage(kVms, query, q); },
       "POST " + kApp + "/evidences/getEvidencePage",
       R"({"sort":[{"name":"eventTime","sortDirection":"DESC"}],"page":{"size":10,"number":0},)"
       R"("query":{"queryTypeTagId":3,"queryDeviceId":7,"querySearchValue":"door"}})",
       5000},
      {"getEvidenceFilePage", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetEvidenceFilePage(kVms, 1, 50, q); },
       "POST " + kApp + "/evidences/getEvidenceFilePage", R"({"page":{"number":1,"size":50}})", 5000},
      {"addEvidence",
       [&](HVWCOMMHLCLOUD* c, msgq* q) {
         // The device id 0 and the empty description are both left out, while the tags go through
         // as the single string "a,b" and are not split into an array.
         return c->AddEvidence(kVms, "Break-in", 3, 4, 0, 1700000000000, "", "a,b", q);
       },
       "POST " + kApp + "/evidences/addEvidence",
       R"({"name":"Break-in","typeTagId":3,"resultTagId":4,"eventTime":1700000000000,"tags":"a,b"})", 5000},
      {"getEvidenceDetail", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetEvidenceDetail(kVms, 55, q); },
       "POST " + kApp + "/evidences/getEvidenceDetail", R"({"id":55})", 5000},
      {"editEvidence",
       [&](HVWCOMMHLCLOUD* c, msgq* q) {
         // The 7 is the device id and the 1 after it the clear flag, which is sent as the string
         // "true". Both keys go out together; the flag does not suppress the device id.
         return c->EditEvidence(kVms, 55, "Break-in", 3, 4, 7, 1, 1700000000000, "back door", "a,b", q);
       },
       "POST " + kApp + "/evidences/editEvidence",
       R"({"id":55,"name":"Break-in","typeTagId":3,"resultTagId":4,"deviceId":7,"clearDeviceLink":"true",)"
       R"("eventTime":1700000000000,"description":"back door","tags":"a,b"})",
       5000},
      {"deleteEvidences",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // The password is sent next to the id list. The following row passes nullptr for it,
         // which drops the key but still submits the request.
         return c->DeleteEvidences(kVms, {55, 56}, "pw", q);
       },
       "POST " + kApp + "/evidences/deleteEvidences", R"({"idList":[55,56],"password":"pw"})", 5000},
      {"deleteEvidences without a password",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->DeleteEvidences(kVms, {55}, nullptr, q); },
       "POST " + kApp + "/evidences/deleteEvidences", R"({"idList":[55]})", 5000},
      {"deleteEvidenceFiles",
       [](HVWCOMMHLCLOUD* c, msgq* q) {
         // The evidence id 55 and the file ids 1 and 2 are separate arguments, and they must not
         // trade places: the first goes out as evidenceId and the list as fileIdList.
         return c->DeleteEvidenceFiles(kVms, 55, {1, 2}, q);
       },
       "POST " + kApp + "/evidences/deleteEvidenceFiles", R"({"evidenceId":55,"fileIdList":[1,2]})", 5000},
      {"calendar", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetReplayCalendar(kVms, 31, 7, 0, 1700000000, q); },
       "POST " + kApp + "/sites/31/video/replay/calendar", R"({"deviceId":7,"endLocalTime":1700000000})", 5000},
      {"localTimelineQuery: page 7000/0",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->LocalTimelineQuery(kVms, 31, 7, 1700000000, 1700086400, q); },
       "POST " + kApp + "/sites/31/video/replay/localTimelineQuery",
       R"({"page":{"size":7000,"number":0},"query":{"deviceId":7,"startLocalTime":1700000000,"endLocalTime":1700086400}})",
       10000},
      {"detail", [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetReplayDetail(kVms, 31, 7, "u-1", q); },
       "POST " + kApp + "/sites/31/video/replay/detail", R"({"deviceId":7,"uuid":"u-1"})", 5000},
      {"video/replay/detail",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetVideoReplayDetail(kVms, 31, 7, "dev-a", "u-1", q); },
       std::string("POST /api/v1/vms/") + kVms + "/sites/31/video/replay/detail",
       R"({"deviceId":7,"devId":"dev-a","uuid":"u-1"})", 60000},
      {"cloudEventThumbnail",
       [](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetCloudEventThumbnail(kVms, 31, 7, 100, 200, 1, 0, 30, q); },
       std::string("POST /api/v1/vms/") + kVms + "/sites/31/video/replay/cloudEventThumbnail",
       R"({"query":{"deviceId":7,"startLocalTime":100,"endLocalTime":200,"order":"ASC"},"page":{"number":0,"size":30}})",
       60000},
      {"get-channel-video-result",
       [&](HVWCOMMHLCLOUD* c, msgq* q) { return c->GetChannelVideoResult(kVms, 31, 7, justAfterMidnight, 2, 9, q); },
       std::string("POST /api/v1/vms/") + kVms + "/sites/31/devices/7/get-channel-video-result",
       R"({"date":"20240309","channel":2,"timeout":9})", 60000},
  };
  RunTable(cases);
}

// Comm ids a build took: builds refused before their values take none.
int32_t IdsTaken(const std::function<int()>& build, int* rc) {
  // Reading the counter takes an id itself, which is why the return value subtracts 1. If this
  // call gives 100 and the build takes none, the next gives 101 and the result is 0; if the build
  // takes one, it gives 102 and the result is 1. Nothing else may draw ids in between.
  const int32_t before = HVWCOMMUNICATION::NewCommID();
  *rc = build();
  return HVWCOMMUNICATION::NewCommID() - before - 1;
}

// Checks both the error code and how far a refused build got. A missing value gives -7, one unfit
// for the path -2 and unusable arguments -1, all without taking a comm id. The last three rows of
// the second table fail later, after an id was taken.
TEST_F(CloudApiVmsRequests, RefusedInputSendsNothing) {
  msgq* q = &rig_.queue;
  HVWCOMMHLCLOUD* c = vms_.get();
  // Ids that would move the request target if they went into the path as they are.
  const char* const hostile[] = {"5c8f1a7e39b64d02a1e6c7f83b9d0e4/",  "5c8f1a7e39b64d02a1e6c7f83b9d0e?a",
                                 "5c8f1a7e39b64d02a1e6c7f83b9d0&4a",  "5c8f1a7e39b64d02a1e6c7f83b9d0#4a",
                                 "../../../../api/v1/vms/halvernIds", "5c8f1a7e39b64d02a1e6c7f83b9d0e4a/.."};
  // The organization id is the parameter, so one row can be run with each bad id while its other
  // arguments stay fixed.
  struct Case {
    const char* what;
    std::function<int(const char* vms)> build;
  };
  // The rows cover different families of builders. Two of them turn a null id into "" before the
  // call, so the null round and the empty round are the same test for those.
  const Case byVms[] = {
      {"get-roots", [&](const char* v) { return c->GetRootSites(v, q); }},
      {"getIpcPage", [&](const char* v) { return c->GetIpcPage(v, 1, 0, q); }},
      {"getDeviceDetails", [&](const char* v) { return c->GetDeviceDetails(v, 7, q); }},
      {"currentUser", [&](const char* v) { return c->GetCurrentUser(v != nullptr ? v : "", q); }},
      {"alarm-messages-page",
       [&](const char* v) {
         return c->GetAlarmMessagesPage(v != nullptr ? v : "", {}, {}, 0, -1, {}, {}, nullptr, 0, 0, -1, q);
       }},
      {"addView", [&](const char* v) { return c->AddView(v, nullptr, nullptr, nullptr, nullptr, 0, "x", 1, 0, q); }},
      {"addEvidence", [&](const char* v) { return c->AddEvidence(v, "Break-in", 1, 2, 0, 3, "", "", q); }},
      {"getEvidencePage", [&](const char* v) { return c->GetEvidencePage(v, {}, q); }},
      {"video/replay/detail", [&](const char* v) { return c->GetVideoReplayDetail(v, 1, 7, "d", "u", q); }},
      {"get-channel-video-result", [&](const char* v) { return c->GetChannelVideoResult(v, 1, 7, 0, 1, 1, q); }},
  };
  for (const Case& k : byVms) {
    // The cast gives both list elements the type const char*. A bare nullptr has its own type, and
    // the element type of the list could then not be deduced.
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
      int rc = 0;
      EXPECT_EQ(IdsTaken([&] { return k.build(empty); }, &rc), 0) << k.what;
      EXPECT_EQ(rc, -7) << k.what;
    }
    // These ids are present but malformed, hence -2 and not the -7 of an empty id. The first four
    // are 32 characters long and differ from a plain id by a single special character, so checking
    // the length alone would let them through.
    for (const char* v : hostile) {
      int rc = 0;
      EXPECT_EQ(IdsTaken([&] { return k.build(v); }, &rc), 0) << k.what << " " << v;
      EXPECT_EQ(rc, -2) << k.what << " " << v;
    }
  }
  // A refusal that does not depend on the organization id, with its own expected code and id
  // count.
  struct Other {
    const char* what;
    std::function<int()> build;
    int want;
    int32_t ids;  // comm ids taken
  };
  // Each row has a working counterpart in the tables above: software kind 2 against 0 and 1,
  // windows without arrays against a window count of 0, and a prefix with a query or dot-dot
  // against a plain one.
  const Other others[] = {
      {"addEvidence without a name", [&] { return c->AddEvidence(kVms, "", 1, 2, 0, 3, "", "", q); }, -7, 0},
      {"addEvidence with a null name", [&] { return c->AddEvidence(kVms, nullptr, 1, 2, 0, 3, "", "", q); }, -7, 0},
      {"editEvidence without a name", [&] { return c->EditEvidence(kVms, 1, "", 1, 2, 0, 0, 3, nullptr, nullptr, q); },
       -7, 0},
      {"addView with windows but no arrays",
       [&] { return c->AddView(kVms, nullptr, nullptr, nullptr, nullptr, 2, "x", 1, 0, q); }, -1, 0},
      {"modifyView with windows but no arrays",
       [&] { return c->ModifyView(kVms, 44, nullptr, nullptr, nullptr, nullptr, 1, "x", 1, q); }, -1, 0},
      {"cloud-access id of one dot-dot", [&] { return c->StartLaunch("..", q); }, -2, 0},
      {"empty cloud-access id", [&] { return c->GetLaunchStatus("", q); }, -7, 0},
      {"prefix with a query", [&] { return c->GetTempKey("/api/v1/vms?x=1", q); }, -2, 0},
      {"prefix climbing up", [&] { return c->GetUserVmsList("/api/../../admin", q); }, -2, 0},
      {"prefix without its slash", [&] { return c->GetUserVmsList("evil.example", q); }, -2, 0},
      {"software of an unknown kind", [&] { return c->GetLatestSoftwareVersion(kVms, 2, q); }, -1, 0},
      {"evidence page with fewer directions than names",
       [&] {
         // Two names but one direction: "b" has no partner. The whole query is refused before an
         // id is taken, rather than sent with the sort list cut short.
         VmsEvidenceQuery bad;
         bad.sortNames = {"a", "b"};
         bad.sortDirections = {"ASC"};
         return c->GetEvidencePage(kVms, bad, q);
       },
       -1, 0},
      {"login with a 7-character password: too short", [&] { return c->Login("ann@example.com", "1234567", q, 0); }, -3,
       1},
      // The schema holds no forestWithRegion comm and passthrough has no such keys.
      {"forestWithRegion", [&] { return c->GetProjectForestWithRegion(kVms, q); }, -1, 1},
      {"passthrough", [&] { return c->Passthrough("dev", "{}", q); }, -1, 1},
  };
  for (const Other& o : others) {
    int rc = 0;
    // IdsTaken runs the build and fills rc, so this check has to come before the one on rc.
    EXPECT_EQ(IdsTaken(o.build, &rc), o.ids) << o.what;
    EXPECT_EQ(rc, o.want) << o.what;
  }
  // A build could return an error and still have left a request queued. These turns of the
  // executor give any such request its chance to go out; without them the connection count would
  // be 0 whatever was queued.
  for (int i = 0; i < 20; ++i) rig_.executor.RunOnce();
  // Counts connections, not requests, and covers all the builds of this test at once, so even a
  // connection opened without a request sent on it fails here.
  EXPECT_EQ(server_.Connections(), 0);
}

TEST_F(CloudApiVmsRequests, FailedSetterLogsTheRequestAndLeavesNoValues) {
  // Has to exist before the call under test, since the failure line is written during that call.
  testsupport::LogCapture log(6, 3);
  // AddFavorites returns an error code and not its id, so the id is worked out from the counter:
  // if this gives 100, the failed request had 101. No other id may be drawn between this line and
  // the call.
  const int32_t before = HVWCOMMUNICATION::NewCommID();
  // An empty favorites name is refused by the schema after the path was accepted.
  EXPECT_EQ(vms_->AddFavorites(kVms, "", 0, {7}, &rig_.queue), -7);
  const int32_t failed = before + 1;
  // The device list {7} was a valid value of the refused request. It must not stay stored under
  // the failed id, so the count for that id and method has to be 0.
  EXPECT_EQ(vms_->GetValueCount("deviceIdList", failed, "addFavorites"), 0);
  // Looks for the line anywhere in the captured text, so a prefix or other lines do no harm, but
  // the stars, the method name and the organization id must match exactly.
  EXPECT_NE(log.Text().find(std::string("******** Failed to send request to addFavorites for organization ") + kVms),
            std::string::npos)
      << log.Text();
  // As in the test above, the executor is run first so that a request left in the queue would
  // reach the server before the connections are counted.
  for (int i = 0; i < 20; ++i) rig_.executor.RunOnce();
  EXPECT_EQ(server_.Connections(), 0);
}

}  // namespace
}  // namespace cloudtest
