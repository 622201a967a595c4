// The request methods of the detection setting tasks: each copies its
// arguments into a new remote device task and posts it to the handler thread;
// the task finds the device itself. No lock is taken here.
#include "context/ipc_app_context.h"

#include <new>

#include "devicetasks/detection_info_tasks.h"
#include "devicetasks/detection_region_tasks.h"
#include "devicetasks/detection_setting_tasks.h"
#include "util/hvwlog.h"

namespace {

// Turns detection-setting calls into tasks for the handler thread, checking what can be checked
// before a task is created. The list setters go through ListFits and two of the alarm calls
// through HasAlarmLinkage; a refused call creates no task. The first three methods create, fill
// and post their task themselves, while the others hand PostHandlerTask a lambda that fills it.
// The returned value tells whether the task was posted, not whether the device took the setting.
constexpr int kToHandler = 0;
// The smart-event types whose alarm linkage the device model keeps.
constexpr int32_t kAlarmLinkageTypes = 5;

// A list the task holds at most cap entries of: a negative count, a count
// above cap or a null list with a count is refused (logged).
bool ListFits(const void* list, int32_t count, int32_t cap, const char* what) {
  // A count of 0 passes even with a null list, so an empty list can be sent; a count equal to cap
  // also passes. With cap 4, for instance, 4 entries pass and 5 or -1 are refused.
  if (count >= 0 && count <= cap && (count == 0 || list != nullptr)) return true;
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: %d entries (at most %d)\n", what,
               static_cast<int>(count), static_cast<int>(cap));
  return false;
}

bool HasAlarmLinkage(int32_t type, const char* what) {
  // Types 0 and 4 pass, -1 and 5 are refused. The log text below spells out 0..4, so it has to
  // change together with kAlarmLinkageTypes.
  if (type >= 0 && type < kAlarmLinkageTypes) return true;
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
               "IPCAppContext:: %s refused: type %d keeps no alarm linkage (types 0..4 only)\n", what,
               static_cast<int>(type));
  return false;
}

// Creates the task, lets fill copy the arguments and posts it to the handler.
template <class Task, class Fill>
int PostHandlerTask(IPCAppContext* ctx, int32_t* id_out, const IPCDeviceKey* key, Fill fill) {
  // The key is dereferenced to construct the task, so null has to be refused first.
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) Task(id_out, ctx, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  // The arguments go in before the post, because the handler thread may run the task as soon as it
  // is queued. The callers' lambdas capture by reference, which works because fill runs before
  // this function returns.
  fill(task);
  return ctx->PostTask(task, kToHandler);
}

}  // namespace

