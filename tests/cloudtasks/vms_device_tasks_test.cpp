// The VMS device tasks in a real context against the loopback cloud: device
// rows become device records (base fields, ModuleSpec, channels, connection
// data) and are merged into the device list, a page or region replaces what
// the site or project held, and the light site list is replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudtasks_fixture.h"
#include "devicemodel/device_list_context.h"
#include "support/log_capture.h"

namespace cloudtasks_test {
namespace vms_device_test {

// A JSON text as the value of a JSON string member.
std::string Quoted(const std::string& text) {
  // Escapes just quotes and backslashes, so {"a":1} comes out as "{\"a\":1}". Control characters
  // such as a line break pass through unchanged and would make the reply invalid JSON, so the text
  // given here must hold none.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One device row: the plain members, then capability members as the cloud
// sends them (JSON texts).
struct Row {
  int64_t id = 900;
  // Zero or less means the device has no parent: Json() then leaves out both parent members.
  int64_t parent = -1;
  int32_t channel = 0;
  std::string type = "VOROZ.IPCAM";
  std::string name = "front";
  std::string mac = "AA-BB-CC-00-00-01";
  std::string maker = "Halvern";
  // The relay version in this spec matters: without that list the record takes default values
  // instead of the row's own, as device 902 shows further down.
  std::string module_spec = R"({"relay_support_versions":["1.2"],"change_password":0})";
  int32_t device_url = 1;
  std::string Json() const {
    // The row id also yields the cloud device id: id 910 is sent as devId "cid-910", which the
    // merge tests read back. The site is fixed at 55, whatever site or project the request names.
    std::string j = "{\"id\":" + std::to_string(id) + ",\"siteId\":55,\"devId\":\"cid-" + std::to_string(id) + "\"";
    if (parent > 0) j += ",\"parentId\":" + std::to_string(parent) + ",\"parentOnlineStatus\":\"ONLINE\"";
    j += ",\"channel\":" + std::to_string(channel) + ",\"deviceName\":\"" + name + "\",\"deviceType\":\"" + type +
         "\",\"macAddress\":\"" + mac + "\",\"onlineStatus\":\"ONLINE\",\"password\":\"pw\"" +
         ",\"url\":\"10.0.0.5\",\"port\":8443,\"ssl\":1,\"deviceUrl\":" + std::to_string(device_url) +
         ",\"device_info\":" + Quoted(R"({"basic_info":{"manufacturer_name":")" + maker + R"(","sw_version":"2.0"}})") +
         ",\"module_spec\":" + Quoted(module_spec) + "}";
    return j;
  }
};

std::string Details(const Row& r) { return R"({"errorCode":0,"result":)" + r.Json() + "}"; }

// Rows sit under result.content here, with the page number beside them, while a region reply holds
// its rows straight in result.
std::string Page(const std::vector<Row>& rows, int number) {
  std::string content;
  for (const Row& r : rows) content += (content.empty() ? "" : ",") + r.Json();
  return R"({"errorCode":0,"result":{"page":{"last":true,"number":)" + std::to_string(number) + R"(},"content":[)" +
         content + "]}}";
}

class VmsDevices : public Rig {
 protected:
  void Start(const std::vector<standin::LoopbackCase>& cases) {
    StartContext(cases);
    OpenSession(&ctx_);
  }
  // The task's result on internal-appout (code -999 when none came).
  HVMESSAGE Internal(int32_t id) {
    HVMESSAGE m{};
    m.code = -999;
    // The return value of the wait is not looked at. If no message arrives, m keeps -999 and the
    // caller's check of the code fails.
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx_.GetAppOutQueue(1));
    return m;
  }
  IPCDeviceListContext* List() { return ctx_.GetDeviceListContext(); }
  // A listed device of the site, tagged with the page, in list kind 0.
  IPCDevice* AddListed(int64_t id, int64_t site, int32_t page, const char* cloud_id, int32_t kind = 0) {
    // The same pointer goes into the list and back to the caller, so a test can tell by its
    // address whether a reply updated this record or made another. Page 0 stands for a device that
    // carries no page tag.
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetListState(1, kind);
    d->SetVmsSiteId(site);
    d->SetVmsPage(page);
    d->SetCloudDeviceId(cloud_id);
    d->SetAlias("old");
    List()->Lock();
    List()->GetDeviceList()->add(d);
    List()->Unlock();
    return d;
  }
  int32_t Count() {
    List()->Lock();
    const int32_t n = List()->GetDeviceList()->count();
    List()->Unlock();
    return n;
  }
  // Runs fn on the listed device of the id under the list lock (null when gone).
  template <class Fn>
  void With(int64_t id, Fn fn) {
    // The list lock is held for the whole of fn, so fn should do no more than read the device. An
    // ASSERT inside fn returns from fn alone: the unlock below still runs, and the test carries on
    // after With().
    List()->Lock();
    fn(List()->FindDeviceById(nullptr, IPCDeviceKey{id, kDeviceListKindAny, -1}, 1));
    List()->Unlock();
  }
  std::string CloudIdOf(int64_t id) {
    // Keeps a removed device apart from one that is still listed but whose cloud id was emptied,
    // which reads as "".
    std::string out = "<gone>";
    With(id, [&](IPCDevice* d) {
      if (d != nullptr) out = d->GetCloudDeviceId();
    });
    return out;
  }
};

// Device 900 is already listed under kind 1, so its reply must fill that same record and the count
// stays 1. Device 901 is unknown, and its reply raises the count to 2.
TEST_F(VmsDevices, ByIdUpdatesAKnownDeviceInPlaceAndAppendsAnUnknownOne) {
  Row known;
  Row unknown;
  unknown.id = 901;
  unknown.mac = "AA-BB-CC-00-00-02";
  Start({Reply(Details(known)), Reply(Details(unknown))});
  IPCDevice* listed = AddListed(900, 55, 0, "", 1);  // known in the local list only
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_INFO);
  struct Case {
    int64_t id;
    int32_t count;
  } cases[] = {{900, 1}, {901, 2}};
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsGetDeviceById(&id, kVms, c.id), 0);
    HVMESSAGE m = Internal(id);
    EXPECT_EQ(m.code, 0) << c.id;
    EXPECT_EQ(m.extra, c.id);
    EXPECT_EQ(Count(), c.count) << c.id;
    With(c.id, [&](IPCDevice* d) {
      ASSERT_NE(d, nullptr);
      EXPECT_STREQ(d->GetAlias(), "front");
      EXPECT_STREQ(d->GetFirmwareVersion(), "2.0");
      EXPECT_STREQ(d->GetPassword(), "pw");
      EXPECT_EQ(d->GetVmsSiteId(), 55);
      EXPECT_STREQ(d->GetVmsId(), kVms);
      EXPECT_EQ(d->IsOnlineInList(0), 1);
    });
  }
  const std::string logged = log.Text();
  for (const Case& c : cases) {
    // The line is expected for 900 as well: it was listed under kind 1 only, so it is new to the
    // cloud list, kind 0, even though its record already existed.
    const std::string line = "getDeviceList add new device | dev id = " + std::to_string(c.id);
    EXPECT_NE(logged.find(line), std::string::npos) << c.id;
  }
  With(900, [&](IPCDevice* d) {
    EXPECT_EQ(d, listed);
    EXPECT_EQ(d->IsOnlineInList(1), 1);  // its local membership stays
  });
  EXPECT_EQ(BodyOf(cloud_.Requests().front()), R"({"deviceId":900})");
}

