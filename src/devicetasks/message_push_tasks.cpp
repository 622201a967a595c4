// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/message_push_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "devicemodel/channel.h"
#include "devicemodel/smart_event_blocks.h"
#include "devicerequests/detection_kinds.h"
#include "devicetasks/detection_info_tasks.h"
#include "devicetasks/internal/msg_alarm_plan_reads.h"
#include "tasks/service_urls.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Reads and writes the push and alarm settings of a device through executor tasks that advance by
// steps. OnStart picks the first step, SendRequest hands the request over through SendToDevice,
// and OnResponse reads the reply by comm_id_ and updates the record through WithDevice. A task
// ends at step -1, which the OnResponse methods mostly set first, so that an early return finishes
// it and a later GoToStep carries it on. Batch positions and capability flags stay in members
// between the two calls, since OnResponse must interpret a reply just as its request was built.
enum : int32_t {
  kStepFirst = 11,
  kStepSecond = 12,
  kStepBatch = 10,
};

constexpr size_t kCloudDeviceIdLen = 128;

// The types the push and alarm reads walk (cry is never asked for).
constexpr int32_t kNotifiedTypes = 19;

// A negative count becomes 0 and one above kPushEntryMax is cut to it, so the entries beyond are
// dropped without an error.
int32_t ClampCount(int32_t count) { return count < 0 ? 0 : (count > kPushEntryMax ? kPushEntryMax : count); }

// A null source leaves the destination as it was. The Fill methods rely on this for lists the
// caller did not give.
void CopyEntries(int32_t* out, const int32_t* in, int32_t count) {
  if (in != nullptr && count > 0) memcpy(out, in, sizeof(int32_t) * static_cast<size_t>(count));
}

// Rounds up: kPushBatchMax + 1 entries need 2 batches. No entries give 0, on which the OnStart
// methods end the task without a request.
int32_t BatchCount(int32_t count) { return count / kPushBatchMax + (count % kPushBatchMax != 0 ? 1 : 0); }

// The number of the push section of an entry as the push requests name it
// ("device_..." of a recorder: 0; the device of another type: 1).
int32_t PushSectionNumber(int32_t device_type, int32_t channel_id) {
  // For type 0 the device (-1) and channel 0 both give 1, so they share a section; for type 1 they
  // give 0 and 1. With other types the device and its channels all give 1.
  if (channel_id < 0) return device_type == 1 ? 0 : 1;
  return (device_type == 0 || device_type == 1) ? channel_id + 1 : 1;
}

// The entries with a section of their own (the first of each), in order.
int32_t UniqueSections(int32_t device_type, const int32_t* ids, int32_t count, int32_t* out) {
  // Each id is compared with those already kept. On a type 0 device the ids -1, 0, 1 have the
  // sections 1, 1, 2, so out receives -1 and 1 and the result is 2. out needs room for count
  // entries.
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < n && !seen; ++j)
      seen = PushSectionNumber(device_type, out[j]) == PushSectionNumber(device_type, ids[i]);
    if (!seen) out[n++] = ids[i];
  }
  return n;
}

// The key target: the route by list kind, the channel's number and the device type.
IpcRequestTarget ChannelTarget(const IPCDevice* device, int32_t list_kind, int32_t channel_id) {
  return IpcRequestTarget(device->IsCloudRoute(list_kind, 0), ChannelIdToNumber(channel_id), device->GetType());
}

// The push switch of an entry: -1 the device, else the channel at that index
// of the channel list (an index beyond the list changes nothing).
void StorePushSwitch(IPCDevice* device, int32_t channel_id, int32_t value) {
  if (channel_id == -1) {
    device->GetSwitchStatusInfo()->message_push = value;
    return;
  }
  if (IPCChannel* c = device->GetChannelList()->get(channel_id)) c->SetMessagePushSwitch(value);
}

}  // namespace

// ---------------------------------------------------------------- push infos

IPCAppDeviceGetMsgPushInfosTask::IPCAppDeviceGetMsgPushInfosTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                                 int32_t list_kind, int32_t channel_id)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_id_(channel_id) {}

// The first step reads switches and plan from the device, the second the binding status from the
// alarm service. The second is reached only when the whole first read succeeded.
void IPCAppDeviceGetMsgPushInfosTask::OnStart() { GoToStep(kStepFirst); }

