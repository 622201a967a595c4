// The login road against the device stand-in on the delivered dictionary: the
// password-status and login probes read back by their readers, logins by
// encrypt type and without a password, activation, password change and user
// check, the encrypt type a login may use, and requests refused before sending.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/wifi_records.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"

namespace {

using devtest::Scrambled;
using readtest::DeliveredDevice;

// Drives the login requests end to end and checks both what the device received and what the
// engine remembers. A request returns a comm id, DeviceCode gives the device's answer for it, and
// an OnGet reader then takes values from the same reply. LoginAs chains probe, type choice,
// password value and login, and a successful one leaves the token that later requests carry. The
// tests share this state between steps, so their order matters: a password change, a refused login
// or an expired session clears the login state for whatever follows.
class LoginRoad : public DeliveredDevice {
 protected:
  // The base set-up comes first because the ipc object whose token is cleared belongs to the base
  // fixture.
  void SetUp() override {
    DeliveredDevice::SetUp();
    // A device object as it is before its first login.
    ipc->GetComm()->ClearToken();
  }

  // The defaults are values a good probe replaces, so a field the reader skipped shows up as -99
  // or -1. The key and nonce arrays include room for the terminator.
  struct Probe {
    int32_t device_code = -99;
    int32_t type = 0;
    uint32_t offered = 0;
    char key[513] = "";
    char nonce[65] = "";
    int32_t sec_left = -1;
  };

  // DeviceCode has to run before the reader, as the reader works on the reply to that id. The
  // reader must answer 0 even though the device answers a probe with an error code.
  Probe RunProbe() {
    Probe p;
    const int32_t id = ipc->GetLoginParams(&queue, Device());
    p.device_code = DeviceCode(id);
    EXPECT_EQ(0, ipc->OnGetLoginParams(id, nullptr, 0, &p.type, p.key, sizeof p.key, p.nonce, sizeof p.nonce,
                                       &p.sec_left, &p.offered));
    return p;
  }

  // Probe, choice of encrypt type, password value and login, as the login task
  // does it; the login's device code (-1 when the login may not be sent).
  int32_t LoginAs(const char* user, const char* password) {
    // Each login needs a fresh probe, since the nonce and key it returns go into the password
    // value.
    Probe p = RunProbe();
    const int32_t type = HVWCOMMHLIPC::ChooseLoginEncryptType(p.offered, p.key);
    // Leaving here means no login was sent, and last_login_id still names the previous one.
    if (type < 0) return -1;
    char value[kRsaB64Size] = "";
    if (HVWCOMMHLIPC::LoginPasswordValue(type, password, p.key, p.nonce, value, sizeof value) != 0) return -1;
    // The id is kept so that a test can read more from the login reply afterwards, such as the
    // user's group.
    last_login_id = ipc->Login(user, value, type, &queue, Device());
    return DeviceCode(last_login_id);
  }

  // A plain get the device answers only inside a session; its device code.
  int32_t Get() {
    return DeviceCode(ipc->SendRequest(kIpcKindGet, "clock_status", kIpcTimeoutMs, "system", &queue, -1, Device()));
  }

  // Needs at least one request already sent, as back() on an empty list is undefined.
  std::string LastPath() { return device.Requests().back().path; }
  std::string LastBody() { return device.Requests().back().body; }

  int32_t last_login_id = -1;
};

TEST_F(LoginRoad, PasswordStatusProbeTellsFactoryStateApart) {
  const struct {
    bool factory;
    int32_t code;
  } cases[] = {{true, standin::kDeviceFactoryState}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factory);
    device.SetFactoryState(c.factory);
    const int32_t id = ipc->GetPasswordStatus(&queue, Device());
    // The request itself succeeds in both cases; the factory state is only visible in the status
    // the reader returns.
    EXPECT_EQ(0, DeviceCode(id));
    EXPECT_EQ("POST", device.Requests().back().method);
    EXPECT_EQ("/factory_default", LastPath());
    EXPECT_EQ("", LastBody());
    int32_t status = 1;
    EXPECT_EQ(0, ipc->OnGetIPCPasswordStatus(id, &status));
    EXPECT_EQ(c.code, status);
    EXPECT_EQ(-1, ipc->OnGetIPCPasswordStatus(id, nullptr));
  }
}

