// The device requests of the cloud account service: the account's devices,
// binding, status, firmware, plug-ins, cloud-storage support and QR codes.
#include "cloudapi/hvwcommhlcloud.h"

#include <string>

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::RequestValues;

// bind and bindDeviceByQRCode: the code, the local user, then the password or
// the no-check word, which the engine writes under the name "localPassword".
int BindRequest(HVWCOMMUNICATION* engine, const char* comm, const char* codeKey, const char* code,
                const char* localUserName, const char* localPassword, int withPassword, msgq* queue) {
  // The password is required only when withPassword is non-zero. Otherwise the argument is ignored
  // and may be null.
  if (withPassword != 0 && localPassword == nullptr) return -1;
  RequestValues v(engine, comm);
  // codeKey serves twice: as the name of this value and as the first word of the name list built
  // below.
  v.Text(codeKey, code).Text("localUserName", localUserName);
  // Exactly one of the two password values is set, and the name list below makes the same choice.
  // Both must test withPassword in the same way, or the list would name a value that was not set.
  if (withPassword != 0)
    v.Text("localPassword", localPassword);
  else
    v.Text("localPasswordNoCheck", "nopwd");
  // With codeKey "barcode" and withPassword 0 this gives "barcode localUserName
  // localPasswordNoCheck"; with codeKey "qrCode" and withPassword 1 it gives "qrCode localUserName
  // localPassword".
  const std::string tmpl = std::string(codeKey) +
                           (withPassword != 0 ? " localUserName localPassword" : " localUserName localPasswordNoCheck");
  return v.Typed(tmpl.c_str(), queue);
}

// Shared form for commands whose single value is a device id. The callers differ only in the
// command word, so a change here reaches the info, firmware progress, plug-in count and QR code
// requests alike.
int OneDevice(HVWCOMMUNICATION* engine, const char* comm, const char* deviceId, msgq* queue) {
  RequestValues v(engine, comm);
  v.Text("deviceId", deviceId);
  return v.Typed("deviceId", queue);
}

// Shared form of the three plug-in listings for installed, updatable and not installed plug-ins.
// The index pair is passed on as given; nothing here checks that indexStart lies before indexEnd.
int PluginPage(HVWCOMMUNICATION* engine, const char* comm, const char* deviceId, int32_t indexStart, int32_t indexEnd,
               msgq* queue) {
  RequestValues v(engine, comm);
  v.Text("deviceId", deviceId).Int("indexStart", indexStart).Int("indexEnd", indexEnd);
  return v.Typed("deviceId indexStart indexEnd", queue);
}

// Shared form for commands that take a list of device ids. Neither the pointer nor the count is
// checked at this level; both go straight to TextList.
int DeviceIdList(HVWCOMMUNICATION* engine, const char* comm, const char* const* deviceIds, int32_t count, msgq* queue) {
  RequestValues v(engine, comm);
  v.TextList("deviceIdList", deviceIds, count);
  return v.Typed("deviceIdList", queue);
}

}  // namespace

int HVWCOMMHLCLOUD::GetDeviceList(const char* protocol, const char* deviceType, msgq* queue) {
  RequestValues v(engine_, "getDeviceList");
  // Both filters may be left out by the caller, but their names stay in the list below either way.
  v.OptionalText("protocol", protocol).OptionalText("deviceType", deviceType);
  return v.Typed("protocol deviceType", queue);
}

int HVWCOMMHLCLOUD::GetDeviceListByPage(const char* protocol, const char* const* deviceTypes, int32_t typeCount,
                                        int32_t index, int32_t limit, msgq* queue) {
  // The type filter counts only when there is both an array and a positive count. A null array
  // with typeCount 3 is treated as no filter, and so is a valid array with typeCount 0.
  const bool types = deviceTypes != nullptr && typeCount > 0;
  RequestValues v(engine_, "getDeviceListByPage");
  v.OptionalText("protocol", protocol);
  if (types) v.TextList("deviceTypeList", deviceTypes, typeCount);
  v.Int("index", index).Int("limit", limit);
  // Without a filter the list is not named at all. A named but unset list would be written as an
  // empty one, which the service could take for "no types" instead of "all types".
  return v.Typed(types ? "protocol deviceTypeList index limit" : "protocol index limit", queue);
}

int HVWCOMMHLCLOUD::GetDeviceInfo(const char* deviceId, msgq* queue) {
  return OneDevice(engine_, "getDeviceInfo", deviceId, queue);
}

int HVWCOMMHLCLOUD::GetLastOfflineTimeByDeviceList(const char* const* deviceIds, int32_t count, msgq* queue) {
  return DeviceIdList(engine_, "getLastOfflineTimeByDeviceList", deviceIds, count, queue);
}

int HVWCOMMHLCLOUD::SetAlias(const char* deviceId, const char* alias, msgq* queue) {
  RequestValues v(engine_, "setAlias");
  v.Text("deviceId", deviceId).Text("alias", alias);
  return v.Typed("deviceId alias", queue);
}

// Differs from BindDeviceByQRCode only in the command word and in the name under which the code is
// sent; the password rules of BindRequest hold for both.
int HVWCOMMHLCLOUD::Bind(const char* barcode, const char* localUserName, const char* localPassword, int withPassword,
                         msgq* queue) {
  return BindRequest(engine_, "bind", "barcode", barcode, localUserName, localPassword, withPassword, queue);
}

