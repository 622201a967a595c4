// The context's VMS requests: each copies its arguments into an order (texts
// cut to the task's fields) for the launch of its VMS task
// (ipc_app_context_vms_tasks.cpp). They run on the
// caller's thread and touch no shared state.
#include <utility>

#include "context/ipc_app_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Packs the arguments of a VMS request into an IPCVmsTaskOrder, stamps it with a task kind and
// passes it to LaunchVmsTask, which builds and posts the task. The order is one structure for all
// kinds, so the meaning of a slot depends on the kind: text, short_text and values are read
// differently by different tasks. A method here and the matching case in the task factories must
// therefore agree on the slots. Orders are locals used once, since launching moves their contents
// away.
template <size_t N>
void Cut(char (&field)[N], const char* text) {
  // Null becomes an empty text, so callers may leave a text out and the launch code never meets a
  // null field.
  str_copy_field_utf8(field, text != nullptr ? text : "");
}

}  // namespace

int IPCAppContext::LaunchVms(int32_t* id_out, IPCVmsTaskKind kind, IPCVmsTaskOrder* order) {
  order->kind = kind;
  // The order is moved from here on, so the caller must not read it again after this call.
  return LaunchVmsTask(id_out, std::move(*order));
}

int IPCAppContext::VmsStartLaunch(int32_t* id_out, const char* vms_id) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  return LaunchVms(id_out, IPCVmsTaskKind::kStartLaunch, &o);
}

int IPCAppContext::VmsGetRootProjects(int32_t* id_out, const char* vms_id) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  return LaunchVms(id_out, IPCVmsTaskKind::kRootProjects, &o);
}

int IPCAppContext::VmsGetChildrenProjects(int32_t* id_out, const char* vms_id, int64_t parent_id) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  o.values64[0] = parent_id;
  return LaunchVms(id_out, IPCVmsTaskKind::kChildrenProjects, &o);
}

int IPCAppContext::VmsGetProjectForest(int32_t* id_out, const char* text1, const char* text2) {
  IPCVmsTaskOrder o;
  Cut(o.text, text1);
  // The first text serves as the VMS id, and text2 reaches the task through SetRole.
  Cut(o.text2, text2);
  return LaunchVms(id_out, IPCVmsTaskKind::kProjectForest, &o);
}

int IPCAppContext::VmsGetSiteForest(int32_t* id_out, const char* text1, const char* text2) {
  IPCVmsTaskOrder o;
  Cut(o.text, text1);
  // The slots are those of VmsGetProjectForest, but for this kind text2 is handed to
  // SetSearchText.
  Cut(o.text2, text2);
  return LaunchVms(id_out, IPCVmsTaskKind::kSiteForest, &o);
}

int IPCAppContext::VmsGetRootRegions(int32_t* id_out, const char* text, int32_t value) {
  IPCVmsTaskOrder o;
  Cut(o.text, text);
  // Only the first value is set. The launch passes both values to SetIds, so the second keeps what
  // a new order holds.
  o.values[0] = value;
  return LaunchVms(id_out, IPCVmsTaskKind::kRootRegions, &o);
}

int IPCAppContext::VmsGetChildrenRegions(int32_t* id_out, const char* text, int32_t a, int32_t b) {
  IPCVmsTaskOrder o;
  Cut(o.text, text);
  o.values[0] = a;
  o.values[1] = b;
  return LaunchVms(id_out, IPCVmsTaskKind::kChildrenRegions, &o);
}

int IPCAppContext::VmsGetDeviceById(int32_t* id_out, const char* text, int64_t device_id) {
  IPCVmsTaskOrder o;
  // Device lookups keep the VMS id in short_text and not in text, because that is where the launch
  // reads it for this group of tasks. A text put in the other field would not reach SetVmsId.
  Cut(o.short_text, text);
  o.values64[0] = device_id;
  // Sends the task's result to the queue GetAppOutQueue(1) returns, in place of the task's own
  // default.
  o.internal_queue = 1;
  return LaunchVms(id_out, IPCVmsTaskKind::kDeviceById, &o);
}

int IPCAppContext::VmsGetDevicesInRegion(int32_t* id_out, const char* text, int32_t a, int32_t b) {
  IPCVmsTaskOrder o;
  Cut(o.short_text, text);
  // With a = 7 and b = 3 the order holds {3, 7}, and the task receives SetIds(3, 7).
  // VmsGetChildrenRegions keeps the caller's order, so the two can't be merged as they stand.
  o.values[0] = b;  // the task keeps the second value first
  o.values[1] = a;
  o.internal_queue = 1;
  return LaunchVms(id_out, IPCVmsTaskKind::kDevicesInRegion, &o);
}

