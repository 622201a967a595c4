// Display, heat map, passenger flow and multicast requests: the screen of
// devices that have one, the heat map and people counting of listed channels
// (0-based; a negative number counts as the first channel) and the multicast
// of the main and minor streams. No state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/image_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kDisplay[] = "display";
constexpr char kHeatmap[] = "heatmap";
constexpr char kPassengerFlow[] = "passenger_flow";

// "chn<n + 1>_<base>" of a 0-based channel; 1 for a negative one.
std::string ListedSection(int32_t channel, const char* base) {
  // Channel 0 with base "heatmap_info" gives "chn1_heatmap_info" and channel 3 gives
  // "chn4_heatmap_info". Since -1 also gives chn1, a list holding both -1 and 0 names the same
  // section twice.
  return "chn" + std::to_string(channel < 0 ? 1 : channel + 1) + "_" + base;
}

// Looks only at the pointer and the count, never at the channel numbers, whose negatives
// ListedSection maps to the first channel. Callers run it before they build a request, so a
// refused list leaves nothing half done. A null list is logged with the count as passed, which may
// then look valid.
bool ListOk(const int32_t* channels, int32_t count, int32_t max) {
  if (channels != nullptr && count >= 1 && count <= max) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: channel list refused (count %d, at most %d), nothing sent\n",
               static_cast<int>(count), static_cast<int>(max));
  return false;
}

// Names the section without giving it any values and sends it as a get. The timeout is a parameter
// because the multicast read uses the short one, while the screen reads use the normal one.
int GetSection(HVWCOMMHLIPC* ipc, const char* module, const char* section, int32_t timeout_ms, msgq* queue,
               const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  r.Section(section);
  return r.Send(kIpcKindGet, timeout_ms, queue);
}

// Puts all listed channels into one request, one section each: channels {0, 2} with base
// "heatmap_info" ask for chn1_heatmap_info and chn3_heatmap_info. The heat map limit holds for the
// passenger flow read too; only the passenger flow set has a limit of its own.
int GetListed(HVWCOMMHLIPC* ipc, const char* module, const char* base, const int32_t* channels, int32_t count,
              msgq* queue, const IpcRequestTarget& target) {
  if (!ListOk(channels, count, kHeatmapChannelsMax)) return -1;
  IpcRequest r(ipc, module, target);
  for (int32_t i = 0; i < count; ++i) r.Section(ListedSection(channels[i], base).c_str());
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

// A do with a channel and a time range (times as decimal text).
int GetRange(HVWCOMMHLIPC* ipc, const char* module, const char* action, int32_t channel, int32_t accuracy,
             int32_t start_time, int32_t end_time, msgq* queue, const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  // The channel goes out as the number passed in, without the + 1 that ListedSection adds for
  // section names.
  r.Open(action).Int("channel", channel);
  // A negative accuracy means the key is left out altogether; 0 is still sent.
  if (accuracy >= 0) r.Int("accuracy", accuracy);
  // The temporary strings live until the end of this statement, so their text stays valid through
  // the whole chain up to Close. The two times are not compared with each other here.
  r.Text("start_time", std::to_string(start_time).c_str()).Text("end_time", std::to_string(end_time).c_str()).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// Any stream other than 0 or 1 gives null, so callers must test the result before using it as a
// section name.
const char* StreamSection(int32_t stream) { return stream == 0 ? "main" : stream == 1 ? "minor" : nullptr; }

}  // namespace

// ---- the screen ----

int HVWCOMMHLIPC::GetDisplayPolling(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, kDisplay, "polling", kIpcTimeoutMs, queue, target);
}

