// The cloud account service as a stand-in: the account login, the account's
// device list, the service addresses (every service named at the stand-in
// itself), a device's status and binding by its QR code, the device
// management of the account's groups, the version check and the log server
// the session's "stat" address names, answered from a small account file and
// checked against the cloud account, device-management and log schemas the
// program itself loads. It is as strict as the cloud: an unknown method or path, a
// parameter the schema does not name for the method, a query key other than
// the session and the client information, a missing or wrongly typed or
// out-of-range value, an unknown session and a wrong password are refused with
// the cloud's own codes, and nothing else is answered. One object serves one
// loopback server's thread; mu_ guards all its state.
#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CommConfig;
namespace standin {
struct HttpMessage;
}

namespace cloudstandin {

// The version check of the program's updates, answered before any sign-in.
inline constexpr char kAppVersions[] = "getAppVersions";

// The refusals, codes of the cloud's own error table.
constexpr int kServerError = -20000;     // a reply the stand-in cannot give within the schema
constexpr int kWrongPassword = -4205;    // unknown account or wrong password
constexpr int kNoSession = -20001;       // no token, or one this service did not issue
constexpr int kUnknownMethod = -20100;   // a path or method the service does not serve
constexpr int kBadParameter = -20104;    // an unknown, missing, wrongly typed or out-of-range parameter
constexpr int kNoDevice = -20501;        // no device with that QR code or id
constexpr int kBoundElsewhere = -20506;  // the device is bound already
constexpr int kDeviceOffline = -20571;   // a device that is offline cannot be bound
// The version check's answer when nothing newer is offered; the cloud's error
// table has no text for it (the program shows its own).
constexpr int kUpToDate = -23001;

// chars random hexadecimal characters (session tokens, a first start's password).
std::string RandomHex(size_t chars);

class CloudAccountStandin {
 public:
  CloudAccountStandin();
  ~CloudAccountStandin();
  CloudAccountStandin(const CloudAccountStandin&) = delete;
  CloudAccountStandin& operator=(const CloudAccountStandin&) = delete;

  // Loads the schemas and the account: the account file's JSON text (the user
  // name, the devices, each checked against the device-list reply of the
  // schema, the devices a QR code can bind and the device groups) and the
  // password. 0, or -1 with error saying why.
  int Load(const std::string& account_json, const std::string& password, std::string* error);
  // The host and port the service addresses name (the stand-in's own, known
  // once it listens). Until set, the service addresses are refused.
  void SetOwnAddress(const std::string& host, uint16_t port);

  // The whole HTTP reply to one whole request (the loopback server's handler).
  std::string Answer(const std::string& request);

 private:
  struct Group {
    QJsonObject info;                  // deviceGroupId, deviceGroupName, activeMode
    std::vector<QJsonObject> members;  // deviceId, channelBitmap and the alarm switches
  };

  // The account file's parts, each checked against the schemas; 0 or -1 with why.
  int LoadDevice(const QJsonValue& v, bool with_qr_code, QJsonObject* device, std::string* why) const;
  int LoadGroups(const QJsonValue& v, std::string* why);
  int LoadAppVersions(const QJsonValue& v, std::string* why);

  // The services; mu_ is held.
  std::string Login(const QJsonObject& body);
  std::string Method(const QJsonObject& body, const std::string& token);
  std::string ServiceUrls(const QJsonObject& body, const std::string& token);
  std::string DeviceManagement(const QJsonObject& body, const std::string& token);
  std::string DeviceStatusByQrCode(const QJsonObject& p);
  std::string BindByQrCode(const QJsonObject& p);
  std::string GroupList();
  std::string GroupPage(const char* comm, const QJsonObject& p);
  std::string UpdateAuthority(const QJsonObject& p);
  std::string AppVersions(const QJsonObject& p);
  // The log server's three paths (the session's "stat" address is the
  // stand-in's own); app_token is the request's "X-Token".
  static bool IsLogPath(const std::string& path);
  std::string LogServer(const standin::HttpMessage& m, const std::string& app_token);

  // The method and its params of a body that holds nothing else; kBadParameter
  // (logged) otherwise.
  static int SplitMethod(const QJsonObject& body, std::string* method, QJsonObject* params);
  // 0, or kBadParameter with a log line naming the parameter: every key is a
  // request key of the comm, its value of the key's type and within its limits,
  // and every required key is there.
  static int CheckParams(const CommConfig& schema, const QJsonObject& params, const char* comm,
                         const std::set<QString>& required);
  // The devices whose type the filter names (every one for an empty filter),
  // each with the keys the comm's device-list reply holds.
  QJsonArray Devices(const char* comm, const QJsonArray& types) const;
  // The account's device with this id into *device (may be null); false when none.
  bool FindDevice(const QString& device_id, QJsonObject* device) const;
  // The bound or bindable device whose QR code holds this device code (the
  // characters after the maker's prefix) into *device, *bound saying which;
  // false when none.
  bool FindByCode(const QString& code, QJsonObject* device, bool* bound) const;

  std::unique_ptr<CommConfig> schema_;
  std::unique_ptr<CommConfig> dm_schema_;
  std::unique_ptr<CommConfig> log_schema_;
  std::mutex mu_;
  std::string username_;
  std::string password_;
  std::string own_address_;                  // "host:port"
  QJsonArray devices_;                       // the account's devices
  std::map<QString, QString> bound_codes_;   // a bound device's QR code by its id
  std::map<QString, QJsonObject> bindable_;  // by QR code: device keys and "qrCode"
  std::vector<Group> groups_;
  std::vector<QJsonObject> app_versions_;  // the versions the version check offers
  std::set<std::string> sessions_;
};

}  // namespace cloudstandin
