// The device stand-in's protocol rules as the request engine meets them: the
// password probe, the login probe, logins by encrypt type, sessions, scripted
// errors and channels a recorder does not have.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_road_fixture.h"
#include "util/rsa_util.h"

namespace {

using devtest::DeviceRoad;
using devtest::Scrambled;

class StandinLogin : public DeviceRoad {
 protected:
  // Logs in through the device object's engine; the device code of the reply.
  int32_t Login(const char* user, int32_t type, const std::string& password, bool with_password = true) {
    IpcRequest r(ipc, "login", IpcRequestTarget(0, -1, 0));
    r.Open("null").Text("username", user).Int("encrypt_type", type);
    r.Text(with_password ? "password" : "passwordNoCheck", password.c_str()).Close();
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(r.Send(kIpcKindDo, kIpcShortTimeoutMs, &queue), &code, &device_code);
    EXPECT_EQ(0, code);
    return device_code;
  }
  // Runs the login probe; the nonce and key it handed out.
  void Probe(std::string* nonce, std::string* key) {
    int32_t id =
        ipc->SendRequest(kIpcKindDo, "null", kIpcShortTimeoutMs, "login", &queue, -1, IpcRequestTarget(0, -1, 0));
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    EXPECT_EQ(standin::kDeviceVerifyFailed, device_code);
    char text[600] = "";
    EXPECT_EQ(0, ipc->GetComm()->GetValueCharInGroup(text, sizeof text, "nonce", "data", id, "login"));
    *nonce = text;
    EXPECT_EQ(0, ipc->GetComm()->GetValueCharInGroup(text, sizeof text, "key", "data", id, "login"));
    *key = text;
    EXPECT_EQ(2, ipc->GetValueCountInGroup("encrypt_type", "data", id, "login"));
  }
  // A plain get of the device's motion section; the device code.
  int32_t Get() {
    int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                  IpcRequestTarget(0, -1, 0));
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    return device_code;
  }
};

TEST_F(StandinLogin, TypeOneAndTypeTwoLoginsOpenASessionTheNextRequestUses) {
  ipc->GetComm()->ClearToken();
  ipc->SetLoginState(0);
  EXPECT_EQ(standin::kDeviceVerifyFailed, Get());  // no session yet
  std::string nonce;
  std::string key;
  Probe(&nonce, &key);
  EXPECT_EQ(nonce, device.LastNonce());
  EXPECT_EQ(standin::kDeviceVerifyFailed, Login("admin", 1, Scrambled("wrong-pass")));
  EXPECT_EQ(standin::kDeviceVerifyFailed, Login("someone", 1, Scrambled("admin123")));
  EXPECT_EQ(0, Login("admin", 1, Scrambled("admin123")));
  EXPECT_EQ(1, ipc->GetLoginState());
  EXPECT_EQ(0, Get());
  EXPECT_EQ("/stok=" + device.Session() + "/ds", device.Requests().back().path);

  Probe(&nonce, &key);
  std::string plain = Scrambled("admin123") + ":" + nonce;
  char cipher[kRsaB64Size] = "";
  ASSERT_GT(rsa_public_encrypt_b64(key.c_str(), plain.data(), static_cast<int>(plain.size()), cipher), 0);
  EXPECT_EQ(0, Login("admin", 2, cipher));
  // The nonce was used up: the same ciphertext again is refused.
  EXPECT_EQ(standin::kDeviceNonceInvalid, Login("admin", 2, cipher));
}

TEST_F(StandinLogin, AccountWithoutPasswordFactoryStateAndExpiredSessions) {
  device.SetAccount("admin", "");
  EXPECT_EQ(0, Login("admin", 1, "hq_zvkdilkf", false));
  ASSERT_GE(device.RequestCount(), 1u);
  EXPECT_NE(std::string::npos, device.Requests().back().body.find("\"password\":\"hq_zvkdilkf\""));
  device.SetAccount("admin", "admin123");
  EXPECT_EQ(standin::kDeviceVerifyFailed, Login("admin", 1, "hq_zvkdilkf", false));

  device.SetFactoryState(true);
  int32_t id = ipc->SendRequest(kIpcKindFactoryProbe, "null", kIpcShortTimeoutMs, "login", &queue, -1,
                                IpcRequestTarget(0, -1, 0));
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(id, &code, &device_code);
  int32_t factory = 0;
  EXPECT_EQ(0, ipc->GetComm()->GetValueIntInGroup(&factory, "code", "data", id, "login"));
  EXPECT_EQ(standin::kDeviceFactoryState, factory);
  EXPECT_EQ("/factory_default", device.Requests().back().path);
  EXPECT_EQ("", device.Requests().back().body);
  EXPECT_EQ(standin::kDeviceFactoryState, Login("admin", 1, Scrambled("admin123")));
  device.SetFactoryState(false);

  // A session the device did not issue: the engine drops its login state.
  ipc->SetToken("0123456789abcdef");
  ipc->SetLoginState(1);
  EXPECT_EQ(standin::kDeviceSessionExpired, Get());
  EXPECT_EQ(0, ipc->GetLoginState());
}

TEST_F(DeviceRoad, StandinScriptedErrorsAndMissingChannels) {
  device.ScriptError("motion_detection", -40108);
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                               IpcRequestTarget(0, -1, 0)),
              &code, &device_code);
  EXPECT_EQ(-40108, device_code);
  SendAndWait(ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                               IpcRequestTarget(0, -1, 0)),
              &code, &device_code);
  EXPECT_EQ(0, device_code);  // used once
  // A forward to a channel the recorder does not have.
  SendAndWait(ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                               IpcRequestTarget(0, 9, 1)),
              &code, &device_code);
  EXPECT_EQ(standin::kDeviceSystemError, device_code);
  // The state tree loads whole and reads back.
  ASSERT_EQ(0, device.LoadState("{\"system\":{\"basic\":{\"dev_name\":\"cam 1\"}}}"));
  EXPECT_EQ("cam 1", device.Value("system", "basic", "dev_name"));
  EXPECT_EQ(-1, device.LoadState("[1,2]"));
}

}  // namespace
