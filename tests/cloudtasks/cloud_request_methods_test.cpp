// The context's cloud account, group and cloud-device request methods under
// their public names, in a started context: each row calls one method and
// checks the request its task sent (object, name, keys) and the queue its
// result came to; bad input is refused before any task exists.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <functional>
#include <string>
#include <vector>

#include "cloud_groups_fixture.h"
#include "cloudapi/device_group_records.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace {

// Chooses the loopback server whose recorded requests a row is checked against.
enum class Peer { kCloud, kDm };

// A hardware id as the cloud's schema takes it: 32 characters.
constexpr char kHwId[] = "0123456789abcdef0123456789abcdef";

// One table row: a call, the request it must cause and the queue its result must reach. A new
// request method is covered by adding a row.
struct Row {
  const char* what;
  // Gets the context and the place for the task id; the loop needs that id to wait for the
  // matching result.
  std::function<int(IPCAppContext&, int32_t*)> call;
  Peer peer;
  const char* method;
  // Values are compared as JSON strings, and a number or boolean reads as an empty string there. A
  // key with such a value therefore needs null here, which checks presence alone.
  std::vector<std::pair<const char*, const char*>> keys;  // key and value; null value: present
  std::vector<const char*> absent;
  // 0 stands for appout and 1 for internal-appout.
  int internal;  // the queue the result comes to
};

// The three switches get different texts, 1, 01 and 001, so a value sent under the wrong key shows
// up in a comparison.
HvWDeviceGroupMember_s Member(const std::string& tag, const char* bitmap, const char* group = "") {
  HvWDeviceGroupMember_s r;
  str_copy_field(r.deviceId, Cid(tag).c_str());
  str_copy_field(r.channelBitmap, bitmap);
  str_copy_field(r.deviceGroupId, group);
  str_copy_field(r.alarmSwitch, "1");
  str_copy_field(r.cameraAlarmSwitch, "01");
  str_copy_field(r.videoBlockSwitch, "001");
  return r;
}

class CloudRequestMethods : public CloudGroups {
 protected:
  // With null answers both servers reply with error code 0 and an empty result, which is enough
  // for tests that look at the request. The alarm token and host come from the extra configuration
  // text. The port can be set only after Start, once the loopback server is listening.
  void StartAll() {
    Start(nullptr, nullptr, "token.msgalarm = alarm-token\nserver.msgalarm.host = 127.0.0.1\n");
    // The message-alarm object shares the device-management loopback.
    Ctx().GetComm(kCommMsgAlarm)->SetIPDomain("127.0.0.1", dm_.port(), "");
  }
  // The params of the last request of the method the peer received.
  QJsonObject LastParams(Peer peer, const char* method) {
    // Calls takes the mutex and returns a copy, so the result can be read without the lock. The
    // last match is used because some methods, such as uploadFeedback, are sent by two rows. An
    // empty object means the method was not received.
    const auto calls = Calls(peer == Peer::kCloud ? cloud_calls_ : dm_calls_, method);
    return calls.empty() ? QJsonObject() : calls.back().value("params").toObject();
  }
};

