/*
 * Answers a client program's account requests from an account file that is loaded and checked
 * once, before serving starts. Answer parses a request, picks the service by path and takes the
 * lock under which that service runs. Login issues a token into sessions_, and Method looks there
 * before it serves the device list or a QR code request. Parameters are checked against the schema
 * before they are used, and the device lists are checked again on the way out by SchemaReply. Load
 * has to succeed before Answer is called, since the checks read the schemas it fills.
 */
#include "cloud/account_standin.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <cstdio>

#include "cloud/account_replies.h"
#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/service_schemas.h"
#include "cloudapi/zevuzevidoradoz.h"
#include "comm/comm_config.h"
#include "loopback/http_message.h"

namespace cloudstandin {

namespace {

// Every account request goes to the root with its method and params, except
// the login: its body holds the account alone, sent to the root or, by an
// object in path mode, to its own path. The service addresses have a path of
// their own, and so has the device management service.
constexpr char kLoginPath[] = "/api/v1/app/vms/login";
constexpr char kRootPath[] = "/";
constexpr char kServicePath[] = "/ipcservice/";
constexpr char kDeviceManagePath[] = "/app";
// These names are the comm names looked up in the schema, and the four after this one are also
// compared with the request's "method". kLogin is not among the methods served: at the root, a
// login is recognised by having no "method" key.
constexpr char kLogin[] = "login";
constexpr char kDeviceList[] = "getDeviceList";
constexpr char kDeviceListByPage[] = "getDeviceListByPage";
constexpr char kStatusByQrCode[] = "getDeviceStatusByQRCode";
constexpr char kBindByQrCode[] = "bindDeviceByQRCode";
constexpr char kDeviceGroup[] = "deviceList";

// The client information every request of the program's cloud objects
// carries in its query besides the session; the device management object's
// requests carry the session alone.
const std::set<QString> kClientInfoKeys = {"appType", "termID", "ospf", "appVer", "netType", "locale", "model"};

// 0, or kBadParameter (logged): each query key once, and each one the path's requests carry.
int CheckQuery(const std::string& query, bool client_info) {
  // An empty query is accepted here; a missing token is noticed only by the services that need a
  // session.
  if (query.empty()) return 0;
  std::set<QString> seen;
  for (const QString& pair : QString::fromStdString(query).split('&')) {
    // A pair without "=" counts as a name alone. An empty pair, as in "token=x&&locale=y" or after
    // a trailing "&", has an empty name and is refused as unknown.
    const QString name = pair.section('=', 0, 0);
    const bool known = name == "token" || (client_info && kClientInfoKeys.count(name) != 0);
    if (!known || !seen.insert(name).second) {
      Log("refused: query " + name.toStdString() + (known ? " twice" : ""));
      return kBadParameter;
    }
  }
  return 0;
}

}  // namespace

// Takes the system's random source, eight characters per 32-bit word: 32 characters need four
// words, 24 need three. For a length that is no multiple of eight the last word is cut, so 10 is
// built as 16 and then shortened. The ninth byte of word holds the terminating zero.
std::string RandomHex(size_t chars) {
  std::string out;
  while (out.size() < chars) {
    char word[9];
    std::snprintf(word, sizeof word, "%08x", QRandomGenerator::system()->generate());
    out += word;
  }
  out.resize(chars);
  return out;
}

CloudAccountStandin::CloudAccountStandin()
    : schema_(new CommConfig()), dm_schema_(new CommConfig()), log_schema_(new CommConfig()) {}
// Defined here, where CommConfig is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
CloudAccountStandin::~CloudAccountStandin() = default;

int CloudAccountStandin::LoadDevice(const QJsonValue& v, bool with_qr_code, QJsonObject* device,
                                    std::string* why) const {
  if (!v.isObject()) {
    *why = "a device is not an object";
    return -1;
  }
  // d is a working copy. Taking the QR code out of it leaves only device list keys for the loop
  // below, while *device receives the object as it was read, with "qrCode" still in it, because
  // Load files the bindable devices under that value.
  QJsonObject d = v.toObject();
  if (with_qr_code) {
    // The maker's QR code: its prefix, the 16-character device code the status
    // request sends, then four characters.
    const QJsonValue code = d.take("qrCode");
    // Checked against the bind request's own entry, so a code accepted here is one a client's bind
    // request can carry. The length is 3 + 16 + 4 = 23.
    const CommEntry* e = schema_->GetEntryByName("qrCode", kBindByQrCode);
    if (e == nullptr || !code.isString() || !ValueFits(*e, code) || code.toString().size() != 23 ||
        !code.toString().startsWith("HV1")) {
      *why = "a device to bind has no maker's QR code";
      return -1;
    }
  }
  // Each device holds the keys of the paged list's entries (the fuller of the two lists).
  const int comm = schema_->GetCommIndex(kDeviceListByPage);
  const int group = schema_->GetGroupIndex(kDeviceGroup, comm);
  if (comm < 0 || group < 0) {
    *why = "the schema has no device list";
    return -1;
  }
  for (const QString& key : d.keys()) {
    const int sub = schema_->GetSubkeyIndex(key.toStdString().c_str(), group, comm);
    const CommEntry* e = sub >= 0 ? schema_->GetGroupEntry(comm, group, sub) : nullptr;
    // Looks for the reply bit, because these keys are later sent out in list replies. A wrong key
    // stops the start here instead of turning each paged list into a server error.
    if (e == nullptr || (e->flag & 2) == 0) {
      *why = "a device has a key the list does not hold: " + key.toStdString();
      return -1;
    }
    if (!ValueFits(*e, d.value(key))) {
      *why = "device value out of its limits: " + key.toStdString();
      return -1;
    }
  }
  // isString is false for an absent key as well, so this one test covers both a missing and a
  // wrongly typed value.
  if (!d.value("deviceId").isString() || !d.value("deviceMac").isString() || !d.value("deviceType").isString()) {
    *why = "a device lacks its id, MAC or type";
    return -1;
  }
  *device = v.toObject();
  return 0;
}

// The order counts: the schemas come first because the checks of the account use them, and the
// user name and password are stored last. A failure can leave some devices already added, so the
// object should not be used after -1; the program exits in that case.
int CloudAccountStandin::Load(const std::string& account_json, const std::string& password, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return -1;
  };
  if (cloudapi::LoadCloudAccountSchema(schema_.get()) != 0) return fail("the cloud account schema does not load");
  if (cloudapi::LoadDeviceManageSchema(dm_schema_.get()) != 0) {
    return fail("the device management schema does not load");
  }
  if (cloudapi::LoadLogServerSchema(log_schema_.get()) != 0) return fail("the log schema does not load");
  // Every refusal is one the cloud's table names.
  for (int code : {kServerError, kWrongPassword, kNoSession, kUnknownMethod, kBadParameter, kNoDevice, kBoundElsewhere,
                   kDeviceOffline}) {
    char text[COMM_MESSAGE_TEXT_LEN];
    int level = 0;
    if (schema_->GetServerErrorMessage(code, text, sizeof text, &level) != 0) {
      return fail("the schema has no text for code " + std::to_string(code));
    }
  }
  QJsonParseError parsed{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(account_json), &parsed);
  if (parsed.error != QJsonParseError::NoError || !doc.isObject()) return fail("the account file is not a JSON object");
  const QJsonObject account = doc.object();
  for (const QString& key : account.keys()) {
    // Unknown keys are errors, so a misspelt optional key such as "bindable" is reported instead
    // of being silently ignored.
    if (key != "username" && key != "devices" && key != "bindable" && key != "groups" && key != "appVersions") {
      return fail("the account file has an unknown key " + key.toStdString());
    }
  }
  const CommEntry* user = schema_->GetEntryByName("username", kLogin);
  const CommEntry* pass = schema_->GetEntryByName("password", kLogin);
  if (user == nullptr || pass == nullptr) return fail("the schema's login has no username or password");
  if (!ValueFits(*user, account.value("username"))) return fail("the account's user name does not fit the login");
  // The same entry judges the password of a login request. A password outside its limits would
  // make every login fail as a bad parameter, so it is caught at the start.
  if (!ValueFits(*pass, QJsonValue(QString::fromStdString(password)))) {
    return fail("the account's password does not fit the login");
  }
  if (!account.value("devices").isArray()) return fail("the account file has no device list");
  std::lock_guard<std::mutex> lock(mu_);
  std::string why;
  // Shared by both loops below: an id may not occur twice among the devices, nor among the
  // bindable ones, nor once in each.
  std::set<QString> ids;
  for (const QJsonValue& v : account.value("devices").toArray()) {
    QJsonObject d;
    if (LoadDevice(v, false, &d, &why) != 0) return fail(why);
    if (!ids.insert(d.value("deviceId").toString()).second) return fail("a device id is listed twice");
    devices_.append(d);
  }
  const QJsonValue bindable = account.value("bindable");
  // The key may be left out, and toArray then gives an empty list. An explicit null is not the
  // same as a missing key and is refused.
  if (!bindable.isUndefined() && !bindable.isArray()) return fail("the devices to bind are not a list");
  for (const QJsonValue& v : bindable.toArray()) {
    QJsonObject d;
    if (LoadDevice(v, true, &d, &why) != 0) return fail(why);
    if (!ids.insert(d.value("deviceId").toString()).second) return fail("a device id is listed twice");
    if (!bindable_.emplace(d.value("qrCode").toString(), d).second) return fail("a QR code is listed twice");
  }
  if (LoadGroups(account.value("groups"), &why) != 0) return fail(why);
  if (LoadAppVersions(account.value("appVersions"), &why) != 0) return fail(why);
  username_ = account.value("username").toString().toStdString();
  password_ = password;
  return 0;
}

