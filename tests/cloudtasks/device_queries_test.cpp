// The per-device cloud queries against the loopback cloud: batches of 20 for
// cloud-storage support and offline times, each answer stored on the device
// its reply names, and device codes asked only for cameras that lack one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "share_rig.h"

namespace cloudtasks_test {
namespace {

// Each test starts the loopback cloud with an answer function, fills the context's device list,
// starts a query and waits for its result. It then checks both ends: the parameters that reached
// the cloud and the values left on the device records. WithDevice is how the tests reach a record,
// with the list locked for as long as the callback runs.
class DeviceQueries : public ShareRig {
 protected:
  template <class F>
  void WithDevice(int64_t id, F f) {
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{id, 0, -1}, 1);
    ASSERT_NE(d, nullptr);
    f(d);
    list->Unlock();
  }
};

// Answers every asked id: storage supported with an empty version for ids
// ending in "0", "2.1" otherwise; offline times in reverse order of the ask.
std::string QueryAnswer(const std::string& method, const QJsonObject& params) {
  const QJsonArray ids = params.value("deviceIdList").toArray();
  std::string list;
  if (method == "checkStorageSupport") {
    for (const auto& v : ids) {
      const std::string id = v.toString().toStdString();
      // The dash and the dot pin the whole number: "-0." is found in the id made from q-0 but not
      // in those from q-10 or q-40, so one of the 45 devices gets the empty version.
      const std::string version = id.find("-0.") != std::string::npos ? "" : "2.1";
      if (!list.empty()) list += ",";
      list += R"({"errorCode":0,"deviceId":")" + id + R"(","isSupport":1,"storageVersion":")" + version +
              R"(","reportTime":"5"})";
    }
    return OkWith(R"("statusList":[)" + list + "]");
  }
  if (method == "getLastOfflineTimeByDeviceList") {
    // Pairing answers by position would fail here: if a batch asks q-40 to q-44, the reply starts
    // with q-44, and q-41 would receive the time meant for q-43.
    for (int i = ids.size() - 1; i >= 0; --i) {
      const std::string id = ids[i].toString().toStdString();
      if (!list.empty()) list += ",";
      // The time is "t" plus the id up to its first dot, so a stored "tq-41" shows which device
      // the answer was made for.
      list += R"({"error_code":0,"deviceId":")" + id + R"(","offlineTime":"t)" + id.substr(0, id.find('.')) + R"("})";
    }
    return OkWith(R"("offlineTimeList":[)" + list + "]");
  }
  return OkWith("");
}

TEST_F(DeviceQueries, OfflineDevicesAreAskedTwentyAtATimeAndAnswersGoToTheNamedDevice) {
  StartShares(QueryAnswer);
  // Numbers and cloud ids run in step, 300 with q-0 up to 344 with q-44, so device 341 below is
  // q-41. The 45 devices split into batches of 20, 20 and 5.
  for (int i = 0; i < 45; ++i) AddCloudDevice(300 + i, Cid("q-" + std::to_string(i)));
  AddCloudDevice(399, Cid("online"), DEVICE_TYPE_CAMERA, 1);  // online: never asked
  int32_t id = 0;
  ASSERT_EQ(Ctx().CheckCloudStorage(&id, 0), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  ASSERT_EQ(Ctx().GetDeviceOfflineTime(&id), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  for (const char* method : {"checkStorageSupport", "getLastOfflineTimeByDeviceList"}) {
    const auto sent = Params(method);
    // This has to stop the test on a mismatch, because the next lines index three requests.
    ASSERT_EQ(sent.size(), 3u) << method;
    EXPECT_EQ(sent[0].value("deviceIdList").toArray().size(), 20);
    EXPECT_EQ(sent[1].value("deviceIdList").toArray().size(), 20);
    EXPECT_EQ(sent[2].value("deviceIdList").toArray().size(), 5);
  }
  WithDevice(300, [](IPCDevice* d) {
    EXPECT_STREQ(d->GetModuleSpec(-1)->cloud_storage_version, "1.0");  // supported, no version given
    EXPECT_STREQ(d->GetOfflineTime(), "tq-0");
  });
  WithDevice(341, [](IPCDevice* d) {
    EXPECT_STREQ(d->GetModuleSpec(-1)->cloud_storage_version, "2.1");
    EXPECT_STREQ(d->GetOfflineTime(), "tq-41");  // the reply's order was reversed
  });
  WithDevice(399, [](IPCDevice* d) { EXPECT_STREQ(d->GetOfflineTime(), ""); });
}

TEST_F(DeviceQueries, OnlyCamerasWithoutADeviceCodeAreAskedForOne) {
  StartShares([](const std::string& method, const QJsonObject& params) {
    if (method != "getQRCodeByDeviceId") return OkWith("");
    const std::string id = params.value("deviceId").toString().toStdString();
    return OkWith(R"("qrCode":")" + std::string(id == Cid("cam-a") ? "ABCDEFGHIJKLMNOPQ" : "ABCDEFGHIJKLMNOP") +
                  R"(")");
  });
  AddCloudDevice(1, Cid("cam-a"));
  AddCloudDevice(2, Cid("cam-b"));
  // The recorder has no code either, so it is left out because of its type, while cam-a and cam-b
  // differ from device 4 only in lacking a code.
  AddCloudDevice(3, Cid("nvr"), DEVICE_TYPE_RECORDER);
  AddCloudDevice(4, Cid("coded"));
  WithDevice(4, [](IPCDevice* d) { d->SetQRCode("HV1ZZZZZZZZZZZZZZZZZ000"); });
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetQrcodeForAllDevice(&id), 0);
  EXPECT_EQ(InternalResult(id).code, 0);
  std::vector<std::string> asked;
  for (const QJsonObject& p : Params("getQRCodeByDeviceId"))
    asked.push_back(p.value("deviceId").toString().toStdString());
  // Sorting makes the check independent of the order in which the cameras were asked.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, std::vector<std::string>({Cid("cam-a"), Cid("cam-b")}));
  // The stored code is "HV1", the cloud's text and zeros up to 23 characters: 3 + 17 + 3 for
  // cam-a, and 3 + 16 + 4 for cam-b, whose text is one letter shorter.
  WithDevice(1, [](IPCDevice* d) { EXPECT_STREQ(d->GetQRCode(), "HV1ABCDEFGHIJKLMNOPQ000"); });
  WithDevice(2, [](IPCDevice* d) { EXPECT_STREQ(d->GetQRCode(), "HV1ABCDEFGHIJKLMNOP0000"); });
  WithDevice(4, [](IPCDevice* d) { EXPECT_STREQ(d->GetQRCode(), "HV1ZZZZZZZZZZZZZZZZZ000"); });
  // The full padded form is class 1, a 256-character text is class 2, and a short text is -1 even
  // though it begins with "HV1".
  EXPECT_EQ(IPCAppContext::ClassifyDeviceCode("HV1ZZZZZZZZZZZZZZZZZ000"), 1);
  EXPECT_EQ(IPCAppContext::ClassifyDeviceCode(std::string(256, 'x').c_str()), 2);
  EXPECT_EQ(IPCAppContext::ClassifyDeviceCode("HV1short"), -1);
}

}  // namespace
}  // namespace cloudtasks_test
