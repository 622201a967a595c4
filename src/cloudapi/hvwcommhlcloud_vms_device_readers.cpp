// Readers of the VMS device replies: the rows of a region, of the device page and
// of one device (their capability blocks through the row decoder), relay
// servers, the device list of a site and the basic information of devices being
// played.
#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>

#include "cloudapi/internal/vms_lists.h"
#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/hvwlog.h"

using cloudapi::Append;
using cloudapi::JsonFlag;
using cloudapi::JsonMember;
using cloudapi::JsonNumber;
using cloudapi::JsonNumber64;
using cloudapi::JsonText;
using cloudapi::NewRecord;
using cloudapi::ReplyJson;
using cloudapi::ReplyReader;
using cloudapi::Shown;

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Handed both to the reader and to the capability decoder, so the two look into the same reply.
constexpr char kIpcPage[] = "getIpcPage";
constexpr char kDetails[] = "getDeviceDetails";

// The plain members of a page or details row, in the order the rows are read.
// The id keeps its preset when missing; the name is "newDeviceName" unless that
// is empty, then "deviceName".
void ReadRowFields(const ReplyReader& e, HvWRegionDevice_s* row) {
  // -1 marks "no parent" in case the key is missing. Only a positive id leads to the parent's site
  // and status being read, and DecodeRowCapabilities later tests the same field.
  row->parentId = -1;
  e.Long("parentId", &row->parentId);
  if (row->parentId > 0) {
    e.Long("parentSiteId", &row->parentSiteId);
    e.Text("parentOnlineStatus", row->parentOnlineStatus);
  }
  e.Long("id", &row->id);
  e.Text("devId", row->devId);
  e.Int("channel", &row->channel);
  e.Text("newDeviceName", row->deviceName);
  // Relies on the row being zero-filled: when "newDeviceName" is missing the name is still empty
  // and the second key is tried.
  if (row->deviceName[0] == '\0') e.Text("deviceName", row->deviceName);
  e.Text("channelName", row->channelName);
  e.Text("deviceModel", row->deviceModel);
  e.Text("deviceType", row->deviceType);
  e.Text("firmwareVersion", row->firmwareVersion);
  e.Text("hardwareVersion", row->hardwareVersion);
  e.Text("macAddress", row->macAddress);
  e.Text("onlineStatus", row->onlineStatus);
  e.Text("username", row->username);
  e.Int("success", &row->success);
  e.Text("siteUtc", row->siteUtc);
  e.Int("packageStatus", &row->packageStatus);
}

// No relay record means nothing was asked for, hence 0. Otherwise all four members are read, and
// one missing is enough for a non-zero result.
int ReadRelay(const ReplyReader& e, RelayServerInfo_s* relay) {
  if (relay == nullptr) return 0;
  int rc = e.Text("url", relay->url);
  rc |= e.Int("port", &relay->port);
  rc |= e.Int("ssl", &relay->ssl);
  rc |= e.Int("deviceUrl", &relay->deviceUrl);
  return rc;
}

// Shared by the three row readers so that a reply without a password leaves an empty one.
void ReadPassword(const ReplyReader& e, HvWRegionDevice_s* row) {
  if (e.Text("password", row->password) != 0) row->password[0] = '\0';
}

// A zero-filled row whose package status is unknown until read.
HvWRegionDevice_s* NewRow() {
  HvWRegionDevice_s* row = NewRecord<HvWRegionDevice_s>();
  // Zero could be a real status, so -1 is needed to tell "not in the reply" from it.
  if (row != nullptr) row->packageStatus = -1;
  return row;
}

// The capability blocks of a row; -1 (and one line) while no decoder is set.
int DecodeRowCapabilities(VmsRowDecoder* decoder, HVWCOMMUNICATION* engine, int32_t commId, HvWRegionDevice_s* row,
                          const char* group, const char* comm, int32_t index) {
  if (decoder == nullptr) return -1;
  // The last argument tells the decoder whether the device has a parent, so ReadRowFields must
  // have filled parentId first. An index of -1 is passed when the group is a single object and not
  // an array.
  decoder->DecodeRow(engine, commId, row, group, comm, index, row->parentId > 0 ? 1 : 0);
  return 0;
}