// Rows run one after another, and each waits for its result before the log is read. That wait is
// what makes the last recorded request of a method belong to the current row.
TEST_F(CloudRequestMethods, EveryMethodSendsItsRequestAndReportsToItsQueue) {
  StartAll();
  // Device 7 is put in the cloud list because the future cloud storage row finds it by key. Its
  // hardware and firmware ids must come back as hwId and fwId in the getFwList request.
  IPCDevice* d = AddListed(7, Cid("dev-7"), 1);
  d->SetHwId(kHwId);
  d->SetFwId("fw-7");
  // The entries name different groups, g-1 and g-2, so the multi-group move can be checked for
  // using each entry's own group rather than one for all.
  const HvWDeviceGroupMember_s moved[] = {Member("dev-a", "0101", "g-1"), Member("dev-b", "1", "g-2")};
  // These are 19 characters: the prefix HV1 and 16 letters. The QR code row expects the prefix
  // dropped and the 16 letters sent, while the bar code row expects the whole text.
  const std::string qr19 = "HV1abcdefghijklmnop";
  const IPCDeviceKey key{7, 0, -1};
  // Some lambdas capture moved, qr19 and key by reference, so those locals must be declared before
  // the table and outlive its use.
  const std::vector<Row> rows = {
      {"register",
       [](IPCAppContext& c, int32_t* id) { return c.CloudRegister(id, "a@b.test", "secret12", "44", 0); },
       Peer::kCloud,
       "register",
       {{"email", "a@b.test"}, {"cloudPassword", nullptr}},
       {},
       0},
      {"modify password",
       [](IPCAppContext& c, int32_t* id) { return c.CloudModifyPwd(id, "a@b.test", "oldpass1", "newpass1", 0); },
       Peer::kCloud,
       "modifyCloudPassword",
       {{"cloudUserName", "a@b.test"}, {"oldCloudPassword", nullptr}, {"newCloudPassword", nullptr}},
       {},
       0},
      {"reset password",
       [](IPCAppContext& c, int32_t* id) { return c.CloudResetPwd(id, "a@b.test", "newpass1", "123456", 0); },
       Peer::kCloud,
       "resetCloudPassword",
       {{"cloudUserName", "a@b.test"}, {"veriCode", "123456"}, {"cloudPassword", nullptr}},
       {},
       0},
      {"account status",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetAccountStatus(id, "a@b.test"); },
       Peer::kCloud,
       "getCloudAccountStatus",
       {{"cloudUserName", "a@b.test"}},
       {},
       0},
      {"register code",
       [](IPCAppContext& c, int32_t* id) { return c.CloudSendRegisterVerifyCode(id, "a@b.test"); },
       Peer::kCloud,
       "getRegVeriCode",
       {{"cloudUserName", "a@b.test"}},
       {},
       0},
      {"check register code",
       [](IPCAppContext& c, int32_t* id) { return c.CloudCheckRegisterVerifyCode(id, "a@b.test", "987654"); },
       Peer::kCloud,
       "checkRegVeriCode",
       {{"cloudUserName", "a@b.test"}, {"veriCode", "987654"}},
       {},
       0},
      {"reset code",
       [](IPCAppContext& c, int32_t* id) { return c.CloudSendResetPwdVerifyCode(id, "a@b.test"); },
       Peer::kCloud,
       "getResetPasswordVeriCode",
       {{"cloudUserName", "a@b.test"}},
       {},
       0},
      {"check reset code",
       [](IPCAppContext& c, int32_t* id) { return c.CloudCheckResetPwdVerifyCode(id, "a@b.test", "555555"); },
       Peer::kCloud,
       "checkResetPasswordVeriCode",
       {{"cloudUserName", "a@b.test"}, {"veriCode", "555555"}},
       {},
       0},
      {"resend e-mail",
       [](IPCAppContext& c, int32_t* id) { return c.CloudResendEmail(id, "a@b.test"); },
       Peer::kCloud,
       "resendRegEmail",
       {{"email", "a@b.test"}},
       {},
       0},
      {"reset e-mail",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetResetPasswordEmail(id, "a@b.test"); },
       Peer::kCloud,
       "getResetPasswordEmail",
       {{"email", "a@b.test"}},
       {},
       0},
      {"device local password code",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetResetDeviceLocalPwdVC(id, "secret", "enc", "en_GB"); },
       Peer::kCloud,
       "getResetDeviceLocalPwdVC",
       {{"secretCode", "secret"}, {"encryptedEmail", "enc"}, {"locale", "en_GB"}},
       {},
       0},
      {"feedback without phone",
       [](IPCAppContext& c, int32_t* id) {
         // A null phone number must leave the key out of the request, not send it empty. The next
         // row passes a number and expects the key.
         return c.CloudUploadFeedback(id, "app", "hello", nullptr, "Linux", "12", "2.1");
       },
       Peer::kCloud,
       "uploadFeedback",
       {{"msg", "hello"}, {"platform", "Linux"}, {"appVer", "2.1"}},
       {"phoneNumber"},
       0},
      {"feedback with phone",
       [](IPCAppContext& c, int32_t* id) {
         return c.CloudUploadFeedback(id, "app", "hi", "0123456", "Linux", "12", "2.1");
       },
       Peer::kCloud,
       "uploadFeedback",
       {{"phoneNumber", "0123456"}},
       {},
       0},
      {"bind WeChat",
       [](IPCAppContext& c, int32_t* id) { return c.CloudBindWeChat(id, "dev-x", "u-1"); },
       Peer::kDm,
       "bindWechat",
       {{"deviceId", "dev-x"}, {"unionId", "u-1"}},
       {},
       0},
      {"unbind WeChat",
       [](IPCAppContext& c, int32_t* id) { return c.CloudUnbindWeChat(id, "dev-x", "u-1"); },
       Peer::kDm,
       "unbindWechat",
       {{"deviceId", "dev-x"}, {"unionId", "u-1"}},
       {},
       0},
      {"bind status",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetBindStatus(id, "dev-x"); },
       Peer::kDm,
       "getBindStatus",
       {{"deviceId", "dev-x"}},
       {},
       0},
      {"push switch",
       [](IPCAppContext& c, int32_t* id) { return c.CloudUpdatePushOnOff(id, "dev-x", "u-1", 1); },
       Peer::kDm,
       "updatePushOnOff",
       {{"deviceId", "dev-x"}, {"unionId", "u-1"}, {"isPushOn", nullptr}},
       {},
       0},
      {"platform info",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetPlatformInfo(id, Cid("dev-7").c_str()); },
       Peer::kCloud,
       "requestPlatformInfo",
       {{"type", "all"}},
       {},
       0},
      {"add group",
       [](IPCAppContext& c, int32_t* id) { return c.CloudAddDeviceGroup(id, "Yard"); },
       Peer::kDm,
       "addDeviceGroup",
       {{"deviceGroupName", "Yard"}},
       {},
       0},
      {"rename group",
       [](IPCAppContext& c, int32_t* id) { return c.CloudSetDeviceGroupName(id, "g-1", "Gate"); },
       Peer::kDm,
       "setDeviceGroupName",
       {{"deviceGroupId", "g-1"}, {"deviceGroupName", "Gate"}},
       {},
       0},
      {"move between groups",
       [&moved](IPCAppContext& c, int32_t* id) {
         // One source group holds for the whole call here and is sent as given. The next row has
         // no such argument and must not send srcDeviceGroupId.
         return c.CloudMoveDeviceBetweenDeviceGroup(id, moved, 2, "-1", "g-1");
       },
       Peer::kDm,
       "moveDeviceBetweenDeviceGroup",
       {{"srcDeviceGroupId", "-1"}, {"destDeviceGroupId", "g-1"}},
       {},
       0},
      {"move from several groups",
       [&moved](IPCAppContext& c, int32_t* id) { return c.CloudMoveDevicesFromMultiGroup(id, moved, 2, "g-3"); },
       Peer::kDm,
       "moveDevicesFromMultiGroups",
       {{"destDeviceGroupId", "g-3"}},
       {"srcDeviceGroupId"},
       0},
      {"alarm page to appout",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetDeviceAlarmConfigByPage(id, "g-1", 2, 0); },
       Peer::kDm,
       "getDeviceAlarmConfigByPage",
       {{"deviceGroupId", "g-1"}, {"limit", nullptr}},
       {},
       0},
      {"alarm page to internal-appout",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetDeviceAlarmConfigByPage(id, "g-2", 1, 1); },
       Peer::kDm,
       "getDeviceAlarmConfigByPage",
       {{"deviceGroupId", "g-2"}},
       {},
       1},
      {"QR code by id",
       [](IPCAppContext& c, int32_t* id) { return c.CloudGetQrcodeByDeviceID(id, "dev-q"); },
       Peer::kCloud,
       "getQRCodeByDeviceId",
       {{"deviceId", "dev-q"}},
       {},
       0},
      {"status by QR code",
       [&qr19](IPCAppContext& c, int32_t* id) { return c.CloudGetDeviceStatus(id, qr19.c_str(), 1); },
       Peer::kCloud,
       "getDeviceStatusByQRCode",
       {{"qrCode", "abcdefghijklmnop"}},
       {"barcode"},
       0},
      {"status by bar code",
       [&qr19](IPCAppContext& c, int32_t* id) { return c.CloudGetDeviceStatus(id, qr19.c_str(), 0); },
       Peer::kCloud,
       "getDeviceStatusByBarcode",
       {{"barcode", "HV1abcdefghijklmnop"}},
       {"qrCode"},
       0},
      {"future cloud storage",
       [&key](IPCAppContext& c, int32_t* id) { return c.CloudCheckFutureSupportCloudStorage(id, &key); },
       Peer::kCloud,
       "getFwList",
       {{"hwId", kHwId}, {"fwId", "fw-7"}},
       {},
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Reset for each row, so that a call which returns 0 without storing a task id fails the check
    // below.
    int32_t id = 0;
    ASSERT_EQ(row.call(Ctx(), &id), 0);
    ASSERT_GT(id, 0);
    // Waits on the expected queue alone. A result sent to the other queue is not seen here, so the
    // wait runs out after 30 seconds and the code stays -999.
    const HVMESSAGE m = row.internal ? InternalResult(id) : AppResult(id);
    // Arrival is what counts. The code itself is not judged, because the servers answer with an
    // empty result whatever the method would normally return.
    EXPECT_NE(m.code, -999) << "no result on the row's queue";
    const QJsonObject p = LastParams(row.peer, row.method);
    // A request that was not sent gives empty params. Rows without expected keys are let through,
    // since empty params would be normal for them.
    ASSERT_FALSE(p.isEmpty() && !row.keys.empty()) << row.method << " not sent";
    for (const auto& k : row.keys) {
      ASSERT_TRUE(p.contains(k.first)) << k.first;
      // ContainS was checked first, so a missing key is reported as such and not as a wrong value.
      if (k.second != nullptr) {
        EXPECT_EQ(p.value(k.first).toString().toStdString(), k.second) << k.first;
      }
    }
    for (const char* k : row.absent) EXPECT_FALSE(p.contains(k)) << k;
  }
  // The multi-group move names each entry's own group.
  const QJsonArray multi = LastParams(Peer::kDm, "moveDevicesFromMultiGroups").value("deviceList").toArray();
  // Must be fatal, because the lines below index both entries.
  ASSERT_EQ(multi.size(), 2);
  EXPECT_EQ(multi[1].toObject().value("deviceGroupId").toString(), "g-2");
  EXPECT_EQ(multi[0].toObject().value("channelBitmap").toString(), "0101");
}

