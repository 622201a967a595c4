// The dispatcher of the device request object: chooses the route of a request
// whose values are stored (local, forward through a recorder or wireless bridge,
// cloud passthrough, or the cloud's share relay for a device another account
// shared), wraps it where the route asks for it and queues it.
// A wrapped inner request is turned into JSON text in a buffer of this call
// only, so no request can ever carry another one's text. Takes no lock of its
// own; the engines lock their value stores and queues inside each call.
#include "devicemodel/hvwcommhlipc.h"

#include <cinttypes>
#include <cstring>
#include <string>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kForwardModule[] = "forward";
constexpr char kForwardTemplate[] = "destination channel content";
constexpr char kPassthroughModule[] = "passthrough";
constexpr char kPassthroughTemplate[] = "param timeout";
constexpr char kShareRelayModule[] = "passthroughForShare";
constexpr char kShareRelayTemplate[] = "deviceId requestData shareList ( shareId subDevice )";
constexpr char kShareListGroup[] = "shareList";
// The cloud engine puts "/" in front of a request's path.
constexpr char kPassthroughPath[] = "api/v1/app/vms/%s/devices/%" PRId64;
constexpr size_t kPassthroughPathLen = 256;  // the engine's path field

// The share relay's values under id: the device's cloud id, the inner request
// as JSON and one share-list row per share record, or, without records, the
// object's own share. The first value the cloud schema refuses is returned.
int StoreShareRelayValues(HVWCOMMUNICATION* cloud, int32_t id, const char* device_id, const std::string& request,
                          const IpcSendOptions& options, const char* own_share, const char* own_subdevice) {
  int rc = cloud->SetValueChar(id, device_id, "deviceId", kShareRelayModule);
  if (rc >= 0) rc = cloud->SetValueChar(id, request.c_str(), "requestData", kShareRelayModule);
  const bool listed = options.share_list != nullptr && options.share_count > 0;
  const int32_t rows = listed ? options.share_count : 1;
  for (int32_t i = 0; rc >= 0 && i < rows; ++i) {
    const char* share = listed ? options.share_list[i].share_id : own_share;
    const char* subdevice = listed ? options.share_list[i].sub_device : own_subdevice;
    rc = cloud->SetValueCharInGroupByIndex(id, share, i, "shareId", kShareListGroup, kShareRelayModule);
    if (rc >= 0)
      rc = cloud->SetValueCharInGroupByIndex(id, subdevice, i, "subDevice", kShareListGroup, kShareRelayModule);
  }
  return rc;
}

}  // namespace

int HVWCOMMHLIPC::SendRequest(int32_t kind, const char* tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                              int32_t comm_id, IpcRequestTarget target, const IpcSendOptions& options) {
  if (engine_ == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: no engine, request refused\n");
    return -1;
  }
  // A channel of a recorder (or any bridged peer) is reached through its parent,
  // whichever way the parent itself is reached.
  if ((target.channel >= 0 && target.device_type != 0) || options.bridge != 0)
    return SendForward(kind, tmpl, timeout_ms, module, queue, comm_id, target, options);

  HVWCOMMUNICATION* cloud = GetPassthroughComm();
  int32_t through_cloud = target.route;
  if (through_cloud == -1) through_cloud = cloud != nullptr ? cloud->GetLoginState() : 0;
  if (through_cloud != 0 && cloud == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: cloud route without a cloud engine, request refused\n");
    return -1;
  }
  std::string expanded;
  if (ExpandForRoute(&expanded, module, tmpl, target) != 0) return -1;
  if (through_cloud == 0) return SendLocal(kind, expanded, timeout_ms, module, queue, comm_id, options.nested);
  return SendThroughCloud(cloud, kind, expanded, timeout_ms, module, queue, comm_id, options);
}

int HVWCOMMHLIPC::ExpandForRoute(std::string* out, const char* module, const char* tmpl,
                                 const IpcRequestTarget& target) {
  out->clear();
  if (tmpl == nullptr) return 0;
  if (module != nullptr && module[0] != '\0') return ExpandTemplate(out, module, tmpl, target);
  const char* open = strchr(tmpl, '[');
  if (open == nullptr) {
    *out = tmpl;
    return 0;
  }
  // Without a module the first "[" part names it.
  const char* name = open + 1;
  size_t len = strcspn(name, " \t\r\n[");
  std::string first(name, len);
  *out = "[" + first + " ";
  return ExpandTemplate(out, first.c_str(), name + len, target);
}

int HVWCOMMHLIPC::SendLocal(int32_t kind, const std::string& tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                            int32_t comm_id, CommMethod* nested) {
  int32_t id = engine_->CallNestedMethod(nullptr, nested, kind, tmpl.c_str(), timeout_ms, queue, module,
                                         comm_id >= 0 ? comm_id : -1);
  if (id < 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: request for [%s] not queued\n",
                 module != nullptr ? module : "");
  return id < 0 ? -1 : id;
}

