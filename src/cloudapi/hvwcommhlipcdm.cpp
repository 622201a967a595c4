/*
 * Sends the requests that manage device groups, their alarm switches per mode and the authority
 * data of devices, and reads the replies. The constructor or Reinit creates the engine that both
 * sides share. A request method collects named values and sends them with a template naming the
 * same fields; the matching On method later takes the commId of that exchange and copies the reply
 * into the caller's structs. Member pages with and without switches go through one reader.
 * Authority data is read in stages, its version deciding which fields are expected.
 */
#include "cloudapi/hvwcommhlipcdm.h"

#include <utility>

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"
#include "util/num_parse.h"

namespace {

using cloudapi::ReplyReader;
using cloudapi::RequestValues;

// Names the list in both requests and replies, so a change here affects both directions.
constexpr char kDeviceList[] = "deviceList";
// Names the group for single fields as well as for the lists inside it, which are addressed
// through it by index.
constexpr char kAuthority[] = "authorityData";

// A "major.minor" version; a part that is missing or not a number counts as 0.
std::pair<int64_t, int64_t> VersionParts(const char* text) {
  // Starting from 0.0 makes a null or unreadable text the lowest version, apart from negative
  // numbers. "1.10" gives 1 and 10, "2" gives 2 and 0, and "1.1.3" gives 1 and 1 because reading
  // stops after the second number.
  std::pair<int64_t, int64_t> v{0, 0};
  if (text == nullptr) return v;
  size_t used = 0;
  // A major number outside 32 bits makes the whole version 0.0, so it fails a minimum check and
  // does not pass as a very new one.
  if (num_parse_i64_prefix(text, INT32_MIN, INT32_MAX, &v.first, &used) == NUM_PARSE_RANGE) return {0, 0};
  // The minor part counts only when a dot directly follows the major digits. Since used must be
  // above 0, ".5" stays 0.0.
  if (used > 0 && text[used] == '.') num_parse_i64_prefix(text + used + 1, INT32_MIN, INT32_MAX, &v.second, nullptr);
  return v;
}

// The members of a page: deviceId and channelBitmap, with the switches too.
int ReadMemberPage(HVWCOMMUNICATION* engine, int32_t commId, const char* comm, bool switches,
                   HvWDeviceGroupMember_s* members, int32_t capacity, int32_t* count, char* lastSeqId, size_t cap) {
  if (members == nullptr || count == nullptr || lastSeqId == nullptr) return -1;
  const ReplyReader r(engine, commId, comm);
  int rc = 0;
  // The callback runs for each entry read and adds its errors to rc, which it captures by
  // reference, so one bad entry does not hide or stop the others.
  cloudapi::ReadList(r, kDeviceList, "deviceId", members, capacity, count,
                     [&](const ReplyReader& e, HvWDeviceGroupMember_s* m, int32_t) {
                       // The single | matters: it evaluates both reads, where || would skip the
                       // second field once the first had failed.
                       rc |= e.Text("deviceId", m->deviceId) | e.Text("channelBitmap", m->channelBitmap);
                       // For the plain page the switch fields of each member are left as the
                       // caller had them.
                       if (!switches) return;
                       rc |= e.Text("alarmSwitch", m->alarmSwitch) | e.Text("cameraAlarmSwitch", m->cameraAlarmSwitch) |
                             e.Text("videoBlockSwitch", m->videoBlockSwitch);
                     });
  // The page's lastSeqId is read even when an entry failed, and its result is joined to theirs.
  return rc | r.Text("lastSeqId", lastSeqId, cap);
}

}  // namespace

HVWCOMMHLIPCDM::HVWCOMMHLIPCDM(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kDeviceManageProtocolWord, 0);
}

int HVWCOMMHLIPCDM::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  // Must stay the same call as in the constructor, or an object would speak a different protocol
  // word after being set up again.
  CreateEngine(schema, host, port, kDeviceManageProtocolWord, 0);
  return 0;
}

int HVWCOMMHLIPCDM::AddDeviceGroup(const char* deviceGroupName, msgq* queue) {
  RequestValues v(engine_, "addDeviceGroup");
  v.Text("deviceGroupName", deviceGroupName);
  return v.Typed("deviceGroupName", queue);
}

int HVWCOMMHLIPCDM::DeleteDeviceGroup(const char* deviceGroupId, msgq* queue) {
  RequestValues v(engine_, "deleteDeviceGroup");
  v.Text("deviceGroupId", deviceGroupId);
  return v.Typed("deviceGroupId", queue);
}

int HVWCOMMHLIPCDM::SetDeviceGroupName(const char* deviceGroupId, const char* deviceGroupName, msgq* queue) {
  RequestValues v(engine_, "setDeviceGroupName");
  v.Text("deviceGroupId", deviceGroupId).Text("deviceGroupName", deviceGroupName);
  return v.Typed("deviceGroupId deviceGroupName", queue);
}