// Both records carry all three switches, so a switch missing from the request was left out by the
// mask and not for lack of a value.
TEST_F(CloudRequestMethods, AlarmConfigWithMaskTwoSendsOnlyTheCameraSwitch) {
  StartAll();
  const HvWDeviceGroupMember_s records[] = {Member("dev-a", "0101"), Member("dev-b", "1")};
  int32_t id = 0;
  ASSERT_EQ(Ctx().CloudUpdateDeviceAlarmConfig(&id, "g-1", 2, 2, records, 2), 0);
  // The result is dropped; waiting for it makes sure the request has been recorded before the log
  // is read.
  AppResult(id);
  const auto calls = Calls(dm_calls_, "updateDeviceAlarmConfig");
  // Both records travel in one request, as two entries of its deviceList.
  ASSERT_EQ(calls.size(), 1u);
  const QJsonArray list = calls[0].value("params").toObject().value("deviceList").toArray();
  ASSERT_EQ(list.size(), 2);
  for (const auto& v : list) {
    const QJsonObject e = v.toObject();
    // The device id and channel bitmap must be sent whatever the mask, since they say which device
    // and channels the switch is for.
    EXPECT_TRUE(e.contains("deviceId"));
    EXPECT_TRUE(e.contains("channelBitmap"));
    EXPECT_EQ(e.value("cameraAlarmSwitch").toString(), "01");
    EXPECT_FALSE(e.contains("alarmSwitch"));
    EXPECT_FALSE(e.contains("videoBlockSwitch"));
  }
}

