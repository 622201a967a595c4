// Readers of the VMS organisation and device replies: reply JSON fed through the
// engine's reply capture, read into records, including over-long texts and rows
// that lack members. The capability blocks come through a recording decoder.
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "comm/hv_json.h"
#include "reply_fixture.h"
#include "support/log_capture.h"

namespace cloudtest {
namespace {

// Records each call so a test can see which rows were decoded, with what.
class RecordingDecoder : public VmsRowDecoder {
 public:
  // The group and comm names are copied into strings, so a recorded call does not depend on how
  // long the pointers given to DecodeRow stay valid.
  struct Call {
    int32_t commId;
    std::string group, comm;
    int32_t index;
    int isChannel;
  };
  void DecodeRow(HVWCOMMUNICATION*, int32_t commId, HvWRegionDevice_s* row, const char* group, const char* comm,
                 int32_t index, int isChannel) override {
    calls.push_back({commId, group, comm, index, isChannel});
    // Leaves a mark on the row, so a test can check that the decoder was given the same record
    // that ends up in the list.
    row->msgPushEnabled = 1;
  }
  std::vector<Call> calls;
};

class CloudVmsOrgReaders : public ReaderTest {
 protected:
  // Every reader test ends by checking that no read named a key its comm lacks.
  void SetUp() override {
    ReaderTest::SetUp();
    // Set up after the base fixture and held until TearDown, so the capture covers the whole test
    // body.
    log_ = std::make_unique<testsupport::LogCapture>(HVLOG_MODULE_ENGINE, 2);
  }
  void TearDown() override {
    // The text has to be taken out before the capture is released below.
    const std::string text = log_->Text();
    EXPECT_EQ(text.find("Gen tag failed"), std::string::npos) << text;
    log_.reset();
  }
  std::unique_ptr<testsupport::LogCapture> log_;
};

// Builds a complete project whose siteId is 100 + i. Without the zone it lacks just that one
// member, so a failed read can only be due to timeZone.
std::string Project(int i, bool withZone) {
  return R"({"siteId":)" + std::to_string(100 + i) + R"(,"siteName":"site )" + std::to_string(i) +
         R"(","siteLevel":1,"hasChildren":true,"hasDevices":false,"roleType":"ADMIN",)" +
         (withZone ? R"("timeZone":"UTC+8",)" : "") + R"("siteDeviceNum":4})";
}

TEST_F(CloudVmsOrgReaders, ProjectsStopAtTheFirstIncompleteEntry) {
  List<HvWVMSProject_s> roots;
  // Four projects, of which the third has no timeZone. Reading stops there, so the fourth is not
  // filed although it is complete: the list ends with sites 100 and 101, and the return value is
  // -1.
  const int32_t id = Feed("get-roots", "{\"errorCode\":0,\"result\":[" + Project(0, true) + "," + Project(1, true) +
                                           "," + Project(2, false) + "," + Project(3, true) + "]}");
  testsupport::LogCapture lines(6, 3);
  EXPECT_EQ(cloud_->OnGetRootProjects(id, &roots, "acme"), -1);
  EXPECT_NE(lines.Text().find("******** Failed to get root project list for organization acme ********"),
            std::string::npos);
  ASSERT_EQ(roots.size(), 2);
  EXPECT_EQ(roots[1]->siteId, 101);
  EXPECT_STREQ(roots[1]->siteName, "site 1");
  EXPECT_STREQ(roots[1]->timeZone, "UTC+8");
  EXPECT_EQ(roots[0]->siteDeviceNum, 4);
  // Without a list to fill the read is refused, even though the reply itself is present.
  EXPECT_EQ(cloud_->OnGetRootProjects(id, nullptr, "acme"), -1);

  // A whole list with an over-long name: every record, the name cut to its field.
  List<HvWVMSProject_s> children;
  const int32_t all =
      Feed("get-children", R"({"errorCode":0,"result":[{"siteId":9,"siteName":")" + LongText(500) +
                               R"(","siteLevel":2,"hasChildren":false,"hasDevices":true,"roleType":"R",)"
                               R"("timeZone":"Z","siteDeviceNum":0}]})");
  EXPECT_EQ(cloud_->OnGetChildrenProjects(all, &children, "acme", 5), 0);
  ASSERT_EQ(children.size(), 1);
  // Cutting a name is not an error: the read above returned 0. One place of the field is left for
  // the terminator.
  EXPECT_EQ(std::string(children[0]->siteName), LongText(VMS_NAME_LEN - 1));
}