// The reply succeeds and has a result, but that result carries no device id. The task must report
// this as a missing device and not as a success with an empty record.
TEST_F(VmsDevices, AReplyWithoutADeviceEndsAtOnceWithNoDevice) {
  Start({Reply(R"({"errorCode":0,"result":{"siteId":55}})")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsGetDeviceById(&id, kVms, 900), 0);
  EXPECT_EQ(Internal(id).code, HV_RESULT_NO_DEVICE);
  EXPECT_EQ(cloud_.Requests().size(), 1u);  // not asked again
  EXPECT_EQ(Count(), 0);
}

// A maker passes when its name is empty or contains the expected word in any letter case, at any
// place. The refused row comes first, while the list is still empty, so a count of 0 proves it was
// not added. The later rows share id 900 and update one record, so the count stays 1.
TEST_F(VmsDevices, AnotherMakersDeviceIsRefusedAndNotListed) {
  struct Case {
    const char* maker;
    int32_t code;
    int32_t count;
  } cases[] = {{"acme", HV_RESULT_FAILED, 0}, {"", 0, 1}, {"HALVERN Vision", 0, 1}, {"by halVern", 0, 1}};
  std::vector<standin::LoopbackCase> replies;
  for (const Case& c : cases) {
    Row r;
    r.maker = c.maker;
    replies.push_back(Reply(Details(r)));
  }
  Start(replies);
  for (const Case& c : cases) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsGetDeviceById(&id, kVms, 900), 0);
    EXPECT_EQ(Internal(id).code, c.code) << c.maker;
    EXPECT_EQ(Count(), c.count) << c.maker;
  }
}

