// The cloud-access launch of a VMS: start it, poll its status every 5000 ms
// for at most 180000 ms of local wall-clock time, then read the VMS list
// through the launched VMS's forward path. The VMS request object is pointed
// at the VMS cloud address the status names only when the deployment
// lists that host ("vms.cloud_hosts"), since the session's token goes with it;
// it is pointed back unless exactly one VMS answered.
#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/vms_stores.h"
#include "cloudtasks/vms_tasks.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// ReadStatusReply maps these: 1 polls again, 2 goes on to the VMS list, 3 ends the launch with the
// server's code.
constexpr int32_t kStatusPending = 1;
constexpr int32_t kStatusRunning = 2;
constexpr int32_t kStatusFailed = 3;

// Folds only the ASCII letters A to Z, so the outcome does not depend on the process locale.
// Strings of different length are unequal at once, which also keeps b[i] within range.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Splits an address into host and port. For example, "host-1:8443/x" gives host-1 and 8443, while
// "host-1" takes default_port. A scheme other than https is refused. The port is assigned before
// the host has been checked, so the two fields count only when 0 is returned.
int VmsCloudAddress::Parse(const std::string& url, int32_t default_port) {
  std::string rest = url;
  const size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    if (!EqualNoCase(rest.substr(0, scheme), "https")) return -1;
    rest = rest.substr(scheme + 3);
  }
  // Drops the path. Without a slash, find returns npos and substr keeps the whole text.
  rest = rest.substr(0, rest.find('/'));
  port = default_port;
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    const std::string digits = rest.substr(colon + 1);
    int32_t p = 0;
    if (num_parse_i32_text(digits.c_str(), 1, 65535, &p) != 0) return -1;
    port = p;
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) return -1;
  // Only letters, digits, dots and hyphens may form a host, so user names, queries, escapes and
  // bracketed IPv6 forms are refused before the text can be compared with the list.
  for (char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return -1;
  }
  host = rest;
  return 0;
}

// Entries are separated by commas or spaces. "a, b" yields an empty entry between the two
// separators, which is skipped. An empty list allows no host, and a lone "*" matches nothing.
bool VmsCloudAddress::Allowed(const std::string& patterns) const {
  size_t at = 0;
  while (at < patterns.size()) {
    const size_t end = patterns.find_first_of(", ", at);
    const std::string p = patterns.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? patterns.size() : end + 1;
    if (p.size() > 2 && p[0] == '*' && p[1] == '.') {
      // The dot stays in the tail and the host must be longer than it: "*.b.c" gives ".b.c", which
      // accepts "a.b.c" but neither "b.c" nor "xb.c".
      const std::string tail = p.substr(1);
      if (host.size() > tail.size() && EqualNoCase(host.substr(host.size() - tail.size()), tail)) return true;
    } else if (!p.empty() && p != "*" && EqualNoCase(p, host)) {
      return true;
    }
  }
  return false;
}

IPCAppVmsStartLaunchTask::IPCAppVmsStartLaunchTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVmsTask(id_out, host) {
  // Its own 180000 ms limit and the engine's per-request time-outs bound it.
  EnableTaskTimeout(0);
}

void IPCAppVmsStartLaunchTask::OnStart() { SetNextStep(kStepLaunch); }

int32_t IPCAppVmsStartLaunchTask::SendRequest(int32_t step) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  switch (step) {
    case kStepLaunch:
      return Sent(cloud->StartLaunch(vms_id_, host_->ReplyQueue()));
    case kStepStatus:
      return SendStatusPoll();
    case kStepList:
      return SendListRequest();
    default:
      SetNextStep(-1);
      return kCommIdNotSent;
  }
}

// The first call only notes the time and sends nothing, so the first status request waits for a
// full interval. With a start at 0 and an interval of 5000, a call at 5000 still returns and one
// at 5001 sends. Returning without a change of step leaves the task in the status step.
int32_t IPCAppVmsStartLaunchTask::SendStatusPoll() {
  const int64_t now = time_local_ms();
  if (launch_start_ms_.load() == 0) {
    last_poll_ms_ = now;
    launch_start_ms_.store(now);
    return kCommIdNotSent;
  }
  // The limit is tested before the interval, so the launch can end between two polls as well.
  if (now - launch_start_ms_.load() > kVmsLaunchLimitMs) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: launch of %s not ready after %d ms\n", vms_id_,
                 kVmsLaunchLimitMs);
    result_ = HV_RESULT_SERVER_CODE;
    error_code_ = kVmsLaunchTimeoutCode;
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  if (now - last_poll_ms_ <= kVmsLaunchPollMs) return kCommIdNotSent;
  last_poll_ms_ = now;
  return Sent(Cloud()->GetLaunchStatus(vms_id_, host_->ReplyQueue()));
}