TEST_F(CloudVmsOrgReaders, RegionsKeepTheLow32BitsOfTheirIds) {
  List<HvWVMSRegion_s> regions;
  // parentId is 4294967297, that is 2^32 + 1, so its low 32 bits are 1. The second region has
  // nothing but its id.
  const int32_t id =
      Feed("regionChildren?hideEmpty=true",
           R"({"errorCode":0,"result":[{"regionId":3,"regionName":"north","levelOrder":1,"regionLevel":2,)"
           R"("parentId":4294967297,"projectId":7,"hasChildren":false},{"regionId":4}]})");
  EXPECT_EQ(cloud_->OnGetChildrenRegions(id, &regions), -1);  // the second entry lacks members
  ASSERT_EQ(regions.size(), 2);                               // and is filed all the same
  EXPECT_EQ(regions[0]->parentId, 1);
  EXPECT_EQ(regions[0]->projectId, 7);
  EXPECT_STREQ(regions[0]->regionName, "north");
  EXPECT_EQ(regions[1]->regionId, 4);

  List<RegionDeviceNum_s> nums;
  const int32_t n = Feed(
      "deviceNumInRegionList",
      R"({"errorCode":0,"result":[{"regionId":3,"deviceNum":12,"parentId":1},{"regionId":5,"deviceNum":0,"parentId":3}]})");
  EXPECT_EQ(cloud_->OnGetDeviceNumInRegionList(n, &nums), 0);
  ASSERT_EQ(nums.size(), 2);
  EXPECT_EQ(nums[0]->deviceNum, 12);
  EXPECT_EQ(nums[1]->parentId, 3);
}

std::string Row(const std::string& members) { return "{" + members + "}"; }

TEST_F(CloudVmsOrgReaders, IpcPageRowsNamesPasswordsAndDecoders) {
  RecordingDecoder decoder;
  // The decoder is a local handed over by address, so it has to stay alive for as long as rows are
  // read in this test.
  cloud_->SetRowDecoder(&decoder);
  // Three rows with different gaps: an empty newDeviceName under no parent, a renamed channel of
  // parent 9, and a row with neither password nor parent but an over-long macAddress.
  const std::string rows =
      Row(R"("id":1,"parentId":0,"newDeviceName":"","deviceName":"front","password":"pw1","channel":0,"capability":4294967301,)"
          R"("onlineStatus":"ONLINE","url":"relay.example","port":443,"ssl":true,"deviceUrl":false,"packageStatus":2)") +
      "," +
      Row(R"("id":2,"parentId":9,"parentSiteId":31,"parentOnlineStatus":"OFFLINE","newDeviceName":"renamed",)"
          R"("deviceName":"old","password":"pw2","channel":3)") +
      "," + Row(R"("id":3,"deviceName":"no password","macAddress":")" + LongText(600) + R"(")");
  const int32_t id =
      Feed("getIpcPage", R"({"errorCode":0,"result":{"page":{"last":true,"number":4},"content":[)" + rows + "]}}");
  List<HvWRegionDevice_s> list;
  int32_t last = -9, number = -9, count = -9;
  // number comes from the page object, while count is the number of rows filed, since the reply
  // states no count of its own.
  ASSERT_EQ(cloud_->OnGetIpcPage(id, &list, &last, &number, &count), 0);
  EXPECT_EQ(number, 4);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(list.size(), 3);
  EXPECT_STREQ(list[0]->deviceName, "front");  // newDeviceName empty: deviceName
  EXPECT_STREQ(list[1]->deviceName, "renamed");
  EXPECT_STREQ(list[2]->password, "");  // missing password: empty, still 0
  EXPECT_STREQ(list[0]->password, "pw1");
  // The value sent is 4294967301, that is 2^32 + 5, which leaves 5.
  EXPECT_EQ(list[0]->capability, 5);  // the low 32 bits
  // A parentId of 0 in the reply stays 0, while a missing one becomes -1, so the two remain
  // distinct. A missing parentSiteId has a different default, 0.
  EXPECT_EQ(list[0]->parentId, 0);
  EXPECT_EQ(list[2]->parentId, -1);
  EXPECT_EQ(list[0]->parentSiteId, 0);
  EXPECT_EQ(list[1]->parentSiteId, 31);
  EXPECT_STREQ(list[1]->parentOnlineStatus, "OFFLINE");
  EXPECT_EQ(list[0]->packageStatus, 2);
  EXPECT_EQ(list[1]->packageStatus, -1);
  EXPECT_STREQ(list[0]->relay.url, "relay.example");
  EXPECT_EQ(list[0]->relay.port, 443);
  // The 600 characters sent are cut to 447.
  EXPECT_EQ(std::string(list[2]->macAddress), LongText(447));
  // The decoder is called once for each row, including the third, which lacks most members. The
  // index is the row's place in the content array, and the group and comm name are what the
  // decoder needs to find that row again.
  ASSERT_EQ(decoder.calls.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(decoder.calls[i].commId, id);
    EXPECT_EQ(decoder.calls[i].group, "content");
    EXPECT_EQ(decoder.calls[i].comm, "getIpcPage");
    EXPECT_EQ(decoder.calls[i].index, i);
    EXPECT_EQ(list[i]->msgPushEnabled, 1);
  }
  // Row 1, with parent 9 and channel 3, is passed as a channel. Row 0, where both are 0, is not.
  EXPECT_EQ(decoder.calls[1].isChannel, 1);
  EXPECT_EQ(decoder.calls[0].isChannel, 0);

  // A page without rows: the OR of the page reads.
  List<HvWRegionDevice_s> none;
  EXPECT_EQ(cloud_->OnGetIpcPage(Feed("getIpcPage", R"({"errorCode":0,"result":{"page":{"number":5}}})"), &none, &last,
                                 &number, &count),
            -1);
  // The failed read still writes the count. It was 3 after the first page, so a caller does not go
  // on with the old figure.
  EXPECT_EQ(count, 0);
}

