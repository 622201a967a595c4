// The cloud account stand-in answers the login and the account's device list
// as the cloud account schema defines them, and refuses everything else with
// the cloud's own codes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

#include "cloud/account_replies.h"
#include "cloud/account_standin.h"
#include "loopback/ca_store.h"

namespace {

using cloudstandin::CloudAccountStandin;

// Has to match the username in the account file that HV_CLOUD_ACCOUNT_FILE names, because SetUp
// loads that file and LogIn signs in with this name. Several refusal rows below spell the name and
// password out in raw JSON, so a change here has to be made there too.
constexpr char kUser[] = "owner@omnel.test";
// The account file does not hold the password: Load takes it as a separate argument, and the same
// constant then goes into the login body. It has to stay within the length limits that Load and
// the login check; the tests below refuse "short" at loading and 33 characters at login.
constexpr char kPassword[] = "Standin-pass-1";
// The client information the program's cloud objects append to every request.
constexpr char kClientQuery[] =
    "&appType=Halvern_Omnel_Win_Manager&termID=0f3c2a%20host&ospf=Linux%206.1&appVer=1.0.4&netType=wifi"
    "&locale=de_DE&model=Desktop";
// The whole printed code, 23 characters: "HV1", a 16-character middle part and "0000".
// bindDeviceByQRCode takes it whole, while getDeviceStatusByQRCode takes the middle part alone.
constexpr char kBindable[] = "HV1STANDIN0000000040000";
// The id under which the device of kBindable appears once it is bound: in the bind reply, in the
// account's device list and in its first group.
constexpr char kBindableId[] = "OMNELSTANDIN0000000000000000000000000004";
// A well-formed bind of this code gets kDeviceOffline. The rows that use it with missing or
// surplus keys expect kBadParameter instead, which fixes the order of the checks: parameters
// first, then the state of the device.
constexpr char kOfflineBindable[] = "HV1STANDIN0000000050000";

// Builds the whole request as text, since Answer takes a complete request in memory and no socket
// is involved. The target goes into the request line as it stands, so callers must percent-encode
// it: a raw blank would end the target early, which is why kClientQuery writes %20.
std::string Post(const std::string& target, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Both values are pasted in without JSON escaping, so a quote or backslash in either would break
// the body. The login type is fixed here; rows that need it missing or different write their own
// JSON.
std::string LoginBody(const std::string& user, const std::string& password) {
  return R"({"username":")" + user + R"(","password":")" + password + R"(","idmLoginType":"HALVERNID"})";
}

// A reply taken apart for the checks. The defaults stand for "not understood": status 0 when the
// status line is not HTTP/1.1, an empty body when there is no JSON object. An empty body makes
// code() return -999999, so a broken reply cannot pass for the success code 0.
struct Answered {
  int status = 0;
  QJsonObject body;
  // The account service's code, or the device management service's.
  int code() const { return body.value(body.contains("error_code") ? "error_code" : "errorCode").toInt(-999999); }
  // A missing result and one that is not an object both come out as an empty object. The refusal
  // checks with isEmpty() therefore accept a reply without a result as well as one with an empty
  // result.
  QJsonObject result() const { return body.value("result").toObject(); }
};

// Reads the status from fixed positions and takes everything after the first blank line as JSON.
// Content-Length is not compared with the body, so a test that cares about the header has to look
// at the raw reply itself.
Answered Split(const std::string& reply) {
  Answered a;
  // The prefix is 9 characters long, so the three digits start at index 9: "HTTP/1.1 200 OK" gives
  // 200. The comparison also guards stoi, which throws when it finds no number; an empty reply
  // fails the comparison and leaves status at 0.
  if (reply.compare(0, 9, "HTTP/1.1 ") == 0) a.status = std::stoi(reply.substr(9, 3));
  const size_t at = reply.find("\r\n\r\n");
  // Without this test a reply with no blank line would make at + 4 wrap around from npos to 3, and
  // the status line would be parsed as the body.
  if (at != std::string::npos)
    a.body = QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(at + 4))).object();
  return a;
}

// A request the stand-in refuses: its method and params, and the cloud's code.
struct Refusal {
  const char* name;
  std::string method;
  std::string params;
  // Compared with Answered::code(), which reads either service's key, so one table type serves
  // both the account methods and the device management methods.
  int code;
};

// Uses EXPECT rather than ASSERT so that one wrong row does not hide the rows after it. The name
// is streamed into both checks because the loops that call this run many rows from the same source
// line.
void ExpectRefused(const Refusal& c, const Answered& a) {
  EXPECT_EQ(a.code(), c.code) << c.name;
  EXPECT_TRUE(a.result().isEmpty()) << c.name;
}

class AccountStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so a broken account
    // file shows up once with Load's own message and not as a string of failed logins.
    ASSERT_EQ(standin_.Load(standin::ReadWholeFile(HV_CLOUD_ACCOUNT_FILE), kPassword, &error), 0) << error;
    // The addresses in the requestUrl replies and the appServerUrl of a QR status are built from
    // this host and port. Without the call requestUrl is answered with kServerError, as
    // AccountStandinAddress shows. Nothing listens on the port here.
    standin_.SetOwnAddress("127.0.0.1", 8443);
  }
  Answered Ask(const std::string& target, const std::string& body) {
    return Split(standin_.Answer(Post(target, body)));
  }
  // A session token of a good login.
  std::string LogIn() {
    // Each call opens a further session and leaves the earlier ones alone. The check is an EXPECT
    // because ASSERT can't be used in a function that returns a value; after a failed login the
    // returned token is empty and the caller's later requests fail as well.
    const Answered a = Ask("/?appType=omnel", LoginBody(kUser, kPassword));
    EXPECT_EQ(a.code(), 0);
    return a.result().value("token").toString().toStdString();
  }
  // Sends an account method on "/" with the session in the query. The params argument is raw JSON
  // and is pasted in unchecked, so a caller can pass a wrong shape on purpose; for a method
  // without parameters it still has to pass "{}".
  Answered Method(const std::string& token, const std::string& method, const std::string& params) {
    return Ask("/?token=" + token + "&appType=omnel", R"({"method":")" + method + R"(","params":)" + params + "}");
  }
  // Asks for service addresses on their own path, with the method name fixed. It adds the full
  // client information to the session, so the good address requests also show that this path
  // accepts those keys.
  Answered Service(const std::string& token, const std::string& params) {
    return Ask("/ipcservice/?token=" + token + kClientQuery, R"({"method":"requestUrl","params":)" + params + "}");
  }
  // The device management path takes the session alone: client information in its query is
  // refused, so kClientQuery must not be added here. Its replies carry error_code instead of
  // errorCode, which Answered::code() allows for.
  Answered Manage(const std::string& token, const std::string& method, const std::string& params) {
    return Ask("/app?token=" + token, R"({"method":")" + method + R"(","params":)" + params + "}");
  }

  // Holds what a test changes as it goes, namely the sessions issued and the devices bound.
  // Requests within one test therefore build on each other and their order matters.
  CloudAccountStandin standin_;
};

