// The cloud account stand-in's replies and its checks of a value against a
// schema entry, shared by its services. Plain functions; the log goes to
// standard error.
#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <cstddef>
#include <string>

class CommConfig;
struct CommEntry;

namespace cloudstandin {

// One line to standard error, cut to kMostLogLine characters: lines carry peer
// text (a method name, a key, a path), and a request must not fill the log.
constexpr size_t kMostLogLine = 240;
void Log(const std::string& line);
// The JSON object of a request body into *out; false for a body that is no
// JSON object or names a key twice in some object (refused before Qt's reader,
// which leaks the first value of a repeated key, ever sees it).
bool ReadBodyObject(const std::string& body, QJsonObject* out);
// The account service names its result code "errorCode", the device
// management service "error_code".
enum class CodeKey { kAccount, kDeviceManagement };
std::string Reply(int status, int code, const QJsonObject& result, CodeKey key = CodeKey::kAccount);
// A refusal with an empty result, logged with why.
std::string Refuse(int code, const std::string& why, CodeKey key = CodeKey::kAccount);
// A value (or, for an array entry, every element) of the JSON type the entry's
// type is sent as and within the schema's limits.
bool ValueFits(const CommEntry& e, const QJsonValue& v);
bool ArrayFits(const CommEntry& e, const QJsonValue& v);

// Whether the result may be answered for the comm: every key a reply key of
// the comm and every value fits it (groups row by row, a group that is no
// list as one object); logs why not.
bool FitsReply(const CommConfig& schema, const char* comm, const QJsonObject& result);
// 0, or the bad-parameter code with a log line: every key of groups is a
// request group of the comm, each row's keys request keys of its group whose
// values fit, and a key holding a list of another group holds its rows.
int CheckRequestGroups(const CommConfig& schema, const QJsonObject& groups, const char* comm);
// The reply to a served request: the result when every key is a reply key of
// the comm and every value fits it (groups row by row); otherwise
// kServerError (logged), so that nothing outside the schema is ever answered.
std::string SchemaReply(const CommConfig& schema, const char* comm, const QJsonObject& result,
                        CodeKey key = CodeKey::kAccount);

}  // namespace cloudstandin
