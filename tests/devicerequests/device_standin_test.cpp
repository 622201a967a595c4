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

// Runs login, session and refusal exchanges against the device object and checks the codes, the
// recorded requests and the stored state. Most requests leave through the engine behind `ipc` and
// end in SendAndWait, which fills a result code and the device's own code; the dictionary cases
// hand their text straight to the device's Answer. The steps of a test share `ipc`, `queue` and
// `device`, so an account, token or factory state set by one step is what the next one meets.
// Order therefore matters: a type 2 login needs the nonce and key of a probe made before it.
class StandinLogin : public DeviceRoad {
 protected:
  // Logs in through the device object's engine; the device code of the reply.
  int32_t Login(const char* user, int32_t type, const std::string& password, bool with_password = true) {
    // Route 0 with channel -1 and device type 0 addresses the device itself over the local
    // connection, so no forward wrapper surrounds the login.
    IpcRequest r(ipc, "login", IpcRequestTarget(0, -1, 0));
    r.Open("null").Text("username", user).Int("encrypt_type", type);
    // The two names differ in the length the test schema accepts: 6 to 200 characters for
    // password, 0 to 14 for passwordNoCheck. A passwordNoCheck value still travels under the key
    // "password", as the account test checks in the body.
    r.Text(with_password ? "password" : "passwordNoCheck", password.c_str()).Close();
    // The tests here accept -99 nowhere, so a code left unwritten cannot pass for a success of 0.
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(r.Send(kIpcKindDo, kIpcShortTimeoutMs, &queue), &code, &device_code);
    // A refused login is still a completed exchange: the result stays 0 and the refusal shows in
    // device_code alone.
    EXPECT_EQ(0, code);
    return device_code;
  }
  // Runs the login probe; the nonce and key it handed out.
  void Probe(std::string* nonce, std::string* key) {
    // The "null" template with no stored values gives an empty login object, which the device
    // answers as a probe.
    int32_t id =
        ipc->SendRequest(kIpcKindDo, "null", kIpcShortTimeoutMs, "login", &queue, -1, IpcRequestTarget(0, -1, 0));
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    // Without credentials a verify failure is the expected answer; the nonce and key arrive in the
    // data group of that same reply.
    EXPECT_EQ(standin::kDeviceVerifyFailed, device_code);
    // The test schema allows 512 characters for the key and 64 for the nonce, so 600 holds either
    // one with its terminator.
    char text[600] = "";
    EXPECT_EQ(0, ipc->GetComm()->GetValueCharInGroup(text, sizeof text, "nonce", "data", id, "login"));
    *nonce = text;
    EXPECT_EQ(0, ipc->GetComm()->GetValueCharInGroup(text, sizeof text, "key", "data", id, "login"));
    *key = text;
    // Two entries fit the two encrypt types, 1 and 2, that the tests log in with.
    EXPECT_EQ(2, ipc->GetValueCountInGroup("encrypt_type", "data", id, "login"));
  }
  // A plain get of the device's motion section; the device code.
  int32_t Get() {
    // The result code is dropped, so callers see just the device's verdict: 0 with a live session,
    // kDeviceVerifyFailed without a token, kDeviceSessionExpired with a token the device did not
    // issue.
    int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                  IpcRequestTarget(0, -1, 0));
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    return device_code;
  }
};