// One call is split into several requests: 70 ids give 32, 32 and 6. The caller still gets a
// single task id.
TEST_F(CloudRequestMethods, SeventyAuthorityIdsGoInChunksOfThirtyTwo) {
  StartAll();
  std::vector<std::string> ids;
  for (int i = 0; i < 70; ++i) ids.push_back(Cid("a" + std::to_string(i)));
  std::vector<const char*> ptrs;
  // Pointers are taken in a second loop, after ids is full, because growing the vector can move
  // its strings and leave earlier pointers dangling.
  for (const auto& s : ids) ptrs.push_back(s.c_str());
  int32_t id = 0;
  ASSERT_EQ(Ctx().UpdateAuthorityData(&id, ptrs.data(), 70), 0);
  // One result stands for the whole split call, and the log is read after it has come.
  EXPECT_EQ(InternalResult(id).code, 0);
  std::vector<int> sizes;
  for (const auto& u : Calls(dm_calls_, "updateAuthorityData")) {
    sizes.push_back(u.value("params").toObject().value("deviceList").toArray().size());
  }
  // Sorted so that the test does not depend on the order in which the chunks reach the server.
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{6, 32, 32}));
}

// Each case breaks one call in one way: a text that is too long, too many entries, a null source
// group or a device key that finds nothing. The call must fail at once and leave no task id.
TEST_F(CloudRequestMethods, BadInputIsRefusedBeforeAnyTask) {
  StartAll();
  // A cloud state of -1 makes AddListed skip the cloud list state, and the 1 sets the local one.
  AddListed(8, Cid("dev-8"), -1, 1);  // in the local list only
  const std::string t65(65, 'x');     // one past a char[65] field
  const std::string t64(64, 'x');
  const std::string t33(33, 'x');
  const std::string t288(288, 'x');
  // The entries themselves are well formed, so their number is what gets the call refused.
  std::vector<HvWDeviceGroupMember_s> many(305, Member("dev-m", "1", "g-1"));
  // Device 8 exists, but the key asks for list kind 0 while the device is in kind 1. The answer
  // must be the same as for the unknown id 999.
  const IPCDeviceKey other_kind{8, 0, -1};
  const IPCDeviceKey unknown{999, 0, -1};
  struct Bad {
    const char* what;
    std::function<int(IPCAppContext&, int32_t*)> call;
    // Separates the two kinds of refusal: HV_RESULT_FAILED for bad arguments and
    // HV_RESULT_NO_DEVICE when the key finds no device.
    int result;
  } bad[] = {
      {"register e-mail", [&](IPCAppContext& c, int32_t* id) { return c.CloudRegister(id, t65.c_str(), "p", "1", 0); },
       HV_RESULT_FAILED},
      {"modify password", [&](IPCAppContext& c, int32_t* id) { return c.CloudModifyPwd(id, "a", t64.c_str(), "n", 0); },
       HV_RESULT_FAILED},
      {"register code",
       [&](IPCAppContext& c, int32_t* id) { return c.CloudCheckRegisterVerifyCode(id, t288.c_str(), "1"); },
       HV_RESULT_FAILED},
      {"group name", [&](IPCAppContext& c, int32_t* id) { return c.CloudAddDeviceGroup(id, t33.c_str()); },
       HV_RESULT_FAILED},
      {"group id", [&](IPCAppContext& c, int32_t* id) { return c.CloudDeleteDeviceGroup(id, t65.c_str()); },
       HV_RESULT_FAILED},
      {"305 entries",
       [&](IPCAppContext& c, int32_t* id) { return c.CloudMoveDevicesFromMultiGroup(id, many.data(), 305, "g-1"); },
       HV_RESULT_FAILED},
      {"305 alarm entries",
       [&](IPCAppContext& c, int32_t* id) { return c.CloudUpdateDeviceAlarmConfig(id, "g", 1, 1, many.data(), 305); },
       HV_RESULT_FAILED},
      {"move without source",
       [&](IPCAppContext& c, int32_t* id) {
         // Null is refused here, whereas the table of good calls passes the text -1 as a source
         // group.
         return c.CloudMoveDeviceBetweenDeviceGroup(id, many.data(), 1, nullptr, "g");
       },
       HV_RESULT_FAILED},
      {"unknown device",
       [&](IPCAppContext& c, int32_t* id) { return c.CloudCheckFutureSupportCloudStorage(id, &unknown); },
       HV_RESULT_NO_DEVICE},
      {"device of another list kind",
       [&](IPCAppContext& c, int32_t* id) { return c.CloudCheckFutureSupportCloudStorage(id, &other_kind); },
       HV_RESULT_NO_DEVICE},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    int32_t id = 0;
    EXPECT_EQ(b.call(Ctx(), &id), b.result);
    // The id keeps its starting 0 when no task was created. This is checked as well as the return
    // value, since a call could fail after starting a task.
    EXPECT_EQ(id, 0) << "a task was made";
  }
  // The servers' handlers append to these logs under the same mutex, so it is held while they are
  // read directly.
  std::lock_guard<std::mutex> lock(mu_);
  EXPECT_TRUE(cloud_calls_.empty());
  EXPECT_TRUE(dm_calls_.empty());
}

