// Readers of the push message, notification page and feedback replies.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>

#include "cloudapi/reply_reader.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"
#include "util/str_util.h"
#include "util/time_util.h"

namespace {

using cloudapi::ReplyList;
using cloudapi::ReplyReader;

constexpr char kAttachments[] = "attachments";

// Values of msgType that carry fields of their own. Any other value, such as 1, takes the default
// branch of OnGetPushMsg.
enum PushKind {
  kNewDeviceMsg = 0,
  kShareStatusChangedEvent = 2,
  kServiceMsg = 3,
  kBasicMsg = 4,
  kRingMsg = 5,
};

// A time the cloud sends as decimal text: 0 when it is no number, the limit when
// it is past the range. The read's code.
int ReadTextTime(const ReplyReader& r, int64_t* out) {
  // The time is fetched as text and parsed afterwards. If the read fails, *out is not touched.
  char text[256] = "";
  const int rc = r.Text("time", text);
  if (rc == 0) {
    int64_t t = 0;
    const int parsed = num_parse_i64_text(text, INT64_MIN, INT64_MAX, &t);
    *out = parsed == NUM_PARSE_OK || parsed == NUM_PARSE_RANGE ? t : 0;
  }
  return rc;
}

// The single sub-type of a service, basic or ring message or a notification.
int ReadSubType(const ReplyReader& attachments, IPCAppPushMessage_s* msg) {
  const int rc = attachments.Int("subType", &msg->subTypes[0]);
  // A sub-type of 0 or less is stored but not counted. subTypeCount is then left as it was, so the
  // caller should hand in a cleared record.
  if (rc == 0 && msg->subTypes[0] > 0) msg->subTypeCount = 1;
  return rc;
}

}  // namespace

int HVWCOMMHLCLOUD::OnGetPushMsg(int32_t commId, IPCAppPushMessage_s* msg, int32_t* badge) {
  if (msg == nullptr) return -1;
  msg->commId = static_cast<uint32_t>(commId);
  // This is the local clock at the time of reading; msg->time below is the time the cloud sent.
  msg->receivedAt = time_now();
  const ReplyReader r(engine_, commId);
  int rc = r.Text("msgId", msg->msgId) | r.Int("msgType", &msg->msgType);
  rc |= ReadTextTime(r, &msg->time);
  hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO, "OnGetPushMsg:llDevTime = %" PRId64 "\n", msg->time);
  // The title's result is left out of rc, so a message without a title still succeeds, while a
  // missing content or badge counts as a failure.
  r.Text("title", msg->title);
  rc |= r.Text("content", msg->content);
  rc |= r.Int("badge", badge);
  const ReplyReader attachments = r.In(kAttachments);
  // The kind decides which further fields are read; fields of other kinds keep what the record
  // held before.
  switch (msg->msgType) {
    case kNewDeviceMsg: {
      rc |= r.Text("deviceId", msg->deviceId);
      attachments.Int("msgType", &msg->attachMsgType);
      // The limit keeps the list within subTypes. toRead serves as both the stored count and the
      // loop bound, so with 3 entries subTypes[0] to subTypes[2] are filled.
      const ReplyList subTypes = r.List(kAttachments, "msgSubType", PUSH_SUB_TYPES_MAX);
      msg->subTypeCount = subTypes.toRead;
      for (int32_t i = 0; i < subTypes.toRead; ++i) r.At(kAttachments, i).Int("msgSubType", &msg->subTypes[i]);
      return rc;
    }
    case kShareStatusChangedEvent:
      return rc | r.Int("shareStatus", &msg->shareStatus);
    case kRingMsg:
      // A ring message is a service or basic message with a snapshot added, so it reads that one
      // field and falls through to the shared part.
      rc |= attachments.Text("snapshotUrl", msg->snapshotUrl);
      [[fallthrough]];
    case kServiceMsg:
    case kBasicMsg:
      rc |= ReadSubType(attachments, msg);
      rc |= attachments.Text("actionType", msg->actionType);
      rc |= attachments.Int("isNeedPopup", &msg->isNeedPopup);
      // The fields from here on are optional: their results are dropped, while the three reads
      // above count towards rc.
      attachments.Text("iconUrl", msg->iconUrl);
      attachments.Text("deviceId", msg->deviceId);
      attachments.Int("channelId", &msg->channelId);
      attachments.Text("webPageUrl", msg->webPageUrl);
      return rc;
    // An unknown kind is no error: the common fields have been read and their result is returned.
    default:
      return rc;
  }
}

int HVWCOMMHLCLOUD::OnGetNotificationByPage(int32_t commId, IPCAppPushMessage_s* msgs, int32_t capacity,
                                            int32_t* count) {
  const ReplyReader r(engine_, commId);
  int rc = 0;
  // The callback merges the result of each entry into rc, so one incomplete notification makes the
  // whole call nonzero although the other records are filled.
  const int listed = cloudapi::ReadList(r, "notifications", "msgId", msgs, capacity, count,
                                        [&](const ReplyReader& entry, IPCAppPushMessage_s* msg, int32_t i) {
                                          rc |= entry.Text("msgId", msg->msgId) | entry.Int("msgType", &msg->msgType);
                                          rc |= entry.Text("title", msg->title) | entry.Text("content", msg->content);
                                          rc |= ReadTextTime(entry, &msg->time);
                                          // The entry's attachments sit at the same index of their own group.
                                          const ReplyReader attachments = r.At(kAttachments, i);
                                          // Unlike OnGetPushMsg, this reads the same attachment
                                          // fields for each msgType, without a switch.
                                          rc |= ReadSubType(attachments, msg);
                                          rc |= attachments.Text("actionType", msg->actionType);
                                          attachments.Text("iconUrl", msg->iconUrl);
                                          attachments.Text("deviceId", msg->deviceId);
                                          attachments.Int("channelId", &msg->channelId);
                                          attachments.Text("webPageUrl", msg->webPageUrl);
                                        });
  // A failure of the list itself is reported before any failure inside an entry.
  return listed != 0 ? listed : rc;
}

int HVWCOMMHLCLOUD::OnFetchFeedback(int32_t commId, FeedbackMessage_s* msgs, int32_t capacity, int32_t* count) {
  // The result is that of the list alone; a field missing from an entry does not show in it.
  return cloudapi::ReadList(ReplyReader(engine_, commId), "fbMsgs", "msg", msgs, capacity, count,
                            [](const ReplyReader& entry, FeedbackMessage_s* msg, int32_t) {
                              entry.Text("msg", msg->msg);
                              entry.Int("from", &msg->from);
                              // If the time cannot be read, msg->time keeps its earlier value.
                              // "10" gives 10, and "0x10" gives 16.
                              char time[256] = "";
                              // Decimal, or hexadecimal after "0x".
                              if (entry.Text("time", time) == 0) msg->time = str_to_int(time);
                            });
}

int HVWCOMMHLCLOUD::OnCheckUnreadFeedback(int32_t commId, int32_t* unread) {
  // A null output returns 0 here, not -1 as in OnGetPushMsg, so a caller that passes null sees
  // success although nothing was read.
  if (unread == nullptr) return 0;
  return ReplyReader(engine_, commId).Int("unread", unread);
}