TEST_F(VmsDevices, RowsBecomeRecordsWithChannelsSpecsAndConnections) {
  Row on_recorder;  // a camera on channel 3 of recorder 5
  on_recorder.parent = 5;
  on_recorder.channel = 3;
  on_recorder.name = "yard";
  // Copied after the parent and channel were set, so this row is also on channel 3 of recorder 5
  // and differs in its id and spec.
  Row bare = on_recorder;  // the same without relay versions
  bare.id = 902;
  bare.module_spec = R"({"change_password":0})";
  Row relayed;
  relayed.id = 903;
  relayed.device_url = 0;
  Start({Reply(Details(on_recorder)), Reply(Details(bare)), Reply(Details(relayed))});
  for (int64_t device : {900, 902, 903}) {
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsGetDeviceById(&id, kVms, device), 0);
    ASSERT_EQ(Internal(id).code, 0) << device;
  }
  With(900, [](IPCDevice* d) {
    ASSERT_NE(d, nullptr);
    // The channel list must reach the row's channel number, counted from 0: channel 3 needs 3 + 1
    // = 4 entries. Device 903 has channel 0 and gets 1.
    EXPECT_EQ(d->GetDeviceModuleSpec()->max_channels, 4);
    ASSERT_EQ(d->GetChannelList()->count(), 4);
    IPCChannel* c = d->GetChannelList()->get(3);
    // The camera is found at index 3, its place on the recorder, but its channel id is 0. The
    // display name follows that id and not the index, hence "Channel 1-yard".
    EXPECT_EQ(c->GetChannelId(), 0);
    EXPECT_EQ(c->IsEnabled(), 1);
    EXPECT_EQ(c->IsOnline(), 1);
    EXPECT_STREQ(c->GetAlias(), "yard");
    EXPECT_STREQ(c->GetDisplayName(), "Channel 1-yard");
    EXPECT_EQ(d->GetModuleSpecUnavailable(), 0);
    EXPECT_EQ(d->GetParentDeviceId(), 5);
    EXPECT_EQ(d->GetParentOnline(), 1);
    EXPECT_EQ(d->GetConnectMode(), 0);
    EXPECT_STREQ(d->GetIP(), "10.0.0.5");
    EXPECT_EQ(d->GetHttpPort(), 8443);
  });
  With(902, [](IPCDevice* d) {
    ASSERT_NE(d, nullptr);
    const ModuleSpec* m = d->GetDeviceModuleSpec();
    EXPECT_EQ(d->GetModuleSpecUnavailable(), 1);
    // The row itself says 0 here. The 1 shows that a spec without relay versions is replaced by
    // the defaults as a whole, not just completed with the missing lists.
    EXPECT_EQ(m->change_password, 1);
    EXPECT_EQ(m->preview, 7);
    EXPECT_EQ(m->playback, 7);
    EXPECT_STREQ(m->streaming_support_versions[0], "1.0");
    EXPECT_STREQ(m->relay_support_versions[0], "1.3");
    EXPECT_STREQ(m->p2p_support_versions[0], "1.1");
    EXPECT_EQ(m->relay_version_count, 1);
  });
  With(903, [](IPCDevice* d) {
    ASSERT_NE(d, nullptr);
    // With deviceUrl 0 the row's address is a relay: host and port go into both relay URLs, and
    // the direct IP stays empty. With deviceUrl 1, as on device 900, the same address fills IP and
    // port and the mode is 0.
    EXPECT_EQ(d->GetConnectMode(), 1);
    EXPECT_STREQ(d->GetRelayHttpUrl(), "http://10.0.0.5:8443");
    EXPECT_STREQ(d->GetRelayHttpsUrl(), "https://10.0.0.5:8443");
    EXPECT_STREQ(d->GetIP(), "");
    EXPECT_EQ(d->GetDeviceModuleSpec()->max_channels, 1);
  });
}

