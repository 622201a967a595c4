// The service addresses and a device's status and binding by its QR code.
#include "cloud/account_replies.h"
#include "cloud/account_standin.h"
#include "comm/comm_config.h"

namespace cloudstandin {

namespace {

constexpr char kRequestUrl[] = "requestUrl";
constexpr char kStatusByQrCode[] = "getDeviceStatusByQRCode";
constexpr char kBindByQrCode[] = "bindDeviceByQRCode";
constexpr int kQrPrefixLen = 3;
// The code is characters 3 to 18 of the QR text, counted from 0. FindByCode cuts it out, and
// DeviceStatusByQrCode requires a code of just this length.
constexpr int kDeviceCodeLen = 16;

// The services the addresses name, each at the stand-in itself. The message
// push and the Wi-Fi test speak no HTTP; the stand-in serves neither and names
// neither, so the program takes its default address for them.
struct Service {
  // Serves both as the reply key when all addresses are asked for and as the "type" value that
  // asks for a single one.
  const char* key;
  bool plain_host;  // "host:port" rather than an https URL
};
const Service kServices[] = {
    {"stun", true},    {"new-ca-relay", false}, {"new-ca-relays", false}, {"relay", false},
    {"relays", false}, {"relayMaster", false},  {"storage", false},       {"hls", false},
    {"stat", false},   {"msg", false},          {"deviceManager", false}, {"msgAlarm", false},
};
// The single addresses a request can ask for by type ("url" in the reply).
const Service kSingleTypes[] = {
    {"hls", false},  {"newCloud", false}, {"relayMaster", false}, {"relays", false},        {"relay", false},
    {"stat", false}, {"storage", false},  {"stun", true},         {"new-ca-relays", false}, {"new-ca-relay", false},
};

QString AddressOf(const Service& s, const std::string& own) {
  return QString::fromStdString(s.plain_host ? own : "https://" + own);
}

}  // namespace

std::string CloudAccountStandin::ServiceUrls(const QJsonObject& body, const std::string& token) {
  std::string method;
  QJsonObject p;
  if (SplitMethod(body, &method, &p) != 0) return Reply(200, kBadParameter, {});
  if (method != kRequestUrl) return Refuse(kUnknownMethod, "method '" + method + "' on the service addresses");
  if (sessions_.count(token) == 0) return Refuse(kNoSession, "no session for " + method);
  if (CheckParams(*schema_, p, kRequestUrl, {"type"}) != 0) return Reply(200, kBadParameter, {});
  if (own_address_.empty()) return Refuse(kServerError, "the service addresses are not known yet");
  const QString type = p.value("type").toString();
  QJsonObject result;
  if (type == "all") {
    // Cuts the port off at the last colon, so "host:8443" gives "host".
    result.insert("ip", QString::fromStdString(own_address_.substr(0, own_address_.rfind(':'))));
    for (const Service& s : kServices) result.insert(s.key, AddressOf(s, own_address_));
  } else {
    // The two tables differ: "newCloud" can only be asked for singly, while "msg", "deviceManager"
    // and "msgAlarm" appear only in the full list.
    for (const Service& s : kSingleTypes) {
      if (type == s.key) result.insert("url", AddressOf(s, own_address_));
    }
    // The result is still empty only if no table key matched the type.
    if (result.isEmpty()) return Refuse(kBadParameter, "requestUrl of the type " + type.toStdString());
  }
  return SchemaReply(*schema_, kRequestUrl, result);
}

// Looks through the bound devices before the bindable ones and tells by *bound where the match
// was. A bound code whose device FindDevice doesn't know is passed over. On false, *bound is left
// as it was.
bool CloudAccountStandin::FindByCode(const QString& code, QJsonObject* device, bool* bound) const {
  // mid() returns whatever is there when the text is short, so a QR text of three characters or
  // fewer would match an empty code. The length check in DeviceStatusByQrCode keeps such a code
  // out.
  auto holds = [&code](const QString& qr) { return qr.mid(kQrPrefixLen, kDeviceCodeLen) == code; };
  for (const auto& b : bound_codes_) {
    if (holds(b.second) && FindDevice(b.first, device)) {
      *bound = true;
      return true;
    }
  }
  for (const auto& b : bindable_) {
    if (!holds(b.first)) continue;
    *device = b.second;
    *bound = false;
    return true;
  }
  return false;
}

std::string CloudAccountStandin::DeviceStatusByQrCode(const QJsonObject& p) {
  if (CheckParams(*schema_, p, kStatusByQrCode, {"qrCode"}) != 0) return Reply(200, kBadParameter, {});
  if (own_address_.empty()) return Refuse(kServerError, "the device's server is not known yet");
  const QString code = p.value("qrCode").toString();
  QJsonObject device;
  bool bound = false;
  if (code.size() != kDeviceCodeLen || !FindByCode(code, &device, &bound)) {
    return Refuse(kNoDevice, "no device with the code " + code.toStdString());
  }
  QJsonObject result;
  // A device record without a status counts as offline.
  result.insert("online", device.value("status").toInt(0));
  result.insert("bindStatus", bound ? 1 : 0);
  result.insert("appServerUrl", QString::fromStdString("https://" + own_address_));
  result.insert("isSameRegion", true);
  return SchemaReply(*schema_, kStatusByQrCode, result);
}

// Moves a device from bindable_ to devices_ and bound_codes_. All refusals come before the first
// change, so a refused request leaves the account as it was.
std::string CloudAccountStandin::BindByQrCode(const QJsonObject& p) {
  if (CheckParams(*schema_, p, kBindByQrCode, {"qrCode", "localUserName"}) != 0) return Reply(200, kBadParameter, {});
  // The device's own account: a password, or the word that says it has none.
  if (p.contains("localPassword") == p.contains("localPasswordNoCheck")) {
    return Refuse(kBadParameter, std::string(kBindByQrCode) + " without exactly one of its password keys");
  }
  const QString qr = p.value("qrCode").toString();
  // Compares the whole QR text, unlike the status query, which knows only the code inside it. This
  // has to come before the bindable_ lookup: a bound device has left that map and would otherwise
  // be reported as kNoDevice.
  for (const auto& b : bound_codes_) {
    if (b.second == qr) return Refuse(kBoundElsewhere, "the device " + b.first.toStdString() + " is bound already");
  }
  const auto found = bindable_.find(qr);
  if (found == bindable_.end()) return Refuse(kNoDevice, "no device with that QR code");
  // A copy, because the map entry is erased further down while the device's data is still needed.
  QJsonObject device = found->second;
  if (device.value("status").toInt(0) != 1) return Refuse(kDeviceOffline, "the device to bind is offline");
  // The account's device record goes without its QR text, which bound_codes_ keeps under the
  // device id.
  device.remove("qrCode");
  const QString id = device.value("deviceId").toString();
  devices_.append(device);
  bound_codes_.emplace(id, qr);
  // Ends the use of found, which is invalid from here on. A later status query finds the device
  // through bound_codes_ and reports it as bound.
  bindable_.erase(found);
  // A bound device joins the account's first group whole.
  if (!groups_.empty()) {
    QJsonObject member;
    member.insert("deviceId", id);
    member.insert("channelBitmap", "");
    // Appending at the end keeps the positions of the earlier members, so sequence ids already
    // handed out by GroupPage still fit. The row has no alarm switches, which the alarm page then
    // reports as empty strings.
    groups_.front().members.push_back(member);
  }
  Log("bound " + id.toStdString());
  QJsonObject result;
  result.insert("deviceId", id);
  return SchemaReply(*schema_, kBindByQrCode, result);
}

}  // namespace cloudstandin