TEST_F(CloudVmsOrgReaders, RowsWithoutADecoderFailLoudly) {
  List<HvWRegionDevice_s> list;
  int32_t count = 0;
  testsupport::LogCapture lines(6, 2);
  // No decoder has been set in this test. The two null arguments show that the page's last flag
  // and number are optional.
  EXPECT_EQ(cloud_->OnGetIpcPage(Feed("getIpcPage", R"({"errorCode":0,"result":{"content":[{"id":1}]}})"), &list,
                                 nullptr, nullptr, &count),
            -1);
  EXPECT_EQ(list.size(), 1);  // the plain fields are still read
  EXPECT_NE(lines.Text().find("No capability decoder"), std::string::npos);
}

TEST_F(CloudVmsOrgReaders, DeviceDetailsAndRegionRows) {
  RecordingDecoder decoder;
  cloud_->SetRowDecoder(&decoder);
  struct Case {
    const char* result;
    int want;
    int64_t siteId;
    int64_t id;
  };
  // The second result has a name and password but no siteId. The record is appended anyway with
  // siteId 0 and id -1, so a caller that gets -1 still finds an entry in its list.
  const Case cases[] = {
      {R"({"id":8,"deviceName":"gate","siteId":31,"url":"r","port":1,"ssl":false,"deviceUrl":true})", 0, 31, 8},
      {R"({"deviceName":"gate","password":"pw"})", -1, 0, -1},  // no siteId: appended, -1
  };
  for (const Case& c : cases) {
    List<HvWRegionDevice_s> list;
    EXPECT_EQ(cloud_->OnGetDeviceDetails(
                  Feed("getDeviceDetails", std::string(R"({"errorCode":0,"result":)") + c.result + "}"), &list),
              c.want)
        << c.result;
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->siteId, c.siteId);
    EXPECT_EQ(list[0]->id, c.id);
    EXPECT_STREQ(list[0]->deviceName, "gate");
  }
  // Both results reached the decoder, so a missing siteId does not end the read early.
  ASSERT_EQ(decoder.calls.size(), 2u);
  // The reply is a single object and not an array element, which the decoder is told by index -1
  // together with the group "result".
  EXPECT_EQ(decoder.calls[0].index, -1);
  EXPECT_EQ(decoder.calls[0].group, "result");

  // Holds the row members except parentId, so the two rows below differ in that one member only.
  const std::string full = R"("id":5,"devId":"d5","channel":1,"deviceName":"n","deviceModel":"m","deviceType":"IPC",)"
                           R"("firmwareVersion":"f","hardwareVersion":"h","macAddress":"aa","onlineStatus":"ONLINE",)"
                           R"("username":"admin","password":"pw")";
  List<HvWRegionDevice_s> rows;
  int32_t count = 0;
  EXPECT_EQ(cloud_->OnGetDeviceInRegion(
                Feed("deviceInRegion", "{\"errorCode\":0,\"result\":[{" + full + R"(,"parentId":2},{)" + full + "}]}"),
                &rows, &count),
            0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(rows[0]->username, "admin");
  EXPECT_EQ(rows[0]->parentId, 2);
  // The username was in the reply, so the empty text comes from the missing parentId. The password
  // is still read, and neither changes the return value of 0.
  EXPECT_STREQ(rows[1]->username, "");  // lacks parentId: no account
  EXPECT_STREQ(rows[1]->password, "pw");
}