// Goes from login to listing. It checks the token, reads the full page with both device types,
// then narrows it by page and by type, and ends with the unpaged list, whose entries have a
// different set of keys.
TEST_F(AccountStandin, ALoginGivesASessionThatListsTheAccountsDevices) {
  const std::string token = LogIn();
  // A fatal check, because each list request below needs this token; with a wrong one they would
  // all fail for a reason that has nothing to do with lists.
  ASSERT_EQ(token.size(), 32u);
  EXPECT_NE(token, LogIn());  // every login its own session
  // An object in path mode sends the login to its own path.
  const Answered by_path = Ask("/api/v1/app/vms/login", LoginBody(kUser, kPassword));
  EXPECT_EQ(by_path.code(), 0);
  EXPECT_EQ(by_path.result().value("token").toString().size(), 32);

  Answered page =
      Method(token, "getDeviceListByPage", R"({"deviceTypeList":["VOROZ.IPCAM","VOROZ.NVR"],"index":0,"limit":20})");
  ASSERT_EQ(page.code(), 0);
  EXPECT_EQ(page.status, 200);
  // Both types are in the filter and the limit of 20 is above the count, so one page holds all
  // three devices and totalNum equals the length of the list.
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
  // totalNum counts the devices that match, not the rows on the page: with limit 1 the page holds
  // one device and the total stays 3.
  EXPECT_EQ(page.result().value("totalNum").toInt(), 3);
  EXPECT_EQ(page.result().value("currentIndex").toInt(), 1);
  page = Method(token, "getDeviceListByPage", R"({"deviceTypeList":["VOROZ.NVR"],"index":0,"limit":20})");
  ASSERT_EQ(page.result().value("deviceList").toArray().size(), 1);
  // The total is taken after the type filter. One of the three devices is a VOROZ.NVR, so it drops
  // from 3 to 1; the other two are the VOROZ.IPCAM devices that getDeviceList returns below.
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
  // Used twice: inside the row with the surplus "id" key, where it has to be refused, and by
  // itself at the end, where it has to pass. Together they show that the extra key alone causes
  // the refusal.
  const std::string good_page = R"({"index":0,"limit":20})";
  // Carries the whole target and body, unlike Refusal, because these rows also vary the path, the
  // query and the outer shape of the JSON.
  struct Case {
    const char* name;
    std::string target;
    std::string body;
    int code;
    int status;
  };
  // An unknown account and a wrong password share one code, so the reply does not tell which of
  // the two was wrong. The range rows sit just past the edge: limit 21 is refused while 20 passes
  // in the good request.
  const Case cases[] = {
      {"wrong password", "/", LoginBody(kUser, "Wrong-pass-9"), cloudstandin::kWrongPassword, 200},
      {"wrong password on the login's own path", "/api/v1/app/vms/login", LoginBody(kUser, "Wrong-pass-9"),
       cloudstandin::kWrongPassword, 200},
      {"unknown account", "/", LoginBody("other@omnel.test", kPassword), cloudstandin::kWrongPassword, 200},
      {"login without its type", "/", R"({"username":"owner@omnel.test","password":"Standin-pass-1"})",
       cloudstandin::kBadParameter, 200},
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
      {"index not whole", "/?token=" + token, R"({"method":"getDeviceListByPage","params":{"index":0.5,"limit":20}})",
       cloudstandin::kBadParameter, 200},
      {"limit missing", "/?token=" + token, R"({"method":"getDeviceListByPage","params":{"index":0}})",
       cloudstandin::kBadParameter, 200},
      {"type list not a list", "/?token=" + token,
       R"({"method":"getDeviceListByPage","params":{"deviceTypeList":"VOROZ.NVR","index":0,"limit":20}})",
       cloudstandin::kBadParameter, 200},
      {"a parameter of another method", "/?token=" + token, R"({"method":"getDeviceList","params":{"index":0}})",
       cloudstandin::kBadParameter, 200},
      {"params not an object", "/?token=" + token, R"({"method":"getDeviceList","params":[]})",
       cloudstandin::kBadParameter, 200},
      {"a body key beside method and params", "/?token=" + token,
       R"({"method":"getDeviceListByPage","params":)" + good_page + R"(,"id":1})", cloudstandin::kBadParameter, 200},
  };
  for (const Case& c : cases) {
    const Answered a = Ask(c.target, c.body);
    EXPECT_EQ(a.code(), c.code) << c.name;
    // The service reports its errors in the body and keeps HTTP status 200; in this table the
    // unknown path is the one row that expects 404. Checking the code alone would miss a change of
    // that rule.
    EXPECT_EQ(a.status, c.status) << c.name;
    EXPECT_TRUE(a.result().isEmpty()) << c.name;
  }
  // Only POST is answered.
  const Answered get = Split(standin_.Answer("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  // A request with a method other than POST still gets a JSON body with a code, so it goes through
  // Split like the others.
  EXPECT_EQ(get.code(), cloudstandin::kUnknownMethod);
  // The good request still passes after all of them.
  EXPECT_EQ(Method(token, "getDeviceListByPage", good_page).code(), 0);
}

// The program's cloud objects append the client information to every request:
// the stand-in takes exactly those keys beside the session, each once, and the
// device management requests, which carry the session alone, nothing else.
// A body whose objects name a key twice is refused before Qt's JSON reader sees
// it (the reader took the last value and leaked the first when it was an
// object or a list, which the leak check of this build reports).
TEST_F(AccountStandin, ABodyThatNamesAKeyTwiceIsRefusedUnread) {
  const std::string token = LogIn();
  // The log paths take the session from the X-Token header, with this suffix after the token, and
  // not from the query.
  const std::string app_token = token + ";tokenType=appToken";
  // The doubled keys sit at different depths and on different services. In the row with params
  // twice, the second object is a good page request, so a reader that kept the last value would
  // answer it with a list. The login row repeats the same right name, so its refusal can't come
  // from a wrong account.
  const struct {
    const char* name;
    std::string target;
    std::string x_token;
    std::string body;
  } cases[] = {
      {"the login's user name twice", "/", "",
       R"({"username":"owner@omnel.test","username":"owner@omnel.test","password":"Standin-pass-1",)"
       R"("idmLoginType":"HALVERNID"})"},
      {"params twice", "/?token=" + token, "",
       R"({"method":"getDeviceListByPage","params":{"deviceTypeList":["VOROZ.NVR"]},"params":{"index":0,"limit":20}})"},
      {"a parameter twice", "/?token=" + token, "",
       R"({"method":"getDeviceListByPage","params":{"index":0,"index":0,"limit":20}})"},
      {"the device management's params twice", "/app?token=" + token, "",
       R"({"method":"getDeviceGroupList","params":{"x":[1]},"params":{}})"},
      {"the log server's data twice", "/querySwitch", app_token, R"({"data":{"a":[1]},"data":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built by hand because Post has no place for an extra header. An empty x_token means the
    // header is left out, not sent empty.
    std::string request = "POST " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!c.x_token.empty()) request += "X-Token: " + c.x_token + "\r\n";
    request += "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
    const Answered a = Split(standin_.Answer(request));
    // The log server's code is under errCode, which Answered::code() does not read; without the
    // switch its refusal would come out as -999999.
    EXPECT_EQ(a.body.contains("errCode") ? a.body.value("errCode").toInt() : a.code(), cloudstandin::kBadParameter);
    EXPECT_TRUE(a.result().isEmpty());
  }
  EXPECT_EQ(Method(token, "getDeviceListByPage", R"({"index":0,"limit":20})").code(), 0);
}

// What a peer sends reaches the log inside a line (a method name, a path, a
// key); each line is cut, so requests cannot fill the program's standard error
// (a refused method name of 1 MiB used to be logged whole).
TEST_F(AccountStandin, PeerTextIsLoggedCutShort) {
  const std::string token = LogIn();
  // 1 << 20 is 1,048,576 characters, far more than a log line should hold, so a piece of peer text
  // logged whole stands out in the size check.
  const std::string huge(1 << 20, 'x');
  // Puts the long text in each place where a peer can choose it: the method name in the body, the
  // path, a query key, a parameter key and the HTTP method itself.
  const std::string requests[] = {
      Post("/?token=" + token, R"({"method":")" + huge + R"(","params":{}})"),
      Post("/" + huge, LoginBody(kUser, kPassword)),
      Post("/?" + huge + "=1", LoginBody(kUser, kPassword)),
      Post("/?token=" + token, R"({"method":"getDeviceList","params":{")" + huge + R"(":1}})"),
      huge + " / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n",
  };
  for (const std::string& request : requests) {
    // GoogleTest allows one capture of stderr at a time, so each round must fetch its text with
    // GetCapturedStderr before the next round starts a new one.
    testing::internal::CaptureStderr();
    const Answered a = Split(standin_.Answer(request));
    const std::string log = testing::internal::GetCapturedStderr();
    // Any code but 0 will do here. This test is about the log; the exact codes belong to the
    // refusal tables in the other tests.
    EXPECT_NE(a.code(), 0);
    EXPECT_NE(log.find("refused"), std::string::npos) << log.substr(0, 200);
    EXPECT_LT(log.size(), 2 * (cloudstandin::kMostLogLine + 64)) << log.substr(0, 200);
  }
}

TEST_F(AccountStandin, TheClientInformationQueryIsTakenAndNoOtherKey) {
  // Adding 1 to the pointer skips the leading "&" of kClientQuery, so the target starts
  // "/?appType=" and not "/?&appType=". The other requests add the constant after a token and need
  // the "&".
  const Answered login = Ask(std::string("/?") + (kClientQuery + 1), LoginBody(kUser, kPassword));
  ASSERT_EQ(login.code(), 0);
  const std::string token = login.result().value("token").toString().toStdString();
  const std::string list = R"({"method":"getDeviceListByPage","params":{"index":0,"limit":20}})";
  EXPECT_EQ(Ask("/?token=" + token + kClientQuery, list).code(), 0);
  // A single client key is enough: the client information is optional key by key, not a block that
  // has to be complete.
  EXPECT_EQ(Ask("/?token=" + token + "&termID=abc", list).code(), 0);
  struct Case {
    const char* name;
    std::string target;
    std::string body;
  };
  // Each request would pass without its surplus key, so the refusal can be put down to the query.
  // The two rows with a key named twice show that repeating an accepted key is refused too, even
  // when both values are the same, as with the session.
  const Case refused[] = {
      {"a key beside the client information", "/?token=" + token + kClientQuery + "&debug=1", list},
      {"a client key twice", "/?token=" + token + "&termID=a&termID=b", list},
      {"the session twice", "/?token=" + token + "&token=" + token, list},
      {"a key on the login", "/?termID=a&region=eu", LoginBody(kUser, kPassword)},
      {"client information on a device management request", "/app?token=" + token + "&termID=a",
       R"({"method":"getDeviceGroupList","params":{}})"},
  };
  for (const Case& c : refused) EXPECT_EQ(Ask(c.target, c.body).code(), cloudstandin::kBadParameter) << c.name;
}

TEST_F(AccountStandin, TheServiceAddressesNameTheStandinItself) {
  const std::string token = LogIn();
  // Type "all" returns one object with a key for each service, while a single type such as
  // "relayMaster" returns the address under "url". The two shapes are checked separately for that
  // reason.
  const Answered all = Service(token, R"({"type":"all"})");
  ASSERT_EQ(all.code(), 0);
  const QJsonObject urls = all.result();
  EXPECT_EQ(urls.value("deviceManager").toString(), "https://127.0.0.1:8443");
  EXPECT_EQ(urls.value("msg").toString(), "https://127.0.0.1:8443");
  EXPECT_EQ(urls.value("msgAlarm").toString(), "https://127.0.0.1:8443");
  EXPECT_EQ(urls.value("storage").toString(), "https://127.0.0.1:8443");
  // The form depends on the service: the HTTP services get a URL with a scheme, stun gets host and
  // port without one, and ip gets the host alone.
  EXPECT_EQ(urls.value("stun").toString(), "127.0.0.1:8443");
  EXPECT_EQ(urls.value("ip").toString(), "127.0.0.1");
  // The push and Wi-Fi test services speak no HTTP: the stand-in names neither.
  EXPECT_FALSE(urls.contains("msgPush"));
  EXPECT_FALSE(urls.contains("wifi"));
  const Answered one = Service(token, R"({"type":"relayMaster"})");
  ASSERT_EQ(one.code(), 0);
  // Compares the whole object, so a further key beside "url" would fail the test as well.
  EXPECT_EQ(one.result(), QJsonObject({{"url", "https://127.0.0.1:8443"}}));

  struct Case {
    const char* name;
    std::string target;
    std::string body;
    int code;
  };
  // Leaves out the client information that Service adds, so the rows start from the shortest query
  // that carries a session.
  const std::string at = "/ipcservice/?token=" + token;
  // The last two rows fix the link between path and method: another method on the address path and
  // requestUrl on "/" both get kUnknownMethod although the session is good. The path thus decides
  // which methods exist.
  const Case cases[] = {
      {"no session", "/ipcservice/", R"({"method":"requestUrl","params":{"type":"all"}})", cloudstandin::kNoSession},
      {"without its type", at, R"({"method":"requestUrl","params":{}})", cloudstandin::kBadParameter},
      {"a type the cloud does not name", at, R"({"method":"requestUrl","params":{"type":"everything"}})",
       cloudstandin::kBadParameter},
      {"a type as a number", at, R"({"method":"requestUrl","params":{"type":1}})", cloudstandin::kBadParameter},
      {"a type longer than the schema allows", at, R"({"method":"requestUrl","params":{"type":"allallallallallall"}})",
       cloudstandin::kBadParameter},
      {"a parameter beside the type", at, R"({"method":"requestUrl","params":{"type":"all","region":"eu"}})",
       cloudstandin::kBadParameter},
      {"another method on the addresses' path", at, R"({"method":"requestPlatformInfo","params":{"type":"all"}})",
       cloudstandin::kUnknownMethod},
      {"the addresses on the account's path", "/?token=" + token, R"({"method":"requestUrl","params":{"type":"all"}})",
       cloudstandin::kUnknownMethod},
  };
  for (const Case& c : cases) {
    const Answered a = Ask(c.target, c.body);
    EXPECT_EQ(a.code(), c.code) << c.name;
    EXPECT_TRUE(a.result().isEmpty()) << c.name;
  }
}

// Uses a plain TEST because the fixture's SetUp has already set the address, and the state before
// that call is what matters here.
TEST(AccountStandinAddress, TheServiceAddressesWaitForTheStandinsOwn) {
  CloudAccountStandin standin;
  std::string error;
  ASSERT_EQ(standin.Load(standin::ReadWholeFile(HV_CLOUD_ACCOUNT_FILE), kPassword, &error), 0) << error;
  // Login does not depend on the own address, so a token can be had before SetOwnAddress is
  // called.
  const Answered login = Split(standin.Answer(Post("/", LoginBody(kUser, kPassword))));
  const std::string token = login.result().value("token").toString().toStdString();
  const std::string body = R"({"method":"requestUrl","params":{"type":"all"}})";
  // A valid session and a well-formed request still fail while the address is unknown, and with
  // the server's error code rather than a reply holding an empty address.
  EXPECT_EQ(Split(standin.Answer(Post("/ipcservice/?token=" + token, body))).code(), cloudstandin::kServerError);
  standin.SetOwnAddress("127.0.0.1", 40123);
  const Answered a = Split(standin.Answer(Post("/ipcservice/?token=" + token, body)));
  ASSERT_EQ(a.code(), 0);
  EXPECT_EQ(a.result().value("deviceManager").toString(), "https://127.0.0.1:40123");
}

// Follows one device through its binding: status before, bind, status after, then the account list
// and the first group. The refusal table comes last because its first row depends on the bind
// having succeeded.
TEST_F(AccountStandin, AQrCodeBindsAnOnlineDeviceOnce) {
  const std::string token = LogIn();
  // Drops the first 3 characters and keeps the next 16: "HV1STANDIN0000000040000" becomes
  // "STANDIN000000004". The whole code gets kNoDevice from the status method, as a row below
  // checks.
  const std::string code = std::string(kBindable).substr(3, 16);
  Answered status = Method(token, "getDeviceStatusByQRCode", R"({"qrCode":")" + code + R"("})");
  ASSERT_EQ(status.code(), 0);
  EXPECT_EQ(status.result().value("online").toInt(), 1);
  // bindStatus is 0 before the bind and 1 after it, while online describes the device itself.
  // Reading the status must not bind anything, or the bind that follows would be refused.
  EXPECT_EQ(status.result().value("bindStatus").toInt(), 0);
  EXPECT_EQ(status.result().value("appServerUrl").toString(), "https://127.0.0.1:8443");
  EXPECT_TRUE(status.result().value("isSameRegion").toBool());

  const std::string bind =
      R"({"qrCode":")" + std::string(kBindable) + R"(","localUserName":"admin","localPassword":"c2VjcmV0"})";
  const Answered bound = Method(token, "bindDeviceByQRCode", bind);
  ASSERT_EQ(bound.code(), 0);
  EXPECT_EQ(bound.result().value("deviceId").toString(), kBindableId);
  status = Method(token, "getDeviceStatusByQRCode", R"({"qrCode":")" + code + R"("})");
  EXPECT_EQ(status.result().value("bindStatus").toInt(), 1);
  // The account lists it, and its first group holds it whole.
  const QJsonArray list =
      Method(token, "getDeviceListByPage", R"({"index":0,"limit":20})").result().value("deviceList").toArray();
  // The three devices of the account file plus the bound one. It is added at the end, so the
  // existing devices keep their positions and the new one is at index 3.
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list.at(3).toObject().value("deviceId").toString(), kBindableId);
  // The stored device has a QR code that binding needs, but the list reply does not pass that key
  // on.
  EXPECT_FALSE(list.at(3).toObject().contains("qrCode"));
  const QJsonArray home = Manage(token, "getDeviceListInDeviceGroupByPage",
                                 R"({"deviceGroupId":"standin-group-home","seqId":"-1","limit":20})")
                              .result()
                              .value("deviceList")
                              .toArray();
  // The group had two members in the file and the new device is the third, at index 2. The limit
  // of 20 is above that, so one page holds the whole group.
  ASSERT_EQ(home.size(), 3);
  EXPECT_EQ(home.at(2).toObject().value("deviceId").toString(), kBindableId);

  // A bind needs exactly one of the two password keys: both together and neither of them are
  // refused, while localPasswordNoCheck by itself gets as far as the offline check. The first row
  // repeats the bind that succeeded above, so it must stay after it.
  const Refusal cases[] = {
      {"the same code again", "bindDeviceByQRCode", bind, cloudstandin::kBoundElsewhere},
      {"an offline device", "bindDeviceByQRCode",
       R"({"qrCode":")" + std::string(kOfflineBindable) +
           R"(","localUserName":"admin","localPasswordNoCheck":"nopwd"})",
       cloudstandin::kDeviceOffline},
      {"a code no device has", "bindDeviceByQRCode",
       R"({"qrCode":"HV1STANDIN0000000090000","localUserName":"admin","localPassword":"x"})", cloudstandin::kNoDevice},
      {"without the device's user", "bindDeviceByQRCode",
       R"({"qrCode":")" + std::string(kOfflineBindable) + R"(","localPassword":"x"})", cloudstandin::kBadParameter},
      {"both password keys", "bindDeviceByQRCode",
       R"({"qrCode":")" + std::string(kOfflineBindable) +
           R"(","localUserName":"admin","localPassword":"x","localPasswordNoCheck":"nopwd"})",
       cloudstandin::kBadParameter},
      {"neither password key", "bindDeviceByQRCode",
       R"({"qrCode":")" + std::string(kOfflineBindable) + R"(","localUserName":"admin"})", cloudstandin::kBadParameter},
      {"a status of the whole QR code", "getDeviceStatusByQRCode", R"({"qrCode":")" + std::string(kBindable) + R"("})",
       cloudstandin::kNoDevice},
      {"a status of an unknown code", "getDeviceStatusByQRCode", R"({"qrCode":"STANDIN000000009"})",
       cloudstandin::kNoDevice},
      {"a status without the code", "getDeviceStatusByQRCode", R"({})", cloudstandin::kBadParameter},
      {"a status with a code as a number", "getDeviceStatusByQRCode", R"({"qrCode":4})", cloudstandin::kBadParameter},
  };
  for (const Refusal& c : cases) ExpectRefused(c, Method(token, c.method, c.params));
  // The body is the one that gets kBoundElsewhere with a session. Without a token the answer is
  // kNoSession, so the session is checked before the device is looked up.
  EXPECT_EQ(Ask("/", R"({"method":"bindDeviceByQRCode","params":)" + bind + "}").code(), cloudstandin::kNoSession);
}

