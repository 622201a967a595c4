/*
 * Builds the JSON replies and decides whether a value, a whole reply or the groups of a request
 * match a loaded schema. The checks come down to ValueFits, which judges one value by its entry's
 * type; ArrayFits applies it to lists, and the walks over replies and requests first find the
 * entry for each key. In a flag, the bit of value 1 marks what a request may carry and the bit of
 * value 2 what a reply may carry. The walks log the reason where they fail, so a caller only has
 * to pass on the code. No state is kept between calls.
 */
#include "cloud/account_replies.h"

#include "cloud/account_standin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "loopback/http_message.h"
#include "util/json_keys.h"

namespace cloudstandin {

namespace {

// JSON numbers arrive as doubles, so a whole number is one that equals its own floor: 3.0 passes,
// 3.5 does not. The range test has to precede a cast to int32_t, because converting a double
// outside that range is undefined.
bool IsInt32(const QJsonValue& v) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  return std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0;
}

// Six pairs of hexadecimal digits joined by dashes: positions 2, 5, 8, 11 and 14 (i % 3 == 2) must
// be dashes, the other twelve digits of either case. 00-1a-2B-3c-4D-5e passes, the same text with
// colons does not.
bool IsMacText(const QString& s) {
  if (s.size() != 17) return false;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (i % 3 == 2 ? c != '-' : !hex) return false;
  }
  return true;
}

bool IsIpv4Text(const QString& s) {
  const QStringList parts = s.split('.');
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    bool ok = false;
    const int n = part.toInt(&ok);
    // toInt also reads a sign, so the first character must be a digit; otherwise "+1" would pass
    // as 1. The isEmpty test has to stand before part[0], which an empty part does not have.
    if (!ok || part.isEmpty() || part.size() > 3 || n < 0 || n > 255 || !part[0].isDigit()) return false;
  }
  return true;
}

