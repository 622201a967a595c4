/*
 * Runs three single-request exchanges with the VMS back end. In each, SendRequest looks up the VMS
 * request object and sends the stored inputs, and OnResponse reads the reply by comm_id_ and ends
 * the task with SetNextStep(-1). The get and set tasks put the answer into the host's records,
 * while the forward keeps nothing of it. The inputs have to be set before the task is posted.
 */
#include "cloudtasks/network_config_tasks.h"

#include <cstring>
#include <utility>

#include "cloudapi/hvwcommhlvms.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"

namespace {

// The dynamic_cast gives null when the object under kCommVms is of another class, so callers need
// just one null test.
HVWCOMMHLVMS* VmsComm(TaskHost* host) {
  return host != nullptr ? dynamic_cast<HVWCOMMHLVMS*>(host->GetComm(kCommVms)) : nullptr;
}

}  // namespace

int CopyVmsIdField(char (&field)[kVmsIdFieldLen], const char* vms_id) {
  // The field holds 128 bytes with the terminator, so 127 characters is the longest id that
  // passes.
  if (vms_id == nullptr || std::strlen(vms_id) >= kVmsIdFieldLen) return -1;
  str_copy_field(field, vms_id);
  return 0;
}

// ---------------------------------------------------------------- get

IPCAppGetNetworkConfig::IPCAppGetNetworkConfig(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

int32_t IPCAppGetNetworkConfig::SendRequest(int32_t) {
  HVWCOMMHLVMS* vms = VmsComm(host_);
  if (vms == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(vms->GetDiscoverConfig(vms_id_, host_->ReplyQueue()));
}

void IPCAppGetNetworkConfig::OnResponse(int32_t) {
  // The reader runs whatever the result: after a lost reply the record reads
  // as the default range with no segments.
  HVWCOMMHLVMS* vms = VmsComm(host_);
  IPCAppNetworkConfig_s config = host_->GetNetworkConfig();
  // With no VMS object the copied record goes back unchanged and error_code_ carries the failure.
  error_code_ = vms != nullptr ? vms->OnGetDiscoverConfig(comm_id_, &config) : HV_RESULT_FAILED;
  host_->StoreNetworkConfig(config);
  SetNextStep(-1);
}

// ---------------------------------------------------------------- set

IPCAppSetNetworkConfig::IPCAppSetNetworkConfig(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

void IPCAppSetNetworkConfig::SetRanges(uint8_t is_default, const std::vector<int64_t>& starts,
                                       const std::vector<int64_t>& ends) {
  is_default_ = is_default;
  starts_.clear();
  ends_.clear();
  // Starts {1, 5, 9} with ends {3, 7} keep the pairs 1-3 and 5-7, so both stored lists have the
  // same length when they are sent side by side.
  for (size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
    starts_.push_back(starts[i]);
    ends_.push_back(ends[i]);
  }
}

int32_t IPCAppSetNetworkConfig::SendRequest(int32_t) {
  HVWCOMMHLVMS* vms = VmsComm(host_);
  if (vms == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(vms->SetDiscoverConfig(vms_id_, is_default_, starts_, ends_, host_->ReplyQueue()));
}

void IPCAppSetNetworkConfig::OnResponse(int32_t) {
  HVWCOMMHLVMS* vms = VmsComm(host_);
  int32_t state = host_->GetNetworkConfigState();
  // A reply that cannot be read leaves the host's earlier state in place.
  if (vms != nullptr && vms->OnSetDiscoverConfig(comm_id_, &state) == 0) host_->StoreNetworkConfigState(state);
  // The caller reads the back end's own code from the state.
  error_code_ = 0;
  SetNextStep(-1);
}

// ---------------------------------------------------------------- forward

IPCMessageForward::IPCMessageForward(int32_t* id_out, CloudTaskHost* host) : HostedTask(id_out, host, nullptr, -1) {}

void IPCMessageForward::SetMessage(uint8_t open_modal, std::string target, std::string type) {
  open_modal_ = open_modal;
  target_ = std::move(target);
  type_ = std::move(type);
}

int32_t IPCMessageForward::SendRequest(int32_t) {
  HVWCOMMHLVMS* vms = VmsComm(host_);
  if (vms == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(vms->MessageForward(vms_id_, open_modal_, target_, type_, host_->ReplyQueue()));
}

void IPCMessageForward::OnResponse(int32_t) {
  HVWCOMMHLVMS* vms = VmsComm(host_);
  if (vms != nullptr) vms->OnMessageForward(comm_id_);
  error_code_ = 0;
  SetNextStep(-1);
}