TEST_F(StandinLogin, TypeOneAndTypeTwoLoginsOpenASessionTheNextRequestUses) {
  // The fixture starts with a usable session, as other tests send without logging in. Token and
  // login state are separate and both have to go for a logged-out start.
  ipc->GetComm()->ClearToken();
  ipc->SetLoginState(0);
  EXPECT_EQ(standin::kDeviceVerifyFailed, Get());  // no session yet
  std::string nonce;
  std::string key;
  Probe(&nonce, &key);
  EXPECT_EQ(nonce, device.LastNonce());
  // Each refusal changes one credential, first the password and then the user name, so the success
  // that follows depends on both being right.
  EXPECT_EQ(standin::kDeviceVerifyFailed, Login("admin", 1, Scrambled("wrong-pass")));
  EXPECT_EQ(standin::kDeviceVerifyFailed, Login("someone", 1, Scrambled("admin123")));
  EXPECT_EQ(0, Login("admin", 1, Scrambled("admin123")));
  // Nothing in the test sets this state or the token after the login; the engine took both from
  // the reply, as the session in the path below confirms.
  EXPECT_EQ(1, ipc->GetLoginState());
  EXPECT_EQ(0, Get());
  EXPECT_EQ("/stok=" + device.Session() + "/ds", device.Requests().back().path);

  Probe(&nonce, &key);
  // A type 2 login encrypts the scrambled password, a colon and the nonce together, which ties the
  // ciphertext to one probe.
  std::string plain = Scrambled("admin123") + ":" + nonce;
  char cipher[kRsaB64Size] = "";
  // ASSERT ends the test when encryption fails, because without a ciphertext the two logins below
  // would show nothing.
  ASSERT_GT(rsa_public_encrypt_b64(key.c_str(), plain.data(), static_cast<int>(plain.size()), cipher), 0);
  EXPECT_EQ(0, Login("admin", 2, cipher));
  // The nonce was used up: the same ciphertext again is refused.
  EXPECT_EQ(standin::kDeviceNonceInvalid, Login("admin", 2, cipher));
}

