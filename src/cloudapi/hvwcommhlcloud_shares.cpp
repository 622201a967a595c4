// The share readers: intimate and social shares, single and by page, the id of
// a new social share, the per-share passthrough check and the per-entry results
// of sharing a device list.
#include "cloudapi/hvwcommhlcloud.h"

#include "cloudapi/reply_reader.h"
#include "util/bounded_copy.h"

namespace {

using cloudapi::ReplyReader;

// Keys shared by the single and list readers. In the list replies, shareData and requestRelay are
// looked up from the top of the reply with the entry's index, not through the entry itself.
constexpr char kShareList[] = "shareInfoList";
constexpr char kShareData[] = "shareData";
constexpr char kRequestRelay[] = "requestRelay";

// A "|" list of the reply into the record's table.
void ReadBarList(const ReplyReader& r, const char* key, ShareBarItems& items, int32_t* count) {
  // Starts as a terminated empty text, so the split has something valid to work on when the key is
  // missing. The buffer length also bounds how much of a joined list can be taken in.
  char text[COMMHL_JOIN_TEXT_LEN] = "";
  r.Text(key, text);
  cloudapi::SplitBarList(text, items, count);
}

// Expects a reader already placed on the shareData of one share: In() for a single share, At()
// with the index for a list. Results are dropped, so a missing member is not reported.
void ReadIntimateData(const ReplyReader& data, CloudShareInfo_s* s) {
  data.Text("version", s->version);
  data.Text("name", s->name);
  data.Int("type", &s->type);
  data.Text("groupId", s->groupId);
  ReadBarList(data, "permission", s->permissions, &s->permissionCount);
  ReadBarList(data, "period", s->periods, &s->periodCount);
}

// The social share's own password: a reply without one leaves none behind.
void ReadSocialPassword(const ReplyReader& data, CloudShareInfo_s* s) {
  // Cleared explicitly because the record belongs to the caller and may have been used before;
  // otherwise the password of an earlier share would seem to protect one that has none.
  if (data.Text("password", s->password) != 0) s->password[0] = '\0';
}

// The relay members, then their underscore spellings where the reply has them.
void ReadRelay(const ReplyReader& relay, CloudShareInfo_s* s) {
  relay.Text("uploaderKey", s->uploaderKey);
  relay.Text("tokenType", s->tokenType);
  relay.Int("streamType", &s->streamType);
  relay.Int("protocol", &s->protocol);
  relay.Text("relayServer", s->relayServer);
  relay.Int("relayPort", &s->relayPort);
  relay.Int("relaysPort", &s->relaysPort);
  relay.Text("relayRequestUrl", s->relayRequestUrl);
  relay.Text("localRequestUrl", s->localRequestUrl);
  // Goes to relayVersion because version already holds the one from shareData.
  relay.Text("version", s->relayVersion);
  // From here on the underscore keys write to the same fields as above, so the order decides: with
  // "relayPort" 80 and "relay_port" 443 in one reply, 443 stays. If only the first spelling is
  // present, its value is kept.
  relay.Int("stream_type", &s->streamType);
  relay.Text("relay_server", s->relayServer);
  relay.Int("relay_port", &s->relayPort);
  relay.Int("relays_port", &s->relaysPort);
  relay.Text("relay_req_url", s->relayRequestUrl);
  relay.Text("local_req_url", s->localRequestUrl);
}

// Which members an intimate list entry carries besides the common ones.
enum IntimateMembers {
  // Each value is a single bit, so callers can combine them with |. The sharer's list passes 1 | 4
  // | 8 = 13; 13 & 2 is 0, so sharerUserName is not read for it. A further member group needs the
  // next free bit, 16.
  kDevice = 1,      // deviceId, subDevice
  kSharerName = 2,  // sharerUserName
  kOwnerName = 4,   // ownerUserName
  kSharerView = 8,  // alias, isOnline, deviceMac, deviceType
};

// Common body of the four intimate list readers, which differ only in the members mask. Fields the
// mask leaves out are not written by the row callback, so callers should not rely on them after
// the call.
int ReadIntimateList(HVWCOMMUNICATION* engine, int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                     int32_t* count, int members) {
  const ReplyReader r(engine, commId);
  // The callback captures r and members by reference: it needs the reader of the whole reply as
  // well as the entry e, and both live until ReadList returns.
  return cloudapi::ReadList(r, kShareList, "shareId", shares, capacity, count,
                            [&](const ReplyReader& e, CloudShareInfo_s* s, int32_t i) {
                              e.Text("shareId", s->shareId);
                              if ((members & kDevice) != 0) {
                                e.Text("deviceId", s->deviceId);
                                e.Text("subDevice", s->subDevice);
                              }
                              e.Int("seqNum", &s->seqNum);
                              if ((members & kSharerName) != 0) e.Text("sharerUserName", s->sharerUserName);
                              if ((members & kOwnerName) != 0) e.Text("ownerUserName", s->ownerUserName);
                              e.Text("shareCreatedTime", s->shareCreatedTime);
                              e.Int("shareType", &s->shareType);
                              e.Text("seqId", s->seqId);
                              e.Text("category", s->category);
                              e.Int("enable", &s->enable);
                              if ((members & kSharerView) != 0) {
                                e.Text("alias", s->alias);
                                e.Int("isOnline", &s->isOnline);
                                e.Long("deviceMac", &s->deviceMac);
                                e.Text("deviceType", s->deviceType);
                              }
                              // Uses r and the index i, not e, since shareData is addressed from
                              // the reply with the same index as its entry. The index handed to
                              // the callback must therefore stay the entry's position in the
                              // reply.
                              ReadIntimateData(r.At(kShareData, i), s);
                            });
}

}  // namespace

