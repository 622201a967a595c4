// In-memory doubles of the device database and the application-context getters
// for the device-list context tests, and small record builders.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicemodel/device.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/device_list.h"
#include "devicemodel/devicemodel_services.h"
#include "comm/comm_executor.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "util/executor_thread.h"
#include "util/thread_task.h"

namespace dmtest {

inline IPCGroupInfo group_info_make(const char* id, const char* name) {
  IPCGroupInfo g{};
  g.Fill(id, name, 0, 0, 1);
  return g;
}

inline IPCGroupDeviceEntry group_entry_make(const char* id, int32_t channel) {
  IPCGroupDeviceEntry e{};
  e.Set(id, channel);
  return e;
}

// dev.db in memory: group rows per list type and group id (one level each).
class MemorySqlContext : public IPCDeviceStore {
 public:
  int LoadDeviceList(IPCDEVICELIST*) override { return 0; }
  int LoadDeviceCapability(IPCDEVICELIST*) override { return 0; }
  int LoadChannelInfo(IPCDEVICELIST*) override { return 0; }
  int ReleaseCache() override { return 0; }  // rows in memory: no cache of its own
  int WriteDeviceList(IPCDEVICELIST*) override {
    ++device_writes;
    return device_write_result;
  }
  int WriteDeviceCapability(IPCDEVICELIST*) override { return 0; }
  int WriteChannelInfo(IPCDEVICELIST*) override { return 0; }

  int LoadGroupTree(IPCGroupTreeNode* node, int32_t list_type) override {
    std::lock_guard<std::mutex> g(mu_);
    AppendStored(node, list_type, 0);
    return 0;
  }
  int WriteGroupTree(IPCGroupTreeNode* node, int32_t list_type, int) override {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<Row>& rows = rows_[list_type][node->GetGroupInfo()->GroupID];
    rows.clear();
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
      const IPCGroupTreeNode* c = node->GetChild(i);
      Row r{c->IsDevice() != 0, IPCGroupInfo{}, IPCGroupDeviceEntry{}};
      if (c->GetGroupInfo() != nullptr) r.group = *c->GetGroupInfo();
      if (c->GetDeviceEntry() != nullptr) r.row = *c->GetDeviceEntry();
      rows.push_back(r);
    }
    ++group_writes;
    return 0;
  }
  int RenameGroup(IPCGroupTreeNode*, int32_t) override { return 0; }

  // Test set-up: the stored children of a group.
  void StoreGroup(int32_t list_type, const char* parent_id, const char* group_id, const char* name) {
    rows_[list_type][parent_id].push_back(Row{false, group_info_make(group_id, name), IPCGroupDeviceEntry{}});
  }
  void StoreLeaf(int32_t list_type, const char* parent_id, const char* text, int32_t channel) {
    rows_[list_type][parent_id].push_back(Row{true, IPCGroupInfo{}, group_entry_make(text, channel)});
  }
  size_t StoredCount(int32_t list_type, const char* group_id) {
    std::lock_guard<std::mutex> g(mu_);
    return rows_[list_type][group_id].size();
  }

  std::atomic<int> device_writes{0};
  std::atomic<int> group_writes{0};
  int device_write_result = 0;

 private:
  struct Row {
    bool device;
    IPCGroupInfo group;
    IPCGroupDeviceEntry row;
  };
  void AppendStored(IPCGroupTreeNode* node, int32_t list_type, int depth) {
    if (depth > 16) return;
    auto it = rows_[list_type].find(node->GetGroupInfo()->GroupID);
    if (it == rows_[list_type].end()) return;
    for (const Row& r : it->second) {
      IPCGroupTreeNode* c = r.device ? group_leaf_make(r.row.DeviceID, r.row.ChannelID)
                                     : group_node_make(r.group.GroupID, r.group.GroupName);
      if (node->AddChild(c) != 0) {
        delete c;
        continue;
      }
      if (!r.device) AppendStored(c, list_type, depth + 1);
    }
  }
  std::mutex mu_;
  std::map<std::string, std::vector<Row>> rows_[2];
};

// A queued task that works on one device record.
class DeviceTaskDouble : public HVTHREADTASK {
 public:
  explicit DeviceTaskDouble(IPCDevice* d) : device(d) {}
  int Run() override { return 0; }  // stays in its slot until cancelled
  IPCDevice* device;
};