TEST_F(CloudRequestMethods, PeekAndValueChecksReadTheCloudObjects) {
  // The cloud answers every method with the same device status; its two numbers differ so that a
  // mix-up of the outputs shows.
  Start(
      [](const std::string&, const QJsonObject&) { return R"({"errorCode":0,"result":{"online":1,"bindStatus":2}})"; },
      nullptr);
  int32_t id = 0;
  ASSERT_EQ(Ctx().CloudGetDeviceStatus(&id, "BARCODE-1", 0), 0);
  const HVMESSAGE m = AppResult(id);
  ASSERT_EQ(m.code, 0);
  // On success extra carries the handle under which the parsed status was kept; PeekDeviceStatus
  // takes it to fetch the values.
  ASSERT_GT(m.extra, 0);
  // Both start at -1, which the reply does not contain, so 1 and 2 below must have been written by
  // the call.
  int32_t online = -1;
  int32_t bound = -1;
  EXPECT_EQ(Ctx().PeekDeviceStatus(&online, &bound, static_cast<int32_t>(m.extra)), 0);
  EXPECT_EQ(online, 1);
  EXPECT_EQ(bound, 2);
  // A handle that was not given out must fail rather than return some other status.
  EXPECT_NE(Ctx().PeekDeviceStatus(&online, &bound, 0x7ffffff0), 0);

  char text[512] = {};
  // An address passes with its grade (positive); one too long is refused with its text.
  EXPECT_GE(Ctx().CheckCloudValue("a@b.test", "email", nullptr, "register", text, sizeof text), 0);
  // A refused value gives a result below -1 and a text for the user, here because 300 characters
  // are too many.
  EXPECT_LT(Ctx().CheckCloudValue(std::string(300, 'x').c_str(), "email", nullptr, "register", text, sizeof text), -1);
  EXPECT_NE(text[0], '\0');
  // A key that the method does not know is a plain failure, unlike a known key with a bad value.
  // Null with size 0 is accepted when no text is wanted.
  EXPECT_EQ(Ctx().CheckCloudValue("x", "noSuchKey", nullptr, "register", nullptr, 0), HV_RESULT_FAILED);
  // Device-management methods are checked through their own call. Yard passes as a group name and
  // 40 characters do not.
  EXPECT_GE(Ctx().CheckDeviceManageValue("Yard", "deviceGroupName", nullptr, "addDeviceGroup", nullptr, 0), 0);
  EXPECT_LT(Ctx().CheckDeviceManageValue(std::string(40, 'n').c_str(), "deviceGroupName", nullptr, "addDeviceGroup",
                                         nullptr, 0),
            -1);
}

