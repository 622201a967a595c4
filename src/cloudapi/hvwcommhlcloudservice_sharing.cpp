// Friends of the enterprise share service and device sharing by share group:
// their requests and readers.
#include "cloudapi/hvwcommhlcloudservice.h"

#include <vector>

#include "cloudapi/internal/cloud_service_request.h"
#include "cloudapi/reply_reader.h"

using cloudapi::ReplyReader;
using cloudapi::RequestValues;
using namespace cloudservice;

namespace {

// Shared body of AddFriend and ModifyAlias, which differ only in the command name they pass as
// comm. Missing input returns -1 before a request is built; otherwise the result is whatever Post
// returns.
int FriendAlias(HVWCOMMUNICATION* engine, const char* comm, const char* cloudUserName, const char* alias, msgq* queue) {
  if (!Given(cloudUserName, alias)) return -1;
  RequestValues v(engine, comm);
  v.Text("cloudUserName", cloudUserName).Text("alias", alias);
  return Post(v, kFriendPath, "cloudUserName alias", queue);
}

// A share device's period or permission texts joined with "|" into joined; a
// count outside the record's table is refused (-1), and so is a joined text
// longer than the schema's 255 characters (-4), never cut.
int JoinBarList(const char (*items)[COMMHL_JOIN_TEXT_LEN], int32_t count, char (&joined)[COMMHL_JOIN_TEXT_LEN]) {
  // Emptied before the count is checked, so a refused count still leaves a terminated, empty text
  // behind.
  joined[0] = '\0';
  // Both ends are allowed: 0 goes on to the join, and so does CS_SHARE_ITEMS_MAX itself. Only a
  // count outside that range could index past the record's table.
  if (count < 0 || count > CS_SHARE_ITEMS_MAX) return -1;
  // joined is a reference to an array, so sizeof gives the whole buffer and not the size of a
  // pointer. Every nonzero result of the join is reported as kTooLong.
  return HVWCOMMHL::JoinWithBar(joined, sizeof joined, items, count) == 0 ? 0 : kTooLong;
}

// The joined period and permission texts of one share device.
struct JoinedLists {
  // Both members need exactly COMMHL_JOIN_TEXT_LEN characters, because JoinBarList takes a
  // reference to an array of that size and would not compile with another.
  char period[COMMHL_JOIN_TEXT_LEN];
  char permission[COMMHL_JOIN_TEXT_LEN];
};

}  // namespace

int HvWCommHLCloudService::AddFriend(const char* cloudUserName, const char* alias, msgq* queue) {
  return FriendAlias(engine_, "addFriend", cloudUserName, alias, queue);
}

int HvWCommHLCloudService::ModifyAlias(const char* cloudUserName, const char* alias, msgq* queue) {
  return FriendAlias(engine_, "modifyAlias", cloudUserName, alias, queue);
}

int HvWCommHLCloudService::DeleteFriend(const char* cloudUserName, msgq* queue) {
  if (!Given(cloudUserName)) return -1;
  RequestValues v(engine_, "deleteFriend");
  v.Text("cloudUserName", cloudUserName);
  return Post(v, kFriendPath, "cloudUserName", queue);
}

// start and limit are sent as the caller gave them; no range is checked here.
int HvWCommHLCloudService::GetFriendListByPage(int32_t start, int32_t limit, msgq* queue) {
  RequestValues v(engine_, "getFriendListByPage");
  v.Int("start", start).Int("limit", limit);
  return Post(v, kFriendPath, "start limit", queue);
}

int HvWCommHLCloudService::SynchronizeFriendList(const HvWFriendEntry_s* friends, int32_t count, msgq* queue) {
  // A count of 0 is accepted and posts a request without any friendList entry, but friends must
  // still be non-null then.
  if (friends == nullptr || count < 0) return -1;
  RequestValues v(engine_, "synchronizeFriendList");
  for (int32_t i = 0; i < count; ++i) {
    const HvWFriendEntry_s& f = friends[i];
    // The mail address is the preferred account name and the mobile number stands in only when
    // mail is empty. With mail "" and mobile "555", cloudUserName becomes "555"; with both filled,
    // the mobile number is not sent.
    v.At("friendList", i).Text("cloudUserName", f.mail[0] != '\0' ? f.mail : f.mobile).Text("alias", f.alias);
  }
  // The names in parentheses are the members of one friendList entry. They must match the keys
  // stored under At("friendList", i) above.
  return Post(v, kFriendPath, "friendList ( cloudUserName alias )", queue);
}

int HvWCommHLCloudService::ShareDeviceListByGroup(const char* shareGroupId,
                                                  const char (*sharerUserNames)[COMMHL_JOIN_TEXT_LEN], int32_t count,
                                                  const HvWShareDeviceInfo_s* devices, int32_t deviceCount,
                                                  msgq* queue) {
  if (!Given(shareGroupId) || !ListGiven(sharerUserNames, count) || !ListGiven(devices, deviceCount)) return -1;
  // One element per device, at the same index as in devices. The joined texts live here until the
  // request has been filled, since the device records hold only the separate items.
  std::vector<JoinedLists> joined(static_cast<size_t>(deviceCount));
  for (int32_t i = 0; i < deviceCount; ++i) {
    int rc = JoinBarList(devices[i].periods, devices[i].periodCount, joined[i].period);
    // Permissions are joined only if the periods went well, so rc keeps the first error, either -1
    // or kTooLong.
    if (rc == 0) rc = JoinBarList(devices[i].permissions, devices[i].permissionCount, joined[i].permission);
    // One device that cannot be joined refuses the whole call. This loop runs before the request
    // is built, so no partial share is ever posted.
    if (rc != 0) return rc;
  }
  RequestValues v(engine_, "shareDeviceListByGroup");
  v.Text("shareGroupId", shareGroupId);
  // The sharer names form a plain list of texts without members, hence the null group: i is the
  // position within sharerUserNameList itself.
  for (int32_t i = 0; i < count; ++i) v.At(nullptr, i).Text("sharerUserNameList", sharerUserNames[i]);
  for (int32_t i = 0; i < deviceCount; ++i) {
    const HvWShareDeviceInfo_s& d = devices[i];
    v.At("deviceList", i).Text("deviceId", d.deviceId).Text("subDevice", d.subDevice).Text("category", d.category);
    // shareData is an object inside each deviceList entry. It is addressed with the device's own
    // index i, which is what pairs the two.
    v.At("shareData", i).Text("version", d.version).Text("name", d.name).Text("groupId", d.groupId).Int("type", d.type);
    // joined[i] was filled from devices[i] in the first loop, so both loops must keep the same
    // order and bounds.
    v.At("shareData", i).Text("period", joined[i].period).Text("permission", joined[i].permission);
  }
  // shareData stands in the template by name only; its members version, name, groupId, type,
  // period and permission are not listed there.
  return Post(v, kSharePath, "shareGroupId sharerUserNameList deviceList ( deviceId subDevice category shareData )",
              queue);
}

