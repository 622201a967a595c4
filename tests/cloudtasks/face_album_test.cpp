// The face album task against the real context: the active album from the
// business cloud (loopback), the album's comparison group from the device
// itself (the device stand-in), then both albums' visitor lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud_service_rig.h"
#include "devicemodel/device_list_context.h"
#include "device/device_standin.h"

namespace cloudtasks_test {
namespace face_album_test {

constexpr char kDev[] = "HV0A1B2C3D4E5F6071829304";
constexpr int64_t kDeviceId = 77;

class cloud_face_album : public CloudServiceRig {
 protected:
  void TearDown() override {
    CloudServiceRig::TearDown();
    device_.Stop();
  }
  // A camera of the local list served by the stand-in (no session needed).
  void AddLocalCamera() {
    ASSERT_EQ(device_.StartHttp(), 0);
    device_.SetRequireLogin(false);
    auto* d = new IPCDevice();
    d->SetDeviceId(kDeviceId);
    d->SetCloudDeviceId(kDev);
    d->SetType(DEVICE_TYPE_CAMERA);
    d->SetIP("127.0.0.1");
    d->SetHttpPort(device_.port());
    d->SetUsername("admin");
    d->SetPassword("admin123");
    d->SetCommSchema(ctx_.GetDevCommConfig());
    d->SetCommExecutor(ctx_.GetCommExecutor());
    // Address, port, login, schema and executor are all set before the connection object is
    // created, and the record joins the shared list only when it is complete.
    d->CreateComm(nullptr, 0);
    d->SetListState(1, 1);
    IPCDeviceListContext* list = ctx_.GetDeviceListContext();
    list->Lock();
    list->GetDeviceList()->add(d);
    list->Unlock();
  }
  // Copies the group while the list is locked, so the caller can read it without the lock. A
  // device that is not found gives a zeroed struct, whose confidence 0 matches neither 61 nor 72.
  HvWFaceGroupInfo_s KeptGroup() {
    HvWFaceGroupInfo_s out{};
    IPCDeviceListContext* list = ctx_.GetDeviceListContext();
    list->Lock();
    if (IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{kDeviceId, 1, -1}, 0)) out = *d->GetFaceGroupInfo();
    list->Unlock();
    return out;
  }

  standin::DeviceStandin device_;
};

TEST_F(cloud_face_album, TheActiveAlbumsGroupIsReadFromTheDeviceThenBothAlbums) {
  // The two sections hold different confidences, so the kept value alone shows which one was read:
  // 61 for the black group, 72 for the white one.
  struct Case {
    int active;
    const char* section;  // the group the device is asked for
    int confidence;
  } cases[] = {{1, "group_info_black_0", 61}, {0, "group_info_white", 72}};
  int active = 0;
  // The handler holds active by reference, so one running cloud changes its answer when the loop
  // sets the next case.
  StartCloud([&active](const std::string& method, const QJsonObject&) {
    if (method == "getComparisonType") return CsOk(R"("activeComparisonType":)" + std::to_string(active));
    if (method == "getVisitorListOfComparisonByPage") return CsOk(R"("nextSequenceId":"0","visitorList":[])");
    return ClosingReply(R"({"error_code":-1})");
  });
  AddLocalCamera();
  device_.SetValue("face_group", "group_info_black_0", "group_name", "black");
  device_.SetValue("face_group", "group_info_black_0", "confidence", "61");
  device_.SetValue("face_group", "group_info_white", "group_name", "white");
  device_.SetValue("face_group", "group_info_white", "confidence", "72");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    active = c.active;
    // The device's request log is emptied for each case, but the cloud's log keeps growing. The
    // album checks therefore count from albums_before: in the second case it is 2, and the new
    // requests are at indexes 2 and 3.
    device_.ClearRequests();
    const size_t albums_before = Sent("getVisitorListOfComparisonByPage").size();
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudGetCloudFaceAlbumComparisonInfo(&id, kDev, IPCDeviceKey{kDeviceId, 1, -1}), 0);
    EXPECT_EQ(Result(id).code, 0);
    store_->Lock();
    EXPECT_EQ(store_->GetVisitAlarmConfig()->comparisonType, c.active);
    store_->Unlock();
    const std::vector<standin::DeviceRequest> asked = device_.Requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find(c.section), std::string::npos) << asked[0].body;
    EXPECT_EQ(KeptGroup().confidence, c.confidence);
    const std::vector<QJsonObject> albums = Sent("getVisitorListOfComparisonByPage");
    ASSERT_EQ(albums.size(), albums_before + 2);
    // Both lists are fetched in a fixed order, album 1 and then album 0, whichever of them is
    // active.
    EXPECT_EQ(albums[albums_before]["comparisonType"].toVariant().toInt(), 1);  // an enumeration: a text on the wire
    EXPECT_EQ(albums[albums_before + 1]["comparisonType"].toString(), "0");
    EXPECT_EQ(albums[albums_before]["channelId"].toInt(), 0);  // the key's channel -1 goes out as 0
  }
}

