// The request methods of the image, video and display tasks: each copies its
// arguments into a new remote device task and posts it to the handler thread;
// the task finds the device itself. No lock is taken here.
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "devicetasks/image_tasks.h"
#include "devicetasks/video_display_tasks.h"
#include "util/hvwlog.h"

namespace {

// Passed as the second argument of PostTask to pick the handler thread; the log service set-up
// passes 1 there to reach the executor instead.
constexpr int kToHandler = 0;
// Upper bound shared by the OSD read and the OSD write, so both accept label counts 0 to 3 and
// refuse 4 or a negative count.
constexpr int32_t kLabelCountMax = 3;

// The strict comparison keeps one byte for the terminator: with a field of 8, seven characters
// pass and eight are refused. strnlen stops at the field size, so a text without a terminator is
// not read past it. Null counts as fitting and is handed on to the task's Fill as null.
bool Fits(const char* text, size_t field) { return text == nullptr || strnlen(text, field) < field; }

// Creates the task for the key, lets fill copy the arguments, posts it.
template <class Task, class Fill>
int PostRemote(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key, Fill fill) {
  // Must come before the task is built, because the constructor call dereferences key. It also
  // lets a fill callback read key without a check of its own, as GetVideoInfo does.
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) Task(id_out, context, *key);
  // The nothrow new reports lack of memory as null, so the caller gets a result code and no
  // exception.
  if (task == nullptr) return HV_RESULT_FAILED;
  // Runs at once on the caller's thread, which is why the callbacks may capture the request's
  // parameters by reference. It has to precede the post: afterwards the handler thread may already
  // be running the task.
  fill(task);
  // Ownership of the task passes on here. A failed post deletes the task itself, so deleting it on
  // an error result would free it twice, and the pointer must not be used after this call.
  return context->PostTask(task, kToHandler);
}

// For requests whose only input is the key: an empty callback leaves the task as its constructor
// made it.
template <class Task>
int PostRemote(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<Task>(context, id_out, key, [](Task*) {});
}

// Gives the log a trace of which request was turned down, since the caller sees the same
// HV_RESULT_FAILED as for a null key, which is not logged. Callers return through it before a task
// exists, so nothing is posted and id_out is not touched.
int Refused(const char* method) {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: argument out of range\n", method);
  return HV_RESULT_FAILED;
}

}  // namespace

int IPCAppContext::DevGetImageSwitch(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<IPCAPPDEVGETIMAGESWITCHTASK>(this, id_out, key);
}

// Plain numbers such as these go to the task as given; the checks in these methods cover pointers,
// text lengths and counts.
int IPCAppContext::DevSetImageSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t mask, int32_t flip_type,
                                     int32_t rotate_type) {
  return PostRemote<IPCAPPDEVSETIMAGESWITCHTASK>(
      this, id_out, key, [&](IPCAPPDEVSETIMAGESWITCHTASK* t) { t->Fill(mask, flip_type, rotate_type); });
}

int IPCAppContext::DevSetImageAllSwicth(int32_t* id_out, const IPCDeviceKey* key, const ImageSwitchConfig* config) {
  // The callback below dereferences config to pass it by reference, so null has to be turned away
  // first.
  if (config == nullptr) return Refused("DevSetImageAllSwicth");
  return PostRemote<IPCAppDevSetImageAllSwicthTask>(this, id_out, key,
                                                    [&](IPCAppDevSetImageAllSwicthTask* t) { t->Fill(*config); });
}

int IPCAppContext::DevGetImageCapability(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<IPCAppDevGetImageCapabilityTask>(this, id_out, key);
}

int IPCAppContext::DevGetImageOpton(int32_t* id_out, const IPCDeviceKey* key, int32_t scene) {
  return PostRemote<IPCAppDevGetImageOptonTask>(this, id_out, key,
                                                [&](IPCAppDevGetImageOptonTask* t) { t->Fill(scene); });
}

int IPCAppContext::DevSetNightVisionType(int32_t* id_out, const IPCDeviceKey* key, int32_t mode) {
  return PostRemote<IPCAPPDEVSETNIGHTVISIONTYPETASK>(this, id_out, key,
                                                     [&](IPCAPPDEVSETNIGHTVISIONTYPETASK* t) { t->Fill(mode); });
}

int IPCAppContext::DevSetWhiteLampLevel(int32_t* id_out, const IPCDeviceKey* key, int32_t mode, int32_t level) {
  return PostRemote<IPCAPPDEVSETWHITELAMPLEVELTASK>(this, id_out, key,
                                                    [&](IPCAPPDEVSETWHITELAMPLEVELTASK* t) { t->Fill(mode, level); });
}

int IPCAppContext::DeviceSetLedStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemote<IPCAPPDEVICESETLEDSTATUSTASK>(this, id_out, key,
                                                  [&](IPCAPPDEVICESETLEDSTATUSTASK* t) { t->Fill(enabled); });
}

int IPCAppContext::GetVideoInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t reply_internal, int32_t event_id) {
  return PostRemote<IPCAppDevGetVideoInfoTask>(this, id_out, key, [&](IPCAppDevGetVideoInfoTask* t) {
    // Any nonzero reply_internal is folded to 1, so GetAppOutQueue is asked for 0 or 1 and nothing
    // else.
    t->SetResultQueue(GetAppOutQueue(reply_internal != 0 ? 1 : 0));
    // The statistics event is attached for list kind 0, the cloud list, alone; for other kinds
    // event_id is ignored. Reading key is fine here because PostRemote has already refused a null
    // one.
    if (key->list_kind == 0) t->SetStatisticsEvent(event_id, 0, "GetVideoInfo", 0);
  });
}

