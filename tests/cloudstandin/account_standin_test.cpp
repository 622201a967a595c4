// The cloud account stand-in answers the login and the account's device list
// as the cloud account schema defines them, and refuses everything else with
// the cloud's own codes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

#include "cloud/account_standin.h"
#include "loopback/ca_store.h"

namespace {

using cloudstandin::CloudAccountStandin;

constexpr char kUser[] = "owner@omnel.test";
constexpr char kPassword[] = "Standin-pass-1";

std::string Post(const std::string& target, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string LoginBody(const std::string& user, const std::string& password) {
  return R"({"username":")" + user + R"(","password":")" + password + R"(","idmLoginType":"HALVERNID"})";
}

struct Answered {
  int status = 0;
  QJsonObject body;
  int code() const { return body.value("errorCode").toInt(-999999); }
  QJsonObject result() const { return body.value("result").toObject(); }
};

Answered Split(const std::string& reply) {
  Answered a;
  if (reply.compare(0, 9, "HTTP/1.1 ") == 0) a.status = std::stoi(reply.substr(9, 3));
  const size_t at = reply.find("\r\n\r\n");
  if (at != std::string::npos) a.body = QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(at + 4))).object();
  return a;
}

class AccountStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(standin_.Load(standin::ReadWholeFile(HV_CLOUD_ACCOUNT_FILE), kPassword, &error), 0) << error;
  }
  Answered Ask(const std::string& target, const std::string& body) { return Split(standin_.Answer(Post(target, body))); }
  // A session token of a good login.
  std::string LogIn() {
    const Answered a = Ask("/?appType=omnel", LoginBody(kUser, kPassword));
    EXPECT_EQ(a.code(), 0);
    return a.result().value("token").toString().toStdString();
  }
  Answered Method(const std::string& token, const std::string& method, const std::string& params) {
    return Ask("/?token=" + token + "&appType=omnel", R"({"method":")" + method + R"(","params":)" + params + "}");
  }

  CloudAccountStandin standin_;
};

TEST_F(AccountStandin, ALoginGivesASessionThatListsTheAccountsDevices) {
  const std::string token = LogIn();
  ASSERT_EQ(token.size(), 32u);
  EXPECT_NE(token, LogIn());  // every login its own session
  // An object in path mode sends the login to its own path.
  const Answered by_path = Ask("/api/v1/app/vms/login", LoginBody(kUser, kPassword));
  EXPECT_EQ(by_path.code(), 0);
  EXPECT_EQ(by_path.result().value("token").toString().size(), 32);

  Answered page = Method(token, "getDeviceListByPage",
                         R"({"deviceTypeList":["VOROZ.IPCAM","VOROZ.NVR"],"index":0,"limit":20})");
  ASSERT_EQ(page.code(), 0);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.result().value("totalNum").toInt(), 3);
  const QJsonArray list = page.result().value("deviceList").toArray();
  ASSERT_EQ(list.size(), 3);
  const QJsonObject first = list.at(0).toObject();
  EXPECT_EQ(first.value("deviceId").toString(), "OMNELSTANDIN0000000000000000000000000001");
  EXPECT_EQ(first.value("deviceMac").toString(), "00-1B-2C-3D-4E-01");
  EXPECT_EQ(first.value("status").toInt(), 1);
  EXPECT_TRUE(first.value("isSameRegion").toBool());

  // A page and a type filter.
  page = Method(token, "getDeviceListByPage", R"({"index":1,"limit":1})");
  ASSERT_EQ(page.code(), 0);
  ASSERT_EQ(page.result().value("deviceList").toArray().size(), 1);
  EXPECT_EQ(page.result().value("deviceList").toArray().at(0).toObject().value("alias").toString(), "Yard");
  EXPECT_EQ(page.result().value("totalNum").toInt(), 3);
  EXPECT_EQ(page.result().value("currentIndex").toInt(), 1);
  page = Method(token, "getDeviceListByPage", R"({"deviceTypeList":["VOROZ.NVR"],"index":0,"limit":20})");
  ASSERT_EQ(page.result().value("deviceList").toArray().size(), 1);
  EXPECT_EQ(page.result().value("totalNum").toInt(), 1);

  // The whole list holds only the keys its own reply names (no region keys).
  const Answered whole = Method(token, "getDeviceList", R"({"deviceType":"VOROZ.IPCAM"})");
  ASSERT_EQ(whole.code(), 0);
  const QJsonArray all = whole.result().value("deviceList").toArray();
  ASSERT_EQ(all.size(), 2);
  EXPECT_FALSE(all.at(0).toObject().contains("isSameRegion"));
  EXPECT_TRUE(all.at(0).toObject().contains("fwVer"));
}