int32_t IPCAppDeviceGetMsgPushInfosTask::SendRequest(int32_t step) {
  if (step == kStepSecond) return SendBindStatus();
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // The event flags and the push capability in the record shape this request; OnResponse tests
    // the same two to decide which event sections to read from the reply.
    return comm->GetMsgPushEventSwitches(device->GetMsgPushEventTypeInfo(), device->GetMsgPushInfo(), ReplyQueue(),
                                         ChannelTarget(device, list_kind_, channel_id_));
  });
}

void IPCAppDeviceGetMsgPushInfosTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (step == kStepSecond) {
    ReadBindStatus();
    return;
  }
  if (result_ != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to send get msg push info request\n");
    return;
  }
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device, list_kind_, channel_id_);
    // The push plan of the task's channel, as one entry.
    HvWPlan_s plans[kPlanEntriesPerChannel] = {};
    int32_t counts[1] = {0};
    int32_t enabled[1] = {0};
    // A local copy whose address serves as a channel list of one entry, for the reader and for the
    // record alike.
    int32_t index = channel_id_;
    int result = comm->OnGetMsgPushPlan(plans, counts, enabled, device->GetType(), comm_id_, &index, 1);
    if (result == 0) device->SetMessagePushPlan(enabled, plans, counts, &index, 1);
    const HvWMsgPushEventTypes_s& flags = *device->GetMsgPushEventTypeInfo();
    const uint64_t pushes = device->GetMsgPushInfo()->msg_push_capability;
    for (int32_t type = 0; type < kNotifiedTypes; ++type) {
      // A type is passed over only when neither its push flag nor its bit in the low 32 bits of
      // the capability is set; either one is enough to read its section.
      if (detection::PushFlag(flags, type) == 0 && detection::HasEventBit(pushes & 0xffffffffu, type) == 0) continue;
      // Or-ing keeps the result non-zero once a read has failed, while the loop still goes through
      // the remaining types.
      result |= ReadEventNotifySection(comm, comm_id_, type, device->GetSmartEventSettings(type), target);
    }
    return result;
  });
  if (r != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to get msg push infos\n");
    ReadFailed(r);
    return;
  }
  GoToStep(kStepSecond);
}

int32_t IPCAppDeviceGetMsgPushInfosTask::SendBindStatus() {
  // The cast gives null when the service object is absent or of another class. That case takes the
  // same path below as a request that could not be sent.
  auto* alarm_cloud = dynamic_cast<HvWCommHLIPCMsgAlarm*>(context_->GetComm(kCommMsgAlarm));
  char cloud_id[kCloudDeviceIdLen] = "";
  // The cloud id is copied into a local buffer inside WithDevice, so the binding request further
  // down works without touching the record.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    return str_copy_bounded(cloud_id, sizeof cloud_id, device->GetCloudDeviceId());
  });
  const int32_t id = alarm_cloud != nullptr ? alarm_cloud->GetBindStatus(cloud_id, ReplyQueue()) : HV_RESULT_FAILED;
  if (id > 0) return id;
  // No binding service: the binding read is forgiven.
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppExecutorDev:: Dev get WeChat bind status failed\n");
  // The task ends here with result_ unchanged, so the device data already stored still counts as a
  // success.
  GoToStep(-1);
  return kCommIdNotSent;
}

void IPCAppDeviceGetMsgPushInfosTask::ReadBindStatus() {
  auto* alarm_cloud = dynamic_cast<HvWCommHLIPCMsgAlarm*>(context_->GetComm(kCommMsgAlarm));
  if (result_ != 0 || alarm_cloud == nullptr) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppExecutorDev:: Dev get WeChat bind status failed\n");
    // Both codes are cleared because the first step has already succeeded; otherwise a failed
    // binding read would make the whole task report a failure.
    result_ = 0;
    error_code_ = 0;
    return;
  }
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    WeChatBinding& w = device->GetSwitchStatusInfo()->wechat;
    // Starts at 0, so a reader that leaves it alone counts as not authorised, and push_on is then
    // cleared below.
    int32_t auth = 0;
    alarm_cloud->OnGetBindStatus(w.union_id, sizeof w.union_id, &auth, &w.follower, &w.push_on, comm_id_);
    w.authorised = auth;
    // Without authorisation the push switch is stored as off, whatever value the reply gave for
    // it.
    if (auth <= 0) w.push_on = 0;
    return 0;
  });
}

void IPCAppDeviceGetMsgPushInfosTask::OnStop() {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppExecutorDev:: Dev get msg push infos task end\n");
  IPCAppExecutorDevTask::OnStop();
}

// ---------------------------------------------------------------- alarm plan and event enables

IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask::IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask(
    int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t channel_id)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_id_(channel_id) {}

// The second step follows only for a channel with a separate sound or light alarm; with neither,
// the task ends after the plain alarm plan.
void IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask::OnStart() { GoToStep(kStepFirst); }

int32_t IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask::SendRequest(int32_t step) {
  int32_t id = SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device, list_kind_, channel_id_);
    if (step == kStepFirst) {
      // Both flags are kept in members because the reply must be read in the form requested here:
      // an arming schedule when either is set, otherwise the plain alarm plan. Asking the device
      // again in OnResponse could give another answer.
      separate_sound_ = device->IsSupportSeparateSoundAlarm(channel_id_);
      separate_light_ = device->IsSupportSeparateLightAlarm(channel_id_);
      if (separate_sound_ || separate_light_) {
        return comm->GetArmingSchedule(separate_sound_, separate_light_, ReplyQueue(), target);
      }
      return comm->GetMsgAlarmPlan(MsgAlarmPlanSection(channel_id_), ReplyQueue(), target);
    }
    return comm->GetEventNotifyLists(device->HasEventSoundInfo(channel_id_), device->GetMsgPushInfo(), ReplyQueue(),
                                     target);
  });
  // Only a plain refusal of the second request is turned into a normal end. kCommIdNotSent, or a
  // task that is already done, passes through unchanged, so an outcome settled elsewhere is not
  // overwritten.
  if (step == kStepSecond && id <= 0 && id != kCommIdNotSent && GetState() != kStateDone) {
    // No type drives the sound or the light alarm: nothing more to read.
    GoToStep(-1);
    return kCommIdNotSent;
  }
  return id;
}

void IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) {
    // Only the log line depends on the step; result_ is kept in both cases, so a failed second
    // reply still fails the task.
    if (step == kStepFirst) {
      hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                   "IPCAppExecutorDev:: Failed to send get msg alarm info request\n");
    }
    return;
  }
  if (step == kStepFirst && (separate_sound_ || separate_light_)) {
    const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      return StoreMsgAlarmWeek(device, comm, comm_id_, separate_sound_, separate_light_,
                               ChannelTarget(device, list_kind_, channel_id_));
    });
    if (r != 0) {
      ReadFailed(r);
      return;
    }
    // Reached only after the schedule has been stored, so a schedule that could not be read also
    // prevents the event lists from being asked for.
    GoToStep(kStepSecond);
    return;
  }
  // The plain plan is the whole job on this path: the step stays at -1 whether the plan was stored
  // or ReadFailed was called.
  if (step == kStepFirst) {
    const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      return StoreMsgAlarmPlan(device, comm, comm_id_, MsgAlarmPlanSection(channel_id_));
    });
    if (r != 0) {
      ReadFailed(r);
    }
    return;
  }
  // The results of the section reads are dropped and the lambda returns 0, so a type whose section
  // cannot be read does not fail the task. All types are tried here, without the flag test of the
  // push infos task.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = ChannelTarget(device, list_kind_, channel_id_);
    for (int32_t type = 0; type < kNotifiedTypes; ++type) {
      SmartEventSettings* s = device->GetSmartEventSettings(type);
      ReadEventNotifySection(comm, comm_id_, type, s, target);
      comm->OnGetSoundAlarmInfo(comm_id_, type, &s->sound_alarm_type, &s->sound_alarm_times, target);
    }
    return 0;
  });
}

void IPCAppDeviceGetMsgAlarmPlanAndEventEnablesTask::OnStop() {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO,
               "IPCAppExecutorDev:: Dev get msg alarm plan and event enable task end\n");
  IPCAppExecutorDevTask::OnStop();
}

// ---------------------------------------------------------------- push switches

IPCAPPDEVMESSAGEPUSHTASK::IPCAPPDEVMESSAGEPUSHTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                   int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {}

// Has to run before the task starts, as OnStart derives the batches from count_. A non-zero set
// makes the task write values and changes its message texts; for a read, values may be null.
void IPCAPPDEVMESSAGEPUSHTASK::Fill(int32_t set, const int32_t* channel_ids, const int32_t* values, int32_t count) {
  set_ = set;
  count_ = ClampCount(count);
  CopyEntries(channel_ids_, channel_ids, count_);
  CopyEntries(values_, values, count_);
  if (set_ != 0) SetTexts(kMsgSetNotifyAlarmOk, kMsgSetNotifyAlarmFailed, kMsgSetNotifyAlarmTimeout);
}