// Both limits are inclusive. An empty list passes, as it holds no number to refuse.
bool IsIntListWithin(const QJsonValue& v, int64_t min, int64_t max) {
  if (!v.isArray()) return false;
  for (const QJsonValue& item : v.toArray()) {
    if (!IsInt32(item) || item.toDouble() < static_cast<double>(min) || item.toDouble() > static_cast<double>(max)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void Log(const std::string& line) {
  if (line.size() <= kMostLogLine) {
    std::fprintf(stderr, "omnel-cloud-standin: %s\n", line.c_str());
    return;
  }
  // The precision of %.*s does the cutting and the full length follows, so a line of 300
  // characters shows its first 240 and then "(300 characters)".
  std::fprintf(stderr, "omnel-cloud-standin: %.*s... (%zu characters)\n", static_cast<int>(kMostLogLine), line.c_str(),
               line.size());
}

bool ReadBodyObject(const std::string& body, QJsonObject* out) {
  if (json_text_duplicate_keys(body.data(), body.size()) != 0) return false;
  QJsonParseError parsed{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parsed);
  // A list or a bare value at the top level is refused like broken JSON, and *out stays untouched
  // on every refusal.
  if (parsed.error != QJsonParseError::NoError || !doc.isObject()) return false;
  *out = doc.object();
  return true;
}

// The HTTP status and the result code are independent: Refuse sends status 200 with a nonzero
// code, so a client has to read the body to see a refusal.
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
      // A text sent as JSON as it is: here a list of numbers within the limits.
      if (e.outputMode == 3) return IsIntListWithin(v, e.min, e.max);
      // The temporary std::string lives until the end of the full expression, so the pointer stays
      // valid during the check. A negative result means the text breaks the entry's limits.
      return v.isString() && HVWCOMMUNICATION::CheckValueChar(v.toString().toStdString().c_str(), &e) >= 0;
    case HVWCOMM_ENTRY_TYPE_I:
    case HVWCOMM_ENTRY_TYPE_E:
      // The order matters: IsInt32 has shown the number to be whole and in range before the cast
      // is made.
      return IsInt32(v) && HVWCOMMUNICATION::CheckValueInt(static_cast<int32_t>(v.toDouble()), &e) >= 0;
    case HVWCOMM_ENTRY_TYPE_B:
      // A JSON boolean where the entry reads one ("ib"), else one of its two words.
      if (e.inputMode == 3) return v.isBool();
      return v.isString() &&
             (v.toString() == QLatin1String(e.valueText[0]) || v.toString() == QLatin1String(e.valueText[1]));
    case HVWCOMM_ENTRY_TYPE_M:
      return v.isString() && IsMacText(v.toString());
    case HVWCOMM_ENTRY_TYPE_P:
      return v.isString() && IsIpv4Text(v.toString());
    // A type without a case is refused, so a schema that brings a new one needs a case here before
    // its values can pass. CheckRequestRow handles entries of type T itself, before they would get
    // here.
    default:
      Log(std::string("no check for the type of ") + e.name + ": refused");
      return false;
  }
}

// An entry with arrayFlag 0 takes a single value. With the flag set the value must be a list, even
// for one element, and the entry's limits apply to each element; an empty list passes.
bool ArrayFits(const CommEntry& e, const QJsonValue& v) {
  if (e.arrayFlag == 0) return ValueFits(e, v);
  if (!v.isArray()) return false;
  for (const QJsonValue& item : v.toArray()) {
    if (!ValueFits(e, item)) return false;
  }
  return true;
}

bool FitsReply(const CommConfig& schema, const char* comm, const QJsonObject& result) {
  const int ci = schema.GetCommIndex(comm);
  for (const QString& field : result.keys()) {
    const std::string name = field.toStdString();
    const QJsonValue v = result.value(field);
    // A group is answered as its rows, or as one object when it is not a list.
    const bool group = (v.isArray() || v.isObject()) && schema.GetGroupIndex(name.c_str(), ci) >= 0;
    if (!group) {
      const CommEntry* e = schema.GetEntryByName(name.c_str(), comm);
      // Being known to the schema is not enough: a key that only requests carry lacks the reply
      // bit and fails the whole reply.
      if (e == nullptr || (e->flag & 2) == 0 || !ArrayFits(*e, v)) {
        Log(std::string("cannot answer ") + comm + ": " + name + " outside the reply");
        return false;
      }
      continue;
    }
    // A single object is wrapped as a list of one row, so both forms go through the same loop. An
    // empty list has no rows and passes.
    const QJsonArray rows = v.isArray() ? v.toArray() : QJsonArray{v};
    for (const QJsonValue& row : rows) {
      if (!row.isObject()) {
        Log(std::string("cannot answer ") + comm + ": a row of " + name + " is not an object");
        return false;
      }
      const QJsonObject o = row.toObject();
      for (const QString& sub : o.keys()) {
        const CommEntry* e = schema.GetGroupEntryByName(sub.toStdString().c_str(), name.c_str(), comm);
        if (e == nullptr || (e->flag & 2) == 0 || !ValueFits(*e, o.value(sub))) {
          Log(std::string("cannot answer ") + comm + ": " + name + "." + sub.toStdString() + " outside the reply");
          return false;
        }
      }
    }
  }
  return true;
}

std::string SchemaReply(const CommConfig& schema, const char* comm, const QJsonObject& result, CodeKey key) {
  // When the check fails the whole result is dropped, not just the offending key, and the client
  // gets an empty one.
  return FitsReply(schema, comm, result) ? Reply(200, 0, result, key) : Reply(200, kServerError, {}, key);
}

namespace {

// 0, or kBadParameter (logged): every key of the row is a request key of the
// group, its value fits, and a key that holds a list of another group holds
// rows of that group.
int CheckRequestRow(const CommConfig& schema, int ci, int group, const QJsonObject& row, const char* comm) {
  const CommGroup* g = schema.GetGroup(ci, group);
  const std::string where = std::string(comm) + "." + (g != nullptr ? g->name : "?");
  for (const QString& key : row.keys()) {
    const int sub = schema.GetSubkeyIndex(key.toStdString().c_str(), group, ci);
    const CommEntry* e = sub >= 0 ? schema.GetGroupEntry(ci, group, sub) : nullptr;
    if (e == nullptr || (e->flag & 1) == 0) {
      Log("refused: " + where + " has no parameter " + key.toStdString());
      return kBadParameter;
    }
    const QJsonValue v = row.value(key);
    // Type T marks a key whose value is a list of rows of another group of the same comm;
    // tableGroup is that group's index. Such an entry has no value of its own to check, so it must
    // not reach ArrayFits.
    if (e->type != HVWCOMM_ENTRY_TYPE_T) {
      if (!ArrayFits(*e, v)) {
        Log("refused: " + where + " parameter " + key.toStdString() + " of the wrong type or out of range");
        return kBadParameter;
      }
      continue;
    }
    if (!v.isArray()) {
      Log("refused: " + where + " parameter " + key.toStdString() + " is not a list");
      return kBadParameter;
    }
    for (const QJsonValue& item : v.toArray()) {
      if (!item.isObject()) {
        Log("refused: " + where + " parameter " + key.toStdString() + " holds a row that is not an object");
        return kBadParameter;
      }
      if (CheckRequestRow(schema, ci, e->tableGroup, item.toObject(), comm) != 0) return kBadParameter;
    }
  }
  return 0;
}

}  // namespace

int CheckRequestGroups(const CommConfig& schema, const QJsonObject& groups, const char* comm) {
  const int ci = schema.GetCommIndex(comm);
  for (const QString& name : groups.keys()) {
    const int group = schema.GetGroupIndex(name.toStdString().c_str(), ci);
    const CommGroup* g = group >= 0 ? schema.GetGroup(ci, group) : nullptr;
    if (g == nullptr || (g->flag & 1) == 0) {
      Log(std::string("refused: ") + comm + " has no group " + name.toStdString());
      return kBadParameter;
    }
    const QJsonValue v = groups.value(name);
    // Only a group marked as a list is unpacked. A list sent for any other group is wrapped as one
    // row and then refused below because that row is not an object. A single object sent for a
    // list group counts as one row.
    const QJsonArray rows = g->arrayFlag != 0 && v.isArray() ? v.toArray() : QJsonArray{v};
    for (const QJsonValue& row : rows) {
      if (!row.isObject()) {
        Log(std::string("refused: ") + comm + " group " + name.toStdString() + " is not an object");
        return kBadParameter;
      }
      if (CheckRequestRow(schema, ci, group, row.toObject(), comm) != 0) return kBadParameter;
    }
  }
  return 0;
}

}  // namespace cloudstandin
