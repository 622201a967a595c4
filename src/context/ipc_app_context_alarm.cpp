// The request methods of the alarm, plan, heat-map and linkage tasks (handler
// thread: the task finds the device itself) and of the message-push and alarm
// batches (executor: the device is looked up under the device-list lock first,
// -6 and no task for an unknown one). Every method takes a device key, never a
// record: a record handed in could be freed by a removal before the task runs.
#include "context/ipc_app_context.h"

#include <climits>
#include <cstring>
#include <new>

#include "context/internal/remote_task_post.h"
#include "devicetasks/alarm_tasks.h"
#include "devicetasks/message_push_tasks.h"
#include "util/hvwlog.h"

namespace {

// Sizes the id array in GetMsgPushPlan and caps CappedChannelCount, so the two must stay tied: a
// cap above the array size would let the fill loop write past its end. DevGetMessagePush needs
// room for one entry more than this.
constexpr int32_t kChannelMax = 256;

// Only writes the log line. It does not stop the request, so each caller has to return
// HV_RESULT_FAILED itself right after the call.
bool Refused(const char* what, const char* why) {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: %s\n", what, why);
  return true;
}

// The device's channel count as the push reads use it: at most 256.
int32_t CappedChannelCount(IPCDevice* device) {
  // The count is read once and clamped at both ends, because the callers use it as a loop bound
  // over fixed arrays: -1 becomes 0, 16 stays 16 and 300 becomes 256. Channels beyond the cap are
  // left out of the push reads without a log line.
  const int32_t n = device->GetChannelCount();
  return n < 0 ? 0 : (n > kChannelMax ? kChannelMax : n);
}

}  // namespace

// ---------------------------------------------------------------- handler tasks

int IPCAppContext::DevSetDeviceAlarmEnabled(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemoteDeviceTask<IPCAPPDevSetDeviceAlarmEnabledTask>(this, id_out, key, enabled);
}

int IPCAppContext::DevSetDeviceAlarmModeOrSoundType(int32_t* id_out, const IPCDeviceKey* key, int32_t selector,
                                                    int32_t value) {
  return PostRemoteDeviceTask<IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask>(this, id_out, key, selector, value);
}

int IPCAppContext::DevSetMsgAlarmSeparateMode(int32_t* id_out, const IPCDeviceKey* key, int32_t sound, int32_t light) {
  return PostRemoteDeviceTask<IPCAPPDevSetMsgAlarmSeparateModeTask>(this, id_out, key, sound, light);
}

// The four values go to the task in the order sound flag, sound, light flag, light. All are
// int32_t, so a swapped pair would still compile; keep this order in step with the task's
// constructor.
int IPCAppContext::DevSetMsgAlarm(int32_t* id_out, const IPCDeviceKey* key, int32_t send_sound, int32_t sound,
                                  int32_t send_light, int32_t light) {
  return PostRemoteDeviceTask<IPCAPPDevSetMsgAlarmTask>(this, id_out, key, send_sound, sound, send_light, light);
}

int IPCAppContext::DevSetDeviceAlarmPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled,
                                         const HvWPlan_s* entries, int32_t count) {
  // The device keeps six entries: a longer plan is refused before anything is
  // sent, so the device and the model never disagree.
  if (count < 0 || count > kAlarmPlanEntryMax || (count > 0 && entries == nullptr)) {
    // The test above lets a count of 0 through even with null entries, so an empty plan can be
    // sent. A null pointer is refused only when the count says there is something to read.
    Refused("DevSetDeviceAlarmPlan", "at most 6 plan entries");
    return HV_RESULT_FAILED;
  }
  return PostRemoteDeviceTask<IPCAPPDEVSETDEVICEALARMPLANTASK>(this, id_out, key, enabled, entries, count);
}

int IPCAppContext::DevReqDoManualAlarm(int32_t* id_out, const IPCDeviceKey* key, int32_t action) {
  return PostRemoteDeviceTask<IPCAPPDEVREQDOMANUALALARMTASK>(this, id_out, key, action);
}