TEST_F(LoginRoad, LoginProbeAnswersWithAnErrorAndItsParameters) {
  // The order is deliberately not ascending: the type read below must be 3, the largest, and not
  // 2, the last.
  device.SetEncryptTypes({1, 3, 2});
  Probe p = RunProbe();
  EXPECT_EQ(standin::kDeviceVerifyFailed, p.device_code);
  // The probe is a login without any parameters, which is why an error code is its normal answer.
  EXPECT_EQ("{\"method\":\"do\",\"login\":{}}", LastBody());
  EXPECT_EQ(3, p.type);  // the highest listed
  // Bit n stands for type n, so types 1, 2 and 3 give 2 + 4 + 8 = 14.
  EXPECT_EQ((1u << 1) | (1u << 2) | (1u << 3), p.offered);
  EXPECT_EQ(device.LastNonce(), p.nonce);
  // Only the first 40 characters of the key are looked up, anywhere in the device's PEM text; the
  // rest of the key is not compared here.
  EXPECT_NE(std::string::npos, device.PublicKeyPem().find(std::string(p.key, 0, 40)));
  EXPECT_EQ(0, p.sec_left);
  // 3 is the highest, but 2 is offered and the key came: the login encrypts.
  EXPECT_EQ(2, HVWCOMMHLIPC::ChooseLoginEncryptType(p.offered, p.key));
  // A reply without any list leaves the type at 1.
  int32_t type = 9;
  // The outputs a caller does not want may be null with size 0. type starts at 9 so that the 1
  // must have been written by the reader.
  EXPECT_EQ(0, ipc->OnGetLoginParams(Reply("login", "null", "{\"error_code\":-40401,\"data\":{}}"), nullptr, 0, &type,
                                     nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(1, type);
}

TEST_F(LoginRoad, TypeTwoLoginOpensTheSessionTheNextRequestUses) {
  // Shows that the request is refused without a session, so that its success further down can only
  // come from the login.
  EXPECT_EQ(standin::kDeviceVerifyFailed, Get());
  ASSERT_EQ(0, LoginAs("admin", "admin123"));
  // The stand-in decrypted scramble(password) ":" nonce with its private key.
  EXPECT_NE(std::string::npos, LastBody().find("\"encrypt_type\":\"2\""));
  EXPECT_EQ(1, ipc->GetLoginState());
  char group[32] = "";
  // The same reader serves the probe and the login reply; here it is asked for the group alone.
  EXPECT_EQ(0, ipc->OnGetLoginParams(last_login_id, group, sizeof group, nullptr, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_STREQ("root", group);
  EXPECT_EQ(0, Get());
  // The session travels in the request path, not in the body.
  EXPECT_EQ("/stok=" + device.Session() + "/ds", LastPath());
  // A wrong password is refused by the device.
  EXPECT_EQ(standin::kDeviceVerifyFailed, LoginAs("admin", "wrong-pass"));
  // The refused login also drops the session that was open before it, so the state goes from 1
  // back to 0.
  EXPECT_EQ(0, ipc->GetLoginState());
}

TEST_F(LoginRoad, TypeOneLoginWhenEncryptionIsNotOffered) {
  // Type 3 is offered and is the highest, but the choice falls to 1 because 2 is missing.
  device.SetEncryptTypes({1, 3});
  ASSERT_EQ(0, LoginAs("admin", "admin123"));
  EXPECT_NE(std::string::npos, LastBody().find("\"password\":\"" + Scrambled("admin123") + "\""));
}

TEST_F(LoginRoad, ProbeOfferingEncryptionWithoutItsKeyRefusesTheLogin) {
  // The device still lists type 2 but leaves out the key that type needs.
  device.SetProbeKey(false);
  const size_t before = device.RequestCount();
  EXPECT_EQ(-1, LoginAs("admin", "admin123"));
  // LoginAs stops at the type choice, so the count rises by one and no password leaves in any
  // form.
  EXPECT_EQ(before + 1, device.RequestCount());  // the probe only

  // Type 2 wins whenever its bit is set and a key is there, and bit 3 has no influence. With bit 2
  // set and the key empty or null the answer is -1; it does not fall back to type 1, even where
  // bit 1 is set too.
  const struct {
    uint32_t offered;
    const char* key;
    int32_t type;
  } cases[] = {
      {0, "", 1},
      {1u << 1, "", 1},
      {1u << 1, "KEY", 1},
      {(1u << 1) | (1u << 3), "KEY", 1},
      {(1u << 1) | (1u << 2), "KEY", 2},
      {(1u << 2) | (1u << 3), "KEY", 2},
      {(1u << 1) | (1u << 2), "", -1},
      {(1u << 1) | (1u << 2), nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    EXPECT_EQ(c.type, HVWCOMMHLIPC::ChooseLoginEncryptType(c.offered, c.key));
  }
}

TEST_F(LoginRoad, LoginPasswordValueByEncryptType) {
  char value[kRsaB64Size] = "x";
  // Type 1 uses neither key nor nonce, so both may be null.
  EXPECT_EQ(0, HVWCOMMHLIPC::LoginPasswordValue(1, "admin123", nullptr, nullptr, value, sizeof value));
  EXPECT_EQ(Scrambled("admin123"), value);
  char pub[1024];
  char priv[2048];
  // A pair made for this test lets it decrypt the value and look at the plain text inside.
  ASSERT_EQ(0, rsa_generate_keypair_pem(pub, sizeof pub, priv, sizeof priv));
  ASSERT_EQ(0, HVWCOMMHLIPC::LoginPasswordValue(2, "admin123", pub, "n0nce", value, sizeof value));
  unsigned char plain[kRsaBlockSize];
  const int n = rsa_private_decrypt_b64(priv, value, static_cast<int>(strlen(value)), plain);
  ASSERT_GT(n, 0);
  // The decrypted bytes are taken by their length n, as nothing here relies on a terminator. The
  // nonce follows the scrambled password after a colon.
  EXPECT_EQ(Scrambled("admin123") + ":n0nce", std::string(reinterpret_cast<char*>(plain), n));
  // Type 2 needs a usable key and a nonce that is not null; types 0 and 3 are refused even with
  // good values.
  const struct {
    int32_t type;
    const char* key;
    const char* nonce;
  } refused[] = {{2, "", "n"},          {2, nullptr, "n"}, {2, pub, nullptr},
                 {2, "not a key", "n"}, {3, pub, "n"},     {0, pub, "n"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(-1, HVWCOMMHLIPC::LoginPasswordValue(c.type, "admin123", c.key, c.nonce, value, sizeof value));
    // A refusal empties the buffer. The first case proves it, because value still holds the
    // ciphertext made above, which a caller could otherwise send by mistake.
    EXPECT_STREQ("", value);
  }
  // The scrambled password and a long nonce overflow one RSA block.
  EXPECT_EQ(-1,
            HVWCOMMHLIPC::LoginPasswordValue(2, "admin123", pub, std::string(110, 'n').c_str(), value, sizeof value));
}

TEST_F(LoginRoad, LoginWithoutPasswordSendsTheNoPasswordTextAsPassword) {
  device.SetAccount("admin", "");
  EXPECT_EQ(0, DeviceCode(ipc->LoginWithoutPassword("admin", 1, &queue, Device())));
  EXPECT_NE(std::string::npos, LastBody().find("\"password\":\"hq_zvkdilkf\""));
  EXPECT_EQ(std::string::npos, LastBody().find("passwordNoCheck"));
  EXPECT_EQ(1, ipc->GetLoginState());
  // An account with a password does not take it.
  device.SetAccount("admin", "admin123");
  EXPECT_EQ(standin::kDeviceVerifyFailed, DeviceCode(ipc->LoginWithoutPassword("admin", 1, &queue, Device())));
}

TEST_F(LoginRoad, PasswordChangeEndsTheSession) {
  ASSERT_EQ(0, LoginAs("admin", "admin123"));
  const std::string old_value = Scrambled("admin123");
  const std::string new_value = Scrambled("n3w-secret");
  // Both passwords are passed already scrambled. The null arguments show their defaults in the
  // body below: secname becomes "root", comment becomes empty, and no ciphertext member is sent.
  EXPECT_EQ(0, DeviceCode(ipc->ChangeUserInfo("admin", old_value.c_str(), new_value.c_str(), nullptr, nullptr, nullptr,
                                              nullptr, 1, nullptr, &queue, Device())));
  EXPECT_EQ("{\"method\":\"do\",\"user_management\":{\"change_user_info\":{\"username\":\"admin\",\"old_passwd\":\"" +
                old_value + "\",\"passwd\":\"" + new_value +
                "\",\"secname\":\"root\",\"comment\":\"\",\"encrypt_type\":\"1\"}}}",
            LastBody());
  // The engine forgets the token once the change succeeds, so the user has to log in again with
  // the new password.
  EXPECT_EQ(0, ipc->GetLoginState());
  // Without a token the engine sends to the device's root: no session at all.
  EXPECT_EQ(standin::kDeviceVerifyFailed, Get());
  EXPECT_EQ("/", LastPath());
  // The old password is tried first; the login after it must succeed, because the last step needs
  // an open session.
  EXPECT_EQ(standin::kDeviceVerifyFailed, LoginAs("admin", "admin123"));
  EXPECT_EQ(0, LoginAs("admin", "n3w-secret"));
  // A change with a wrong old password is refused and keeps the session.
  EXPECT_EQ(standin::kDeviceVerifyFailed,
            DeviceCode(ipc->ChangeUserInfo("admin", old_value.c_str(), new_value.c_str(), "root", "c", nullptr, nullptr,
                                           1, "a@b.c", &queue, Device())));
  // A refused change leaves the login state at 1, unlike a refused login, which clears it.
  EXPECT_EQ(1, ipc->GetLoginState());
}

TEST_F(LoginRoad, UnauthorisedReplyEndsTheLogin) {
  ASSERT_EQ(0, LoginAs("admin", "admin123"));
  ASSERT_EQ(1, ipc->GetLoginState());
  // The script answers for the system module, the one Get asks, so the expiry reaches the engine
  // through an ordinary request.
  device.ScriptError("system", standin::kDeviceSessionExpired);
  EXPECT_EQ(standin::kDeviceSessionExpired, Get());
  // This code ends the login whatever request it arrives on; here it was a plain get.
  EXPECT_EQ(0, ipc->GetLoginState());
}

TEST_F(LoginRoad, ActivationSetsTheFirstPassword) {
  char pub[1024];
  char priv[2048];
  ASSERT_EQ(0, rsa_generate_keypair_pem(pub, sizeof pub, priv, sizeof priv));
  device.SetFactoryState(true);
  // The device gets the private half, and the test encrypts with the public one.
  device.SetActivationKey(priv);
  char cipher[kRsaB64Size] = "";
  // 10 is the length of "first-pass" without its terminator.
  ASSERT_GT(rsa_public_encrypt_b64(pub, "first-pass", 10, cipher), 0);
  // A ciphertext of another password is refused.
  char other[kRsaB64Size] = "";
  ASSERT_GT(rsa_public_encrypt_b64(pub, "other-pass", 10, other), 0);
  // The request carries the password twice, scrambled and as ciphertext, and the device compares
  // them; here they disagree, so nothing is set and the next call can still activate.
  EXPECT_EQ(standin::kDeviceVerifyFailed,
            DeviceCode(ipc->SetPassword("admin", "first-pass", "a@b.c", other, &queue, Device())));
  EXPECT_EQ(0, DeviceCode(ipc->SetPassword("admin", "first-pass", "a@b.c", cipher, &queue, Device())));
  // The password travels scrambled.
  EXPECT_EQ(std::string::npos, LastBody().find("first-pass"));
  EXPECT_NE(std::string::npos, LastBody().find("\"password\":\"" + Scrambled("first-pass") + "\""));
  // Starts at 1 so that the 0 checked below must come from the reader.
  int32_t status = 1;
  const int32_t id = ipc->GetPasswordStatus(&queue, Device());
  DeviceCode(id);
  ASSERT_EQ(0, ipc->OnGetIPCPasswordStatus(id, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ(0, LoginAs("admin", "first-pass"));
}

TEST_F(LoginRoad, UserCheck) {
  ASSERT_EQ(0, LoginAs("admin", "admin123"));
  const std::string right = Scrambled("admin123");
  const std::string wrong = Scrambled("wrong-pass");
  int32_t cloud_id = -7;
  EXPECT_EQ(0, DeviceCode(ipc->CheckUserInfo("admin", right.c_str(), 1, &queue, Device(), &cloud_id, 0)));
  // The marker survives, so a caller must not read this output after a local check.
  EXPECT_EQ(-7, cloud_id);  // local: no cloud request
  // With the last argument 1 instead of 0, the body names the password type as md5; the cloud id
  // output may be null.
  EXPECT_EQ(standin::kDeviceVerifyFailed,
            DeviceCode(ipc->CheckUserInfo("admin", wrong.c_str(), 1, &queue, Device(), nullptr, 1)));
  EXPECT_NE(std::string::npos, LastBody().find("\"passwdType\":\"md5\""));
}

TEST_F(LoginRoad, RefusedValuesSendNothing) {
  // One character past 200, used for the case that must fail as too long.
  const std::string long_text(201, 'x');
  // send is a plain function pointer, so the lambdas cannot capture and get the ipc object, the
  // queue and the long text as arguments. The results tell the reasons apart: -1 for a missing
  // value, -3 for a password of five characters, -4 for one too long, -7 for an empty new one.
  const struct {
    const char* name;
    int (*send)(HVWCOMMHLIPC* ipc, msgq* queue, const std::string& long_text);
    int result;
  } cases[] = {
      {"login, password of 5",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->Login("admin", "12345", 1, q, IpcRequestTarget(0, -1, 0));
       },
       -3},
      {"login, no user",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->Login(nullptr, "123456", 1, q, IpcRequestTarget(0, -1, 0));
       },
       -1},
      {"activation, no ciphertext",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->SetPassword("admin", "123456", "a@b.c", nullptr, q, IpcRequestTarget(0, -1, 0));
       },
       -1},
      {"activation, password of 5",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->SetPassword("admin", "12345", "a@b.c", "c", q, IpcRequestTarget(0, -1, 0));
       },
       -3},
      {"change, new password too long",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string& t) {
         return o->ChangeUserInfo("admin", "old", t.c_str(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, q,
                                  IpcRequestTarget(0, -1, 0));
       },
       -4},
      {"change, empty new password",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->ChangeUserInfo("admin", "old", "", nullptr, nullptr, nullptr, nullptr, 1, nullptr, q,
                                  IpcRequestTarget(0, -1, 0));
       },
       -7},
      {"change, no old password",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->ChangeUserInfo("admin", nullptr, "new", nullptr, nullptr, nullptr, nullptr, 1, nullptr, q,
                                  IpcRequestTarget(0, -1, 0));
       },
       -1},
      {"check, password of 5",
       [](HVWCOMMHLIPC* o, msgq* q, const std::string&) {
         return o->CheckUserInfo("admin", "12345", 1, q, IpcRequestTarget(0, -1, 0), nullptr, 0);
       },
       -3},
  };
  // What a refused request would have sent goes out when the values are good.
  ASSERT_EQ(standin::kDeviceVerifyFailed, DeviceCode(ipc->Login("admin", "123456", 1, &queue, Device())));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, after the good login above has already been counted.
    const size_t before = device.RequestCount();
    EXPECT_EQ(c.result, c.send(ipc, &queue, long_text));
    for (int i = 0; i < 50; ++i) executor.RunOnce();  // anything queued would go out now
    EXPECT_EQ(before, device.RequestCount());
  }
}

TEST_F(LoginRoad, NoPasswordOrSessionReachesTheLog) {
  testsupport::LogCapture capture(HVLOG_MODULE_ENGINE, 4);
  // The level has to be raised before the login; otherwise the bodies would not be logged and the
  // search for secrets would find nothing for the wrong reason.
  hvwlog_set_level(4);
  ipc->GetComm()->SetLogLevel(4);
  ASSERT_EQ(0, LoginAs("admin", "admin123"));
  // Read before the password change, which ends this session.
  const std::string session = device.Session();
  const std::string old_value = Scrambled("admin123");
  const std::string new_value = Scrambled("n3w-secret");
  DeviceCode(ipc->ChangeUserInfo("admin", old_value.c_str(), new_value.c_str(), nullptr, nullptr, "CIPHERTEXT-1",
                                 nullptr, 1, nullptr, &queue, Device()));
  const std::string log = capture.Text();
  ASSERT_NE(std::string::npos, log.find("user_management"));  // the bodies were logged
  // Covers the plain and scrambled forms of both passwords, the session and the ciphertext, since
  // each of them passes through the requests above.
  for (const std::string& secret : {std::string("admin123"), old_value, new_value, session, std::string("CIPHERTEXT-1"),
                                    std::string("n3w-secret")}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(std::string::npos, log.find(secret));
  }
}

TEST_F(LoginRoad, WifiPasswordChecksBySecurityType) {
  // Type 1 takes 10 or 26 characters from digits and capital A to F: nine or eleven give -11, a
  // small "a" gives -12. Types 2 to 4 show the limits 8 and 63, with -9 below and -10 above. Types
  // 0 and 7 accept the lengths tried here, even an empty one.
  const struct {
    int32_t auth;
    std::string password;
    int result;
    const char* text;  // the text the buffer receives, or null when it stays as it was
  } cases[] = {
      {1, "0123456789", 0, nullptr},
      {1, "0123456789ABCDEF0123456789", 0, nullptr},
      {1, "012345678a", -12, nullptr},
      {1, "012345678", -11, nullptr},
      {1, "0123456789A", -11, nullptr},
      {2, "1234567", -9, readtest::kWifiTooShortText},
      {3, "12345678", 0, nullptr},
      {4, std::string(63, 'p'), 0, nullptr},
      {4, std::string(64, 'p'), -10, readtest::kWifiTooLongText},
      {0, "", 0, nullptr},
      {0, std::string(255, 'p'), 0, nullptr},
      {7, "x", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.auth);
    SCOPED_TRACE(c.password);
    HvWOnboardWifiInfo wifi{};
    wifi.auth = c.auth;
    snprintf(wifi.password, sizeof wifi.password, "%s", c.password.c_str());
    // Only the -9 and -10 results write a message; with the others the buffer must keep this text.
    char text[512] = "untouched";
    EXPECT_EQ(c.result, ipc->CheckWifiPassword(&wifi, text, sizeof text));
    EXPECT_STREQ(c.text != nullptr ? c.text : "untouched", text);
    // The result must not depend on whether a message buffer was given.
    EXPECT_EQ(c.result, ipc->CheckWifiPassword(&wifi, nullptr, 0));
  }
  EXPECT_EQ(-1, ipc->CheckWifiPassword(nullptr, nullptr, 0));
  // The checks work on the record alone and send nothing to the device.
  EXPECT_EQ(0u, device.RequestCount());
}

}  // namespace