// Reads the groups, walks the members of one group page by page and then reads its alarm switches.
// The refusals follow on the same session, and two requests without a valid session close the
// test.
TEST_F(AccountStandin, TheDeviceManagementServesTheAccountsGroupsPageByPage) {
  const std::string token = LogIn();
  const Answered groups = Manage(token, "getDeviceGroupList", "{}");
  ASSERT_EQ(groups.code(), 0);
  // Answered::code() accepts the key of either service, so this is the line that notices a device
  // management reply written with the account service's errorCode.
  EXPECT_TRUE(groups.body.contains("error_code"));
  const QJsonArray rows = groups.result().value("deviceGroupList").toArray();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.at(0).toObject().value("deviceGroupId").toString(), "standin-group-home");
  EXPECT_EQ(rows.at(0).toObject().value("deviceNumber").toInt(), 2);
  EXPECT_EQ(rows.at(1).toObject().value("activeMode").toInt(), 1);

  // One member a page: the sequence id walks on from the last one.
  Answered page = Manage(token, "getDeviceListInDeviceGroupByPage",
                         R"({"deviceGroupId":"standin-group-home","seqId":"-1","limit":1})");
  ASSERT_EQ(page.code(), 0);
  ASSERT_EQ(page.result().value("deviceList").toArray().size(), 1);
  // The id is the position of the last member returned, as text. Handing it back asks for what
  // follows: "-1" gives the member at position 0, "0" gives the one at position 1, and "1" gives
  // nothing because the group has two members.
  EXPECT_EQ(page.result().value("lastSeqId").toString(), "0");
  // The alarm switches belong to getDeviceAlarmConfigByPage alone, although both replies describe
  // the same group members.
  EXPECT_FALSE(page.result().value("deviceList").toArray().at(0).toObject().contains("alarmSwitch"));
  page = Manage(token, "getDeviceListInDeviceGroupByPage",
                R"({"deviceGroupId":"standin-group-home","seqId":"0","limit":1})");
  const QJsonObject second = page.result().value("deviceList").toArray().at(0).toObject();
  EXPECT_EQ(second.value("deviceId").toString(), "OMNELSTANDIN0000000000000000000000000003");
  EXPECT_EQ(second.value("channelBitmap").toString(), "11");
  page = Manage(token, "getDeviceListInDeviceGroupByPage",
                R"({"deviceGroupId":"standin-group-home","seqId":"1","limit":1})");
  // "1" is the position of the last member, so the page is empty. A caller that walks the pages
  // can take this as the end of the group.
  EXPECT_EQ(page.result().value("deviceList").toArray().size(), 0);

  const Answered alarms = Manage(token, "getDeviceAlarmConfigByPage",
                                 R"({"deviceGroupId":"standin-group-home","modeId":0,"seqId":"-1","limit":20})");
  ASSERT_EQ(alarms.code(), 0);
  const QJsonObject first = alarms.result().value("deviceList").toArray().at(0).toObject();
  // The switches are sent as text, not numbers. toString() returns an empty string for a JSON
  // number, so this check fails if the type changes.
  EXPECT_EQ(first.value("alarmSwitch").toString(), "1");
  EXPECT_EQ(first.value("videoBlockSwitch").toString(), "0");
  EXPECT_EQ(
      Manage(token, "updateAuthorityData", R"({"deviceList":["OMNELSTANDIN0000000000000000000000000002"]})").code(), 0);

  // The limit here may be higher than on the account's own lists, but 257 is past it. A group the
  // account lacks counts as a bad parameter, whereas an unknown device id of the right length gets
  // kNoDevice and one that is too short gets kBadParameter.
  const Refusal cases[] = {
      {"a method the stand-in does not serve", "addDeviceGroup", R"({"deviceGroupName":"New"})",
       cloudstandin::kUnknownMethod},
      {"a group the account lacks", "getDeviceListInDeviceGroupByPage",
       R"({"deviceGroupId":"other","seqId":"-1","limit":20})", cloudstandin::kBadParameter},
      {"a sequence id that is no position", "getDeviceListInDeviceGroupByPage",
       R"({"deviceGroupId":"standin-group-home","seqId":"x","limit":20})", cloudstandin::kBadParameter},
      {"a page without its limit", "getDeviceListInDeviceGroupByPage",
       R"({"deviceGroupId":"standin-group-home","seqId":"-1"})", cloudstandin::kBadParameter},
      {"a limit past the schema's range", "getDeviceListInDeviceGroupByPage",
       R"({"deviceGroupId":"standin-group-home","seqId":"-1","limit":257})", cloudstandin::kBadParameter},
      {"alarm switches without the mode", "getDeviceAlarmConfigByPage",
       R"({"deviceGroupId":"standin-group-home","seqId":"-1","limit":20})", cloudstandin::kBadParameter},
      {"a mode out of range", "getDeviceAlarmConfigByPage",
       R"({"deviceGroupId":"standin-group-home","modeId":3,"seqId":"-1","limit":20})", cloudstandin::kBadParameter},
      {"a parameter the group list lacks", "getDeviceGroupList", R"({"limit":1})", cloudstandin::kBadParameter},
      {"authority data of a device the account lacks", "updateAuthorityData",
       R"({"deviceList":["OMNELSTANDIN0000000000000000000000000009"]})", cloudstandin::kNoDevice},
      {"authority data of no device", "updateAuthorityData", R"({"deviceList":[]})", cloudstandin::kBadParameter},
      {"authority data of an id too short", "updateAuthorityData", R"({"deviceList":["short"]})",
       cloudstandin::kBadParameter},
  };
  for (const Refusal& c : cases) ExpectRefused(c, Manage(token, c.method, c.params));
  // A missing token and one that was not issued get the same code, so a caller can react to both
  // by logging in again.
  EXPECT_EQ(Ask("/app", R"({"method":"getDeviceGroupList","params":{}})").code(), cloudstandin::kNoSession);
  EXPECT_EQ(Ask("/app?token=0123", R"({"method":"getDeviceGroupList","params":{}})").code(), cloudstandin::kNoSession);
}

