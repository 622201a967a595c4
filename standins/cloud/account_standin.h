// The cloud account service as a stand-in: the account login and the account's
// device list, answered from a small account file and checked against the cloud
// account schema the program itself loads. It is as strict as the cloud: an
// unknown method or path, a parameter the schema does not name for the method,
// a missing or wrongly typed or out-of-range value, an unknown session and a
// wrong password are refused with the cloud's own codes, and nothing else is
// answered. One object serves one loopback server's thread.
#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CommConfig;

namespace cloudstandin {

// The refusals, codes of the cloud's own error table.
constexpr int kWrongPassword = -4205;   // unknown account or wrong password
constexpr int kNoSession = -20001;      // no token, or one this service did not issue
constexpr int kUnknownMethod = -20100;  // a path or method the service does not serve
constexpr int kBadParameter = -20104;   // an unknown, missing, wrongly typed or out-of-range parameter

// chars random hexadecimal characters (session tokens, a first start's password).
std::string RandomHex(size_t chars);

class CloudAccountStandin {
 public:
  CloudAccountStandin();
  ~CloudAccountStandin();
  CloudAccountStandin(const CloudAccountStandin&) = delete;
  CloudAccountStandin& operator=(const CloudAccountStandin&) = delete;

  // Loads the schema and the account: the account file's JSON text (the user
  // name and the devices, each checked against the device-list reply of the
  // schema) and the password. 0, or -1 with error saying why.
  int Load(const std::string& account_json, const std::string& password, std::string* error);

  // The whole HTTP reply to one whole request (the loopback server's handler).
  std::string Answer(const std::string& request);

 private:
  std::string Login(const QJsonObject& body);
  std::string Method(const QJsonObject& body, const std::string& token);
  // 0, or kBadParameter with a log line naming the parameter: every key is a
  // request key of the comm, its value of the key's type and within its limits,
  // and every required key is there.
  int CheckParams(const QJsonObject& params, const char* comm, const std::set<QString>& required) const;
  // The devices whose type the filter names (every one for an empty filter),
  // each with the keys the comm's device-list reply holds.
  QJsonArray Devices(const char* comm, const QJsonArray& types) const;

  std::unique_ptr<CommConfig> schema_;
  std::string username_;
  std::string password_;
  QJsonArray devices_;
  std::mutex mu_;
  std::set<std::string> sessions_;  // guarded by mu_
};

}  // namespace cloudstandin
