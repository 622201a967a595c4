// The log server the session's "stat" address names (the stand-in itself): the
// codec facts for a client model, the event switches and the playback
// activity events, each checked against the log schema the program loads.
// The log server has three paths and nothing else; its result code is
// "errCode", beside the reply's groups at the top of the body. The switches
// and the events carry the account's session as an app token in "X-Token";
// the codec facts are asked without one.
#include <QJsonArray>
#include <QJsonDocument>

#include "cloud/account_replies.h"
#include "cloud/account_standin.h"
#include "comm/comm_config.h"
#include "loopback/http_message.h"

namespace cloudstandin {

namespace {

constexpr char kMobileInfoPath[] = "/queryMobileInfo";
constexpr char kSwitchPath[] = "/querySwitch";
constexpr char kStatPath[] = "/stat";
constexpr char kMobileInfo[] = "query_mobileInfo";
constexpr char kSwitch[] = "query_switch";
constexpr char kActivity[] = "activity_event";
constexpr char kAppTokenSuffix[] = ";tokenType=appToken";
// The body member under which the switch query and the events put their groups.
constexpr char kData[] = "data";

// The event kinds the log server switches, all on.
const char* const kSwitchTypes[] = {"firstPlayTime", "finish",       "punch",      "p2p",
                                    "relay",         "cloudStorage", "changeType", "networkChange"};

std::string LogReply(int code, const QJsonObject& fields) {
  QJsonObject body = fields;
  body.insert("errCode", code);
  return standin::JsonHttpReply(200, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

std::string LogRefuse(int code, const std::string& why) {
  Log("refused (" + std::to_string(code) + "): " + why);
  return LogReply(code, {});
}

}  // namespace

bool CloudAccountStandin::IsLogPath(const std::string& path) {
  return path == kMobileInfoPath || path == kSwitchPath || path == kStatPath;
}

std::string CloudAccountStandin::LogServer(const standin::HttpMessage& m, const std::string& app_token) {
  if (m.method != "POST") return LogRefuse(kUnknownMethod, "method " + m.method + " on " + m.path);
  // The log requests carry no query at all.
  if (!m.query.empty()) return LogRefuse(kBadParameter, "a query on " + m.path);
  QJsonObject body;
  if (!ReadBodyObject(m.body, &body)) {
    return LogRefuse(kBadParameter, m.path + " body not a JSON object with each key once");
  }
  if (m.path == kMobileInfoPath) {
    if (CheckParams(*log_schema_, body, kMobileInfo, {"deviceModel", "systemVersion", "buildNumber"}) != 0) {
      return LogReply(kBadParameter, {});
    }
    // What this stand-in's clients decode and encode, whatever the model.
    QJsonObject facts;
    facts.insert("audioOutGain", 180);
    for (const char* codec : {"h264Dec", "h265Dec", "h264Enc"}) {
      const QString c = QString::fromLatin1(codec);
      facts.insert(c, "true");  // the log server writes its truths as words
      facts.insert(c + "MaxSupportedWidth", 3840);
      facts.insert(c + "MaxSupportedHeight", 2160);
      facts.insert(c + "MinUnsupportedWidth", 7680);
      facts.insert(c + "MinUnsupportedHeight", 4320);
    }
    QJsonObject reply;
    reply.insert("mobileInfo", facts);
    return FitsReply(*log_schema_, kMobileInfo, reply) ? LogReply(0, reply) : LogReply(kServerError, {});
  }
  const size_t suffix = app_token.size() >= sizeof kAppTokenSuffix - 1 ? app_token.size() - (sizeof kAppTokenSuffix - 1)
                                                                       : std::string::npos;
  if (suffix == std::string::npos || app_token.compare(suffix, std::string::npos, kAppTokenSuffix) != 0 ||
      sessions_.count(app_token.substr(0, suffix)) == 0) {
    return LogRefuse(kNoSession, "no app token of a session on " + m.path);
  }
  if (m.path == kSwitchPath) {
    // The switch query sends its (empty) data alone.
    for (const QString& key : body.keys()) {
      if (key != kData) return LogRefuse(kBadParameter, std::string(kSwitch) + " body key " + key.toStdString());
    }
    if (!body.value(kData).isObject() || CheckParams(*log_schema_, body.value(kData).toObject(), kSwitch, {}) != 0) {
      return LogReply(kBadParameter, {});
    }
    QJsonArray switches;
    for (const char* type : kSwitchTypes) {
      QJsonObject row;
      row.insert("type", type);
      row.insert("status", "enable");
      switches.append(row);
    }
    QJsonObject reply;
    reply.insert("switch", switches);
    return FitsReply(*log_schema_, kSwitch, reply) ? LogReply(0, reply) : LogReply(kServerError, {});
  }
  // An activity event: its version and client type beside the data, the
  // client and the activity (with its devices and events) inside it.
  QJsonObject top = body;
  const QJsonValue data = top.take(kData);
  if (!data.isObject() || CheckParams(*log_schema_, top, kActivity, {"version", "clientType"}) != 0 ||
      CheckRequestGroups(*log_schema_, data.toObject(), kActivity) != 0) {
    return LogReply(kBadParameter, {});
  }
  if (!data.toObject().value("activityInfo").toObject().contains("activityID")) {
    return LogRefuse(kBadParameter, std::string(kActivity) + " without its activity id");
  }
  return LogReply(0, {});
}

}  // namespace cloudstandin