void IPCAPPDEVMESSAGEPUSHTASK::OnStart() {
  batch_count_ = BatchCount(count_);
  batch_ = 0;
  GoToStep(batch_count_ > 0 ? kStepBatch : -1);
}

int32_t IPCAPPDEVMESSAGEPUSHTASK::SendRequest(int32_t) {
  // With kPushBatchMax + 3 entries, batch 0 takes the first kPushBatchMax and batch 1 starts right
  // after them with batch_size_ 3. OnResponse recomputes the same start, so batch_ must not change
  // in between.
  const int32_t first = batch_ * kPushBatchMax;
  batch_size_ = count_ - first < kPushBatchMax ? count_ - first : kPushBatchMax;
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (set_ != 0) {
      return comm->SetMsgPushInfo(channel_ids_ + first, values_ + first, batch_size_, device->GetType(), ReplyQueue(),
                                  DeviceTarget(device));
    }
    // A section two entries share (the device and channel 0 of a camera) is
    // asked for once: the reply's values can be read only once.
    asked_count_ = UniqueSections(device->GetType(), channel_ids_ + first, batch_size_, asked_);
    return comm->GetMsgPushInfo(device->GetType(), asked_, asked_count_, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAPPDEVMESSAGEPUSHTASK::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  const int32_t first = batch_ * kPushBatchMax;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    int read = 0;
    int32_t enabled[kPushBatchMax] = {};
    if (set_ != 0) {
      // A write stores the values that were sent, without reading any from the reply.
      for (int32_t i = 0; i < batch_size_; ++i) enabled[i] = values_[first + i];
    } else {
      int32_t asked_enabled[kPushBatchMax] = {};
      const int32_t type = device->GetType();
      read = comm->OnGetMsgPushInfo(asked_enabled, comm_id_, type, asked_, asked_count_);
      // Spreads the answers back over the entries by section number. For the ids -1, 0, 1 on a
      // type 0 device, asked_ holds -1 and 1: asked_enabled[0] goes to the first two entries and
      // asked_enabled[1] to the third.
      for (int32_t i = 0; i < batch_size_; ++i) {
        for (int32_t j = 0; j < asked_count_; ++j) {
          if (PushSectionNumber(type, asked_[j]) == PushSectionNumber(type, channel_ids_[first + i])) {
            enabled[i] = asked_enabled[j];
            break;
          }
        }
      }
    }
    if (read == 0) {
      // Runs once the reply has been read in full, so a failed read leaves the old switches of
      // this batch in the record.
      for (int32_t i = 0; i < batch_size_; ++i) StorePushSwitch(device, channel_ids_[first + i], enabled[i]);
    }
    return read;
  });
  if (r != 0) {
    ReadFailed(r);
    return;
  }
  // A failed batch has returned above, so the batches after it are not sent, while those before it
  // stay stored.
  if (++batch_ < batch_count_) GoToStep(kStepBatch);
}

// ---------------------------------------------------------------- push plans

IPCAppGetMsgPushPlanTask::IPCAppGetMsgPushPlanTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                   int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {}

void IPCAppGetMsgPushPlanTask::Fill(const int32_t* channel_ids, int32_t count) {
  count_ = ClampCount(count);
  CopyEntries(channel_ids_, channel_ids, count_);
}

// Works through the entries in the same batches as the push switches; an empty list ends the task
// at once.
void IPCAppGetMsgPushPlanTask::OnStart() {
  batch_count_ = BatchCount(count_);
  batch_ = 0;
  GoToStep(batch_count_ > 0 ? kStepBatch : -1);
}

int32_t IPCAppGetMsgPushPlanTask::SendRequest(int32_t) {
  const int32_t first = batch_ * kPushBatchMax;
  batch_size_ = count_ - first < kPushBatchMax ? count_ - first : kPushBatchMax;
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetMsgPushPlan(device->GetType(), channel_ids_ + first, batch_size_, ReplyQueue(),
                                DeviceTarget(device));
  });
}