// The program checks for its own updates at start, before anybody signs in:
// the check is answered without a session, lists only the offered versions
// newer than the caller's, says "up to date" when there is none, and is held
// to its schema like every other request.
TEST_F(AccountStandin, TheVersionCheckIsAnsweredWithoutASession) {
  // Like Method but without a token, since the version check has to work before a login. Both
  // arguments are pasted in as they are, and params has to be JSON already.
  const auto body = [](const std::string& method, const std::string& params) {
    return R"({"method":")" + method + R"(","params":)" + params + "}";
  };
  // The caller's own version. The versions offered below are 226, 229 and 230, so 228 has one
  // older and two newer neighbours.
  const std::string own_228 =
      R"({"appPackageName":"com.halvern.omnel_configuration_tools","platform":"LINUX","locale":"en_US",)"
      R"("versionCode":228})";
  // The delivered account file offers no version.
  const Answered up_to_date = Ask(std::string("/?") + (kClientQuery + 1), body("getAppVersions", own_228));
  // Having nothing newer is reported as a code of its own with no result, not as success with an
  // empty list.
  EXPECT_EQ(up_to_date.code(), cloudstandin::kUpToDate);
  EXPECT_TRUE(up_to_date.result().isEmpty());

  CloudAccountStandin offering;
  std::string error;
  ASSERT_EQ(offering.Load(R"({"username":"owner@omnel.test","devices":[],"appVersions":[)"
                          R"({"versionCode":226,"versionName":"1.1.3"},)"
                          R"({"versionCode":230,"versionName":"1.1.5","appUrl":"https://127.0.0.1/setup.run",)"
                          R"("size":"4096","appUpdateType":2},)"
                          R"({"versionCode":229,"versionName":"1.1.4b"}]})",
                          kPassword, &error),
            0)
      << error;
  const Answered newer = Split(offering.Answer(Post("/", body("getAppVersions", own_228))));
  ASSERT_EQ(newer.code(), 0);
  const QJsonArray versions = newer.result().value("appVersions").toArray();
  // 226 is below the caller's 228 and is left out; 230 and 229 remain and come back in that order,
  // as they stand in the account text.
  ASSERT_EQ(versions.size(), 2);
  EXPECT_EQ(versions.at(0).toObject().value("versionCode").toInt(), 230);
  // The size is text in the account and in the reply. Load refuses an offered version whose size
  // is a number, as the account file test below shows.
  EXPECT_EQ(versions.at(0).toObject().value("size").toString(), "4096");
  // This version was given with a code and a name alone, so the address, size and update type are
  // optional in an offered version.
  EXPECT_EQ(versions.at(1).toObject().value("versionCode").toInt(), 229);

  const Refusal cases[] = {
      {"without the caller's version", "getAppVersions",
       R"({"appPackageName":"com.halvern.omnel_configuration_tools","platform":"LINUX","locale":"en_US"})",
       cloudstandin::kBadParameter},
      {"a version code past the schema's range", "getAppVersions",
       R"({"appPackageName":"a","platform":"LINUX","locale":"en_US","versionCode":6401})", cloudstandin::kBadParameter},
      {"a version code as text", "getAppVersions",
       R"({"appPackageName":"a","platform":"LINUX","locale":"en_US","versionCode":"228"})",
       cloudstandin::kBadParameter},
      {"an empty package name", "getAppVersions",
       R"({"appPackageName":"","platform":"LINUX","locale":"en_US","versionCode":228})", cloudstandin::kBadParameter},
      {"a parameter the check lacks", "getAppVersions",
       R"({"appPackageName":"a","platform":"LINUX","locale":"en_US","versionCode":228,"channel":"beta"})",
       cloudstandin::kBadParameter},
      {"the newest-version request, not served", "getNewestAppVersion",
       R"({"appPackageName":"a","platform":"LINUX","locale":"en_US"})", cloudstandin::kUnknownMethod},
  };
  for (const Refusal& c : cases) ExpectRefused(c, Split(offering.Answer(Post("/", body(c.method, c.params)))));
}