// Reads one share from the top level of the reply and its shareData. Apart from a null record the
// result is always 0, so the caller has to check the fields themselves, for example an empty
// shareId in a record it had cleared.
int HVWCOMMHLCLOUD::OnGetIntimateShareInfo(int32_t commId, CloudShareInfo_s* share) {
  if (share == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  r.Text("shareId", share->shareId);
  r.Text("deviceId", share->deviceId);
  r.Text("subDevice", share->subDevice);
  r.Text("ownerUserName", share->ownerUserName);
  r.Text("sharerUserName", share->sharerUserName);
  r.Text("shareCreatedTime", share->shareCreatedTime);
  r.Int("shareType", &share->shareType);
  r.Int("seqNum", &share->seqNum);
  r.Text("category", share->category);
  r.Int("enable", &share->enable);
  ReadIntimateData(r.In(kShareData), share);
  return 0;
}

int HVWCOMMHLCLOUD::OnGetIntimateShareListByDeviceForOwner(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                                           int32_t* count) {
  // Only sharerUserName is added to the common members; deviceId and subDevice are not filled in.
  return ReadIntimateList(engine_, commId, shares, capacity, count, kSharerName);
}

int HVWCOMMHLCLOUD::OnGetIntimateShareListBySharerForOwner(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                                           int32_t* count) {
  // The opposite choice: the device members are read and sharerUserName is left out.
  return ReadIntimateList(engine_, commId, shares, capacity, count, kDevice);
}

int HVWCOMMHLCLOUD::OnGetIntimateShareListForOwner(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                                   int32_t* count) {
  // 1 | 2 = 3, so both the device and the sharer's name are read for each entry.
  return ReadIntimateList(engine_, commId, shares, capacity, count, kDevice | kSharerName);
}

int HVWCOMMHLCLOUD::OnGetIntimateShareListForSharer(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                                    int32_t* count) {
  // The one list that reads ownerUserName together with alias, isOnline, deviceMac and deviceType.
  return ReadIntimateList(engine_, commId, shares, capacity, count, kDevice | kOwnerName | kSharerView);
}

// Fills the record in three steps: top-level members, shareData, then requestRelay. The last two
// both carry an uploaderKey for the same field, so their order matters.
int HVWCOMMHLCLOUD::OnGetShareInfoSocialForApp(int32_t commId, CloudShareInfo_s* share) {
  if (share == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  r.Text("shareId", share->shareId);
  r.Text("deviceId", share->deviceId);
  r.Text("ownerUserName", share->ownerUserName);
  r.Text("shareCreatedTime", share->shareCreatedTime);
  r.Int("shareExpiresIn", &share->shareExpiresIn);
  r.Text("subDevice", share->subDevice);
  r.Int("seqNum", &share->seqNum);
  r.Text("category", share->category);
  r.Text("seqId", share->seqId);
  const ReplyReader data = r.In(kShareData);
  data.Text("version", share->version);
  data.Text("name", share->name);
  // Provisional: ReadRelay runs later and replaces it when requestRelay has an uploaderKey of its
  // own.
  data.Text("uploaderKey", share->uploaderKey);
  data.Text("datetime", share->datetime);
  data.Int("type", &share->type);
  ReadSocialPassword(data, share);
  ReadBarList(data, "platform", share->platforms, &share->platformCount);
  ReadRelay(r.In(kRequestRelay), share);
  return 0;
}

// Page counterpart of OnGetShareInfoSocialForApp. For each entry it also reads alias, deviceStatus
// and deviceType, which the single reader does not.
int HVWCOMMHLCLOUD::OnGetShareInfoSocialListByPage(int32_t commId, CloudShareInfo_s* shares, int32_t capacity,
                                                   int32_t* count) {
  const ReplyReader r(engine_, commId);
  return cloudapi::ReadList(r, kShareList, "shareId", shares, capacity, count,
                            [&](const ReplyReader& e, CloudShareInfo_s* s, int32_t i) {
                              e.Int("seqNum", &s->seqNum);
                              e.Text("alias", s->alias);
                              e.Text("ownerUserName", s->ownerUserName);
                              // Stored in isOnline, the field that the sharer's intimate list
                              // fills from a key named "isOnline".
                              e.Int("deviceStatus", &s->isOnline);
                              e.Text("seqId", s->seqId);
                              e.Text("shareCreatedTime", s->shareCreatedTime);
                              e.Text("category", s->category);
                              e.Text("shareId", s->shareId);
                              e.Text("deviceType", s->deviceType);
                              e.Text("subDevice", s->subDevice);
                              e.Text("deviceId", s->deviceId);
                              e.Int("shareExpiresIn", &s->shareExpiresIn);
                              // Same index rule as for the intimate lists: shareData and
                              // requestRelay are taken from the reply at position i.
                              const ReplyReader data = r.At(kShareData, i);
                              ReadBarList(data, "platform", s->platforms, &s->platformCount);
                              data.Text("name", s->name);
                              data.Int("type", &s->type);
                              data.Text("datetime", s->datetime);
                              data.Text("uploaderKey", s->uploaderKey);
                              data.Text("version", s->version);
                              // Matters most when the caller passes the same table for page after
                              // page, as a row may still hold the password of the share it showed
                              // before.
                              ReadSocialPassword(data, s);
                              // Kept last so that an uploaderKey from the relay part wins over the
                              // one read from shareData above.
                              ReadRelay(r.At(kRequestRelay, i), s);
                            });
}

// Returns 0 even if the reply has no shareId; presetting the buffer to empty lets the caller tell
// the two apart.
int HVWCOMMHLCLOUD::OnShareDeviceSocial(int32_t commId, char* shareId, size_t cap) {
  if (shareId == nullptr) return -1;
  ReplyReader(engine_, commId).Text("shareId", shareId, cap);
  return 0;
}

// Reads one entry of the check result per call, so the caller walks the list with index. Null
// outputs are skipped, and a requested member that cannot be read makes the result non-zero
// without stopping the other reads.
int HVWCOMMHLCLOUD::OnPassthroughForShare(int32_t commId, int32_t index, char* shareId, size_t shareIdCap,
                                          char* subDevice, size_t subDeviceCap, int32_t* errorCode) {
  const ReplyReader entry = ReplyReader(engine_, commId).At("shareIdCheckResult", index);
  int rc = 0;
  if (shareId != nullptr) rc |= entry.Text("shareId", shareId, shareIdCap);
  if (subDevice != nullptr) rc |= entry.Text("subDevice", subDevice, subDeviceCap);
  if (errorCode != nullptr) rc |= entry.Int("error_code", errorCode);
  return rc;
}

// Each row carries its own error code, so part of the devices can be shared while others are
// refused. The return value is that of reading the list; the caller has to go through the rows for
// the individual outcomes.
int HVWCOMMHLCLOUD::OnShareDeviceList(int32_t commId, ShareListResult_s* results, int32_t capacity, int32_t* count) {
  return cloudapi::ReadList(ReplyReader(engine_, commId), "shareList", "error_code", results, capacity, count,
                            [](const ReplyReader& e, ShareListResult_s* row, int32_t) {
                              e.Int("error_code", &row->errorCode);
                              e.Text("shareId", row->shareId);
                              e.Text("subDevice", row->subDevice);
                            });
}