TEST_F(CloudVmsOrgReaders, OrganisationsOfTheAccount) {
  const std::string result =
      R"({"vmsInfoList":[)"
      R"({"vmsId":"5c8f1a7e39b64d02a1e6c7f83b9d0e4a","vmsName":"HQ","vmsType":"cloud","timeZone":"UTC",)"
      R"("dst":{"enable":true,"offset":3600,"start":{"month":3,"serial":5,"day":0,"hour":2,"minute":"30"},)"
      R"("end":{"month":10}}},)"
      R"({"vmsId":7,"vmsName":")" +
      LongText(300) +
      R"(","vmsType":"Cloud","dst":{"enable":1}},)"
      R"({"vmsName":"none"}]})";
  List<HvWEnterprises_s> list;
  // Members of the wrong type or missing ones do not fail this read. Three organisations are sent
  // and three are filed, with defaults where a value could not be used.
  ASSERT_EQ(cloud_->OnGetUserVmsList(Feed("getUserVmsList", R"({"errorCode":0,"result":)" + result + "}"), &list), 0);
  ASSERT_EQ(list.size(), 3);
  // The flag is inverted: 0 means the type was exactly "cloud". The match depends on letter case,
  // and whatever does not match, including no type at all, is marked 1.
  EXPECT_EQ(list[0]->notCloud, 0);
  EXPECT_EQ(list[1]->notCloud, 1);  // differs only in letter case
  EXPECT_EQ(list[2]->notCloud, 1);  // no type
  EXPECT_EQ(list[0]->dstEnable, 1);
  EXPECT_EQ(list[0]->dstOffset, 3600);
  EXPECT_EQ(list[0]->dstStart.month, 3);
  EXPECT_EQ(list[0]->dstStart.minute, 0);  // a text is not a number
  EXPECT_EQ(list[0]->dstEnd.month, 10);
  EXPECT_STREQ(list[1]->vmsId, "");  // not a string
  EXPECT_EQ(list[1]->dstEnable, 0);  // not a boolean
  EXPECT_EQ(std::string(list[1]->vmsName), LongText(VMS_ENTERPRISE_TEXT_LEN - 1));

  List<HvWEnterprises_s> empty;
  // A null result is a failure, unlike an organisation with gaps inside a valid result.
  EXPECT_EQ(cloud_->OnGetUserVmsList(Feed("getUserVmsList", R"({"errorCode":0,"result":null})"), &empty), -1);
}