int32_t IPCAppVmsStartLaunchTask::SendListRequest() {
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (!vms_cloud_url_.empty()) {
    VmsCloudAddress address;
    // Parse has to come first, as it fills the host that Allowed compares; the short circuit keeps
    // Allowed from seeing a host that was not parsed. The cloud object's present port is the
    // default.
    if (address.Parse(vms_cloud_url_, cloud->GetPort()) != 0 ||
        !address.Allowed(host_->GetDeploymentValue("vms.cloud_hosts"))) {
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "IPCAppExecutorVMS:: VMS cloud address %s is not a listed VMS cloud host; not used\n",
                   vms_cloud_url_.c_str());
      result_ = HV_RESULT_FAILED;
      SetNextStep(-1);
      return kCommIdNotSent;
    }
    // The present host and port are saved before SetIPDomain replaces them. With an empty address
    // this block is skipped, and the list is requested through the host already set.
    saved_host_ = cloud->GetServerHost();
    saved_port_ = cloud->GetPort();
    host_saved_ = true;
    // Extra client text "" as the context gives every cloud object.
    cloud->SetIPDomain(address.host.c_str(), address.port, "");
  }
  char prefix[kVmsForwardPathMax + 1] = {};
  if (str_format_bounded(prefix, sizeof prefix, "/api/v1/vms/cloud-access/%s/forward", vms_id_) != 0) {
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  return Sent(cloud->GetUserVmsList(prefix, host_->ReplyQueue()));
}

void IPCAppVmsStartLaunchTask::OnResponse(int32_t step) {
  if (result_ != 0 || Cloud() == nullptr) {
    // Only the list step points the cloud object elsewhere, so only a failure there needs the old
    // host back.
    if (step == kStepList) RestoreHost();
    SetNextStep(-1);
    return;
  }
  switch (step) {
    case kStepLaunch:
      ReadLaunchReply();
      break;
    case kStepStatus:
      ReadStatusReply();
      break;
    case kStepList:
      ReadListReply();
      break;
    default:
      SetNextStep(-1);
      break;
  }
}

// There are two kinds of failure: rc says the reply could not be read and becomes the result
// itself, whereas a nonzero code in a readable reply becomes HV_RESULT_SERVER_CODE.
void IPCAppVmsStartLaunchTask::ReadLaunchReply() {
  int32_t code = 0;
  const int rc = Cloud()->OnStartLaunch(comm_id_, &code);
  if (rc != 0) {
    result_ = rc;
    error_code_ = code;
    SetNextStep(-1);
  } else if (code != 0) {
    result_ = HV_RESULT_SERVER_CODE;
    error_code_ = code;
    SetNextStep(-1);
  } else {
    SetNextStep(kStepStatus);
  }
}

void IPCAppVmsStartLaunchTask::ReadStatusReply() {
  int32_t status = 0;
  int32_t code = 0;
  std::string url;
  const int rc = Cloud()->OnGetLaunchStatus(comm_id_, &status, &code, &url);
  // Counts each reply handed to the reader, including unreadable ones.
  status_replies_.fetch_add(1);
  if (rc != 0) {
    result_ = rc;
    error_code_ = code;
    SetNextStep(-1);
    return;
  }
  // Kept before the step changes, because SendListRequest takes the target host from it and
  // ReadListReply stores it with the VMS.
  if (status == kStatusRunning || status == kStatusFailed) vms_cloud_url_ = url.substr(0, kVmsLaunchUrlMax);
  if (status == kStatusPending) {
    // Stays in the same step; SendStatusPoll spaces the requests.
    SetNextStep(kStepStatus);
  } else if (status == kStatusRunning) {
    SetNextStep(kStepList);
  } else {
    if (status == kStatusFailed) {
      result_ = HV_RESULT_SERVER_CODE;
      error_code_ = code;
    }
    SetNextStep(-1);
  }
}

void IPCAppVmsStartLaunchTask::ReadListReply() {
  const StepEnd end(this);
  HvArrayList<HvWEnterprises_s> read;
  Cloud()->OnGetUserVmsList(comm_id_, &read);
  VmsStores* stores = Stores();
  // The number of records decides, not the reader's return code: none, or more than one, brings
  // the old host back. With exactly one, the cloud object stays on the VMS host and the record
  // becomes the current enterprise.
  if (read.count() != 1 || stores == nullptr) {
    RestoreHost();
    return;
  }
  stores->enterprises->SetCurrentEnterprise(*read.get(0), vms_cloud_url_.c_str());
}

// May be called more than once: host_saved_ is cleared after the first restore, and without a
// saved host nothing happens.
void IPCAppVmsStartLaunchTask::RestoreHost() {
  if (!host_saved_ || Cloud() == nullptr) return;
  Cloud()->SetIPDomain(saved_host_.c_str(), saved_port_, "");
  host_saved_ = false;
}