// Takes the same steps as PostHandlerTask, written out: key check, creation, fill, post. The type
// is passed on without a range check here.
int IPCAppContext::DevSetDetectionSwitch(int32_t* id_out, int32_t type, int32_t enabled, const IPCDeviceKey* key) {
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAppDevSetDetectionSwitchTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->Fill(type, enabled);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevSetDetectionSensitivity(int32_t* id_out, int32_t type, int32_t digital_sensitivity,
                                              const IPCDeviceKey* key) {
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAppDevSetDetectionSensitivityTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  // Only the type and the digital sensitivity come from the caller; the two middle arguments are
  // fixed at -1.
  task->Fill(type, -1, -1, digital_sensitivity);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevReqSetAlarmingScheduleBeans(int32_t* id_out, const IPCDeviceKey* key, int32_t plan, int32_t type,
                                                  int32_t count, const ScheduleBean* beans) {
  if (key == nullptr) return HV_RESULT_FAILED;
  // The schedule is checked before a task exists, so a refusal leaves no id behind.
  ArmingDay week[kWeekDays];
  // Only the return code matters here: week is a scratch result that is dropped, and the task is
  // filled from the beans again below. The count is not checked in this method, so this call is
  // what judges it.
  if (IPCAPPDevReqSetAlarmingScheduleBeansTask::ScheduleFromBeans(beans, count, week) != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                 "IPCAppContext:: DevReqSetAlarmingScheduleBeans refused: a weekday or a day's periods out of range\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPDevReqSetAlarmingScheduleBeansTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->Fill(type, plan, beans, count);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DeviceGetDetectionInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t type) {
  return PostHandlerTask<IPCAPPDeviceGetDetectionInfosTask>(
      this, id_out, key, [&](IPCAPPDeviceGetDetectionInfosTask* t) { t->SetType(type); });
}

int IPCAppContext::DeviceGetDetectionAlarmInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t type) {
  // Checked ahead of the key, so a type outside the range is logged even when the key is null.
  if (!HasAlarmLinkage(type, "DeviceGetDetectionAlarmInfos")) return HV_RESULT_FAILED;
  return PostHandlerTask<IPCAPPDeviceGetDetectionAlarmInfosTask>(
      this, id_out, key, [&](IPCAPPDeviceGetDetectionAlarmInfosTask* t) { t->SetType(type); });
}

int IPCAppContext::DevSetMotionDetRegionInfos(int32_t* id_out, const HvWDetectionRect_s* rects, int32_t count,
                                              const IPCDeviceKey* key) {
  // A null rects with count 0 gets through and reaches Fill as an empty list.
  if (!ListFits(rects, count, kMotionRectMax, "DevSetMotionDetRegionInfos")) return HV_RESULT_FAILED;
  return PostHandlerTask<IPCAPPDevSetMotionDetRegionInfosTask>(
      this, id_out, key, [&](IPCAPPDevSetMotionDetRegionInfosTask* t) { t->Fill(rects, count); });
}

int IPCAppContext::DevSetLineCrossingDetectRegionInfos(int32_t* id_out, const HvWLineCrossingRegion_s* lines,
                                                       int32_t count, const IPCDeviceKey* key) {
  if (!ListFits(lines, count, kDetectionRegionMax, "DevSetLineCrossingDetectRegionInfos")) return HV_RESULT_FAILED;
  return PostHandlerTask<IPCAPPDevSetLineCrossingDetectRegionInfosTask>(
      this, id_out, key, [&](IPCAPPDevSetLineCrossingDetectRegionInfosTask* t) { t->Fill(lines, count); });
}

int IPCAppContext::DevReqSetSmartDetectRegionInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t type,
                                                   int32_t count, const HvWSmartRegion_s* regions) {
  // Only the list is checked; type goes to the task as the caller gave it.
  if (!ListFits(regions, count, kDetectionRegionMax, "DevReqSetSmartDetectRegionInfos")) return HV_RESULT_FAILED;
  return PostHandlerTask<IPCAPPDevReqSetSmartDetectRegionInfosTask>(
      this, id_out, key, [&](IPCAPPDevReqSetSmartDetectRegionInfosTask* t) { t->Fill(type, regions, count); });
}

int IPCAppContext::DeviceSetMsgPushEventTypeSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled,
                                                   int32_t type) {
  // Fill takes enabled before type, and both are int32_t, so the compiler would not notice a swap.
  return PostHandlerTask<IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK>(
      this, id_out, key, [&](IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK* t) { t->Fill(enabled, type); });
}

int IPCAppContext::DevSetSmartEventAlarmMode(int32_t* id_out, const IPCDeviceKey* key, int32_t type, int32_t sound,
                                             int32_t light) {
  // Fill wants sound, light, type, while this method receives type, sound, light. No type range is
  // applied, unlike in DevSetDeviceEventAlarmEnabled.
  return PostHandlerTask<IPCAPPDevSetSmartEventAlarmModeTask>(
      this, id_out, key, [&](IPCAPPDevSetSmartEventAlarmModeTask* t) { t->Fill(sound, light, type); });
}

int IPCAppContext::DevSetDeviceEventAlarmEnabled(int32_t* id_out, const IPCDeviceKey* key, int32_t type, int32_t light,
                                                 int32_t sound) {
  // The parameters here come as type, light, sound, the reverse of the order Fill takes, and
  // differ from DevSetSmartEventAlarmMode, where sound precedes light.
  if (!HasAlarmLinkage(type, "DevSetDeviceEventAlarmEnabled")) return HV_RESULT_FAILED;
  return PostHandlerTask<IPCAPPDevSetDeviceEventAlarmEnabledTask>(
      this, id_out, key, [&](IPCAPPDevSetDeviceEventAlarmEnabledTask* t) { t->Fill(sound, light, type); });
}