TEST_F(CloudVmsOrgReaders, LaunchStatus) {
  struct Case {
    const char* result;
    int32_t status, errorCode;
    const char* url;
  };
  // The status decides which other members are used. Status 2 takes the url only, and status 3
  // takes the url and failedCode. With status 1 the reply carries both, and they must be ignored.
  const Case cases[] = {
      {R"({"status":1,"failedCode":9,"vmsCloudUrl":"https://vms.example"})", 1, 0, "old"},  // neither read
      {R"({"status":2,"vmsCloudUrl":"https://vms.example"})", 2, 0, "https://vms.example"},
      {R"({"status":3,"failedCode":-41,"vmsCloudUrl":"https://f.example"})", 3, -41, "https://f.example"},
  };
  for (const Case& c : cases) {
    // The presets separate "reset" from "left alone": errorCode goes from 77 to 0 for statuses 1
    // and 2, while the url keeps "old" for status 1.
    int32_t status = -1, errorCode = 77;
    std::string url = "old";
    EXPECT_EQ(
        cloud_->OnGetLaunchStatus(Feed("getLaunchStatus", std::string(R"({"errorCode":0,"result":)") + c.result + "}"),
                                  &status, &errorCode, &url),
        0)
        << c.result;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(errorCode, c.errorCode);
    EXPECT_EQ(url, c.url);
  }
}

TEST_F(CloudVmsOrgReaders, UserSoftwareComponentsAndPlayingDevices) {
  VmsResultMessage_s result;
  std::string role = "old";
  // The result is a JSON text inside the reply, so roleName is found only after a second parse,
  // while the message comes from the outer reply.
  EXPECT_EQ(cloud_->OnGetCurrentUser(Feed("currentUser", R"({"errorCode":0,"message":"ok","result":)" +
                                                             Quoted(R"({"roleName":"ADMIN"})") + "}"),
                                     &result, &role, "acme"),
            0);
  EXPECT_EQ(role, "ADMIN");
  EXPECT_STREQ(result.message, "ok");

  List<SitePermission_s> perms;
  EXPECT_EQ(
      cloud_->OnGetPermissions(Feed("get-permissions", R"({"errorCode":0,"result":{"roleName":"R","roleId":"7"}})"),
                               &perms, "acme", 31),
      0);
  ASSERT_EQ(perms.size(), 1);
  EXPECT_STREQ(perms[0]->roleId, "7");
  EXPECT_EQ(cloud_->OnGetPermissions(Feed("get-permissions", R"({"errorCode":0,"result":{"roleName":"R"}})"), &perms,
                                     "acme", 31),
            -1);
  // The result without a roleId was not appended, so the list still holds just the first entry.
  EXPECT_EQ(perms.size(), 1);

  auto sw = std::make_unique<VmsLatestSoftware_s>();
  // The release note is longer than its field and is followed by more members, so the checks below
  // also show that cutting it leaves the downloadUrl intact.
  EXPECT_EQ(cloud_->OnGetLatestSoftwareVersion(
                Feed("getLatestSoftwareVersion",
                     R"({"errorCode":0,"result":{"latestSoftware":{"version":"2.1","versionCode":21,"releaseNote":")" +
                         LongText(20000) +
                         R"(","releaseDate":"2024-01-01","downloadUrl":"https://dl.example/c","fileSize":900},)"
                         R"("latestForceUpgradeSoftware":{"version":"1.9","versionCode":19}}})"),
                sw.get()),
            0);
  EXPECT_STREQ(sw->version, "2.1");
  // Comes from the second object, latestForceUpgradeSoftware, and is kept apart from the
  // versionCode 21 of the latest version.
  EXPECT_EQ(sw->forceVersionCode, 19);
  EXPECT_EQ(std::string(sw->releaseNote).size(), static_cast<size_t>(VMS_RELEASE_NOTE_LEN - 1));
  EXPECT_STREQ(sw->downloadUrl, "https://dl.example/c");

  List<ServerComponent_s> parts;
  // The comm name includes its query part. The reply is filed under that full name, so a shortened
  // name would not be the same key.
  EXPECT_EQ(
      cloud_->OnGetServerComponent(
          Feed("getServerComponent?isPersonal=true",
               R"({"errorCode":0,"result":)" +
                   Quoted(R"({"componentList":[{"name":"core","version":"3"},{"name":")" + LongText(400) + R"("}]})") +
                   "}"),
          &parts, "acme"),
      0);
  ASSERT_EQ(parts.size(), 2);
  // A component without a version is kept with an empty text and does not fail the read.
  EXPECT_STREQ(parts[1]->version, "");
  EXPECT_EQ(std::string(parts[1]->name), LongText(VMS_SOFTWARE_TEXT_LEN - 1));

  // A 20000-character result text: every entry read, no field overrun.
  std::string many = "[";
  for (int i = 0; i < 400; ++i)
    many += (i ? "," : "") + std::string(R"({"deviceId":)") + std::to_string(i) +
            R"(,"isDeleted":false,"permission":"VIEW"})";
  // Two special entries after the 400 regular ones: a deleted device that still has a permission,
  // and an entry with only an over-long permission.
  many += R"(,{"deviceId":1,"isDeleted":true,"permission":"ALL"},{"permission":")" + LongText(300) + R"("}])";
  // Makes sure the text really is longer than 16384 characters, so the test cannot lose its point
  // if the entries are shortened.
  ASSERT_GT(many.size(), 16384u);
  List<IPCPLAYINGDEVICEBASICINFO> playing;
  EXPECT_EQ(cloud_->OnGetBasicInfos(Feed("getBasicInfos", R"({"errorCode":0,"result":)" + Quoted(many) + "}"), &playing,
                                    "acme"),
            0);
  ASSERT_EQ(playing.size(), 402);
  EXPECT_STREQ(playing[399]->permission, "VIEW");
  EXPECT_STREQ(playing[400]->permission, "");  // deleted: no permission read
  // Without a deviceId the entry is kept as -1. Its permission is read as well, so a missing
  // isDeleted does not count as deleted.
  EXPECT_EQ(playing[401]->deviceId, -1);
  EXPECT_EQ(std::string(playing[401]->permission), LongText(VMS_NAME_LEN - 1));
}

