// The share requests of the cloud account service: sharing devices to accounts
// (intimate shares) and to social platforms, looking shares up, and cancelling,
// deleting or answering them.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/internal/request_values.h"

namespace {

using cloudapi::RequestValues;

// A record's "|" list as one text.
struct BarText {
  BarText(const ShareBarItems& items, int32_t count) {
    // A negative count joins nothing, and a count above SHARE_BAR_ITEMS_MAX is cut to it, so a
    // wrong count in a record cannot make the join run past the fixed item array. With a count of
    // -1 the join is asked for 0 items.
    HVWCOMMHL::JoinWithBar(text, sizeof text, items,
                           count < 0 ? 0 : (count > SHARE_BAR_ITEMS_MAX ? SHARE_BAR_ITEMS_MAX : count));
  }
  // The text lives inside the object, so a pointer to it is good only while the BarText itself
  // exists. Callers therefore keep the BarText in a named local next to the code that sets the
  // value.
  char text[COMMHL_JOIN_TEXT_LEN] = "";
};

// Common body of GetShareInfoSocialForApp and GetIntimateShareInfo, which differ in nothing but
// the command name they pass.
int ShareIdQuery(HVWCOMMUNICATION* engine, const char* comm, const char* shareId, msgq* queue) {
  RequestValues v(engine, comm);
  v.Text("shareId", shareId);
  return v.Command("shareId", queue);
}

// Common body of the three share lists that page by seqId and limit and filter by category. The
// lists that filter by device or by sharer build their own request, because their names differ.
int SharePage(HVWCOMMUNICATION* engine, const char* comm, const char* seqId, int32_t limit, const char* category,
              msgq* queue) {
  RequestValues v(engine, comm);
  v.Text("seqId", seqId).Int("limit", limit).Text("category", category);
  return v.Command("seqId limit category", queue);
}

// "shareList" instance i holding the shareId of record i.
int ShareIdEntries(HVWCOMMUNICATION* engine, const char* comm, const CloudShareRef_s* refs, int32_t count,
                   msgq* queue) {
  // A null array is refused only when the count says there is something to read. With a count of 0
  // or less the loop does not run and the request goes out without entries.
  if (count > 0 && refs == nullptr) return -1;
  RequestValues v(engine, comm);
  for (int32_t i = 0; i < count; ++i) v.At("shareList", i).Text("shareId", refs[i].shareId);
  // The names have to match the values set above: shareId stands inside the parentheses because it
  // was set on a shareList instance and not at the top level.
  return v.Command("shareList ( shareId )", queue);
}

// The relay description of a social share, in the spelling its relay version
// asks for.
void RelayKeys(RequestValues* v, const CloudShareInfo_s& s) {
  // An empty relayVersion selects the camelCase names below; any other text selects the underscore
  // names here. The two forms also differ in content: this one sends the version, the other sends
  // uploaderKey and tokenType. A field added to one form needs its counterpart in the other, under
  // that form's own name.
  if (s.relayVersion[0] != '\0') {
    v->In("requestRelay")
        .Text("version", s.relayVersion)
        .Int("stream_type", s.streamType)
        .Int("protocol", s.protocol)
        .Text("relay_server", s.relayServer)
        .Int("relay_port", s.relayPort)
        .Int("relays_port", s.relaysPort)
        .Text("relay_req_url", s.relayRequestUrl)
        .Text("local_req_url", s.localRequestUrl);
    // One share is described, so the list has the single instance 0. The same seqNum is called
    // seq_num here and shareSeqNum in the other form.
    v->At("share_info", 0).Text("share_id", s.shareId).Int("seq_num", s.seqNum);
    return;
  }
  v->In("requestRelay")
      .Text("uploaderKey", s.uploaderKey)
      .Text("tokenType", s.tokenType)
      .Int("streamType", s.streamType)
      .Int("protocol", s.protocol)
      .Text("relayServer", s.relayServer)
      .Int("relayPort", s.relayPort)
      .Int("relaysPort", s.relaysPort)
      .Text("relayRequestUrl", s.relayRequestUrl)
      .Text("localRequestUrl", s.localRequestUrl);
  v->At("shareInfo", 0).Text("shareId", s.shareId).Int("shareSeqNum", s.seqNum);
}

}  // namespace

int HVWCOMMHLCLOUD::ShareDeviceList(const CloudShareInfo_s* shares, int32_t count, msgq* queue) {
  if (count > 0 && shares == nullptr) return -1;
  RequestValues v(engine_, "shareDeviceList");
  for (int32_t i = 0; i < count; ++i) {
    const CloudShareInfo_s& s = shares[i];
    // Record i fills instance i of shareList, and its shareData below uses the same i. That shared
    // index is what ties the two groups together, so both must be set in the same turn of the
    // loop.
    v.At("shareList", i)
        .Text("deviceId", s.deviceId)
        .Text("sharerUserName", s.sharerUserName)
        .Int("shareExpiresIn", s.shareExpiresIn)
        .Text("subDevice", s.subDevice)
        .Text("category", s.category);
    // Both joined texts belong to this turn of the loop and are gone when it ends, so they are
    // built anew for each record.
    const BarText period(s.periods, s.periodCount);
    const BarText permission(s.permissions, s.permissionCount);
    v.At("shareData", i)
        .Text("version", s.version)
        .Text("name", s.name)
        .Text("groupId", s.groupId)
        .Int("type", s.type)
        .Text("period", period.text)
        .Text("permission", permission.text);
  }
  return v.Command(
      "shareList ( deviceId sharerUserName shareData shareInvitationExpiresIn shareExpiresIn subDevice category )",
      queue);
}