TEST_F(AccountStandin, EveryRequestOutsideTheSchemaIsRefusedWithTheCloudsCode) {
  const std::string token = LogIn();
  const std::string good_page = R"({"index":0,"limit":20})";
  struct Case {
    const char* name;
    std::string target;
    std::string body;
    int code;
    int status;
  };
  const Case cases[] = {
      {"wrong password", "/", LoginBody(kUser, "Wrong-pass-9"), cloudstandin::kWrongPassword, 200},
      {"wrong password on the login's own path", "/api/v1/app/vms/login", LoginBody(kUser, "Wrong-pass-9"),
       cloudstandin::kWrongPassword, 200},
      {"unknown account", "/", LoginBody("other@omnel.test", kPassword), cloudstandin::kWrongPassword,
       200},
      {"login without its type", "/",
       R"({"username":"owner@omnel.test","password":"Standin-pass-1"})", cloudstandin::kBadParameter, 200},
      {"login with a key the schema lacks", "/",
       R"({"username":"owner@omnel.test","password":"Standin-pass-1","idmLoginType":"IDM","remember":true})",
       cloudstandin::kBadParameter, 200},
      {"user name as a number", "/", R"({"username":7,"password":"Standin-pass-1","idmLoginType":"IDM"})",
       cloudstandin::kBadParameter, 200},
      {"password longer than the schema allows", "/", LoginBody(kUser, std::string(33, 'p')),
       cloudstandin::kBadParameter, 200},
      {"body not JSON", "/", "username=owner", cloudstandin::kBadParameter, 200},
      {"unknown query key", "/?debug=1", LoginBody(kUser, kPassword), cloudstandin::kBadParameter, 200},
      {"unknown path", "/api/v1/app/other", LoginBody(kUser, kPassword), cloudstandin::kUnknownMethod, 404},
      {"method the service does not serve", "/?token=" + token, R"({"method":"bind","params":{}})",
       cloudstandin::kUnknownMethod, 200},
      {"method the schema lacks", "/?token=" + token, R"({"method":"getEverything","params":{}})",
       cloudstandin::kUnknownMethod, 200},
      {"no session", "/", R"({"method":"getDeviceList","params":{}})", cloudstandin::kNoSession, 200},
      {"a session never issued", "/?token=0123", R"({"method":"getDeviceList","params":{}})", cloudstandin::kNoSession,
       200},
      {"index as text", "/?token=" + token, R"({"method":"getDeviceListByPage","params":{"index":"0","limit":20}})",
       cloudstandin::kBadParameter, 200},
      {"limit past the schema's range", "/?token=" + token,
       R"({"method":"getDeviceListByPage","params":{"index":0,"limit":21}})", cloudstandin::kBadParameter, 200},
      {"index not whole", "/?token=" + token,
       R"({"method":"getDeviceListByPage","params":{"index":0.5,"limit":20}})", cloudstandin::kBadParameter, 200},
      {"limit missing", "/?token=" + token, R"({"method":"getDeviceListByPage","params":{"index":0}})",
       cloudstandin::kBadParameter, 200},
      {"type list not a list", "/?token=" + token,
       R"({"method":"getDeviceListByPage","params":{"deviceTypeList":"VOROZ.NVR","index":0,"limit":20}})",
       cloudstandin::kBadParameter, 200},
      {"a parameter of another method", "/?token=" + token,
       R"({"method":"getDeviceList","params":{"index":0}})", cloudstandin::kBadParameter, 200},
      {"params not an object", "/?token=" + token, R"({"method":"getDeviceList","params":[]})",
       cloudstandin::kBadParameter, 200},
      {"a body key beside method and params", "/?token=" + token,
       R"({"method":"getDeviceListByPage","params":)" + good_page + R"(,"id":1})", cloudstandin::kBadParameter, 200},
  };
  for (const Case& c : cases) {
    const Answered a = Ask(c.target, c.body);
    EXPECT_EQ(a.code(), c.code) << c.name;
    EXPECT_EQ(a.status, c.status) << c.name;
    EXPECT_TRUE(a.result().isEmpty()) << c.name;
  }
  // Only POST is answered.
  const Answered get = Split(standin_.Answer("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(get.code(), cloudstandin::kUnknownMethod);
  // The good request still passes after all of them.
  EXPECT_EQ(Method(token, "getDeviceListByPage", good_page).code(), 0);
}

TEST(AccountStandinFile, AnAccountFileOutsideTheSchemaIsRefused) {
  const std::string device =
      R"("deviceId":"OMNELSTANDIN0000000000000000000000000001","deviceType":"VOROZ.IPCAM","deviceMac":"00-1B-2C-3D-4E-01")";
  struct Case {
    const char* name;
    std::string json;
    std::string password;
  };
  const Case cases[] = {
      {"not JSON", "devices: none", kPassword},
      {"an unknown key", R"({"username":"owner@omnel.test","devices":[],"region":"eu"})", kPassword},
      {"no device list", R"({"username":"owner@omnel.test"})", kPassword},
      {"user name too long", R"({"username":")" + std::string(33, 'u') + R"(","devices":[]})", kPassword},
      {"password too short", R"({"username":"owner@omnel.test","devices":[]})", "short"},
      {"a device key the list lacks", R"({"username":"owner@omnel.test","devices":[{)" + device + R"(,"ip":"x"}]})",
       kPassword},
      {"a device id not 40 long", R"({"username":"owner@omnel.test","devices":[{"deviceId":"short","deviceType":"VOROZ.IPCAM","deviceMac":"00-1B-2C-3D-4E-01"}]})",
       kPassword},
      {"a status outside its values", R"({"username":"owner@omnel.test","devices":[{)" + device + R"(,"status":2}]})",
       kPassword},
      {"a MAC that is not one", R"({"username":"owner@omnel.test","devices":[{"deviceId":"OMNELSTANDIN0000000000000000000000000001","deviceType":"VOROZ.IPCAM","deviceMac":"001B2C3D4E01"}]})",
       kPassword},
      {"a device without its MAC", R"({"username":"owner@omnel.test","devices":[{"deviceId":"OMNELSTANDIN0000000000000000000000000001","deviceType":"VOROZ.IPCAM"}]})",
       kPassword},
  };
  for (const Case& c : cases) {
    CloudAccountStandin standin;
    std::string error;
    EXPECT_EQ(standin.Load(c.json, c.password, &error), -1) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // The same shape with good values loads.
  CloudAccountStandin standin;
  std::string error;
  EXPECT_EQ(standin.Load(R"({"username":"owner@omnel.test","devices":[{)" + device + R"(,"status":1}]})", kPassword,
                         &error),
            0)
      << error;
}

}  // namespace