void IPCAppGetMsgPushPlanTask::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  const int32_t first = batch_ * kPushBatchMax;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // Room for a full batch, kPlanEntriesPerChannel records for each entry. The arrays are zeroed
    // on each reply, so nothing carries over from the batch before.
    HvWPlan_s plans[kPushBatchMax * kPlanEntriesPerChannel] = {};
    int32_t counts[kPushBatchMax] = {};
    int32_t enabled[kPushBatchMax] = {};
    const int read =
        comm->OnGetMsgPushPlan(plans, counts, enabled, device->GetType(), comm_id_, channel_ids_ + first, batch_size_);
    if (read == 0) device->SetMessagePushPlan(enabled, plans, counts, channel_ids_ + first, batch_size_);
    return read;
  });
  if (r != 0) {
    ReadFailed(r);
    return;
  }
  // Moves on only after this batch has been stored. A failure leaves the earlier batches in the
  // record and ends the task.
  if (++batch_ < batch_count_) GoToStep(kStepBatch);
}

// ---------------------------------------------------------------- defence

IPCAppDevSetDefenceConfigTask::IPCAppDevSetDefenceConfigTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                             int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {}

void IPCAppDevSetDefenceConfigTask::Fill(const int32_t* push, const int32_t* alarm, const int32_t* lens_mask,
                                         const int32_t* channel_ids, int32_t count) {
  count_ = ClampCount(count);
  // Whether a list was given is remembered apart from its values, because a missing list leaves
  // its array unfilled. The flags then keep that array from being sent or stored.
  push_flag_ = push != nullptr ? 1 : 0;
  alarm_flag_ = alarm != nullptr ? 1 : 0;
  lens_flag_ = lens_mask != nullptr ? 1 : 0;
  CopyEntries(push_values_, push, count_);
  CopyEntries(alarm_values_, alarm, count_);
  CopyEntries(lens_values_, lens_mask, count_);
  CopyEntries(channel_ids_, channel_ids, count_);
}

// An empty list needs no test here: SendBatch falls through its loop, and SendLensMask does the
// same when lens masks were given.
void IPCAppDevSetDefenceConfigTask::OnStart() {
  index_ = 0;
  lens_index_ = 0;
  GoToStep(kStepFirst);
}

int32_t IPCAppDevSetDefenceConfigTask::SendRequest(int32_t step) {
  return step == kStepFirst ? SendBatch() : SendLensMask();
}

int32_t IPCAppDevSetDefenceConfigTask::SendBatch() {
  // Entries whose channel takes neither push nor alarm are passed over, and
  // the batches after them still go out.
  while (index_ < count_) {
    int skip = 0;
    const int32_t id = SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
      const int32_t channel = channel_ids_[index_];
      batch_size_ = count_ - index_ < kPushBatchMax ? count_ - index_ : kPushBatchMax;
      // The capabilities below are read for the first channel of the batch and then hold for the
      // whole batch. With one entry per batch, each channel of a multi-channel device is judged by
      // its own.
      if (device->IsMultiChannel()) batch_size_ = 1;
      separate_sound_ = device->IsSupportSeparateSoundAlarm(channel);
      separate_light_ = device->IsSupportSeparateLightAlarm(channel);
      // What really goes out is recorded per batch, since OnResponse may store only the half that
      // was sent.
      push_sent_ = push_flag_ && device->IsSupportMessagePush(channel);
      alarm_sent_ =
          alarm_flag_ && (separate_sound_ || separate_light_ || device->IsSupportDeviceAlarm(channel) != 0) ? 1 : 0;
      // skip tells a batch with nothing to send apart from the other cases in which no request id
      // comes back; only the former may go on to the next batch.
      if (!push_sent_ && !alarm_sent_) {
        skip = 1;
        return kCommIdNotSent;
      }
      return comm->SetDefenceConfig(
          separate_sound_, separate_light_, channel_ids_ + index_, push_sent_ ? push_values_ + index_ : nullptr,
          alarm_sent_ ? alarm_values_ + index_ : nullptr, batch_size_, device->GetType(), ReplyQueue(),
          IpcRequestTarget(device->IsCloudRoute(list_kind_, 0), -1, device->GetType()));
    });
    if (GetState() == kStateDone) return kCommIdNotSent;  // the device left the list
    if (!skip) return id;
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO,
                 "IPCAppExecutorDev:: channel %d takes neither push nor alarm, passed over\n",
                 static_cast<int>(channel_ids_[index_]));
    // batch_size_ is at least 1 here, since index_ was below count_, so the loop always moves
    // forward.
    index_ += batch_size_;
  }
  // Reached when the remaining entries were all passed over; the lens masks still get their turn.
  GoToStep(lens_flag_ ? kStepSecond : -1);
  return kCommIdNotSent;
}