int HVWCOMMHLCLOUD::ShareDeviceSocial(const CloudShareInfo_s* share, msgq* queue) {
  // Exactly one share is sent, so there is no count that could excuse a null pointer as in
  // ShareDeviceList.
  if (share == nullptr) return -1;
  const CloudShareInfo_s& s = *share;
  RequestValues v(engine_, "shareDeviceSocial");
  v.Text("deviceId", s.deviceId).Int("shareExpiresIn", s.shareExpiresIn).Text("subDevice", s.subDevice);
  v.Text("category", s.category);
  const BarText platform(s.platforms, s.platformCount);
  // Unlike ShareDeviceList, which indexes shareData per record, this request has one shareData
  // group and the device fields sit at the top level.
  v.In("shareData")
      .Text("version", s.version)
      .Text("name", s.name)
      .Text("uploaderKey", s.uploaderKey)
      .Text("datetime", s.datetime)
      .Int("type", s.type)
      .OptionalText("password", s.password)
      .Text("platform", platform.text);
  // Adds the requestRelay group and the share's id and sequence number, in the spelling
  // relayVersion selects. It has to run before Command, which is given the finished values.
  RelayKeys(&v, s);
  return v.Command("deviceId shareExpiresIn subDevice category shareData", queue);
}

int HVWCOMMHLCLOUD::GetShareInfoSocialForApp(const char* shareId, msgq* queue) {
  return ShareIdQuery(engine_, "getShareInfoSocialForApp", shareId, queue);
}

int HVWCOMMHLCLOUD::GetShareInfoSocialListByPage(const char* seqId, int32_t limit, const char* category, msgq* queue) {
  return SharePage(engine_, "getShareInfoSocialListByPage", seqId, limit, category, queue);
}

int HVWCOMMHLCLOUD::CancelSocialShareInfo(const CloudShareRef_s* refs, int32_t count, msgq* queue) {
  if (count > 0 && refs == nullptr) return -1;
  RequestValues v(engine_, "cancelSocialShareInfo");
  // The index belongs to shareIdList itself, with no enclosing group, so the ids are plain items
  // of that list. ShareIdEntries instead makes one shareList entry per id with a shareId member;
  // the two forms are not interchangeable.
  for (int32_t i = 0; i < count; ++i) v.At(nullptr, i).Text("shareIdList", refs[i].shareId);
  return v.Command("shareIdList", queue);
}

int HVWCOMMHLCLOUD::HandleShareInvitation(const CloudShareRef_s* refs, int32_t count, msgq* queue) {
  if (count > 0 && refs == nullptr) return -1;
  RequestValues v(engine_, "handleShareInvitation");
  for (int32_t i = 0; i < count; ++i) {
    // Sequence number and action come from each record, so one call can answer several invitations
    // differently, for example refs[0] with one action and refs[1] with another.
    v.At("shareList", i).Text("shareId", refs[i].shareId).Int("seqNum", refs[i].seqNum).Int("action", refs[i].action);
  }
  return v.Command("shareList ( shareId seqNum action )", queue);
}

int HVWCOMMHLCLOUD::GetIntimateShareInfo(const char* shareId, msgq* queue) {
  return ShareIdQuery(engine_, "getIntimateShareInfo", shareId, queue);
}

int HVWCOMMHLCLOUD::GetIntimateShareListForOwner(const char* seqId, int32_t limit, const char* category, msgq* queue) {
  return SharePage(engine_, "getIntimateShareListForOwner", seqId, limit, category, queue);
}

int HVWCOMMHLCLOUD::GetIntimateShareListByDeviceForOwner(const char* seqId, int32_t limit, const char* deviceId,
                                                         const char* subDevice, msgq* queue) {
  RequestValues v(engine_, "getIntimateShareListByDeviceForOwner");
  // Pages like SharePage, but narrows by device and sub-device, so no category is sent.
  v.Text("seqId", seqId).Int("limit", limit).Text("deviceId", deviceId).Text("subDevice", subDevice);
  return v.Command("seqId limit deviceId subDevice", queue);
}

int HVWCOMMHLCLOUD::GetIntimateShareListBySharerForOwner(const char* seqId, int32_t limit, const char* category,
                                                         const char* sharerUserName, msgq* queue) {
  RequestValues v(engine_, "getIntimateShareListBySharerForOwner");
  // Adds the sharer's name to the values SharePage would send.
  v.Text("seqId", seqId).Int("limit", limit).Text("category", category).Text("sharerUserName", sharerUserName);
  return v.Command("seqId limit category sharerUserName", queue);
}

int HVWCOMMHLCLOUD::GetIntimateShareListForSharer(const char* seqId, int32_t limit, const char* category, msgq* queue) {
  return SharePage(engine_, "getIntimateShareListForSharer", seqId, limit, category, queue);
}

int HVWCOMMHLCLOUD::DeleteIntimateShareListForOwner(const CloudShareRef_s* refs, int32_t count, msgq* queue) {
  // All ids travel in one request, as shareList entries 0 to count - 1.
  return ShareIdEntries(engine_, "deleteIntimateShareListForOwner", refs, count, queue);
}

int HVWCOMMHLCLOUD::CancelIntimateShareListForSharer(const CloudShareRef_s* refs, int32_t count, msgq* queue) {
  return ShareIdEntries(engine_, "cancelIntimateShareListForSharer", refs, count, queue);
}
