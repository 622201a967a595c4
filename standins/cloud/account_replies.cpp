#include "cloud/account_replies.h"

#include "cloud/account_standin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstdio>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "loopback/http_message.h"

namespace cloudstandin {

namespace {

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

}  // namespace

void Log(const std::string& line) { std::fprintf(stderr, "omnel-cloud-standin: %s\n", line.c_str()); }

std::string Reply(int status, int code, const QJsonObject& result, CodeKey key) {
  QJsonObject body;
  body.insert(key == CodeKey::kAccount ? "errorCode" : "error_code", code);
  body.insert("result", result);
  return standin::JsonHttpReply(status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

std::string Refuse(int code, const std::string& why, CodeKey key) {
  Log("refused (" + std::to_string(code) + "): " + why);
  return Reply(200, code, QJsonObject(), key);
}

// Types the served methods never carry are refused.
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

std::string SchemaReply(const CommConfig& schema, const char* comm, const QJsonObject& result, CodeKey key) {
  for (const QString& field : result.keys()) {
    const std::string name = field.toStdString();
    const QJsonValue v = result.value(field);
    const bool group = v.isArray() && schema.GetGroupIndex(name.c_str(), schema.GetCommIndex(comm)) >= 0;
    if (!group) {
      const CommEntry* e = schema.GetEntryByName(name.c_str(), comm);
      if (e == nullptr || (e->flag & 2) == 0 || !ArrayFits(*e, v)) {
        Log(std::string("cannot answer ") + comm + ": " + name + " outside the reply");
        return Reply(200, kServerError, {}, key);
      }
      continue;
    }
    for (const QJsonValue& row : v.toArray()) {
      if (!row.isObject()) {
        Log(std::string("cannot answer ") + comm + ": a row of " + name + " is not an object");
        return Reply(200, kServerError, {}, key);
      }
      const QJsonObject o = row.toObject();
      for (const QString& sub : o.keys()) {
        const CommEntry* e = schema.GetGroupEntryByName(sub.toStdString().c_str(), name.c_str(), comm);
        if (e == nullptr || (e->flag & 2) == 0 || !ValueFits(*e, o.value(sub))) {
          Log(std::string("cannot answer ") + comm + ": " + name + "." + sub.toStdString() + " outside the reply");
          return Reply(200, kServerError, {}, key);
        }
      }
    }
  }
  return Reply(200, 0, result, key);
}

}  // namespace cloudstandin