TEST_F(VmsDevices, APageReplacesTheCloudIdsOfItsSite) {
  Row a;
  a.id = 910;
  Row nomac;
  nomac.id = 911;
  nomac.mac = "";
  Start({Reply(Page({a, nomac}, 2))});
  AddListed(1, 55, 1, "c1");  // page 1 of the site
  AddListed(2, 55, 2, "c2");  // page 2 of the site
  AddListed(3, 66, 2, "c3");  // another site
  int32_t id = 0;
  // Page 2 clears only the devices of the site tagged with page 2.
  ASSERT_EQ(ctx_.VmsDevicePassthrough(&id, kVms, 55, 2), 0);
  EXPECT_EQ(Internal(id).code, 0);
  EXPECT_EQ(CloudIdOf(1), "c1");
  // Device 2 is emptied of its cloud id but stays in the list; a removed device would give
  // "<gone>".
  EXPECT_EQ(CloudIdOf(2), "");
  EXPECT_EQ(CloudIdOf(3), "c3");
  EXPECT_EQ(CloudIdOf(911), "<gone>");  // no MAC: skipped
  With(910, [](IPCDevice* d) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVmsPage(), 2);
    EXPECT_STREQ(d->GetCloudDeviceId(), "cid-910");
  });
  const QJsonObject body = CloudBody(cloud_.Requests().front());
  EXPECT_EQ(body["query"].toObject()["siteId"].toInt(), 55);
  EXPECT_EQ(body["page"].toObject()["size"].toInt(), 10);
  EXPECT_EQ(body["page"].toObject()["number"].toInt(), 2);
}

TEST_F(VmsDevices, PageZeroClearsEveryPageOfTheSiteAndATagOnlyItsOwn) {
  Row a;
  a.id = 910;
  Start({Reply(Page({a}, 0)), Reply(Page({a}, 2))});
  // Both rounds start from the same two devices. Page 0 empties the cloud ids of both, while page
  // 2 leaves device 1 alone because it is tagged with page 1.
  struct Case {
    int32_t page;
    const char* kept1;
    const char* kept2;
  } cases[] = {{0, "", ""}, {2, "c1", ""}};
  for (const Case& c : cases) {
    AddListed(1, 55, 1, "c1");
    AddListed(2, 55, 2, "c2");
    int32_t id = 0;
    ASSERT_EQ(ctx_.VmsDevicePassthrough(&id, kVms, 55, c.page), 0);
    EXPECT_EQ(Internal(id).code, 0) << c.page;
    EXPECT_EQ(CloudIdOf(1), c.kept1) << c.page;
    EXPECT_EQ(CloudIdOf(2), c.kept2) << c.page;
    // Removes devices 1 and 2 and the merged 910, which all belong to site 55, so the next round
    // does not list the same ids twice.
    List()->Lock();
    List()->RemoveSiteDevices(55);
    List()->Unlock();
  }
}

// With 20 rows the replacing step is left out too: device 1 belongs to the site asked for, yet
// keeps its cloud id. The task still has to report code 0, or its caller would wait for nothing.
TEST_F(VmsDevices, TwentyRowsOrMoreAreNotMergedAndTheTaskStillEnds) {
  std::vector<Row> rows;
  for (int i = 0; i < 20; ++i) {
    Row r;
    r.id = 1000 + i;
    rows.push_back(r);
  }
  std::string region;
  for (const Row& r : rows) region += (region.empty() ? "" : ",") + r.Json();
  Start({Reply(Page(rows, 0)), Reply(R"({"errorCode":0,"result":[)" + region + "]}")});
  AddListed(1, 55, 1, "c1");
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsDevicePassthrough(&id, kVms, 55, 0), 0);
  EXPECT_EQ(Internal(id).code, 0);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(CloudIdOf(1), "c1");
  ASSERT_EQ(ctx_.VmsGetDevicesInRegion(&id, kVms, 55, 7), 0);
  EXPECT_EQ(Internal(id).code, 0);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(cloud_.Requests().size(), 2u);  // each asked once
}

