#include "cloud/account_standin.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

#include "cloudapi/cloud_account_schema.h"
#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "loopback/http_message.h"

namespace cloudstandin {

namespace {

// Every account request goes to the root with its method and params, except
// the login: its body holds the account alone, sent to the root or, by an
// object in path mode, to its own path.
constexpr char kLoginPath[] = "/api/v1/app/vms/login";
constexpr char kLogin[] = "login";
constexpr char kRootPath[] = "/";
constexpr char kDeviceList[] = "getDeviceList";
constexpr char kDeviceListByPage[] = "getDeviceListByPage";
constexpr char kDeviceGroup[] = "deviceList";

void Log(const std::string& line) { std::fprintf(stderr, "omnel-cloud-standin: %s\n", line.c_str()); }

std::string Reply(int status, int code, const QJsonObject& result) {
  QJsonObject body;
  body.insert("errorCode", code);
  body.insert("result", result);
  return standin::JsonHttpReply(status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

std::string Refuse(int code, const std::string& why) {
  Log("refused (" + std::to_string(code) + "): " + why);
  return Reply(200, code, QJsonObject());
}

bool IsInt32(const QJsonValue& v) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  return std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0;
}

bool IsMacText(const QString& s) {
  if (s.size() != 17) return false;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (i % 3 == 2 ? c != '-' : !hex) return false;
  }
  return true;
}

// A value against its schema entry: the JSON type the entry's type is sent as,
// then the schema's own limits. Types the served methods never carry are refused.
bool ValueFits(const CommEntry& e, const QJsonValue& v) {
  switch (e.type) {
    case HVWCOMM_ENTRY_TYPE_C:
      return v.isString() && HVWCOMMUNICATION::CheckValueChar(v.toString().toStdString().c_str(), &e) >= 0;
    case HVWCOMM_ENTRY_TYPE_I:
    case HVWCOMM_ENTRY_TYPE_E:
      return IsInt32(v) && HVWCOMMUNICATION::CheckValueInt(static_cast<int32_t>(v.toDouble()), &e) >= 0;
    case HVWCOMM_ENTRY_TYPE_B:
      return v.isBool();
    case HVWCOMM_ENTRY_TYPE_M:
      return v.isString() && IsMacText(v.toString());
    default:
      Log(std::string("no check for the type of ") + e.name + ": refused");
      return false;
  }
}

bool ArrayFits(const CommEntry& e, const QJsonValue& v) {
  if (e.arrayFlag == 0) return ValueFits(e, v);
  if (!v.isArray()) return false;
  for (const QJsonValue& item : v.toArray()) {
    if (!ValueFits(e, item)) return false;
  }
  return true;
}

}  // namespace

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

CloudAccountStandin::CloudAccountStandin() : schema_(new CommConfig()) {}
CloudAccountStandin::~CloudAccountStandin() = default;

int CloudAccountStandin::Load(const std::string& account_json, const std::string& password, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return -1;
  };
  if (cloudapi::LoadCloudAccountSchema(schema_.get()) != 0) return fail("the cloud account schema does not load");
  // Every refusal is one the cloud's table names.
  for (int code : {kWrongPassword, kNoSession, kUnknownMethod, kBadParameter}) {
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
    if (key != "username" && key != "devices") return fail("the account file has an unknown key " + key.toStdString());
  }
  const CommEntry* user = schema_->GetEntryByName("username", kLogin);
  const CommEntry* pass = schema_->GetEntryByName("password", kLogin);
  if (user == nullptr || pass == nullptr) return fail("the schema's login has no username or password");
  if (!ValueFits(*user, account.value("username"))) return fail("the account's user name does not fit the login");
  if (!ValueFits(*pass, QJsonValue(QString::fromStdString(password)))) {
    return fail("the account's password does not fit the login");
  }
  if (!account.value("devices").isArray()) return fail("the account file has no device list");
  // Each device holds the keys of the paged list's entries (the fuller of the two lists).
  const int comm = schema_->GetCommIndex(kDeviceListByPage);
  const int group = schema_->GetGroupIndex(kDeviceGroup, comm);
  if (comm < 0 || group < 0) return fail("the schema has no device list");
  for (const QJsonValue& v : account.value("devices").toArray()) {
    if (!v.isObject()) return fail("a device is not an object");
    const QJsonObject d = v.toObject();
    for (const QString& key : d.keys()) {
      const int sub = schema_->GetSubkeyIndex(key.toStdString().c_str(), group, comm);
      const CommEntry* e = sub >= 0 ? schema_->GetGroupEntry(comm, group, sub) : nullptr;
      if (e == nullptr || (e->flag & 2) == 0)
        return fail("a device has a key the list does not hold: " + key.toStdString());
      if (!ValueFits(*e, d.value(key))) return fail("device value out of its limits: " + key.toStdString());
    }
    if (!d.value("deviceId").isString() || !d.value("deviceMac").isString() || !d.value("deviceType").isString()) {
      return fail("a device lacks its id, MAC or type");
    }
  }
  username_ = account.value("username").toString().toStdString();
  password_ = password;
  devices_ = account.value("devices").toArray();
  return 0;
}