// The session's "stat" address names the stand-in, so it serves the log
// server's three paths as the program's log schema gives them: the codec facts
// without a session, the switches and the events with the session as app token.
class LogServerStandin : public AccountStandin {
 protected:
  // Differs from Ask in where the session travels: the X-Token header carries it and the query
  // stays empty. An empty x_token leaves the header out, which is how the rows without a session
  // are made.
  Answered Log(const std::string& path, const std::string& x_token, const std::string& body) {
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!x_token.empty()) request += "X-Token: " + x_token + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return Split(standin_.Answer(request));
  }
  // Log replies keep their code under errCode. Answered::code() would give -999999 for them, so
  // log tests have to use this one.
  static int Code(const Answered& a) { return a.body.value("errCode").toInt(-999999); }
};

TEST_F(LogServerStandin, ItAnswersTheCodecFactsTheSwitchesAndAnEvent) {
  const Answered facts =
      Log("/queryMobileInfo", "", R"({"buildNumber":"Debian 12","deviceModel":"Linux","systemVersion":"6.1"})");
  ASSERT_EQ(Code(facts), 0);
  // The log paths must not mix in the account service's key; the program's reader of these replies
  // looks for errCode.
  EXPECT_FALSE(facts.body.contains("errorCode"));
  // The facts stand at the top level of the body, not under "result", so Answered::result() would
  // be empty here.
  const QJsonObject info = facts.body.value("mobileInfo").toObject();
  EXPECT_EQ(info.value("audioOutGain").toInt(), 180);
  // The log server writes its truths as words, as the program's log schema reads them.
  EXPECT_EQ(info.value("h264Dec").toString(), "true");
  EXPECT_EQ(info.value("h265DecMaxSupportedWidth").toInt(), 3840);

  const std::string app_token = LogIn() + ";tokenType=appToken";
  const Answered switches = Log("/querySwitch", app_token, R"({"data":{}})");
  ASSERT_EQ(Code(switches), 0);
  const QJsonArray rows = switches.body.value("switch").toArray();
  // The loop below passes over an empty list without a single check, so this fatal count comes
  // first.
  ASSERT_EQ(rows.size(), 8);
  for (const QJsonValue& row : rows) {
    EXPECT_FALSE(row.toObject().value("type").toString().isEmpty());
    EXPECT_EQ(row.toObject().value("status").toString(), "enable");
  }

  // An event as the program sends it: version and client type beside the
  // data, a device list and an event with its address and port list.
  const Answered event = Log("/stat", app_token,
                             R"({"version":"1.2","clientType":"app","data":{"clientInfo":{"appID":"Omnel"},)"
                             R"("activityInfo":{"activityID":"512","networkType":"wifi",)"
                             R"("devices":[{"devID":"dev-1","devModel":"OC-C200"}],)"
                             R"("events":[{"type":"punch","version":"1.0","startTime":250,)"
                             R"("stunServerIP":"10.2.3.4","publicPorts":[1,2,3,4,5,6,7]}]}}})");
  // An event gets no data back, so the code is the whole check. The punch row gives seven ports,
  // which shows that publicPorts takes a list and not a single number.
  EXPECT_EQ(Code(event), 0);
}