int IPCAppContext::SetVideoStreamInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                                      const HvWVideoStream_s* main, const HvWVideoStream_s* minor) {
  // Both streams are dereferenced for Fill, so a caller who wants to change just one must still
  // supply the other.
  if (main == nullptr || minor == nullptr) return Refused("SetVideoStreamInfo");
  return PostRemote<IPCAppSetVideoStreamInfoTask>(
      this, id_out, key, [&](IPCAppSetVideoStreamInfoTask* t) { t->Fill(channel, *main, *minor); });
}

int IPCAppContext::SetVideoForceIframe(int32_t* id_out, const IPCDeviceKey* key, const char* stream_type) {
  // A null stream_type passes this check and reaches Fill as null; only a text too long for the
  // task's field is refused.
  if (!Fits(stream_type, kStreamTypeTextLen)) return Refused("SetVideoForceIframe");
  return PostRemote<IPCAppSetVideoForceIframeTask>(this, id_out, key,
                                                   [&](IPCAppSetVideoForceIframeTask* t) { t->Fill(stream_type); });
}

int IPCAppContext::GetVideoOSDInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t label_count) {
  // Zero labels is a valid request.
  if (label_count < 0 || label_count > kLabelCountMax) return Refused("GetVideoOSDInfo");
  return PostRemote<IPCAppGetVideoOSDInfoTask>(this, id_out, key,
                                               [&](IPCAppGetVideoOSDInfoTask* t) { t->Fill(channel, label_count); });
}

int IPCAppContext::SetVideoOSDInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWOsdInfo_s* osd,
                                   int32_t label_count) {
  // osd is required even when label_count is 0, because the callback dereferences it whatever the
  // count.
  if (osd == nullptr || label_count < 0 || label_count > kLabelCountMax) return Refused("SetVideoOSDInfo");
  return PostRemote<IPCAppSetVideoOSDInfoTask>(
      this, id_out, key, [&](IPCAppSetVideoOSDInfoTask* t) { t->Fill(channel, *osd, label_count); });
}

int IPCAppContext::DevSetVideoMsgSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemote<IPCAPPDevSetVideoMsgSwitchTask>(this, id_out, key,
                                                    [&](IPCAPPDevSetVideoMsgSwitchTask* t) { t->Fill(enabled); });
}

int IPCAppContext::DevGetCondenseVideoInterval(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<IPCAppDevGetCondenseVideoIntervalTask>(this, id_out, key);
}

int IPCAppContext::DevSetScreenParam(int32_t* id_out, const IPCDeviceKey* key, int32_t brightness,
                                     int32_t stretch_mode) {
  return PostRemote<IPCAppDevSetScreenParamTask>(
      this, id_out, key, [&](IPCAppDevSetScreenParamTask* t) { t->Fill(brightness, stretch_mode); });
}

int IPCAppContext::DevSetScreenSaver(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemote<IPCAppDevSetScreenSaverTask>(this, id_out, key,
                                                 [&](IPCAppDevSetScreenSaverTask* t) { t->Fill(enabled); });
}

int IPCAppContext::DevSetSmartAwake(int32_t* id_out, const IPCDeviceKey* key, int32_t enable) {
  return PostRemote<IPCAppDevSetSmartAwakeTask>(this, id_out, key,
                                                [&](IPCAppDevSetSmartAwakeTask* t) { t->Fill(enable); });
}

int IPCAppContext::DevSetPollingConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t enable, int32_t interval) {
  return PostRemote<IPCAppDevSetPollingConfigTask>(
      this, id_out, key, [&](IPCAppDevSetPollingConfigTask* t) { t->Fill(enable, interval); });
}

int IPCAppContext::DevGetWeatherForecastCapability(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<IPCAPPDevGetWeatherForecastCapabilityTask>(this, id_out, key);
}

int IPCAppContext::DevGetWeatherForecastInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<IPCAPPDevGetWeatherForecastInfoTask>(this, id_out, key);
}

int IPCAppContext::DevGetWeatherForecastPlan(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemote<IPCAPPDevGetWeatherForecastPlanTask>(this, id_out, key);
}

int IPCAppContext::DevSetWeatherForecastInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled,
                                             const char* city_id) {
  // Checked against the city field's own length, terminator included; a null city_id is let
  // through to Fill.
  if (!Fits(city_id, kWeatherCityTextLen)) return Refused("DevSetWeatherForecastInfo");
  return PostRemote<IPCAPPDevSetWeatherForecastInfoTask>(
      this, id_out, key, [&](IPCAPPDevSetWeatherForecastInfoTask* t) { t->Fill(enabled, city_id); });
}

int IPCAppContext::DevSetWeatherForecastPlan(int32_t* id_out, const IPCDeviceKey* key, const HvWWeatherPlan_s* plans,
                                             int32_t count) {
  // The device keeps at most four plans: more are refused, never cut.
  if (count < 0 || count > kWeatherPlanMax || (count > 0 && plans == nullptr)) {
    // Null plans are refused only together with a positive count: a count of 2 with null ends
    // here, while a count of 0 with null goes on.
    return Refused("DevSetWeatherForecastPlan");
  }
  // plans is passed as a pointer and may be null when count is 0, so Fill must go by count before
  // it reads an entry.
  return PostRemote<IPCAPPDevSetWeatherForecastPlanTask>(
      this, id_out, key, [&](IPCAPPDevSetWeatherForecastPlanTask* t) { t->Fill(plans, count); });
}