TEST_F(CloudVmsOrgReaders, SiteDevicesRelayTempKeyAndForests) {
  List<HvWSiteDevice_s> devices;
  EXPECT_EQ(cloud_->OnGetSiteDeviceList(
                Feed("getSiteDeviceList",
                     R"({"errorCode":0,"result":)" +
                         Quoted(R"({"deviceList":[{"id":4,"onlineStatus":"ONLINE","channel":2,"capability":9},)"
                                R"({"onlineStatus":"online","siteId":"31"}]})") +
                         "}"),
                &devices),
            0);
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0]->online, 1);
  // "online" in lower case does not match, so the device counts as offline, as in the favorites
  // readers.
  EXPECT_EQ(devices[1]->online, 0);
  EXPECT_EQ(devices[1]->id, -1);
  EXPECT_EQ(devices[1]->siteId, -1);  // a numeric text is not a number

  RelayServerInfo_s relay;
  // The members that are present are stored even though the read returns -1 for the missing
  // deviceUrl. A caller has to check the return value and not whether the url is filled.
  EXPECT_EQ(cloud_->OnGetRelayServerUrl(
                Feed("getRelayServerUrl", R"({"errorCode":0,"result":{"url":"stun.example","port":3478,"ssl":false}})"),
                &relay),
            -1);  // deviceUrl missing
  EXPECT_STREQ(relay.url, "stun.example");
  EXPECT_EQ(relay.port, 3478);
  // A null target gives 0 here, while the root project reader returns -1 for a null list.
  EXPECT_EQ(cloud_->OnGetRelayServerUrl(1, nullptr), 0);

  std::string key;
  // The result is the key itself, a plain text that is not parsed as JSON.
  EXPECT_EQ(cloud_->OnGetTempkey(Feed("tempkey", R"({"errorCode":0,"result":"k-123"})"), &key), 0);
  EXPECT_EQ(key, "k-123");

  List<HvWVMSProjectForest_s> nodes;
  ForestDeviceMap cams;
  std::vector<ForestNvrEntry_s> nvrs;
  // The nested tree is flattened with a parent ahead of its child: node 1 comes first, then node 2
  // with parentId 1. Camera 20 is filed in the map under node 2, the node that holds it, and the
  // recorder goes into a list of its own.
  EXPECT_EQ(
      cloud_->OnGetProjectForest(
          Feed("get-forest",
               R"({"errorCode":0,"result":)" +
                   Quoted(R"({"subs":[{"id":1,"lvl":1,"nvrs":[{"id":5}],"subs":[{"id":2,"ipcs":[{"id":20}]}]}]})") +
                   "}"),
          &nodes, &cams, &nvrs),
      0);
  ASSERT_EQ(nodes.size(), 2);
  EXPECT_EQ(nodes[1]->parentId, 1);
  EXPECT_EQ(nvrs.size(), 1u);
  // operator[] would create an empty entry for a missing key, so a camera filed elsewhere shows up
  // as size 0.
  EXPECT_EQ(cams[2].size(), 1u);

  List<HvWVMSProjectForest_s> tree;
  // Here the result is a real object and not a quoted text as for the forest, though the nodes end
  // up in the same record type.
  EXPECT_EQ(cloud_->OnGetSiteDeviceTree(
                Feed("siteDeviceTree", R"({"errorCode":0,"result":{"subs":[{"id":3,"devNum":2}]}})"), &tree, &cams),
            0);
  ASSERT_EQ(tree.size(), 1);
  EXPECT_EQ(tree[0]->devNum, 2);
  // A null result is reported as a failure and not as an empty tree.
  EXPECT_EQ(cloud_->OnGetSiteDeviceTree(Feed("siteDeviceTree", R"({"errorCode":0,"result":null})"), &tree, &cams), -1);
}

}  // namespace
}  // namespace cloudtest