void CloudAccountStandin::SetOwnAddress(const std::string& host, uint16_t port) {
  std::lock_guard<std::mutex> lock(mu_);
  own_address_ = host + ":" + std::to_string(port);
}

std::string CloudAccountStandin::Answer(const std::string& request) {
  standin::HttpMessage m;
  if (!standin::ParseHttpMessage(request, &m)) return Refuse(kUnknownMethod, "not an HTTP request");
  // The log paths branch off before the checks for POST, query and body, so none of those apply to
  // them. Their token comes from a header, not from the query.
  if (IsLogPath(m.path)) {
    std::lock_guard<std::mutex> lock(mu_);
    return LogServer(m, standin::HeaderValue(request, "X-Token"));
  }
  const bool dm = m.path == kDeviceManagePath;
  // Settled before the first refusal below, so that a refusal too names its code the way the
  // addressed service does.
  const CodeKey key = dm ? CodeKey::kDeviceManagement : CodeKey::kAccount;
  if (m.method != "POST") return Refuse(kUnknownMethod, "method " + m.method, key);
  // CheckQuery has already logged the reason, so this uses Reply; Refuse would add a second line.
  if (CheckQuery(m.query, !dm) != 0) return Reply(200, kBadParameter, {}, key);
  QJsonObject body;
  if (!ReadBodyObject(m.body, &body)) {
    return Refuse(kBadParameter, "body not a JSON object with each key once", key);
  }
  const std::string token = standin::QueryValue(m.query, "token");
  // Held until the reply is built. The services called below run under it and must not lock mu_
  // themselves, as std::mutex is not recursive.
  std::lock_guard<std::mutex> lock(mu_);
  if (m.path == kLoginPath) return Login(body);
  if (m.path == kRootPath) {
    if (!body.contains("method")) return Login(body);
    return Method(body, token);
  }
  if (m.path == kServicePath) return ServiceUrls(body, token);
  if (dm) return DeviceManagement(body, token);
  // An unknown path is the one refusal here with an HTTP status other than 200. It is reached only
  // after the method, query and body have passed, so a bad body on an unknown path is answered as
  // a bad parameter.
  Log("refused: path " + m.path);
  return Reply(404, kUnknownMethod, QJsonObject());
}