int IPCAppContext::DevSetHeatMapSwitchStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemoteDeviceTask<IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK>(this, id_out, key, enabled);
}

int IPCAppContext::DeviceGetHeatMapInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel_id,
                                        int64_t start_time, int64_t end_time, const char* text, int32_t value) {
  // A null text is allowed and skips the length test. The comparison is >= because the terminating
  // zero needs a place too, so a text of exactly kTextLen characters is already refused.
  if (text != nullptr && strlen(text) >= IPCAPPDEVICEGETHEATMAPINFOTASK::kTextLen) {
    Refused("DeviceGetHeatMapInfo", "text longer than 511 characters");
    return HV_RESULT_FAILED;
  }
  // The device takes the times as 32-bit seconds.
  if (start_time < INT32_MIN || start_time > INT32_MAX || end_time < INT32_MIN || end_time > INT32_MAX) {
    // Both ends of the 32-bit range are accepted: 2147483647 passes and 2147483648 is refused,
    // where a plain narrowing would usually turn it into a negative time. The two times are not
    // compared with each other, so a start later than the end gets through.
    Refused("DeviceGetHeatMapInfo", "time outside the device's range");
    return HV_RESULT_FAILED;
  }
  return PostRemoteDeviceTask<IPCAPPDEVICEGETHEATMAPINFOTASK>(this, id_out, key, channel_id, start_time, end_time, text,
                                                              value);
}

int IPCAppContext::DevSetPassengerFlowSetting(int32_t* id_out, const IPCDeviceKey* key,
                                              const HvWPassengerFlowConfig_s* setting) {
  // The setting is dereferenced in the post below, so null has to be turned away first.
  if (setting == nullptr) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAPPDEVSETPASSENGERFLOWSETTINGTASK>(this, id_out, key, *setting);
}

int IPCAppContext::DevSetMultiSensorLinkageOn(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t number,
                                              int32_t kind) {
  return PostRemoteDeviceTask<IPCAppDevSetMultiSensorLinkageOnTask>(this, id_out, key, enabled, number, kind);
}

// ---------------------------------------------------------------- executor tasks

int IPCAppContext::DeviceGetMsgPushInfos(int32_t* id_out, const IPCDeviceKey* key) {
  // The lambda captures id_out by reference and is therefore valid only during this call; it must
  // not be stored and run later. The channel id comes from the key itself here.
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    return new (std::nothrow) IPCAppDeviceGetMsgPushInfosTask(id_out, this, device, k.list_kind, k.channel_id);
  });
}

// Unlike DeviceGetMsgPushInfos, the task gets the channel_id argument, not the channel held in the
// key.
int IPCAppContext::DeviceGetMsgAlarmPlanAndEventEnables(int32_t* id_out, const IPCDeviceKey* key, int32_t channel_id) {
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    return new (std::nothrow)
        IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask(id_out, this, device, k.list_kind, channel_id);
  });
}

int IPCAppContext::DevGetMessagePush(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorTaskFor(
      this, key, GetAppOutQueue(1), [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
        // The device (-1) and every channel.
        int32_t ids[kPushEntryMax];
        const int32_t n = CappedChannelCount(device);
        // The loop runs to n inclusive, which gives n + 1 ids: a device with 4 channels yields -1,
        // 0, 1, 2, 3. At the cap of 256 that is 257 ids, so kPushEntryMax must not be smaller than
        // kChannelMax + 1.
        for (int32_t i = 0; i <= n; ++i) ids[i] = i - 1;
        auto* task = new (std::nothrow) IPCAPPDEVMESSAGEPUSHTASK(id_out, this, device, k.list_kind);
        // Mode 0 with no values makes this task a read; DevSetMessagePushList fills the same task
        // type with mode 1 and values. The ids array ends with the lambda, so the task must not
        // hold on to its address.
        if (task != nullptr) task->Fill(0, ids, nullptr, n + 1);
        return task;
      });
}

int IPCAppContext::DevSetMessagePush(int32_t* id_out, const IPCDeviceKey* key, int32_t value, int32_t channel_id,
                                     int internal) {
  // A single setting is a list of one. The addresses are those of this method's own parameters,
  // which live only until it returns.
  return DevSetMessagePushList(id_out, key, &value, &channel_id, 1, internal);
}