TEST_F(cloud_face_album, WithoutTheDeviceOnlyTheCloudIsAsked) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method == "getComparisonType") return CsOk(R"("activeComparisonType":1)");
    return ClosingReply(R"({"error_code":-1})");
  });
  int32_t id = 0;
  // No camera was added, so key 999 finds no device. The task still succeeds after the single
  // cloud request, and without a device no visitor lists are fetched.
  ASSERT_EQ(ctx_.CloudGetCloudFaceAlbumComparisonInfo(&id, kDev, IPCDeviceKey{999, 1, 2}), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(SentCount(), 1u);
  EXPECT_EQ(Sent("getComparisonType").front()["channelId"].toInt(), 2);
  // A device id of 65 characters is refused by the call itself, which returns -1, so there is no
  // result to wait for.
  EXPECT_EQ(ctx_.CloudGetCloudFaceAlbumComparisonInfo(&id, std::string(65, 'x').c_str(), IPCDeviceKey{999, 1, 2}), -1);
}

TEST_F(cloud_face_album, TheCloudAsAlarmSourceRunsTheAlbumTaskAfterTheDeviceTookIt) {
  int comparison_fails = 0;
  StartCloud([&comparison_fails](const std::string& method, const QJsonObject&) {
    if (method == "getComparisonType") {
      return comparison_fails ? ClosingReply(R"({"error_code":-1})") : CsOk(R"("activeComparisonType":0)");
    }
    if (method == "getVisitorListOfComparisonByPage") return CsOk(R"("nextSequenceId":"0","visitorList":[])");
    return ClosingReply(R"({"error_code":-1})");
  });
  AddLocalCamera();
  device_.SetValue("face_group", "group_info_white", "group_name", "white");
  device_.SetValue("face_group", "group_info_white", "confidence", "72");
  const IPCDeviceKey key{kDeviceId, 1, -1};
  int32_t id = 0;
  ASSERT_EQ(ctx_.DevSetFaceComparisonAlarmSource(&id, &key, 1), 0);
  EXPECT_EQ(Result(id).code, 0);
  // The device took the source, then the album task asked the device for the active album's group.
  const std::vector<standin::DeviceRequest> asked = device_.Requests();
  // The order matters: the first request carries the new alarm source, and only the second reads
  // the group that the album task needs.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].body.find("\"alarm_source\":\"cloud\""), std::string::npos) << asked[0].body;
  EXPECT_NE(asked[1].body.find("group_info_white"), std::string::npos) << asked[1].body;
  EXPECT_EQ(KeptGroup().confidence, 72);
  EXPECT_EQ(Sent("getVisitorListOfComparisonByPage").size(), 2u);
  IPCDeviceListContext* list = ctx_.GetDeviceListContext();
  list->Lock();
  EXPECT_EQ(list->FindDeviceById(nullptr, key, 0)->GetSwitchStatusInfo()->face_comparison_alarm_source, 1);
  list->Unlock();
  // The album task's failure is the task's.
  comparison_fails = 1;
  ASSERT_EQ(ctx_.DevSetFaceComparisonAlarmSource(&id, &key, 1), 0);
  EXPECT_NE(Result(id).code, 0);
}

}  // namespace face_album_test
}  // namespace cloudtasks_test