std::string CloudAccountStandin::Login(const QJsonObject& body) {
  if (CheckParams(*schema_, body, kLogin, {"username", "password", "idmLoginType"}) != 0) {
    return Reply(200, kBadParameter, {});
  }
  // CheckParams has made sure that both keys are present and fit their entries. One code covers a
  // wrong name and a wrong password, so the reply does not tell which it was.
  if (body.value("username").toString().toStdString() != username_ ||
      body.value("password").toString().toStdString() != password_) {
    // The password itself is never logged.
    return Refuse(kWrongPassword, "wrong account or password");
  }
  const std::string token = RandomHex(32);
  // Tokens are added, not replaced: a second login leaves the session of the first one valid.
  sessions_.insert(token);
  QJsonObject result;
  result.insert("token", QString::fromStdString(token));
  return Reply(200, 0, result);
}

int CloudAccountStandin::SplitMethod(const QJsonObject& body, std::string* method, QJsonObject* params) {
  for (const QString& key : body.keys()) {
    if (key != "method" && key != "params") {
      Log("refused: body key " + key.toStdString());
      return kBadParameter;
    }
  }
  // Absent params count as an empty object, while null or a list is refused. A method that is
  // missing or not a string becomes "", which Method then refuses as unknown.
  const QJsonValue p = body.value("params");
  if (!p.isUndefined() && !p.isObject()) {
    Log("refused: params not an object");
    return kBadParameter;
  }
  *method = body.value("method").toString().toStdString();
  *params = p.toObject();
  return 0;
}

