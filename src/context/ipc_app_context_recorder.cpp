// The request methods of a recorder's channel management and the peeks of its
// replies. Lock order: the device-list lock alone, released before posting.
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/remote_task_post.h"
#include "devicetasks/recorder_tasks.h"
#include "util/hvwlog.h"

namespace {

// Checks the arguments of a recorder's channel requests, posts them as executor tasks, and reads
// the replies on the caller's thread. The request methods refuse bad arguments first and then
// leave finding the device to the posting helper. The two peeks look the device up in the
// context's list themselves and read the reply that belongs to a comm_id.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

int Refused(const char* what) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s refused\n", what);
  return HV_RESULT_FAILED;
}

// Runs peek(device) on the listed device of key under the device-list lock.
template <class Peek>
int PeekListed(IPCAppContext* context, const IPCDeviceKey* key, Peek peek) {
  IPCDeviceListContext* list = context->GetDeviceListContext();
  // A null key and a context without a list give the same code as a device that is not listed.
  if (key == nullptr || list == nullptr) return HV_RESULT_NO_DEVICE;
  list->Lock();
  IPCDevice* device = list->FindDeviceById(nullptr, *key, 0);
  // The device pointer holds good under the list lock, so peek must finish with it before
  // returning.
  const int rc = device != nullptr ? peek(device) : HV_RESULT_NO_DEVICE;
  list->Unlock();
  return rc;
}

}  // namespace

int IPCAppContext::DevChmAddDevice(int32_t* id_out, int32_t count, const HvWChmNewDevice_s* entries,
                                   const IPCDeviceKey* key, uint8_t refresh_only) {
  // A refresh may carry no cameras: count 0 passes with refresh_only 1, even with null entries,
  // and is refused with refresh_only 0.
  const int32_t least = refresh_only != 0 ? 0 : 1;
  if (count < least || count > kChmChannelsMax || (count > 0 && entries == nullptr))
    return Refused("chm add: camera count");
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    auto* task =
        new (std::nothrow) IPCAppDevChmAddDeviceTask(id_out, this, device, k.list_kind, count, entries, refresh_only);
    // Until it is returned the task belongs to this callback, so one that is not ready is deleted
    // here and not posted.
    if (task != nullptr && task->Ready() == 0) {
      delete task;
      return nullptr;
    }
    return task;
  });
}

int IPCAppContext::DevChmDeleteDevice(int32_t* id_out, int32_t count, const int32_t* ids, const IPCDeviceKey* key) {
  if (ids == nullptr || count < 1 || count > kChmDeleteIdsMax) return Refused("chm delete: channel ids");
  return PostExecutorDeviceTask<IPCAppDevChmDeleteDeviceTask>(this, id_out, key, count, ids);
}

int IPCAppContext::DevChmDiscoverDevice(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDevChmDiscoverDeviceTask>(this, id_out, key);
}

int IPCAppContext::AddChannelDev(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const char* password) {
  // Looks at 65 bytes at most, so 64 characters pass and 65 are refused; a null password goes on
  // to the task.
  if (password != nullptr && strnlen(password, 65) >= 65) return Refused("channel camera add: password");
  return PostExecutorDeviceTask<IPCAppAddChannelDevTask>(this, id_out, key, channel, password);
}

int IPCAppContext::GetNVRChannelConnectInfo(int32_t* id_out, const IPCDeviceKey* key) {
  // The channel is read before the helper sees the key, so a null key has to be caught here.
  const int32_t channel = key != nullptr ? key->channel_id : -1;
  return PostExecutorDeviceTask<IPCAppGetNVRChannelConnectInfoTask>(this, id_out, key, channel);
}

int IPCAppContext::PeekChmDeviceLists(int32_t* error_code, const IPCDeviceKey* key, int32_t comm_id) {
  return PeekListed(this, key,
                    [&](IPCDevice* device) { return PeekChmDeviceListsLocked(device, comm_id, error_code); });
}

int IPCAppContext::PeekChmDiscoverStatus(int32_t* error_code, int32_t* bandwidth, int32_t* finished,
                                         const IPCDeviceKey* key, int32_t comm_id) {
  return PeekListed(this, key, [&](IPCDevice* device) {
    return PeekChmDiscoverStatusLocked(device, comm_id, error_code, bandwidth, finished);
  });
}