int HVWCOMMHLCLOUD::BindDeviceByQRCode(const char* qrCode, const char* localUserName, const char* localPassword,
                                       int withPassword, msgq* queue) {
  return BindRequest(engine_, "bindDeviceByQRCode", "qrCode", qrCode, localUserName, localPassword, withPassword,
                     queue);
}

// Reads the device id out of the reply to BindDeviceByQRCode. The command word must be the one
// that request was sent with, and cap is the size of the caller's buffer.
int HVWCOMMHLCLOUD::OnBindDeviceByQRCode(int32_t commId, char* deviceId, size_t cap) {
  if (deviceId == nullptr) return -1;
  return cloudapi::ReplyReader(engine_, commId, "bindDeviceByQRCode").Text("deviceId", deviceId, cap);
}

// The caller gives only the device. The account name comes from GetUserName, so the request
// concerns whichever user name is held at the time of the call.
int HVWCOMMHLCLOUD::UnbindDevice(const char* deviceId, msgq* queue) {
  RequestValues v(engine_, "unbindDevice");
  // Starts out empty, so that the text sent below is terminated even if GetUserName writes
  // nothing.
  char user[COMM_TEXT_LEN] = "";
  GetUserName(user, sizeof user);
  v.Text("deviceId", deviceId).Text("cloudUserName", user);
  return v.Typed("deviceId cloudUserName", queue);
}

// qrCode is a flag, while code holds the text in both cases. The flag picks the command and the
// value name together: non-zero gives getDeviceStatusByQRCode with "qrCode", zero gives
// getDeviceStatusByBarcode with "barcode".
int HVWCOMMHLCLOUD::GetDeviceStatus(const char* code, int qrCode, msgq* queue) {
  const char* key = qrCode != 0 ? "qrCode" : "barcode";
  RequestValues v(engine_, qrCode != 0 ? "getDeviceStatusByQRCode" : "getDeviceStatusByBarcode");
  v.Text(key, code);
  // With a single value, its key is also the complete name list.
  return v.Typed(key, queue);
}

int HVWCOMMHLCLOUD::GetFwDownloadProgress(const char* deviceId, msgq* queue) {
  return OneDevice(engine_, "getFwDownloadProgress", deviceId, queue);
}

int HVWCOMMHLCLOUD::UpdateFw(const char* fwId, const char* deviceId, msgq* queue) {
  RequestValues v(engine_, "updateFw");
  v.Text("fwId", fwId).Text("deviceId", deviceId);
  return v.Typed("fwId deviceId", queue);
}

int HVWCOMMHLCLOUD::GetDevicePluginsNum(const char* deviceId, msgq* queue) {
  return OneDevice(engine_, "getDevicePluginsNum", deviceId, queue);
}

int HVWCOMMHLCLOUD::GetDeviceInstalledPlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, msgq* queue) {
  return PluginPage(engine_, "getDeviceInstalledPlugins", deviceId, indexStart, indexEnd, queue);
}

int HVWCOMMHLCLOUD::GetDeviceCanUpdatePlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, msgq* queue) {
  return PluginPage(engine_, "getDeviceCanUpdatePlugins", deviceId, indexStart, indexEnd, queue);
}

int HVWCOMMHLCLOUD::GetDeviceNotInstalledPlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd,
                                                 msgq* queue) {
  return PluginPage(engine_, "getDeviceNotInstalledPlugins", deviceId, indexStart, indexEnd, queue);
}

int HVWCOMMHLCLOUD::CheckPluginUpdate(const char* deviceId, const char* pluginId, const char* version, int32_t property,
                                      msgq* queue) {
  RequestValues v(engine_, "checkPluginUpdate");
  v.Text("deviceId", deviceId).Text("pluginId", pluginId).Text("version", version).Int("property", property);
  return v.Typed("deviceId pluginId version property", queue);
}

// Does not go through PluginPage because it carries a category as a fourth value after the index
// pair.
int HVWCOMMHLCLOUD::GetPlugins(const char* deviceId, int32_t indexStart, int32_t indexEnd, const char* category,
                               msgq* queue) {
  RequestValues v(engine_, "getPlugins");
  v.Text("deviceId", deviceId).Int("indexStart", indexStart).Int("indexEnd", indexEnd).Text("category", category);
  return v.Typed("deviceId indexStart indexEnd category", queue);
}

int HVWCOMMHLCLOUD::CheckStorageSupport(const char* const* deviceIds, int32_t count, msgq* queue) {
  return DeviceIdList(engine_, "checkStorageSupport", deviceIds, count, queue);
}

int HVWCOMMHLCLOUD::GetQRCodeByDeviceId(const char* deviceId, msgq* queue) {
  return OneDevice(engine_, "getQRCodeByDeviceId", deviceId, queue);
}

// This command takes no values, hence the empty name list.
int HVWCOMMHLCLOUD::GetSpecDevConfVC(msgq* queue) {
  RequestValues v(engine_, "getSpecDevConfVC");
  return v.Typed("", queue);
}