// The application-context getters; the connect result and its stall are set by
// the test. Each connect attempt records the monotonic time.
class ServicesDouble {
 public:
  ServicesDouble() { comm_executor.InitSlots(COMM_EXECUTOR_SLOTS); }
  // What the owner hands the device-list context; the functions read this
  // double's fields when called, so a test may change them later.
  IPCDeviceModelLinks Links() {
    IPCDeviceModelLinks links;
    links.store = [this]() -> IPCDeviceStore* { return &sql; };
    links.task_executor = [this] { return task_executor; };
    links.comm_executor = [this] { return &comm_executor; };
    links.device_schema = []() -> const CommConfig* { return nullptr; };
    links.task_device = [](HVTHREADTASK* task) -> IPCDevice* {
      return task != nullptr ? static_cast<DeviceTaskDouble*>(task)->device : nullptr;
    };
    links.cloud_comm = [](IPCDevice*) -> HVWCOMMHL* { return nullptr; };
    links.connect_added = [this](int32_t* error, const IPCDeviceRef& device, int32_t kind, char* text, int32_t a1,
                                 int32_t a2) { return ConnectAddedDevice(error, device.get(), kind, text, a1, a2); };
    return links;
  }
  int ConnectAddedDevice(int32_t* error, IPCDevice* device, int32_t, char* text, int32_t, int32_t) {
    HVWCOMMHLIPC* comm_at_entry = device != nullptr ? device->GetComm() : nullptr;
    {
      std::unique_lock<std::mutex> g(mu);
      attempt_ms.push_back(plat::monotonic_ms());
      ++entered;
      cv.notify_all();
      cv.wait(g, [this] { return !gate_closed; });
    }
    if (while_connecting) while_connecting();
    // The connect works through the record's request object: nobody may swap it meanwhile.
    if (device != nullptr && device->GetComm() != comm_at_entry) ++comm_swapped;
    if (text != nullptr) text[0] = '\0';
    if (error != nullptr) *error = connect_error;
    return connect_result.load();
  }
  // A closed gate holds every connect until OpenGate; WaitEntered waits (bounded)
  // until n connects have started in all.
  void CloseGate() {
    std::lock_guard<std::mutex> g(mu);
    gate_closed = true;
  }
  void OpenGate() {
    std::lock_guard<std::mutex> g(mu);
    gate_closed = false;
    cv.notify_all();
  }
  bool WaitEntered(int n) {
    std::unique_lock<std::mutex> g(mu);
    return cv.wait_for(g, std::chrono::seconds(30), [&] { return entered >= n; });
  }
  // Waits (bounded) until n connects have started or done() holds.
  template <typename Done>
  bool WaitEnteredOr(int n, Done done) {
    std::unique_lock<std::mutex> g(mu);
    return cv.wait_for(g, std::chrono::seconds(30), [&] { return entered >= n || done(); });
  }
  void Notify() {
    std::lock_guard<std::mutex> g(mu);
    cv.notify_all();
  }
  std::vector<int64_t> Attempts() {
    std::lock_guard<std::mutex> g(mu);
    return attempt_ms;
  }

  // Free engine slots of the comm executor (registers a probe until refused).
  int32_t FreeEngineSlots() {
    int32_t n = 0;
    while (comm_executor.RegisterComm(&probe) >= 0) ++n;
    for (int32_t i = 0; i < n; ++i) comm_executor.UnregisterComm(&probe);
    return n;
  }

  MemorySqlContext sql;
  HVWCOMMEXECUTOR comm_executor;
  HVWCOMMUNICATION probe;
  HVEXECUTORTHREAD* task_executor = nullptr;
  std::atomic<int> connect_result{0};
  int32_t connect_error = 0;
  // Runs in each connect with no lock held: a test overlaps something with it.
  std::function<void()> while_connecting;
  std::atomic<int> comm_swapped{0};
  std::mutex mu;
  std::condition_variable cv;
  bool gate_closed = false;
  int entered = 0;
  std::vector<int64_t> attempt_ms;
};

// A record with an id, cloud id text and state; channels get ids 0..n-1, in use.
inline IPCDevice* make_device(int64_t id, const char* cloud_id, int32_t state, int32_t type = DEVICE_TYPE_CAMERA,
                              int32_t channels = 0) {
  IPCDevice* d = new IPCDevice();
  d->SetDeviceId(id);
  d->SetCloudDeviceId(cloud_id);
  d->SetState(state);
  d->SetType(type);
  for (int32_t c = 0; c < channels; ++c) {
    IPCChannel* ch = new IPCChannel();
    ch->SetChannelId(c);
    ch->SetEnabled(1);
    d->GetChannelList()->add(ch);
  }
  return d;
}

// Gives a record a request object registered with the executor, as CreateComm does.
inline void give_comm(IPCDevice* d, HVWCOMMEXECUTOR* executor) {
  d->SetCommExecutor(executor);
  d->CreateComm(nullptr, 0);
}

}  // namespace dmtest