TEST_F(StandinLogin, AccountWithoutPasswordFactoryStateAndExpiredSessions) {
  device.SetAccount("admin", "");
  // For an account with an empty password the device accepts this fixed text with type 1.
  EXPECT_EQ(0, Login("admin", 1, "hq_zvkdilkf", false));
  ASSERT_GE(device.RequestCount(), 1u);
  EXPECT_NE(std::string::npos, device.Requests().back().body.find("\"password\":\"hq_zvkdilkf\""));
  device.SetAccount("admin", "admin123");
  // The same text is refused once the account has a password, so it works for the empty one alone.
  EXPECT_EQ(standin::kDeviceVerifyFailed, Login("admin", 1, "hq_zvkdilkf", false));

  device.SetFactoryState(true);
  int32_t id = ipc->SendRequest(kIpcKindFactoryProbe, "null", kIpcShortTimeoutMs, "login", &queue, -1,
                                IpcRequestTarget(0, -1, 0));
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(id, &code, &device_code);
  // The factory state is read as a value in the reply's data group, not from device_code.
  int32_t factory = 0;
  EXPECT_EQ(0, ipc->GetComm()->GetValueIntInGroup(&factory, "code", "data", id, "login"));
  EXPECT_EQ(standin::kDeviceFactoryState, factory);
  // The factory probe has its own path with no session part, and no body.
  EXPECT_EQ("/factory_default", device.Requests().back().path);
  EXPECT_EQ("", device.Requests().back().body);
  // These credentials are right for the account, yet the factory state is reported before any
  // login can succeed.
  EXPECT_EQ(standin::kDeviceFactoryState, Login("admin", 1, Scrambled("admin123")));
  device.SetFactoryState(false);

  // A session the device did not issue: the engine drops its login state.
  ipc->SetToken("0123456789abcdef");
  // Set by hand, so the 0 read after the refused get can only come from the engine.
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

namespace {

// The stand-in judges every request by the device's dictionary as a device
// does: what it refuses is answered with its error and changes nothing.
TEST_F(DeviceRoad, StandinRefusesWhatTheDictionaryDoesNotDeclare) {
  // The cases use modules the small test schema does not declare, such as lens_mask and video.
  device.SetDictionary(standin::DeviceRequestCheck::DeliveredDictionary());
  ASSERT_NE(nullptr, standin::DeviceRequestCheck::DeliveredDictionary());
  const struct {
    const char* name;
    const char* body;
    bool taken;
  } cases[] = {
      {"a channel copy the dictionary has", "{\"method\":\"set\",\"lens_mask\":{\"chn3_lens_mask_info\":{\"enabled\":\"on\"}}}",
       true},
      {"a channel copy beyond the dictionary's", "{\"method\":\"set\",\"lens_mask\":{\"chn5_lens_mask_info\":{\"enabled\":\"on\"}}}",
       false},
      {"the last numbered copy", "{\"method\":\"get\",\"video\":{\"name\":[\"chn64_main\"]}}", true},
      {"one past the numbered copies", "{\"method\":\"get\",\"video\":{\"name\":[\"chn65_main\"]}}", false},
      {"an unknown module", "{\"method\":\"get\",\"no_such_module\":{\"name\":[\"x\"]}}", false},
      {"an unknown key", "{\"method\":\"set\",\"lens_mask\":{\"lens_mask_info\":{\"enable\":\"on\"}}}", false},
      {"an enumeration by its label", "{\"method\":\"set\",\"system\":{\"dst_manual\":{\"enabled\":\"off\"}}}", true},
      {"an enumeration by its index", "{\"method\":\"set\",\"system\":{\"dst_manual\":{\"enabled\":\"1\"}}}", false},
      {"an integer in range", "{\"method\":\"set\",\"system\":{\"dst_manual\":{\"start_month\":\"12\"}}}", true},
      {"an integer out of range", "{\"method\":\"set\",\"system\":{\"dst_manual\":{\"start_month\":\"13\"}}}", false},
      {"an integer as a JSON number where the wire has text",
       "{\"method\":\"set\",\"system\":{\"dst_manual\":{\"start_month\":12}}}", false},
      {"a numeric key as a JSON number",
       "{\"method\":\"set\",\"system\":{\"clock_status\":{\"seconds_from_1970\":1700000000}}}", true},
      {"a numeric key as text", "{\"method\":\"set\",\"system\":{\"clock_status\":{\"seconds_from_1970\":\"1\"}}}",
       false},
      {"a text too long", "{\"method\":\"set\",\"system\":{\"sys\":{\"dev_alias\":\"0123456789012345678901234567890x\"}}}",
       false},
      {"an empty text with a minimum", "{\"method\":\"set\",\"system\":{\"sys\":{\"dev_alias\":\"\"}}}", false},
      {"a forward with a key forward lacks",
       "{\"method\":\"forward\",\"destination\":\"ipc\",\"channel\":\"1\",\"hops\":\"2\",\"content\":{}}", false},
      {"a forward channel out of range",
       "{\"method\":\"forward\",\"destination\":\"ipc\",\"channel\":\"257\",\"content\":{}}", false},
      {"an unknown method", "{\"method\":\"patch\",\"system\":{}}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = device.StateJson();
    const size_t refused_before = device.Refusals().size();
    // Calling Answer directly lets requests in that SendRequest itself would turn down, such as
    // one naming an unknown section.
    const std::string reply = device.Answer("POST", "", c.body, true);
    if (c.taken) {
      // Taken means not refused by the dictionary; a reply with some other error code would pass
      // this check too.
      EXPECT_EQ(std::string::npos, reply.find(std::to_string(standin::kDeviceRequestRefused))) << reply;
      EXPECT_EQ(refused_before, device.Refusals().size());
    } else {
      EXPECT_EQ("{\"error_code\":" + std::to_string(standin::kDeviceRequestRefused) + "}", reply);
      EXPECT_EQ(before, device.StateJson());
      EXPECT_EQ(refused_before + 1, device.Refusals().size());
    }
  }
}

// A recorder may carry a channel's reply under "content" as an object or as
// JSON text: the engine reads both.
TEST_F(DeviceRoad, ForwardRepliesAreReadWithTheirContentAsObjectOrText) {
  // The value is set on channel 2 and not on the recorder, so reading 52 shows that the channel
  // answered.
  device.Channel(2)->SetValue("motion_detection", "motion_det", "sensitivity", "52");
  for (bool as_text : {false, true}) {
    SCOPED_TRACE(as_text ? "content as JSON text" : "content as an object");
    device.SetForwardContentAsText(as_text);
    const int32_t id = ipc->SendRequest(kIpcKindGet, "motion_det", kIpcTimeoutMs, "motion_detection", &queue, -1,
                                        IpcRequestTarget(0, 2, 1));
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(id, &code, &device_code);
    EXPECT_EQ(0, code);
    EXPECT_EQ(0, device_code);
    int32_t sensitivity = -1;
    // The value is found under motion_detection, not under forward: the engine has unwrapped the
    // content in both forms.
    EXPECT_EQ(0, ipc->GetComm()->GetValueIntInGroup(&sensitivity, "sensitivity", "motion_det", id, "motion_detection"));
    EXPECT_EQ(52, sensitivity);
  }
}

}  // namespace