// Two conditions must both hold for a refresh: the device is in another region and it has a server
// address. Devices 21 and 22 each miss one of them, so a single request, for device 23, may go
// out.
TEST_F(CloudRequestMethods, OnlyDevicesOfAnotherRegionWithAServerAreRefreshed) {
  StartAll();
  struct Listed {
    int64_t id;
    const char* tag;
    int32_t same_region;
    const char* server;
  } listed[] = {{21, "dev-same", 1, "127.0.0.1"}, {22, "dev-noserver", 0, ""}, {23, "dev-other", 0, "127.0.0.1"}};
  for (const Listed& l : listed) {
    IPCDevice* d = AddListed(l.id, Cid(l.tag), 1);
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    // AddListed has already put the device in the shared list and released the lock, so the lock
    // is taken again before its fields are changed.
    list->Lock();
    d->SetSameRegion(l.same_region);
    str_copy_field(d->GetBaseInfo()->CloudServerUrl, l.server);
    list->Unlock();
  }
  int32_t id = 0;
  ASSERT_EQ(0, Ctx().UpdateDeviceListForNotSameRegion(&id, 0, 0));
  const HVMESSAGE m = InternalResult(id);
  EXPECT_EQ(0, m.code);
  const auto asked = Calls(cloud_calls_, "getDeviceInfo");
  // Both the number of requests and the device id are checked, so an extra request for a skipped
  // device would fail here.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].value("params").toObject().value("deviceId").toString().toStdString(), Cid("dev-other"));
}

// With nothing to refresh the call still makes a task and reports 0 on internal-appout. A caller
// waiting for the id gets its answer instead of running into the time limit.
TEST_F(CloudRequestMethods, ARefreshOfAnEmptyListSendsNothingAndSucceeds) {
  StartAll();
  int32_t id = 0;
  ASSERT_EQ(0, Ctx().UpdateDeviceListForNotSameRegion(&id, 0, 0));
  EXPECT_EQ(0, InternalResult(id).code);
  // Read after the result has come, so a request sent by the task would already be in the log.
  std::lock_guard<std::mutex> lock(mu_);
  EXPECT_TRUE(cloud_calls_.empty());
}

}  // namespace
}  // namespace cloudtasks_test