int32_t IPCAppDevSetDefenceConfigTask::SendLensMask() {
  while (lens_index_ < count_) {
    // Advanced before the request, because OnResponse returns to this same step: the next call
    // must find the next entry instead of sending this mask again.
    const int32_t i = lens_index_++;
    // A negative value marks an entry without a mask to set.
    if (lens_values_[i] < 0) continue;
    int none = 0;
    const int32_t id = SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
      const int32_t channel = channel_ids_[i];
      if (!device->GetLensMaskCapability(0, channel)) {
        none = 1;
        return kCommIdNotSent;
      }
      return comm->SetLensMask(
          lens_values_[i], ReplyQueue(),
          IpcRequestTarget(device->IsCloudRoute(list_kind_, 0), ChannelIdToNumber(channel), device->GetType()));
    });
    if (GetState() == kStateDone) return kCommIdNotSent;
    // An entry whose channel has no lens mask is left out and the loop goes on; in the other cases
    // the id is handed back, even when it reports a failure.
    if (!none) return id;
  }
  GoToStep(-1);
  return kCommIdNotSent;
}

void IPCAppDevSetDefenceConfigTask::OnResponse(int32_t step) {
  if (step == kStepSecond) {
    // The lens-mask results are not examined.
    result_ = 0;
    error_code_ = 0;
    // Back to the same step for the next mask. SendLensMask ends the task itself once lens_index_
    // reaches count_.
    GoToStep(kStepSecond);
    return;
  }
  GoToStep(-1);
  // A refused batch ends the task: neither the later batches nor the lens masks are sent.
  if (result_ != 0) return;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    // index_ still points at the start of the batch just answered, which is why it is moved on
    // only after the values are stored.
    for (int32_t i = index_; i < index_ + batch_size_; ++i) {
      const int32_t channel = channel_ids_[i];
      if (push_sent_) StorePushSwitch(device, channel, push_values_[i]);
      // Only the device's own entry (-1) changes the alarm record here; for a channel entry just
      // the push switch is stored.
      if (alarm_sent_ && channel == -1) {
        DeviceAlarmStatus* alarm = device->GetDeviceAlarmConfig();
        // With separate alarms the one value goes to each kind the device has, sound, light or
        // both. The common switch is used only when it has neither.
        if (separate_sound_) alarm->sound_alarm_enabled = alarm_values_[i];
        if (separate_light_) alarm->light_alarm_enabled = alarm_values_[i];
        if (!separate_sound_ && !separate_light_) alarm->enabled = alarm_values_[i];
      }
    }
    return 0;
  });
  index_ += batch_size_;
  // Further batches come first, then the lens masks if a list was given, otherwise the end.
  GoToStep(index_ < count_ ? kStepFirst : (lens_flag_ ? kStepSecond : -1));
}

// ---------------------------------------------------------------- login-error detection

IPCAppDevGetUnusualDetectionTask::IPCAppDevGetUnusualDetectionTask(int32_t* id_out, TaskHost* context,
                                                                   IPCDevice* device, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {}

void IPCAppDevGetUnusualDetectionTask::OnStart() { GoToStep(kStepBatch); }

int32_t IPCAppDevGetUnusualDetectionTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->GetUnusualDetection(ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevGetUnusualDetectionTask::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;
  // The outcome of the read goes straight into error_code_, without the ReadFailed call the other
  // reads use.
  error_code_ = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const int read = comm->OnGetUnusualDetection(comm_id_, &detection_);
    int64_t pair = 0;
    // The record keeps the detection values as one 64-bit integer, so their bytes are copied over
    // unchanged. detection_ must be at least as large as pair. The store below does not depend on
    // read.
    memcpy(&pair, &detection_, sizeof pair);
    device->SetUnusualDetection(pair);
    return read;
  });
}

IPCAppDevSetUnusualDetectionTask::IPCAppDevSetUnusualDetectionTask(int32_t* id_out, TaskHost* context,
                                                                   IPCDevice* device, int32_t list_kind, int64_t pair)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // The reverse of the copy in the reading task: the integer's bytes become the detection values
  // again, so detection_ must not be larger than pair.
  memcpy(&detection_, &pair, sizeof detection_);
}

void IPCAppDevSetUnusualDetectionTask::OnStart() { GoToStep(kStepBatch); }

int32_t IPCAppDevSetUnusualDetectionTask::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->SetUnusualDetection(&detection_, ReplyQueue(), DeviceTarget(device));
  });
}

// Nothing is read back and the record is not changed here; the task ends with result_ as the reply
// left it.
void IPCAppDevSetUnusualDetectionTask::OnResponse(int32_t) { GoToStep(-1); }