// Both keys are sent on each call and no range is checked here, so a caller that wants to change
// one value must pass the current other one as well.
int HVWCOMMHLIPC::SetDisplayPolling(int32_t enable, int32_t interval, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kDisplay, target);
  r.Open("polling").Int("enable", enable).Int("interval", interval).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetDisplayScreen(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, kDisplay, "screen", kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetDisplayScreen(int32_t brightness, int32_t stretch_mode, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kDisplay, target);
  r.Open("screen").Int("brightness", brightness).Int("stretch_mode", stretch_mode).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetScreensaver(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, kDisplay, "screensaver", kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetScreensaver(int32_t mode, int32_t enabled, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kDisplay, target);
  r.Open("screensaver").Int("mode", mode).Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetSmartAwake(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, kDisplay, "smart_awake", kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetSmartAwake(int32_t enable, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kDisplay, target);
  r.Open("smart_awake").Int("enable", enable).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// A read, but sent as a do because the section carries arguments rather than settings.
int HVWCOMMHLIPC::GetScreensaverPictureInfo(int32_t pic_id, int32_t count, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kDisplay, target);
  r.Open("screen_saver_get_pic_info").Int("pic_id", pic_id).Int("count", count).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::DeleteScreensaverPictures(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  // Unlike the channel lists, this one has no upper limit here and is refused without a log line.
  if (ids == nullptr || count < 1) return -1;
  IpcRequest r(this, kDisplay, target);
  r.Open("screen_saver_del_pic");
  // The loop index is the position in pic_list, so ids {7, 9} put 7 at 0 and 9 at 1. All entries
  // must be added while the section is still open.
  for (int32_t i = 0; i < count; ++i) r.IntAt("pic_list", i, ids[i]);
  r.Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// ---- heat map and passenger flow ----

int HVWCOMMHLIPC::GetHeatmap(int32_t channel, int32_t start_time, int32_t end_time, msgq* queue,
                             IpcRequestTarget target) {
  // The -1 makes GetRange leave out "accuracy", which only the passenger flow query sends.
  return GetRange(this, kHeatmap, "get_heatmap", channel, -1, start_time, end_time, queue, target);
}

int HVWCOMMHLIPC::GetHeatmapConfig(const int32_t* channels, int32_t count, msgq* queue, IpcRequestTarget target) {
  return GetListed(this, kHeatmap, "heatmap_info", channels, count, queue, target);
}

// The two arrays run in parallel and must both hold count entries: values {1, 0} with channels {0,
// 3} enable chn1 and disable chn4 in a single request.
int HVWCOMMHLIPC::SetHeatmapEnabled(const int32_t* values, const int32_t* channels, int32_t count, msgq* queue,
                                    IpcRequestTarget target) {
  // The list is checked first, so only a bad list is logged; null values with a good list return
  // -1 silently.
  if (!ListOk(channels, count, kHeatmapChannelsMax) || values == nullptr) return -1;
  IpcRequest r(this, kHeatmap, target);
  for (int32_t i = 0; i < count; ++i)
    r.Open(ListedSection(channels[i], "heatmap_info").c_str()).Int("enabled", values[i]).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetPassengerFlowConfig(const int32_t* channels, int32_t count, msgq* queue, IpcRequestTarget target) {
  return GetListed(this, kPassengerFlow, "passenger_flow_info", channels, count, queue, target);
}

// entries[i] belongs to channels[i], so both arrays need count elements. Each channel gets a full
// section with both switches and both end points of the line; there is no way to send only some of
// them.
int HVWCOMMHLIPC::SetPassengerFlowConfig(const HvWPassengerFlowConfig_s* entries, const int32_t* channels,
                                         int32_t count, msgq* queue, IpcRequestTarget target) {
  if (!ListOk(channels, count, kPassengerFlowSetMax) || entries == nullptr) return -1;
  IpcRequest r(this, kPassengerFlow, target);
  for (int32_t i = 0; i < count; ++i) {
    const HvWPassengerFlowConfig_s& e = entries[i];
    r.Open(ListedSection(channels[i], "passenger_flow_info").c_str())
        .Int("enabled", e.enabled)
        .Int("osd_enabled", e.osd_enabled)
        .Int("end_point_x", e.end_point_x)
        .Int("end_point_y", e.end_point_y)
        .Int("start_point_x", e.start_point_x)
        .Int("start_point_y", e.start_point_y)
        .Close();
  }
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetPassengerFlow(int32_t channel, int32_t accuracy, int32_t start_time, int32_t end_time, msgq* queue,
                                   IpcRequestTarget target) {
  // GetRange would take a negative accuracy as "leave the key out", so it is refused before it
  // gets there.
  if (accuracy < 0) return -1;
  return GetRange(this, kPassengerFlow, "get_flow", channel, accuracy, start_time, end_time, queue, target);
}

// ---- multicast ----

int HVWCOMMHLIPC::GetMulticast(int32_t stream, msgq* queue, IpcRequestTarget target) {
  const char* section = StreamSection(stream);
  // Returns before a request is built, so nothing will arrive on the queue for this call although
  // the result is not negative.
  if (section == nullptr) return 0;  // no such stream: nothing to ask for
  return GetSection(this, "multicast", section, kIpcShortTimeoutMs, queue, target);
}

// The address is copied with its length bounded by the field size, because a field filled to its
// last byte has no terminator and a plain string read would run past it.
int HVWCOMMHLIPC::SetMulticast(int32_t stream, const HvWMulticast_s* multicast, msgq* queue, IpcRequestTarget target) {
  const char* section = StreamSection(stream);
  // Tested ahead of the pointer, so stream 2 with a null multicast gives 0, not -1.
  if (section == nullptr) return 0;  // no such stream: nothing to set
  if (multicast == nullptr) return -1;
  // The request goes out whatever the four stores answer: a refused value is
  // only left out of the body.
  const std::string address(multicast->address, strnlen(multicast->address, sizeof multicast->address));
  IpcRequest r(this, "multicast", target);
  r.SkipRefused()
      .Open(section)
      .Int("enabled", multicast->enabled)
      .Text("address", address.c_str())
      .Int("port", multicast->port)
      .Int("random", multicast->random)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}