int HvWCommHLCloudService::ChangeIntimateShareEnableStatus(const char* deviceId, const char* subDevice,
                                                           const std::vector<std::string>& disableShareIds,
                                                           const std::vector<std::string>& enableShareIds,
                                                           msgq* queue) {
  // Only the device is required. Either id list may be empty, and then no value is stored for it
  // although the template still names it.
  if (!Given(deviceId, subDevice)) return -1;
  RequestValues v(engine_, "changeIntimateShareEnableStatus");
  v.Text("deviceId", deviceId).Text("subDevice", subDevice);
  // Both loops count from 0 and are kept apart by their key alone. Two ids to disable and one to
  // enable give disableShareIdList 0 and 1 and enableShareIdList 0.
  for (size_t i = 0; i < disableShareIds.size(); ++i)
    v.At(nullptr, static_cast<int32_t>(i)).Text("disableShareIdList", disableShareIds[i].c_str());
  for (size_t i = 0; i < enableShareIds.size(); ++i)
    v.At(nullptr, static_cast<int32_t>(i)).Text("enableShareIdList", enableShareIds[i].c_str());
  return Post(v, kSharePath, "deviceId subDevice disableShareIdList enableShareIdList", queue);
}

// ---- readers ----

int HvWCommHLCloudService::OnGetFriendListByPage(HvWFriendEntry_s* friends, int32_t capacity, int32_t* count,
                                                 int32_t commId) {
  const ReplyReader r(engine_, commId, "getFriendListByPage");
  // ReadList hands the lambda a reader placed on one entry and the slot to fill. The lambda
  // returns nothing, so a text that fails inside an entry is not reported through it.
  return cloudapi::ReadList(r, "friendList", "alias", friends, capacity, count,
                            [](const ReplyReader& e, HvWFriendEntry_s* f, int32_t) {
                              e.Text("mobile", f->mobile);
                              e.Text("mail", f->mail);
                              e.Text("alias", f->alias);
                            });
}

int HvWCommHLCloudService::OnSynchronizeFriendList(int32_t commId, HvWShareResult_s* results, int32_t capacity,
                                                   int32_t* count) {
  const ReplyReader r(engine_, commId);
  // Only userName and errorCode are filled from this reply; the lambda does not write deviceId,
  // subDevice or shareId of the result.
  return cloudapi::ReadList(r, "syncResults", "errorCode", results, capacity, count,
                            [](const ReplyReader& e, HvWShareResult_s* s, int32_t) {
                              e.Text("cloudUserName", s->userName);
                              e.Int("errorCode", &s->errorCode);
                            });
}

int HvWCommHLCloudService::OnShareDeviceListByGroup(int32_t commId, HvWShareResult_s* results, int32_t capacity,
                                                    int32_t* count) {
  const ReplyReader r(engine_, commId);
  // This reply spells its code "error_code", while the friend synchronisation reply uses
  // "errorCode". The two keys are not interchangeable.
  return cloudapi::ReadList(r, "shareList", "error_code", results, capacity, count,
                            [](const ReplyReader& e, HvWShareResult_s* s, int32_t) {
                              e.Text("sharerUserName", s->userName);
                              e.Text("deviceId", s->deviceId);
                              e.Text("subDevice", s->subDevice);
                              e.Text("shareId", s->shareId);
                              e.Int("error_code", &s->errorCode);
                            });
}

int HvWCommHLCloudService::OnChangeIntimateShareEnableStatus(int32_t commId, HvWShareResult_s* disabled,
                                                             int32_t disabledCapacity, int32_t* disabledCount,
                                                             HvWShareResult_s* enabled, int32_t enabledCapacity,
                                                             int32_t* enabledCount) {
  // All four pointers are required, even from a caller interested in just one of the two lists.
  if (disabled == nullptr || disabledCount == nullptr || enabled == nullptr || enabledCount == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  // One lambda serves both lists because their entries have the same members. It fills shareId and
  // errorCode only.
  auto read = [](const ReplyReader& e, HvWShareResult_s* s, int32_t) {
    e.Text("shareId", s->shareId);
    e.Int("error_code", &s->errorCode);
  };
  // The results of both reads are dropped and 0 is returned, so a list that fails does not keep
  // the other from being read. The caller learns the outcome from the two counts and the error
  // codes.
  cloudapi::ReadList(r, "disableShareIdList", "error_code", disabled, disabledCapacity, disabledCount, read);
  cloudapi::ReadList(r, "enableShareIdList", "error_code", enabled, enabledCapacity, enabledCount, read);
  return 0;
}