int HVWCOMMHLIPCDM::UpdateModeForDeviceGroup(const char* deviceGroupId, int32_t activeMode, msgq* queue) {
  RequestValues v(engine_, "updateModeForDeviceGroup");
  v.Text("deviceGroupId", deviceGroupId).Int("activeMode", activeMode);
  return v.Typed("deviceGroupId activeMode", queue);
}

int HVWCOMMHLIPCDM::GetDeviceGroupList(msgq* queue) {
  RequestValues v(engine_, "getDeviceGroupList");
  return v.Typed("", queue);
}

int HVWCOMMHLIPCDM::GetDeviceListInDeviceGroupByPage(const char* deviceGroupId, const char* seqId, int32_t limit,
                                                     msgq* queue) {
  RequestValues v(engine_, "getDeviceListInDeviceGroupByPage");
  v.Text("deviceGroupId", deviceGroupId).Text("seqId", seqId).Int("limit", limit);
  return v.Typed("deviceGroupId seqId limit", queue);
}

// Takes a modeId on top of the plain member page, and its reply is read with the switches
// included.
int HVWCOMMHLIPCDM::GetDeviceAlarmConfigByPage(const char* deviceGroupId, int32_t modeId, const char* seqId,
                                               int32_t limit, msgq* queue) {
  RequestValues v(engine_, "getDeviceAlarmConfigByPage");
  v.Text("deviceGroupId", deviceGroupId).Int("modeId", modeId).Text("seqId", seqId).Int("limit", limit);
  return v.Typed("deviceGroupId modeId seqId limit", queue);
}

int HVWCOMMHLIPCDM::MoveDeviceBetweenDeviceGroup(const HvWDeviceGroupMember_s* members, int32_t count,
                                                 const char* srcGroupId, const char* destGroupId, msgq* queue) {
  // Null members are refused only when count is positive. With a count of 0 or less the loop adds
  // no entry and the request still goes out.
  if (count > 0 && members == nullptr) return -1;
  RequestValues v(engine_, "moveDeviceBetweenDeviceGroup");
  for (int32_t i = 0; i < count; ++i) {
    v.At(kDeviceList, i).Text("deviceId", members[i].deviceId).Text("channelBitmap", members[i].channelBitmap);
  }
  v.Text("srcDeviceGroupId", srcGroupId).Text("destDeviceGroupId", destGroupId);
  return v.Typed("srcDeviceGroupId destDeviceGroupId deviceList ( deviceId channelBitmap )", queue);
}

// Each member carries its own deviceGroupId as the source, so there is no single source group
// argument as in the method above.
int HVWCOMMHLIPCDM::MoveDevicesFromMultiGroups(const HvWDeviceGroupMember_s* members, int32_t count,
                                               const char* destGroupId, msgq* queue) {
  if (count > 0 && members == nullptr) return -1;
  RequestValues v(engine_, "moveDevicesFromMultiGroups");
  for (int32_t i = 0; i < count; ++i) {
    v.At(kDeviceList, i)
        .Text("deviceId", members[i].deviceId)
        .Text("channelBitmap", members[i].channelBitmap)
        .Text("deviceGroupId", members[i].deviceGroupId);
  }
  v.Text("destDeviceGroupId", destGroupId);
  return v.Typed("destDeviceGroupId deviceList ( deviceId channelBitmap deviceGroupId )", queue);
}

int HVWCOMMHLIPCDM::UpdateDeviceAlarmConfig(const char* deviceGroupId, int32_t modeId,
                                            const HvWDeviceGroupMember_s* members, int32_t count, int32_t switchSet,
                                            msgq* queue) {
  if (count > 0 && members == nullptr) return -1;
  RequestValues v(engine_, "updateDeviceAlarmConfig");
  v.Text("deviceGroupId", deviceGroupId).Int("modeId", modeId);
  for (int32_t i = 0; i < count; ++i) {
    const HvWDeviceGroupMember_s& m = members[i];
    // The entry is kept in a variable so that the optional switches below are added to the same
    // list element as the ids.
    cloudapi::RequestScope entry = v.At(kDeviceList, i);
    entry.Text("deviceId", m.deviceId).Text("channelBitmap", m.channelBitmap);
    // The mask is tested bit by bit and applies alike to every member: with kSwitchAlarm |
    // kSwitchCamera each entry gets alarmSwitch and cameraAlarmSwitch, while videoBlockSwitch is
    // not set. The template names all three switches whatever the mask.
    if ((switchSet & kSwitchAlarm) != 0) entry.Text("alarmSwitch", m.alarmSwitch);
    if ((switchSet & kSwitchCamera) != 0) entry.Text("cameraAlarmSwitch", m.cameraAlarmSwitch);
    if ((switchSet & kSwitchVideoBlock) != 0) entry.Text("videoBlockSwitch", m.videoBlockSwitch);
  }
  return v.Typed(
      "deviceGroupId modeId deviceList ( deviceId channelBitmap alarmSwitch cameraAlarmSwitch videoBlockSwitch )",
      queue);
}