int IPCAppContext::VmsGetDevicesInSite(int32_t* id_out, const char* text, int64_t value,
                                       std::vector<std::string> texts) {
  IPCVmsTaskOrder o;
  Cut(o.short_text, text);
  o.values64[0] = value;
  o.texts = std::move(texts);
  o.internal_queue = 1;
  return LaunchVms(id_out, IPCVmsTaskKind::kDevicesInSite, &o);
}

int IPCAppContext::VmsDevicePassthrough(int32_t* id_out, const char* text, int64_t device_id, int32_t value) {
  IPCVmsTaskOrder o;
  Cut(o.short_text, text);
  o.values64[0] = device_id;
  // The launch hands this value to SetPageNumber, next to the device id as the target.
  o.values[0] = value;
  o.internal_queue = 1;
  return LaunchVms(id_out, IPCVmsTaskKind::kDevicePassthrough, &o);
}

int IPCAppContext::VmsGetAlarmTypeList(int32_t* id_out, const char* vms_id) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  return LaunchVms(id_out, IPCVmsTaskKind::kAlarmTypeList, &o);
}

int IPCAppContext::VmsGetRealtimeAlarmList(int32_t* id_out, const char* vms_id, int64_t start, int64_t end) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  o.values64[0] = start;
  o.values64[1] = end;
  return LaunchVms(id_out, IPCVmsTaskKind::kRealtimeAlarmList, &o);
}

int IPCAppContext::VmsGetUnreadAlarmNum(int32_t* id_out, const char* vms_id) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  return LaunchVms(id_out, IPCVmsTaskKind::kUnreadAlarmNum, &o);
}

int IPCAppContext::VmsBatchDeleteAlarms(int32_t* id_out, const char* vms_id, std::vector<int64_t> alarm_ids) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  // The parameter is already the method's own copy, so moving it on saves a second one.
  o.ids = std::move(alarm_ids);
  return LaunchVms(id_out, IPCVmsTaskKind::kBatchDeleteAlarms, &o);
}

int IPCAppContext::VmsBatchMarkAlarmsRead(int32_t* id_out, const char* vms_id, std::vector<int64_t> alarm_ids) {
  IPCVmsTaskOrder o;
  Cut(o.text, vms_id);
  o.ids = std::move(alarm_ids);
  return LaunchVms(id_out, IPCVmsTaskKind::kBatchMarkAlarmsRead, &o);
}

int IPCAppContext::VmsGetCurrentUserInfo(int32_t* id_out, const char* text) {
  IPCVmsTaskOrder o;
  // This text is kept whole and not cut to a field. The null test is needed because a std::string
  // must not be assigned a null pointer.
  o.whole_text = text != nullptr ? text : "";
  return LaunchVms(id_out, IPCVmsTaskKind::kCurrentUserInfo, &o);
}

int IPCAppContext::VmsGetEnterpriseInfoList(int32_t* id_out) {
  IPCVmsTaskOrder o;
  return LaunchVms(id_out, IPCVmsTaskKind::kEnterpriseInfoList, &o);
}

int IPCAppContext::VmsGetTempkey(int32_t* id_out) {
  IPCVmsTaskOrder o;
  return LaunchVms(id_out, IPCVmsTaskKind::kTempkey, &o);
}

int IPCAppContext::VmsGetHalvernInfo(int32_t* id_out) {
  IPCVmsTaskOrder o;
  return LaunchVms(id_out, IPCVmsTaskKind::kHalvernInfo, &o);
}

int IPCAppContext::VmsGetLatestSoftware(int32_t* id_out, int32_t kind, const char* vms_id) {
  IPCVmsTaskOrder o;
  // kind_word is the caller's software kind, passed to the task's constructor. It is separate from
  // order.kind, which picks the task class.
  o.kind_word = kind;
  Cut(o.text, vms_id);
  return LaunchVms(id_out, IPCVmsTaskKind::kLatestSoftware, &o);
}

int IPCAppContext::VmsResetDevicePassword(int32_t* id_out, int64_t device_id, const char* text) {
  IPCVmsTaskOrder o;
  o.values64[0] = device_id;
  // Here short_text is an input of the reset itself and not a VMS id, unlike in the device
  // lookups.
  Cut(o.short_text, text);
  return LaunchVms(id_out, IPCVmsTaskKind::kResetDevicePassword, &o);
}

int IPCAppContext::VmsUpdateDevicePassword(int32_t* id_out, const char* text1, const char* text2, int64_t a,
                                           int64_t b) {
  IPCVmsTaskOrder o;
  // The first text is the VMS id. The second goes to SetInputs after the two numbers, and the
  // launch fails if SetInputs refuses them.
  Cut(o.short_text, text1);
  Cut(o.short_text2, text2);
  o.values64[0] = a;
  o.values64[1] = b;
  return LaunchVms(id_out, IPCVmsTaskKind::kUpdateDevicePassword, &o);
}
