// Readers of the event-push and linkage replies: the unread event count, the
// event rows, the upload state of the event images and the multi-sensor
// linkage rows.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/notification_records.h"
#include "devicemodel/status_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;

}  // namespace

int HVWCOMMHLIPC::OnGetEventCount(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  // The event replies are read without naming a module, unlike those of the other readers.
  return IpcReply(this, comm_id).Int("event_cnt", count);
}

// Reads one event per call. The section holds one list per field, and row picks the same position
// in each of them.
int HVWCOMMHLIPC::OnGetEventItem(int32_t comm_id, int32_t row, HvWEventItem_s* event) {
  if (event == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("events");
  r.TextAt("event_id", row, event->event_id);
  r.IntAt("event_time", row, &event->event_time);
  r.IntAt("event_type", row, &event->event_type);
  r.IntAt("if_read", row, &event->if_read);
  return r.result();
}

int HVWCOMMHLIPC::OnCheckImagesUploadStatus(int32_t comm_id, int32_t row, HvWImageUploadStatus_s* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("images");
  // Only the event id and the status decide the result. The url and progress reads that follow are
  // not counted, so a row without them still succeeds.
  int rc = r.TextAt("event_id", row, status->event_id);
  rc |= r.IntAt("status", row, &status->status);
  r.TextAt("url", row, status->url);
  r.IntAt("progress", row, &status->progress);
  return rc;
}

// Appends one record for each value of enabled in the section. The list is not cleared first, so
// earlier entries stay in front. A type other than 1 or 2 gives -1.
int HVWCOMMHLIPC::OnGetMultiSensorLinkage(int32_t type, std::vector<HvWMultiSensorLinkage_s>* list, int32_t comm_id) {
  const char* section = type == 1 ? "panorama_closeup_linkage" : type == 2 ? "panorama_stitching_linkage" : nullptr;
  if (section == nullptr || list == nullptr) return -1;
  IpcReply r(this, comm_id, "multi_sensor_linkage");
  r.In(section);
  int result = 0;
  const int32_t rows = r.Count("enabled");
  for (int32_t i = 0; i < rows; ++i) {
    // Zero-initialised, so a field whose read fails does not carry a value over from the previous
    // row.
    HvWMultiSensorLinkage_s row{};
    result |=
        engine_->GetValueIntByInstanceSuffix(&row.instance, i, "enabled", section, comm_id, "multi_sensor_linkage") < 0
            ? -1
            : 0;
    result |= r.IntAt("enabled", i, &row.enabled);
    // Each row has its own number of sensors. A number above kLinkageSensorMax is logged and cut,
    // because it bounds the writes into linkage_sensor_list below.
    int32_t sensors = r.CountInRow("linkage_sensor_list", i);
    if (sensors > kLinkageSensorMax) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "hvwcommlinkage sensors num is %d, but max num is %d\n",
                   static_cast<int>(sensors), static_cast<int>(kLinkageSensorMax));
      sensors = kLinkageSensorMax;
    }
    row.linkage_sensor_num = sensors;
    for (int32_t k = 0; k < sensors; ++k)
      result |= r.IntInRow("linkage_sensor_list", i, k, &row.linkage_sensor_list[k]);
    // The row is added even when one of its reads failed; the failure shows only in the combined
    // result.
    list->push_back(row);
  }
  return result;
}