std::string CloudAccountStandin::Method(const QJsonObject& body, const std::string& token) {
  std::string method;
  QJsonObject p;
  if (SplitMethod(body, &method, &p) != 0) return Reply(200, kBadParameter, {});
  // The method name is judged before the session, so an unknown method gets kUnknownMethod even
  // without a valid token.
  if (method != kDeviceList && method != kDeviceListByPage && method != kStatusByQrCode && method != kBindByQrCode &&
      method != kAppVersions) {
    return Refuse(kUnknownMethod, "method '" + method + "'");
  }
  // The program checks for its own updates whether or not anybody signed in.
  if (method == kAppVersions) return AppVersions(p);
  if (sessions_.count(token) == 0) return Refuse(kNoSession, "no session for " + method);
  if (method == kStatusByQrCode) return DeviceStatusByQrCode(p);
  if (method == kBindByQrCode) return BindByQrCode(p);
  QJsonObject result;
  if (method == kDeviceList) {
    if (CheckParams(*schema_, p, kDeviceList, {}) != 0) return Reply(200, kBadParameter, {});
    // This request names at most one device type, whereas the paged one sends a list. Wrapping it
    // lets Devices serve both; an empty list means no filter.
    QJsonArray types;
    if (p.contains("deviceType")) types.append(p.value("deviceType"));
    result.insert(kDeviceGroup, Devices(kDeviceList, types));
    return SchemaReply(*schema_, kDeviceList, result);
  }
  // Both are required because toInt would quietly turn a missing one into 0.
  if (CheckParams(*schema_, p, kDeviceListByPage, {"index", "limit"}) != 0) return Reply(200, kBadParameter, {});
  const QJsonArray all = Devices(kDeviceListByPage, p.value("deviceTypeList").toArray());
  const int index = p.value("index").toInt();
  const int limit = p.value("limit").toInt();
  QJsonArray page;
  // index is the zero-based position of the first entry, not a page number. With 5 matching
  // devices, index 2 and limit 2 the page holds entries 2 and 3, and totalNum is 5. An index past
  // the end gives an empty page. totalNum counts the devices after the type filter.
  for (int i = index; i < all.size() && i < index + limit; ++i) page.append(all.at(i));
  result.insert(kDeviceGroup, page);
  result.insert("totalNum", all.size());
  result.insert("currentIndex", index);
  return SchemaReply(*schema_, kDeviceListByPage, result);
}

// The schema is passed in because the object holds several. The log lines name a parameter but
// leave out its value, which keeps a password sent in a login out of the log.
int CloudAccountStandin::CheckParams(const CommConfig& schema, const QJsonObject& params, const char* comm,
                                     const std::set<QString>& required) {
  for (const QString& key : params.keys()) {
    const CommEntry* e = schema.GetEntryByName(key.toStdString().c_str(), comm);
    if (e == nullptr || (e->flag & 1) == 0) {
      Log(std::string("refused: ") + comm + " has no parameter " + key.toStdString());
      return kBadParameter;
    }
    if (!ArrayFits(*e, params.value(key))) {
      Log(std::string("refused: ") + comm + " parameter " + key.toStdString() + " of the wrong type or out of range");
      return kBadParameter;
    }
  }
  // Presence is all that is left to test, since the loop above has already judged the values.
  for (const QString& key : required) {
    if (!params.contains(key)) {
      Log(std::string("refused: ") + comm + " without " + key.toStdString());
      return kBadParameter;
    }
  }
  return 0;
}

QJsonArray CloudAccountStandin::Devices(const char* comm, const QJsonArray& types) const {
  const int ci = schema_->GetCommIndex(comm);
  const int group = schema_->GetGroupIndex(kDeviceGroup, ci);
  QJsonArray out;
  for (const QJsonValue& v : devices_) {
    const QJsonObject d = v.toObject();
    if (!types.isEmpty() && !types.contains(d.value("deviceType"))) continue;
    QJsonObject entry;
    for (const QString& key : d.keys()) {
      // Devices are stored with the keys of the paged list, and the plain list may know fewer.
      // Keys it does not know are left out, because a single one would make SchemaReply refuse the
      // whole list.
      if (schema_->GetSubkeyIndex(key.toStdString().c_str(), group, ci) >= 0) entry.insert(key, d.value(key));
    }
    out.append(entry);
  }
  return out;
}

// The first match is enough, as Load refuses an id that is listed twice. *device is left untouched
// when there is none.
bool CloudAccountStandin::FindDevice(const QString& device_id, QJsonObject* device) const {
  for (const QJsonValue& v : devices_) {
    if (v.toObject().value("deviceId").toString() != device_id) continue;
    if (device != nullptr) *device = v.toObject();
    return true;
  }
  return false;
}

}  // namespace cloudstandin