TEST_F(LogServerStandin, EveryLogRequestOutsideTheSchemaOrWithoutASessionIsRefused) {
  const std::string app_token = LogIn() + ";tokenType=appToken";
  const std::string facts = R"({"buildNumber":"b","deviceModel":"m","systemVersion":"v"})";
  // About the smallest event that keeps to the schema: version, client type and an activity id. It
  // is sent without a token in its row, so the missing session is its one fault.
  const std::string event = R"({"version":"1.2","clientType":"app","data":{"activityInfo":{"activityID":"1"}}})";
  // One row cuts app_token at the ";" and so sends a live session without the app token suffix; it
  // must be refused like an unknown one. Among the event rows, port 70000 is above 65535, the
  // highest port there is, and "10.2.3" lacks the fourth part of an IPv4 address.
  const struct {
    const char* name;
    std::string path;
    std::string x_token;
    std::string body;
    int code;
  } cases[] = {
      {"codec facts without the build number", "/queryMobileInfo", "", R"({"deviceModel":"m","systemVersion":"v"})",
       cloudstandin::kBadParameter},
      {"codec facts with an empty model", "/queryMobileInfo", "",
       R"({"buildNumber":"b","deviceModel":"","systemVersion":"v"})", cloudstandin::kBadParameter},
      {"codec facts with a key of another comm", "/queryMobileInfo", "",
       R"({"buildNumber":"b","deviceModel":"m","systemVersion":"v","appID":"x"})", cloudstandin::kBadParameter},
      {"codec facts under data", "/queryMobileInfo", "", R"({"data":)" + facts + "}", cloudstandin::kBadParameter},
      {"a query on a log path", "/queryMobileInfo?token=x", "", facts, cloudstandin::kBadParameter},
      {"switches without a token", "/querySwitch", "", R"({"data":{}})", cloudstandin::kNoSession},
      {"switches with an unknown session", "/querySwitch", "0123;tokenType=appToken", R"({"data":{}})",
       cloudstandin::kNoSession},
      {"switches with the session but not as app token", "/querySwitch", app_token.substr(0, app_token.find(';')),
       R"({"data":{}})", cloudstandin::kNoSession},
      {"switches with a value", "/querySwitch", app_token, R"({"data":{"type":"p2p"}})", cloudstandin::kBadParameter},
      {"switches with a key beside the data", "/querySwitch", app_token, R"({"data":{},"type":"p2p"})",
       cloudstandin::kBadParameter},
      {"an event without a session", "/stat", "", event, cloudstandin::kNoSession},
      {"an event without its version", "/stat", app_token, R"({"clientType":"app","data":{}})",
       cloudstandin::kBadParameter},
      {"an event without its activity id", "/stat", app_token,
       R"({"version":"1.2","clientType":"app","data":{"activityInfo":{}}})", cloudstandin::kBadParameter},
      {"an event in an unknown group", "/stat", app_token,
       R"({"version":"1.2","clientType":"app","data":{"mobileInfo":{}}})", cloudstandin::kBadParameter},
      {"an event row with an unknown key", "/stat", app_token,
       R"({"version":"1.2","clientType":"app","data":{"activityInfo":{"activityID":"1",)"
       R"("events":[{"type":"p2p","sessionKey":"x"}]}}})",
       cloudstandin::kBadParameter},
      {"an event port out of range", "/stat", app_token,
       R"({"version":"1.2","clientType":"app","data":{"activityInfo":{"activityID":"1",)"
       R"("events":[{"type":"punch","publicPorts":[1,70000]}]}}})",
       cloudstandin::kBadParameter},
      {"an event address that is no address", "/stat", app_token,
       R"({"version":"1.2","clientType":"app","data":{"activityInfo":{"activityID":"1",)"
       R"("events":[{"type":"punch","stunServerIP":"10.2.3"}]}}})",
       cloudstandin::kBadParameter},
      {"a path the log server does not serve", "/queryMobileInfo/x", "", facts, cloudstandin::kUnknownMethod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answered a = Log(c.path, c.x_token, c.body);
    // Only the log server answers with its own code key.
    EXPECT_EQ(a.body.contains("errCode") ? Code(a) : a.code(), c.code);
    // Log replies put their data beside the code, so a check for an empty result() would not
    // notice a refusal that still carries the data. The two data keys are looked for by name
    // instead.
    EXPECT_FALSE(a.body.contains("mobileInfo"));
    EXPECT_FALSE(a.body.contains("switch"));
  }
  // A GET is no log request.
  const Answered get =
      Split(standin_.Answer("GET /querySwitch HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token: " + app_token + "\r\n\r\n"));
  // The token is valid and the path is served, so the HTTP method is the one thing wrong. The
  // reply still uses the log server's own key.
  EXPECT_EQ(Code(get), cloudstandin::kUnknownMethod);
}

// Feeds Load account texts with one fault each. The tests above rely on these rules, for instance
// that a group's members are devices of the account and that ids are 40 characters long.
TEST(AccountStandinFile, AnAccountFileOutsideTheSchemaIsRefused) {
  // A run of keys without its braces, so that a row can add one more before it closes the object:
  // followed by ,"status":2 it becomes a device with a bad status, and preceded by a qrCode it
  // becomes a device to bind.
  const std::string device =
      R"("deviceId":"OMNELSTANDIN0000000000000000000000000001","deviceType":"VOROZ.IPCAM","deviceMac":"00-1B-2C-3D-4E-01")";
  // The password is part of each row because Load checks it together with the file's text: a good
  // account with the password "short" is refused.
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
      {"a device id not 40 long",
       R"({"username":"owner@omnel.test","devices":[{"deviceId":"short","deviceType":"VOROZ.IPCAM","deviceMac":"00-1B-2C-3D-4E-01"}]})",
       kPassword},
      {"a status outside its values", R"({"username":"owner@omnel.test","devices":[{)" + device + R"(,"status":2}]})",
       kPassword},
      {"a MAC that is not one",
       R"({"username":"owner@omnel.test","devices":[{"deviceId":"OMNELSTANDIN0000000000000000000000000001","deviceType":"VOROZ.IPCAM","deviceMac":"001B2C3D4E01"}]})",
       kPassword},
      {"a device without its MAC",
       R"({"username":"owner@omnel.test","devices":[{"deviceId":"OMNELSTANDIN0000000000000000000000000001","deviceType":"VOROZ.IPCAM"}]})",
       kPassword},
      {"a device listed twice", R"({"username":"owner@omnel.test","devices":[{)" + device + "},{" + device + "}]}",
       kPassword},
      {"a device to bind without its QR code",
       R"({"username":"owner@omnel.test","devices":[],"bindable":[{)" + device + "}]}", kPassword},
      {"a QR code of another maker",
       R"({"username":"owner@omnel.test","devices":[],"bindable":[{"qrCode":"XX1STANDIN0000000040000",)" + device +
           "}]}",
       kPassword},
      {"a group member the account lacks",
       R"({"username":"owner@omnel.test","devices":[],"groups":[{"deviceGroupId":"g","deviceGroupName":"G","activeMode":0,"members":[{"deviceId":"OMNELSTANDIN0000000000000000000000000001","channelBitmap":""}]}]})",
       kPassword},
      {"a group that counts its own devices",
       R"({"username":"owner@omnel.test","devices":[],"groups":[{"deviceGroupId":"g","deviceGroupName":"G","activeMode":0,"deviceNumber":0,"members":[]}]})",
       kPassword},
      {"a group without its members",
       R"({"username":"owner@omnel.test","devices":[],"groups":[{"deviceGroupId":"g","deviceGroupName":"G","activeMode":0}]})",
       kPassword},
      {"offered versions not a list", R"({"username":"owner@omnel.test","devices":[],"appVersions":{}})", kPassword},
      {"an offered version without its name",
       R"({"username":"owner@omnel.test","devices":[],"appVersions":[{"versionCode":230}]})", kPassword},
      {"an offered version with a key the version record lacks",
       R"({"username":"owner@omnel.test","devices":[],"appVersions":[{"versionCode":230,"versionName":"1.1.5","md5":"x"}]})",
       kPassword},
      {"an offered version's size as a number",
       R"({"username":"owner@omnel.test","devices":[],"appVersions":[{"versionCode":230,"versionName":"1.1.5","size":4096}]})",
       kPassword},
      {"a group mode out of range",
       R"({"username":"owner@omnel.test","devices":[],"groups":[{"deviceGroupId":"g","deviceGroupName":"G","activeMode":3,"members":[]}]})",
       kPassword},
  };
  for (const Case& c : cases) {
    CloudAccountStandin standin;
    std::string error;
    EXPECT_EQ(standin.Load(c.json, c.password, &error), -1) << c.name;
    // The error text is what SetUp prints when the account file does not load, so a refusal
    // without one would leave the reader with nothing to go on.
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // The same shape with good values loads.
  CloudAccountStandin standin;
  std::string error;
  // Uses the same device keys as the refused rows, with status 1 where one of them has 2. It shows
  // that those rows fail because of what was changed in them and not because of the shared device
  // text.
  EXPECT_EQ(
      standin.Load(R"({"username":"owner@omnel.test","devices":[{)" + device + R"(,"status":1}]})", kPassword, &error),
      0)
      << error;
}

}  // namespace
