// Event push and sensor linkage requests: paging, counting, marking and
// deleting the alarm events a device keeps, uploading their pictures, and the
// linkage switches and close-up move of multi-sensor cameras. Event ids come
// as 64-character slots, each ended by a zero within its slot. No state.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/capability_records.h"
#include "devicemodel/notification_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kEventPush[] = "event_push";
constexpr char kLinkage[] = "multi_sensor_linkage";

// Slot i of an id array, cut at the slot's end when it holds no terminator.
std::string SlotText(const char* slots, int32_t i) {
  // The index is widened to size_t before the multiplication, so the offset is worked out at
  // pointer width rather than in 32 bits. With 64-character slots, slot 2 starts 128 characters
  // into the array.
  const char* slot = slots + static_cast<size_t>(i) * kEventIdSlotLen;
  return std::string(slot, strnlen(slot, kEventIdSlotLen));
}

// An action whose section holds the list key event_id: one value per slot.
int SendIdList(HVWCOMMHLIPC* ipc, const char* action, const char* slots, int32_t count, msgq* queue,
               const IpcRequestTarget& target) {
  // A null array is accepted only together with count 0, which is a valid empty list. Because the
  // test runs before the request object is built, a refused call leaves nothing half prepared.
  if (count < 0 || (slots == nullptr && count > 0)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::%s id list refused (count %d), nothing sent\n", action,
                 static_cast<int>(count));
    return -1;
  }
  IpcRequest r(ipc, kEventPush, target);
  r.Open(action);
  // The index given to TextAt equals the slot number, so the values keep the caller's order. The
  // string SlotText returns lives until the end of the statement, which keeps its c_str() valid
  // during the call.
  for (int32_t i = 0; i < count; ++i) r.TextAt("event_id", i, SlotText(slots, i).c_str());
  // The loop writes nothing when count is 0, so the key has to be named by itself here. Without
  // this the section would go out with no event_id key at all.
  if (count == 0) r.Key("event_id");
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

// Deleting and marking a range differ only in the action name, so both public methods share this
// body. The two bounds are passed on in the order given, without being compared or checked.
int SendRange(HVWCOMMHLIPC* ipc, const char* action, const char* start_event, const char* end_event, msgq* queue,
              const IpcRequestTarget& target) {
  IpcRequest r(ipc, kEventPush, target);
  r.Open(action).Text("start_event", start_event).Text("end_event", end_event).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

}  // namespace

// One page is described by three keys: the event to start from, the largest number of events and
// the direction. A null event_id is sent as an empty string, so the key is present in every
// request.
int HVWCOMMHLIPC::GetEvents(const char* event_id, int32_t max_count, int32_t backward, msgq* queue,
                            IpcRequestTarget target) {
  IpcRequest r(this, kEventPush, target);
  r.Open("get_events")
      .Text("event_id", event_id != nullptr ? event_id : "")
      .Int("max_event_cnt", max_count)
      .Int("back_ward", backward)
      .Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetUnreadEventCount(const char* event_id, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kEventPush, target);
  r.Open("get_unread_event_cnt").Text("event_id", event_id).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::DeleteAllEvents(const char* start_event, const char* end_event, msgq* queue,
                                  IpcRequestTarget target) {
  return SendRange(this, "delete_events_all", start_event, end_event, queue, target);
}

int HVWCOMMHLIPC::MarkAllEventsRead(const char* start_event, const char* end_event, msgq* queue,
                                    IpcRequestTarget target) {
  return SendRange(this, "mark_read_all", start_event, end_event, queue, target);
}

// A count of 0 still sends a request, with an empty list. To delete a whole range use
// DeleteAllEvents, which names its bounds instead of listing ids.
int HVWCOMMHLIPC::DeleteEvents(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target) {
  return SendIdList(this, "delete_events_list", slots, count, queue, target);
}

int HVWCOMMHLIPC::MarkEventsRead(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target) {
  return SendIdList(this, "mark_read_list", slots, count, queue, target);
}

// Since a negative count becomes 0 first, SendIdList can refuse this call only for a null array
// with a positive count. The other id list methods pass count unchanged and get -1 for a negative
// one.
int HVWCOMMHLIPC::UploadImages(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target) {
  // Any count below 1 asks with an empty list.
  return SendIdList(this, "upload_images", slots, count < 0 ? 0 : count, queue, target);
}

int HVWCOMMHLIPC::CheckImagesUploadStatus(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target) {
  return SendIdList(this, "check_images_upload_status", slots, count, queue, target);
}

int HVWCOMMHLIPC::CancelImagesUpload(const char* slots, int32_t count, msgq* queue, IpcRequestTarget target) {
  return SendIdList(this, "cancel_images_upload", slots, count, queue, target);
}

// ---- multi-sensor linkage ----

int HVWCOMMHLIPC::GetMultiSensorLinkage(int32_t linkage_bits, msgq* queue, IpcRequestTarget target) {
  // The two bits are tested separately, so a mask holding both kinds gives one request with two
  // sections, and bits outside these two are ignored.
  const bool closeup = (linkage_bits & kLinkagePanoramaCloseup) != 0;
  const bool stitching = (linkage_bits & kLinkagePanoramaStitching) != 0;
  // This 0 is returned without a request being sent, so a caller must not take it as a sign that
  // an answer will arrive on the queue.
  if (!closeup && !stitching) return 0;  // no linkage kind: nothing to ask for
  IpcRequest r(this, kLinkage, target);
  if (closeup) r.Section("panorama_closeup_linkage");
  if (stitching) r.Section("panorama_stitching_linkage");
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMultiSensorLinkage(int32_t enabled, int32_t type, int32_t sensor, msgq* queue,
                                        IpcRequestTarget target) {
  // Here type is a single number, not the bit mask the get takes: 1 selects close-up, 2 selects
  // stitching, and 3 is refused rather than read as both.
  const char* base = type == 1 ? "panorama_closeup_linkage_" : type == 2 ? "panorama_stitching_linkage_" : nullptr;
  if (base == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: linkage type %d unknown, nothing sent\n",
                 static_cast<int>(type));
    return -1;
  }
  // Each sensor has a section of its own: type 1 with sensor 2 writes panorama_closeup_linkage_2.
  // The sensor number is not range checked. The string is a named local so that its text stays
  // valid while the request is built.
  const std::string section = base + std::to_string(sensor);
  IpcRequest r(this, kLinkage, target);
  r.Open(section.c_str()).Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// The move is a do action in the panorama_closeup module, while the linkage switches are get and
// set requests in another module. Channel and position are sent as given, with no range check.
int HVWCOMMHLIPC::PanoramaCloseupMove(int32_t channel, int32_t x, int32_t y, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "panorama_closeup", target);
  r.Open("absolute_move").Int("channel", channel).Int("position_x", x).Int("position_y", y).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}