// Called once after the rows are read, not per row, to keep the log to one line. It returns -1 so
// that readers can hand it straight on; the rows themselves are already on the list.
int ReportMissingDecoder(const char* comm) {
  hvwlog_print(kLogModule, HVLOG_ERROR,
               "******** No capability decoder: %s rows read without capability blocks ********\n", comm);
  return -1;
}

}  // namespace

// Adds one heap record per entry to the caller's list. count is set from the reply before the rows
// are read, so if a record cannot be created the call returns -1 with count higher than the rows
// added.
int HVWCOMMHLCLOUD::OnGetDeviceInRegion(int32_t commId, HvArrayList<HvWRegionDevice_s>* list, int32_t* count) {
  if (list == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, "deviceInRegion");
  *count = r.Count("id", "result");
  for (int32_t i = 0; i < *count; ++i) {
    const ReplyReader e = r.At("result", i);
    HvWRegionDevice_s* row = NewRecord<HvWRegionDevice_s>();
    if (row == nullptr) return -1;
    int32_t id = 0;  // the schema keeps this id as a 32-bit number
    int rc = e.Int("id", &id);
    // Widened into the row's 64-bit id; a missing id ends up as 0.
    row->id = id;
    rc |= e.Text("devId", row->devId);
    rc |= e.Int("channel", &row->channel);
    rc |= e.Text("deviceName", row->deviceName);
    rc |= e.Text("deviceModel", row->deviceModel);
    rc |= e.Text("deviceType", row->deviceType);
    rc |= e.Text("firmwareVersion", row->firmwareVersion);
    rc |= e.Text("hardwareVersion", row->hardwareVersion);
    rc |= e.Text("macAddress", row->macAddress);
    rc |= e.Text("onlineStatus", row->onlineStatus);
    rc |= e.Text("username", row->username);
    rc |= e.Long("parentId", &row->parentId);
    // A row missing any member carries no account.
    if (rc != 0) row->username[0] = '\0';
    // Read after rc has been judged, so a missing password does not count as a missing member and
    // leaves the username alone.
    ReadPassword(e, row);
    // An incomplete row is still listed; only its username was cleared.
    Append(list, row);
  }
  return 0;
}

int HVWCOMMHLCLOUD::OnGetIpcPage(int32_t commId, HvArrayList<HvWRegionDevice_s>* list, int32_t* last, int32_t* number,
                                 int32_t* count) {
  if (list == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, kIpcPage);
  int32_t lastValue = 0;
  int32_t numberValue = 0;
  const ReplyReader page = r.In("page");
  const int pageRc = page.Int("last", last != nullptr ? last : &lastValue) |
                     page.Int("number", number != nullptr ? number : &numberValue);
  *count = r.Count("id", "content");
  // An empty page has nothing but the page members to report, so their outcome is the result. Once
  // there are rows, the result depends on the decoder instead.
  if (*count == 0) return pageRc;
  bool decoded = true;
  for (int32_t i = 0; i < *count; ++i) {
    const ReplyReader e = r.At("content", i);
    HvWRegionDevice_s* row = NewRow();
    if (row == nullptr) return -1;
    ReadRowFields(e, row);
    // Read as 64 bits and cut to the low 32, so a mask with the top bit set is not lost:
    // 4294967295 becomes -1 with the same 32 bits, and 4294967301 becomes 5.
    int64_t capability = 0;
    if (e.Long("capability", &capability) == 0)
      row->capability = static_cast<int32_t>(static_cast<uint32_t>(capability));
    // A missing decoder is only noted here; the loop goes on so that the caller still gets every
    // row with its plain members.
    if (DecodeRowCapabilities(rowDecoder_, engine_, commId, row, "content", kIpcPage, i) != 0) decoded = false;
    // The result is dropped, as a device without relay members is no failure of the page.
    ReadRelay(e, &row->relay);
    ReadPassword(e, row);
    Append(list, row);
  }
  return decoded ? 0 : ReportMissingDecoder(kIpcPage);
}