std::string CloudAccountStandin::Answer(const std::string& request) {
  standin::HttpMessage m;
  if (!standin::ParseHttpMessage(request, &m)) return Refuse(kUnknownMethod, "not an HTTP request");
  if (m.method != "POST") return Refuse(kUnknownMethod, "method " + m.method);
  // The query carries the session and the client's type, nothing else.
  if (!m.query.empty()) {
    for (const QString& pair : QString::fromStdString(m.query).split('&')) {
      const QString name = pair.section('=', 0, 0);
      if (name != "token" && name != "appType") return Refuse(kBadParameter, "query " + name.toStdString());
    }
  }
  QJsonParseError parsed{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(m.body), &parsed);
  if (parsed.error != QJsonParseError::NoError || !doc.isObject())
    return Refuse(kBadParameter, "body not a JSON object");
  if (m.path == kLoginPath) return Login(doc.object());
  if (m.path == kRootPath) {
    if (!doc.object().contains("method")) return Login(doc.object());
    return Method(doc.object(), standin::QueryValue(m.query, "token"));
  }
  Log("refused: path " + m.path);
  return Reply(404, kUnknownMethod, QJsonObject());
}

std::string CloudAccountStandin::Login(const QJsonObject& body) {
  if (CheckParams(body, kLogin, {"username", "password", "idmLoginType"}) != 0) return Reply(200, kBadParameter, {});
  if (body.value("username").toString().toStdString() != username_ ||
      body.value("password").toString().toStdString() != password_) {
    // The password itself is never logged.
    return Refuse(kWrongPassword, "wrong account or password");
  }
  const std::string token = RandomHex(32);
  {
    std::lock_guard<std::mutex> lock(mu_);
    sessions_.insert(token);
  }
  QJsonObject result;
  result.insert("token", QString::fromStdString(token));
  return Reply(200, 0, result);
}

std::string CloudAccountStandin::Method(const QJsonObject& body, const std::string& token) {
  for (const QString& key : body.keys()) {
    if (key != "method" && key != "params") return Refuse(kBadParameter, "body key " + key.toStdString());
  }
  const std::string method = body.value("method").toString().toStdString();
  if (method != kDeviceList && method != kDeviceListByPage) return Refuse(kUnknownMethod, "method '" + method + "'");
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (sessions_.count(token) == 0) return Refuse(kNoSession, "no session for " + method);
  }
  const QJsonValue params = body.value("params");
  if (!params.isUndefined() && !params.isObject()) return Refuse(kBadParameter, "params not an object");
  const QJsonObject p = params.toObject();
  QJsonObject result;
  if (method == kDeviceList) {
    if (CheckParams(p, kDeviceList, {}) != 0) return Reply(200, kBadParameter, {});
    QJsonArray types;
    if (p.contains("deviceType")) types.append(p.value("deviceType"));
    result.insert(kDeviceGroup, Devices(kDeviceList, types));
    return Reply(200, 0, result);
  }
  if (CheckParams(p, kDeviceListByPage, {"index", "limit"}) != 0) return Reply(200, kBadParameter, {});
  const QJsonArray all = Devices(kDeviceListByPage, p.value("deviceTypeList").toArray());
  const int index = p.value("index").toInt();
  const int limit = p.value("limit").toInt();
  QJsonArray page;
  for (int i = index; i < all.size() && i < index + limit; ++i) page.append(all.at(i));
  result.insert(kDeviceGroup, page);
  result.insert("totalNum", all.size());
  result.insert("currentIndex", index);
  return Reply(200, 0, result);
}

int CloudAccountStandin::CheckParams(const QJsonObject& params, const char* comm,
                                     const std::set<QString>& required) const {
  for (const QString& key : params.keys()) {
    const CommEntry* e = schema_->GetEntryByName(key.toStdString().c_str(), comm);
    if (e == nullptr || (e->flag & 1) == 0) {
      Log(std::string("refused: ") + comm + " has no parameter " + key.toStdString());
      return kBadParameter;
    }
    if (!ArrayFits(*e, params.value(key))) {
      Log(std::string("refused: ") + comm + " parameter " + key.toStdString() + " of the wrong type or out of range");
      return kBadParameter;
    }
  }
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
      if (schema_->GetSubkeyIndex(key.toStdString().c_str(), group, ci) >= 0) entry.insert(key, d.value(key));
    }
    out.append(entry);
  }
  return out;
}

}  // namespace cloudstandin