int HVWCOMMHLIPC::SendForward(int32_t kind, const char* tmpl, int32_t timeout_ms, const char* module, msgq* queue,
                              int32_t comm_id, const IpcRequestTarget& target, const IpcSendOptions& options) {
  if (options.nested != nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: a wrapped request cannot be forwarded again\n");
    return -1;
  }
  // The channel's device gets the template as written: its own section names.
  // The inner request's JSON text is this call's own scratch: wraps on several
  // task threads never share one, so none waits for another.
  std::string json_scratch;
  CommMethod* inner =
      engine_->BuildInnerRequest(kind, tmpl, module, timeout_ms, queue, comm_id, nullptr, &json_scratch);
  if (inner == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: forwarded request for [%s] cannot be built\n",
                 module != nullptr ? module : "");
    return -1;
  }
  const int32_t inner_id = HVWCOMMUNICATION::InnerRequestCommId(inner);
  const bool bridge = options.bridge != 0;
  const int32_t outer_id = HVWCOMMUNICATION::NewCommID();
  // A check may answer with a positive rating: only a negative code refuses.
  int rc = engine_->SetValueChar(outer_id, bridge ? "cpe" : "ipc", "destination", kForwardModule);
  if (rc >= 0 && !bridge) rc = engine_->SetValueInt(outer_id, target.channel, "channel", kForwardModule);
  if (rc >= 0) rc = engine_->SetValueChar(outer_id, json_scratch.c_str(), "content", kForwardModule);
  if (rc < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: forward values refused, %d\n", rc);
    HVWCOMMUNICATION::DropInnerRequest(inner);
    return -1;
  }
  // The parent answers for its channel: the wrapper goes to the parent itself,
  // by the parent's route, with the parent's cloud number.
  IpcRequestTarget parent = target;
  parent.channel = -1;
  IpcSendOptions outer = options;
  outer.nested = inner;
  outer.bridge = 0;
  outer.no_share = 0;
  outer.use_parent = 1;
  if (SendRequest(kIpcKindForward, kForwardTemplate, timeout_ms, kForwardModule, queue, outer_id, parent, outer) < 0) {
    HVWCOMMUNICATION::DropInnerRequest(inner);
    return -1;
  }
  return inner_id;
}

int HVWCOMMHLIPC::SendThroughCloud(HVWCOMMUNICATION* cloud, int32_t kind, const std::string& tmpl, int32_t timeout_ms,
                                   const char* module, msgq* queue, int32_t comm_id, const IpcSendOptions& options) {
  // A device another account shared is reached through the cloud's share
  // relay, which checks the share before it passes the request on.
  char own_share[kIpcShareIdLen];
  char own_subdevice[kIpcShareSubDeviceLen];
  Lock();
  str_copy_field(own_share, share_id_);
  str_copy_field(own_subdevice, share_subdevice_);
  Unlock();
  const bool shared =
      options.no_share == 0 && (options.share_count > 0 || (own_share[0] != '\0' && own_subdevice[0] != '\0'));
  const char* cloud_module = shared ? kShareRelayModule : kPassthroughModule;
  // This call's own scratch for the inner request's JSON text (as in SendForward).
  std::string json_scratch;
  CommMethod* inner =
      engine_->BuildInnerRequest(kind, tmpl.c_str(), module, timeout_ms, queue, comm_id, options.nested, &json_scratch);
  if (inner == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: cloud request for [%s] cannot be built\n",
                 module != nullptr ? module : "");
    return -1;
  }
  const int32_t inner_id = HVWCOMMUNICATION::InnerRequestCommId(inner);
  const int32_t cloud_id = HVWCOMMUNICATION::NewCommID();
  int rc = 0;
  if (shared) {
    rc = StoreShareRelayValues(cloud, cloud_id, GetDeviceID(), json_scratch, options, own_share, own_subdevice);
  } else {
    rc = cloud->SetValueChar(cloud_id, json_scratch.c_str(), "param", kPassthroughModule);
    if (rc >= 0) rc = cloud->SetValueInt(cloud_id, kIpcCloudTimeoutMs, "timeout", kPassthroughModule);
  }
  char path[kPassthroughPathLen];
  if (rc >= 0) {
    const int64_t number = options.use_parent != 0 ? GetParentDeviceNumber() : GetDeviceNumber();
    rc = str_format_bounded(path, sizeof path, kPassthroughPath, GetVmsID(), number) == 0 ? 0 : -1;
  }
  if (rc < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: [%s] values refused, %d\n", cloud_module, rc);
    HVWCOMMUNICATION::DropInnerRequest(inner);
    return -1;
  }
  int32_t queued = cloud->CallNestedPathMethod(engine_, inner, shared ? kShareRelayTemplate : kPassthroughTemplate,
                                               path, timeout_ms, queue, cloud_module, cloud_id);
  if (queued < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: cloud request not queued\n");
    HVWCOMMUNICATION::DropInnerRequest(inner);
    return -1;
  }
  if (options.out_comm_id != nullptr) *options.out_comm_id = cloud_id;
  return inner_id;
}
