// IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK: finds, among the routers of the
// cloud account, the one the computer is connected to (its MAC, or up to 3
// below it), attaches it to the onboarding context, reads its wireless
// capability and settings through the cloud, and leaves the Wi-Fi name and
// key of the matching network in the onboarding context. Steps: 11 the
// account's routers page by page, 12 the choice (nothing sent), 13 or 14 the
// capability, 15 the wireless settings. Runs on the task executor thread
// only; the result (payload: the last answering server's address) to appout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudtasks/cloud_task_host.h"
#include "devicemodel/capability_records.h"
#include "tasks/executor_task_bases.h"

class HVWCOMMHLIPC;

enum {
  kRouterStepList = 11,
  kRouterStepChoose = 12,
  kRouterStepSpec = 13,
  kRouterStepNewSpec = 14,
  kRouterStepWireless = 15,
  kRouterPageLimit = 20,
  kRouterEntriesMax = 304,  // routers of one account read at most
  kRouterSsidLen = 33,
  kRouterMacSpan = 3,  // the router's MAC may be up to 3 above the listed one
};

// One router of the account: its MAC as a number and its cloud device id.
struct RouterEntry {
  uint64_t mac = 0;
  std::string cloud_id;
};

// The entry the router MAC belongs to: sorted by MAC, largest first, the first
// whose MAC is the router's or up to 3 below it; -1 when none is.
int32_t ChooseRouterEntry(std::vector<RouterEntry>* entries, uint64_t router_mac);

class IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPFETCHCONNECTEDHVROUTERSETTINGTASK(int32_t* id_out, CloudTaskHost* host);
  // 0, or -1 for a MAC of 0 or a name longer than 32 characters.
  int SetInputs(uint64_t router_mac, const char* ssid);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  HVWCOMMHLIPC* RouterComm();
  void ReadPage();
  void ReadWireless();

  uint64_t router_mac_ = 0;
  char ssid_[kRouterSsidLen] = {};
  int32_t read_index_ = 0;
  int32_t total_ = 0;
  std::vector<RouterEntry> entries_;
  HvWRouterWirelessSpec_s spec_{};
};