int IPCAppContext::DevSetMessagePushList(int32_t* id_out, const IPCDeviceKey* key, const int32_t* values,
                                         const int32_t* channel_ids, int32_t count, int internal) {
  // Both arrays must hold count entries, since values[i] belongs to channel_ids[i]; that length
  // cannot be checked here.
  if (count < 1 || count > kPushEntryMax || values == nullptr || channel_ids == nullptr) {
    Refused("DevSetMessagePushList", "1 to 257 entries");
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(
      this, key, GetAppOutQueue(internal), [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
        // A failed allocation gives a null task, which is handed back unfilled instead of throwing
        // out of the lambda.
        auto* task = new (std::nothrow) IPCAPPDEVMESSAGEPUSHTASK(id_out, this, device, k.list_kind);
        if (task != nullptr) task->Fill(1, channel_ids, values, count);
        return task;
      });
}

int IPCAppContext::GetMsgPushPlan(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorTaskFor(
      this, key, GetAppOutQueue(1), [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
        int32_t ids[kChannelMax];
        const int32_t n = CappedChannelCount(device);
        // Channels only, without the -1 entry for the device that DevGetMessagePush adds: 4
        // channels give 0, 1, 2, 3. A device reporting no channels gives a task filled with a
        // count of 0.
        for (int32_t i = 0; i < n; ++i) ids[i] = i;
        auto* task = new (std::nothrow) IPCAppGetMsgPushPlanTask(id_out, this, device, k.list_kind);
        if (task != nullptr) task->Fill(ids, n);
        return task;
      });
}

int IPCAppContext::DevSetDefenceConfig(int32_t* id_out, const IPCDeviceKey* key, const int32_t* push,
                                       const int32_t* alarm, const int32_t* lens_mask, const int32_t* channel_ids,
                                       int32_t count) {
  // Only channel_ids is tested for null; push, alarm and lens_mask reach Fill as the caller gave
  // them.
  if (count < 1 || count > kPushEntryMax || channel_ids == nullptr) {
    Refused("DevSetDefenceConfig", "1 to 257 entries");
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(
      this, key, GetAppOutQueue(1), [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
        auto* task = new (std::nothrow) IPCAppDevSetDefenceConfigTask(id_out, this, device, k.list_kind);
        if (task != nullptr) task->Fill(push, alarm, lens_mask, channel_ids, count);
        return task;
      });
}

int IPCAppContext::DevGetUnusualDetection(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDevGetUnusualDetectionTask>(this, id_out, key);
}

int IPCAppContext::DevSetUnusualDetection(int32_t* id_out, const IPCDeviceKey* key, int64_t pair) {
  return PostExecutorDeviceTask<IPCAppDevSetUnusualDetectionTask>(this, id_out, key, pair);
}

// ---------------------------------------------------------------- the cloud command tasks' device tasks

int IPCAppContext::SetDefenceConfig(int32_t* id_out, int64_t device_id, const int32_t* alarm, const int32_t* camera,
                                    const int32_t* video_block, const int32_t* channels, int32_t count) {
  // The group's alarm switch is the message push, its camera alarm the device
  // alarm and its video block the lens mask, of the cloud-list device.
  const IPCDeviceKey key{device_id, 0, -1};
  // The three setting arrays share one type, so their order alone decides which switch each one
  // drives.
  return DevSetDefenceConfig(id_out, &key, alarm, camera, video_block, channels, count);
}

int IPCAppContext::DevMessagePush(int32_t* id_out, int64_t device_id, int32_t channel, int32_t enable,
                                  int32_t /*channel_value*/, int internal) {
  const IPCDeviceKey key{device_id, 0, -1};
  // This method takes the channel before the switch, while DevSetMessagePush takes the value
  // first, so the two arguments change places here. The channel travels as its own argument and
  // the key keeps -1.
  return DevSetMessagePush(id_out, &key, enable, channel, internal);
}