// The list starts with 303 + 1 = 304 cloud devices. Removing device 5000 of project 44 leaves 303,
// so the first of the three new rows fits and brings the count back to 304. Rows 2001 and 2002
// find the list full and are dropped.
TEST_F(VmsDevices, ARegionReplacesItsProjectsDevicesUpTo304CloudDevices) {
  std::string region;
  for (int i = 0; i < 3; ++i) {
    Row r;
    r.id = 2000 + i;
    region += (region.empty() ? "" : ",") + r.Json();
  }
  Start({Reply(R"({"errorCode":0,"result":[)" + region + "]}")});
  // These take ids 10 to 312, clear of 5000 and of the new ids from 2000 on, so no row of the
  // reply can match one of them.
  for (int64_t i = 0; i < 303; ++i) AddListed(10 + i, 66, 0, "x");  // other projects
  AddListed(5000, 44, 0, "old");                                    // this project: replaced
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsGetDevicesInRegion(&id, kVms, 44, 7), 0);
  EXPECT_EQ(Internal(id).code, 0);
  EXPECT_EQ(CloudIdOf(5000), "<gone>");
  EXPECT_EQ(CloudIdOf(2000), "cid-2000");
  EXPECT_EQ(CloudIdOf(2001), "<gone>");
  List()->Lock();
  EXPECT_EQ(List()->CountDevices(0), 304);
  List()->Unlock();
  const QJsonObject body = CloudBody(cloud_.Requests().front());
  EXPECT_EQ(body["regionId"].toInt(), 7);
  EXPECT_EQ(body["projectId"].toInt(), 44);
}

TEST_F(VmsDevices, TheSiteListIsReplacedAndEmptiedByAnUnreadableReply) {
  const std::string rows =
      R"({"deviceList":[{"id":1,"deviceName":"a","channelName":"c","onlineStatus":"ONLINE","siteId":55,)"
      R"("parentId":3,"capability":9,"channel":2},{"id":2,"deviceName":"b","onlineStatus":"offline"}]})";
  // The first reply carries its list as a JSON text inside a string. The second has no result at
  // all: the task must fail and also empty the list, so that rows of an earlier site do not stay
  // behind.
  Start({Reply(R"({"errorCode":0,"result":)" + Quoted(rows) + "}"), Reply(R"({"errorCode":0})")});
  int32_t id = 0;
  ASSERT_EQ(ctx_.VmsGetDevicesInSite(&id, kVms, 55, {"IPC", "NVR"}), 0);
  EXPECT_EQ(Internal(id).code, 0);
  IPCSITEDEVICELIST copy;
  List()->Lock();
  List()->CopySiteDevices(&copy);
  List()->Unlock();
  ASSERT_EQ(copy.count(), 2);
  EXPECT_EQ(copy.get(0)->online, 1);
  EXPECT_EQ(copy.get(0)->parentId, 3);
  EXPECT_EQ(copy.get(0)->capability, 9);
  EXPECT_EQ(copy.get(0)->channel, 2);
  EXPECT_STREQ(copy.get(0)->channelName, "c");
  // The second row has a status other than "ONLINE", which counts as offline, and no parentId,
  // which becomes -1 and not 0.
  EXPECT_EQ(copy.get(1)->online, 0);
  EXPECT_EQ(copy.get(1)->parentId, -1);
  EXPECT_EQ(BodyOf(cloud_.Requests().front()), R"({"deviceTypes":["IPC","NVR"]})");
  ASSERT_EQ(ctx_.VmsGetDevicesInSite(&id, kVms, 55, {}), 0);
  EXPECT_EQ(Internal(id).code, HV_RESULT_FAILED);
  IPCSITEDEVICELIST after;
  List()->Lock();
  EXPECT_EQ(List()->CopySiteDevices(&after), 0);
  List()->Unlock();
}

}  // namespace vms_device_test
}  // namespace cloudtasks_test
