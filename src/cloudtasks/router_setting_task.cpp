/*
 * Works as a step machine: SendRequest sends the request of the current step, or settles the
 * choice without sending, and OnResponse reads the reply and names the next step. Listing repeats
 * until entries_ is complete, then the choice attaches one router to the onboarding context, whose
 * comm object carries the capability and wireless requests. The capability kept in spec_ decides
 * which wireless host is asked for and how its reply is judged. SetInputs has to succeed before
 * posting, since the choice and the name check compare against its values.
 */
#include "cloudtasks/router_setting_task.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "cloudapi/cloudapi_records.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/internal/send_refusal.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/onboard_context.h"
#include "devicemodel/wifi_records.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// GetDeviceListByPage is told the length of this list as a literal 2, so a type added here needs
// that count raised too.
constexpr const char* kRouterTypes[] = {"WIRELESSROUTER", "SMARTROUTER"};
constexpr int32_t kRouteCloud = 1;
constexpr int32_t kNoRouterComm = -15;

}  // namespace

// Sorting largest first makes the closest listed MAC win. For a router MAC of 0x105 and entries
// 0x102, 0x104 and 0x108, the last is above it and is passed over, and 0x104 is taken although
// 0x102 is within 3 as well. The index refers to the list as reordered here. Entries with equal
// MACs keep their listed order, so the earlier one is taken.
int32_t ChooseRouterEntry(std::vector<RouterEntry>* entries, uint64_t router_mac) {
  std::stable_sort(entries->begin(), entries->end(),
                   [](const RouterEntry& a, const RouterEntry& b) { return a.mac > b.mac; });
  for (size_t i = 0; i < entries->size(); ++i) {
    const uint64_t mac = (*entries)[i].mac;
    // A MAC of 0 is skipped, though it would lie within 3 of a router MAC such as 2. Testing mac
    // <= router_mac first keeps the unsigned subtraction from wrapping.
    if (mac != 0 && mac <= router_mac && router_mac - mac <= kRouterMacSpan) return static_cast<int32_t>(i);
  }
  return -1;
}

IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

int IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::SetInputs(uint64_t router_mac, const char* ssid) {
  // The tests come before the first assignment, so a refused call leaves earlier inputs as they
  // were.
  if (router_mac == 0 || ssid == nullptr || std::strlen(ssid) >= sizeof ssid_) return -1;
  router_mac_ = router_mac;
  str_copy_field(ssid_, ssid);
  return 0;
}

void IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::OnStart() { SetNextStep(kRouterStepList); }

HVWCOMMHLIPC* IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::RouterComm() {
  IPCONBOARDCONTEXT* onboard = host_->GetOnboardContext();
  return onboard != nullptr ? onboard->GetRouterInfo()->comm : nullptr;
}

int32_t IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::SendRequest(int32_t step) {
  switch (step) {
    case kRouterStepList: {
      HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
      if (cloud == nullptr) return HV_RESULT_FAILED;
      return RefusedAsFailure(
          cloud->GetDeviceListByPage(nullptr, kRouterTypes, 2, read_index_, kRouterPageLimit, host_->ReplyQueue()));
    }
    case kRouterStepChoose: {
      const int32_t at = ChooseRouterEntry(&entries_, router_mac_);
      IPCONBOARDCONTEXT* onboard = host_->GetOnboardContext();
      if (at < 0 || onboard == nullptr) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: no router of the account matches\n");
        result_ = HV_RESULT_NO_DEVICE;
        // Nothing was sent, so no reply will reach OnResponse to name the next step; it has to be
        // set before kCommIdNotSent is returned.
        SetNextStep(-1);
        return kCommIdNotSent;
      }
      // Has to come before the capability step, because RouterComm takes its object from the
      // onboarding context.
      onboard->SetRouterDevice(entries_[static_cast<size_t>(at)].cloud_id.c_str());
      SetNextStep(kRouterStepSpec);
      return kCommIdNotSent;
    }
    case kRouterStepSpec:
    case kRouterStepNewSpec:
    case kRouterStepWireless: {
      HVWCOMMHLIPC* router = RouterComm();
      if (router == nullptr) {
        result_ = kNoRouterComm;
        SetNextStep(-1);
        return kCommIdNotSent;
      }
      const IpcRequestTarget target(kRouteCloud, -1, 0);
      msgq* queue = host_->ReplyQueue();
      if (step == kRouterStepSpec) return RefusedAsFailure(router->GetModuleSpec(queue, target));
      if (step == kRouterStepNewSpec) return RefusedAsFailure(router->GetNewModuleSpec(queue, target));
      // Wireless host 1 is asked for when the router has a 5G mode and wlan_bs is 1; a 5G mode
      // with wlan_bs 0 still asks for host 0.
      const bool five_g = spec_.wireless5g_mode_num > 0 || spec_.wireless5g_4_mode_num > 0;
      return RefusedAsFailure(router->GetWirelessHost(0, five_g && spec_.wlan_bs == 1 ? 1 : 0, queue, target));
    }
    default:
      SetNextStep(-1);
      return kCommIdNotSent;
  }
}

void IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::OnResponse(int32_t step) {
  switch (step) {
    case kRouterStepList:
      FetchCloudIP(DefaultCloudComm(host_), comm_id_);
      if (result_ != 0) {
        SetNextStep(-1);
        return;
      }
      ReadPage();
      return;
    case kRouterStepSpec:
    case kRouterStepNewSpec: {
      HVWCOMMHLIPC* router = RouterComm();
      if (router != nullptr) FetchCloudIP(router, comm_id_);
      const bool fresh = step == kRouterStepSpec;
      if (result_ == 0 && router != nullptr &&
          (fresh ? router->OnGetRouterModuleSpec(comm_id_, &spec_)
                 : router->OnGetRouterNewModuleSpec(comm_id_, &spec_)) == 0) {
        SetNextStep(kRouterStepWireless);
        return;
      }
      // The older capability section is the second try; its failure ends the task.
      if (fresh) {
        // The failed first try must not show in the outcome, so both codes are cleared before the
        // second one.
        result_ = 0;
        error_code_ = 0;
        SetNextStep(kRouterStepNewSpec);
        return;
      }
      // A reply can arrive with result 0 and still be unreadable, which has to count as a failure
      // too.
      if (result_ == 0) result_ = HV_RESULT_FAILED;
      SetNextStep(-1);
      return;
    }
    case kRouterStepWireless:
      ReadWireless();
      SetNextStep(-1);
      return;
    default:
      SetNextStep(-1);
      return;
  }
}

void IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::ReadPage() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  std::unique_ptr<CloudDeviceInfo_s[]> page(new (std::nothrow) CloudDeviceInfo_s[kRouterPageLimit]);
  if (cloud == nullptr || page == nullptr) {
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return;
  }
  int32_t count = 0;
  int32_t current = 0;
  cloud->OnGetDeviceListByPage(comm_id_, page.get(), kRouterPageLimit, &count, &total_, &current);
  // The cap is tested per entry because 304 is not a multiple of 20: fifteen full pages give 300,
  // and the sixteenth adds only 4.
  for (int32_t i = 0; i < count && entries_.size() < kRouterEntriesMax; ++i) {
    entries_.push_back(RouterEntry{static_cast<uint64_t>(page[i].deviceMac), page[i].deviceId});
  }
  // With 45 routers, pages starting at 0, 20 and 40 move read_index_ to 20, 40 and 60; 60 is not
  // below 45, so the choice follows.
  read_index_ = current + kRouterPageLimit;
  // More routers than one account keeps, or a page that brings none, end the
  // reading with what was read rather than asking again.
  const bool more = count > 0 && read_index_ < total_ && entries_.size() < kRouterEntriesMax;
  SetNextStep(more ? kRouterStepList : kRouterStepChoose);
}

void IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::ReadWireless() {
  HVWCOMMHLIPC* router = RouterComm();
  IPCONBOARDCONTEXT* onboard = host_->GetOnboardContext();
  if (router != nullptr) FetchCloudIP(router, comm_id_);
  if (result_ != 0 || router == nullptr || onboard == nullptr) {
    if (result_ == 0) result_ = HV_RESULT_FAILED;
    return;
  }
  // Zeroed first, so fields the reader does not write count as disabled in the tests below.
  HvWRouterWifiSetting_s w{};
  const int read = router->OnGetRouterWifiSetting(comm_id_, &w);
  error_code_ = read;
  if (read != 0) result_ = HV_RESULT_FAILED;
  if (spec_.wlan_bs == 1 && w.bs_enable != 0) {
    // The bs network counts when its name equals ssid_, it is encrypted and wireless is on.
    // Otherwise the context is cleared, so no name or key from an earlier run remains.
    if (std::strcmp(w.bs_ssid, ssid_) == 0 && w.bs_encryption != 0 && w.enable != 0) {
      onboard->SetRouterWifi(ssid_, w.bs_key);
    } else {
      onboard->SetRouterWifi("", "");
      result_ = HV_RESULT_FAILED;
    }
  } else if (w.enable != 0) {
    // An open network is stored with an empty key, whatever w.key holds.
    onboard->SetRouterWifi(w.ssid, w.encryption != 0 ? w.key : "");
  } else {
    onboard->SetRouterWifi("", "");
    result_ = HV_RESULT_FAILED;
  }
  // The keys do not outlive the task's use of them.
  std::memset(&w, 0, sizeof w);
}

void IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: ##### fetch hv-router settings end\n");
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, cloud_ip_);
}