// Adds a single row for the device. It is appended even if siteId or the decoder is missing, so a
// non-zero result does not mean that the list stayed unchanged.
int HVWCOMMHLCLOUD::OnGetDeviceDetails(int32_t commId, HvArrayList<HvWRegionDevice_s>* list) {
  if (list == nullptr) return -1;
  HvWRegionDevice_s* row = NewRow();
  if (row == nullptr) return -1;
  // Preset so that a reply without an id shows as -1; in the page rows a missing id stays 0.
  row->id = -1;
  const ReplyReader e = ReplyReader(engine_, commId, kDetails).In("result");
  ReadRowFields(e, row);
  const bool decoded = DecodeRowCapabilities(rowDecoder_, engine_, commId, row, "result", kDetails, -1) == 0;
  ReadRelayInfo(commId, kDetails, "result", -1, &row->relay);
  ReadPassword(e, row);
  // The only read whose outcome reaches the caller. Without a decoder the return below takes
  // precedence, and -1 is returned whatever this gave.
  const int rc = e.Long("siteId", &row->siteId);
  if (rc != 0) row->siteId = 0;
  Append(list, row);
  if (!decoded) return ReportMissingDecoder(kDetails);
  return rc;
}

int HVWCOMMHLCLOUD::ReadRelayInfo(int32_t commId, const char* comm, const char* group, int32_t index,
                                  RelayServerInfo_s* relay) {
  const ReplyReader r(engine_, commId, comm);
  // A negative index selects the group as a single object, an index from 0 up an entry of it as an
  // array; OnGetDeviceDetails and OnGetRelayServerUrl pass -1.
  return ReadRelay(index >= 0 ? r.At(group, index) : r.In(group), relay);
}

int HVWCOMMHLCLOUD::OnGetRelayServerUrl(int32_t commId, RelayServerInfo_s* relay) {
  return ReadRelayInfo(commId, "getRelayServerUrl", "result", -1, relay);
}

int HVWCOMMHLCLOUD::OnGetSiteDeviceList(int32_t commId, HvArrayList<HvWSiteDevice_s>* list) {
  if (list == nullptr) return -1;
  ReplyJson reply;
  // A failed read does not return at once: cJSON_ArrayForEach runs no round for a null array, and
  // rc is handed back at the end.
  const int rc = reply.Read(ReplyReader(engine_, commId, "getSiteDeviceList"), "result");
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, cloudapi::ArrayMember(reply.Root(), "deviceList")) {
    HvWSiteDevice_s* d = NewRecord<HvWSiteDevice_s>();
    // Ends the loop but keeps the devices already listed; the return value remains that of the
    // read.
    if (d == nullptr) break;
    // The record's own value is passed as the fallback, so a missing number leaves the field as
    // NewRecord set it.
    d->id = JsonNumber64(item, "id", d->id);
    JsonText(item, "deviceName", d->deviceName);
    JsonText(item, "channelName", d->channelName);
    const cJSON* online = JsonMember(item, "onlineStatus");
    // The type check comes first because valuestring is null for a JSON value that is not a
    // string, and strcmp must not see that. Anything but the exact text "ONLINE" counts as
    // offline.
    d->online = cJSON_IsString(online) && std::strcmp(online->valuestring, "ONLINE") == 0 ? 1 : 0;
    d->siteId = JsonNumber64(item, "siteId", d->siteId);
    d->parentId = JsonNumber64(item, "parentId", d->parentId);
    d->capability = JsonNumber64(item, "capability", d->capability);
    d->channel = JsonNumber(item, "channel", d->channel);
    Append(list, d);
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnGetBasicInfos(int32_t commId, HvArrayList<IPCPLAYINGDEVICEBASICINFO>* list, const char* org) {
  if (list == nullptr) return -1;
  ReplyJson reply;
  const int rc = reply.Read(ReplyReader(engine_, commId, "getBasicInfos"), "result");
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get playing device basic info list for organization %s ********\n", Shown(org));
  }
  // Here the result itself is the array. Anything else gives null, for which the loop below runs
  // no round.
  const cJSON* rows = cJSON_IsArray(reply.Root()) ? reply.Root() : nullptr;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, rows) {
    IPCPLAYINGDEVICEBASICINFO* info = NewRecord<IPCPLAYINGDEVICEBASICINFO>();
    if (info == nullptr) break;
    info->isDeleted = JsonFlag(item, "isDeleted", 0);
    // -1 marks an entry without an id, as 0 might be taken for a real one.
    info->deviceId = JsonNumber64(item, "deviceId", -1);
    // For a deleted device the permission is not read and keeps its initial value, so isDeleted
    // should be checked before permission is used.
    if (info->isDeleted == 0) JsonText(item, "permission", info->permission);
    Append(list, info);
  }
  return rc;
}