int HVWCOMMHLIPCDM::GetAuthorityData(const char* deviceId, msgq* queue) {
  RequestValues v(engine_, "getAuthorityData");
  v.Text("deviceId", deviceId);
  return v.Typed("deviceId", queue);
}

int HVWCOMMHLIPCDM::UpdateAuthorityData(const char* const* deviceIds, int32_t count, msgq* queue) {
  RequestValues v(engine_, "updateAuthorityData");
  // The list holds bare device ids here, not groups of fields as in the move requests, so the
  // template is just the list's key.
  v.TextList(kDeviceList, deviceIds, count);
  return v.Typed(kDeviceList, queue);
}

int HVWCOMMHLIPCDM::OnAddDeviceGroup(char* deviceGroupId, size_t cap, int32_t commId) {
  if (deviceGroupId == nullptr) return -1;
  return ReplyReader(engine_, commId, "addDeviceGroup").Text("deviceGroupId", deviceGroupId, cap);
}

// Reads a single group, so the caller steps through the index itself. The four reads are joined
// with |, which carries them all out even if one fails.
int HVWCOMMHLIPCDM::OnGetDeviceGroupListItem(HvWDeviceGroup_s* group, int32_t index, int32_t commId) {
  if (group == nullptr) return -1;
  const ReplyReader e = ReplyReader(engine_, commId, "getDeviceGroupList").At("deviceGroupList", index);
  return e.Text("deviceGroupId", group->deviceGroupId) | e.Text("deviceGroupName", group->deviceGroupName) |
         e.Int("activeMode", &group->activeMode) | e.Int("deviceNumber", &group->deviceNumber);
}

int HVWCOMMHLIPCDM::OnGetDeviceListInDeviceGroupByPage(HvWDeviceGroupMember_s* members, int32_t capacity,
                                                       int32_t* count, char* lastSeqId, size_t cap, int32_t commId) {
  // The false leaves the switches out; the alarm page below passes true to the same reader.
  return ReadMemberPage(engine_, commId, "getDeviceListInDeviceGroupByPage", false, members, capacity, count, lastSeqId,
                        cap);
}

int HVWCOMMHLIPCDM::OnGetDeviceAlarmConfigByPage(HvWDeviceGroupMember_s* members, int32_t capacity, int32_t* count,
                                                 char* lastSeqId, size_t cap, int32_t commId) {
  return ReadMemberPage(engine_, commId, "getDeviceAlarmConfigByPage", true, members, capacity, count, lastSeqId, cap);
}

int HVWCOMMHLIPCDM::OnGetAuthorityData(HvWAuthorityData_s* data, int32_t commId) {
  if (data == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getAuthorityData");
  const ReplyReader a = r.In(kAuthority);
  // The version has to be read first, since the checks below decide from it which other fields to
  // read.
  int rc = a.Text("version", data->version);
  // A version below 1.0, which includes one without a readable number, ends the call with -1
  // before any other field is written.
  if (!IsVersionAtLeast(data->version, "1.0")) return -1;
  rc |= a.Int("video_share", &data->video_share);
  // The lists inside the group: element i is entry i of the group's key.
  const cloudapi::ReplyList funcs = r.List(kAuthority, "share_func", AUTHORITY_CHANNELS_MAX);
  // The list is addressed from the root reader through the group's name, not from a.
  // AUTHORITY_CHANNELS_MAX is given to List as the limit for the share_func array.
  for (int32_t i = 0; i < funcs.toRead; ++i) rc |= r.At(kAuthority, i).Text("share_func", data->share_func[i]);
  // A 1.0 reply ends here with the result so far, and the fields below are not written. A caller
  // must look at the version before using them.
  if (!IsVersionAtLeast(data->version, "1.1")) return rc;
  rc |= a.Int("max_channels", &data->max_channels) | a.Int("added_chn", &data->added_chn) |
        a.Int("reonboarding", &data->reonboarding);
  const cloudapi::ReplyList channels = r.List(kAuthority, "chn_name", AUTHORITY_CHANNELS_MAX);
  for (int32_t i = 0; i < channels.toRead; ++i) {
    const ReplyReader channel = r.At(kAuthority, i);
    // The number of channels comes from the chn_name list, and both values are read at the same
    // index, so chn_id[i] and chn_name[i] describe the same channel.
    rc |= channel.Int("chn_id", &data->chn_id[i]) | channel.Text("chn_name", data->chn_name[i]);
  }
  return rc;
}

// Pairs compare by major and then by minor, as numbers: "1.10" is at least "1.9" because 10 is
// more than 9, where comparing the texts would say the opposite.
bool HVWCOMMHLIPCDM::IsVersionAtLeast(const char* a, const char* b) { return VersionParts(a) >= VersionParts(b); }
