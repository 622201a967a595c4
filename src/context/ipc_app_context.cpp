// Construction, start, stop and mode switch of the context: queues, stash, threads, pinned roots.
#include "context/ipc_app_context.h"

#include "devicemodel/onboard_context.h"

#include <climits>
#include <fstream>
#include <new>
#include <string>

#include "context/internal/cloud_comm_factory.h"
#include "devicemodel/device_list_watch.h"
#include "devicemodel/onboard_context.h"
#include "statistics/hv_data_statistics_service.h"
#include "tasks/ipc_thread_task.h"
#include "devicerequests/schema/device_messages.h"
#include "net/tls_context.h"
#include "platform/app_paths.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kBackgroundPeriodMs = 100;
constexpr int32_t kBackgroundCommPeriodMs = 20;

const char* ModeName(int32_t mode) { return mode == 1 ? "background" : "foreground"; }

struct QueueSpec {
  const char* name;
  int32_t payload;
};

const QueueSpec kQueues[kOutQueueCount] = {
    {"appout", 64},           {"commout", 64},          {"albumout", 512},
    {"internal-appout", 64},  {"internal-commout", 64}, {"internal-albumout", 64},
    {"internal-pushout", 64}, {"alertout", 512},        {"internal-alertout", 64},
    {"downloaderout", 512},
};

// The process-wide TLS context manager as a root registry.
class TlsManagerRegistry : public IPCRootRegistry {
 public:
  int AddDomain(const char* pattern, const char* r1, const char* r2, const char* r3) override {
    return SSLCtxManager::Instance().AddDomain(pattern, r1, r2, r3);
  }
};

// A line read as a standard string-to-int conversion would: leading blanks, a
// sign, digits; anything after them is ignored. False when there is no number.
// The number at the start of a line: blanks, then one optional sign, then
// digits, through the checked parser. 1 a number (what follows it is not
// read), 0 none, -1 a number too big for a version code.
int LeadingInt(const std::string& line, int64_t* out) {
  size_t i = line.find_first_not_of(" \t\r\n\v\f");
  if (i == std::string::npos) return 0;
  const bool plus = line[i] == '+';
  if (plus) ++i;  // a '-' stays: the parser reads it
  if (i >= line.size()) return 0;
  const bool digit = line[i] >= '0' && line[i] <= '9';
  if (!digit && (plus || line[i] != '-')) return 0;  // one sign at most
  // Twice the number must still be a 32-bit version code.
  const int rc = num_parse_i64_prefix(line.c_str() + i, INT32_MIN / 2, INT32_MAX / 2, out, nullptr);
  if (rc == NUM_PARSE_OK) return 1;
  return rc == NUM_PARSE_RANGE ? -1 : 0;
}

}  // namespace

IPCAppContext::IPCAppContext() {
  str_copy_field(client_.os_name, "Windows");
  str_copy_field(client_.platform, "WIN");
  str_copy_field(client_.app_id, "Halvern_Omnel_Win_Manager");
  own_comm_factory_ = std::make_unique<IPCCloudCommFactory>();
  comm_factory_ = own_comm_factory_.get();
  // Tasks report their events and phases to the process's usage statistics.
  statistics_ = HvDataStatisticsService::Instance();
  device_list_ = new (std::nothrow) IPCDeviceListContext();
  if (device_list_ != nullptr) device_list_->SetLinks(DeviceModelLinks());
  sem_create_mutex(&task_info_lock_);
  sem_create_mutex(&token_lock_);
  sem_create_mutex(&cloud_data_lock_);
  sem_create_mutex(&download_name_lock_);
  sem_create_mutex(&records_lock_);
  sem_create_mutex(&dev_schema_lock_);
  sem_create_mutex(&sharing_lock_);
  error_texts_.deviceSchema = IPCErrorTextFromSchema([this] { return GetDevCommConfig(); });
  // The request objects come and go with SetupComm and CleanupComm, and a
  // language switch reloads the schemas they read: each source looks its
  // object up at the moment of the lookup, so it never holds a stale one.
  error_texts_.cloud = IPCErrorTextFromComm([this] { return comms_[kCommCloud]; });
  error_texts_.findPasswordSchema = IPCErrorTextFromComm([this] { return comms_[kCommFindPwd]; });
  error_texts_.messageAlarm = IPCErrorTextFromComm([this] { return comms_[kCommMsgAlarm]; });
  error_texts_.order = IPCErrorTextFromComm([this] { return comms_[kCommOrder]; });
  if (SetupQueueContext() == 0) {
    stash_.Init(kStashRecords, kStashTextMax);
    executor_.SetContext(this);
    executor_.Init(kExecutorSlots, 1, 1);
    executor_.Start();
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupEventFlinger ********\n");
    flinger_.SetQueueRegistry(&registry_);
    executor_.AddHandler(&flinger_);
    flinger_.Start();
    handler_.SetContext(this);
    handler_.InitQueue(kHandlerQueueEntries);
    executor_.AddHandler(&handler_);
    handler_.Start();
  }
  not_started_.store(1);
  // The version file ships in the program folder; the working folder is
  // wherever the user started the program from (kept as the fallback).
  char exe[4096];
  std::string folder;
  if (plat::app_self_exe(exe, sizeof(exe)) == 0) {
    folder = exe;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  }
  if (folder.empty() || ReadGlobalConfig(folder.c_str()) != 0) ReadGlobalConfig(".");
}

IPCAppContext::~IPCAppContext() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: App exiting\n");
  device_left_lists_unwatch(&HVHANDLERTHREAD::RequestTickOf, &handler_);
  executor_.RemoveHandler(&handler_);
  handler_.Stop();
  handler_.Join();
  // A context deleted without the stop task still closes its stores; tasks in
  // the executor's slots go before the queues they report to.
  if (IsStarted()) Stop();
  executor_.Stop();
  executor_.Join();
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupEventFlinger ########\n");
  executor_.RemoveHandler(&flinger_);
  flinger_.Stop();
  flinger_.Join();
  sem_close(&task_info_lock_);
  sem_close(&token_lock_);
  sem_close(&cloud_data_lock_);
  sem_close(&download_name_lock_);
  sem_close(&records_lock_);
  CleanupSubContexts();
  CleanupFileCacheContext();
  CleanupSharingContexts();
  CleanupQueueContext();
  CleanupDeviceListContext();
  // After the device list: its device objects check their values against it.
  CleanupDevCommConfig();
  sem_close(&dev_schema_lock_);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: App context destroyed\n");
}

int IPCAppContext::SetupQueueContext() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupQueueContext ********\n");
  queues_ = new (std::nothrow) msgq[kOutQueueCount]();
  if (queues_ == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to create out queues\n");
    return -1;
  }
  for (int i = 0; i < kOutQueueCount; ++i) {
    if (msgq_init(1, 1, kOutQueueRecords, kQueues[i].payload, &queues_[i]) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to init %s queue\n", kQueues[i].name);
      continue;
    }
    msgq_registry_put(&queues_[i], i, &registry_);
    // Tasks wait for their replies in these queues and the event flinger for
    // its messages: a post starts the executor's next tick at once.
    msgq_set_post_hook(&HVEXECUTORTHREAD::NotifyPosted, &executor_, &queues_[i]);
  }
  return 0;
}

void IPCAppContext::CleanupDeviceListContext() {
  if (device_list_ == nullptr) return;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupDeviceListContext ########\n");
  delete device_list_;
  device_list_ = nullptr;
}

void IPCAppContext::CleanupDevCommConfig() {
  CommConfig* schema = dev_schema_.exchange(nullptr);
  if (schema == nullptr) return;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupDevCommConfig ########\n");
  delete schema;
}

void IPCAppContext::CleanupQueueContext() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupQueueContext ########\n");
  for (int i = 0; i < MSGQ_REGISTRY_SLOTS; ++i) {
    msgq* q = registry_.queues[i];
    if (q != nullptr) msgq_destroy(q);
    registry_.queues[i] = nullptr;
  }
  delete[] queues_;
  queues_ = nullptr;
}

void IPCAppContext::SetDeploymentSettings(const DeploymentSettings& settings) {
  settings_ = settings;
  settings_given_ = true;
  TlsManagerRegistry tls;
  RegisterPinnedRoots(&tls, settings_);
  ApplyClientSettings();
}

int IPCAppContext::RegisterPinnedRoots(IPCRootRegistry* registry, const DeploymentSettings& settings) {
  if (registry == nullptr) return 0;
  int registered = 0;
  for (int n = 1; n <= deployment_keys::kMaxPins; ++n) {
    const std::string& pattern = settings.Get(deployment_keys::PinPattern(n));
    if (pattern.empty() || pattern == "*") continue;
    // Up to three root files, comma-separated, each relative to its settings file.
    std::string roots[3];
    std::string list = settings.Get(deployment_keys::PinRoots(n));
    int count = 0;
    size_t pos = 0;
    while (count < 3 && pos <= list.size()) {
      size_t comma = list.find(',', pos);
      std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      size_t b = item.find_first_not_of(" \t");
      size_t e = item.find_last_not_of(" \t");
      item = b == std::string::npos ? std::string() : item.substr(b, e - b + 1);
      if (!item.empty()) {
        std::string path = settings.ResolveAgainst(deployment_keys::PinRoots(n), item);
        if (DeploymentSettings::ReadWholeFile(path, &roots[count]) != 0 || roots[count].empty()) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: root file of pattern %s cannot be read\n",
                       pattern.c_str());
        } else {
          ++count;
        }
      }
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
    if (count == 0) {
      // A listed pattern without a readable root is not registered: it would
      // otherwise be taken for a device host.
      continue;
    }
    if (registry->AddDomain(pattern.c_str(), roots[0].c_str(), count > 1 ? roots[1].c_str() : nullptr,
                            count > 2 ? roots[2].c_str() : nullptr) == 0) {
      ++registered;
    }
  }
  // Every other host: the system trust store with host-name checks.
  registry->AddDomain("*", "", nullptr, nullptr);
  return registered;
}

int IPCAppContext::ReadGlobalConfig(const char* dir) {
  global_config_ = 0;
  std::string path = std::string(dir != nullptr ? dir : ".") + "/globalConfig/globalConfig.txt";
  std::ifstream in(path);
  if (!in) return -1;
  std::string line;
  int64_t last = 0;
  bool any = false;
  while (std::getline(in, line)) {
    int64_t v = 0;
    const int found = LeadingInt(line, &v);
    if (found < 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "IPCAppContext:: version code out of range in globalConfig.txt, line skipped\n");
    } else if (found > 0) {
      last = v;
      any = true;
    }
  }
  if (!any) return -1;
  global_config_ = static_cast<int32_t>(last * 2);
  return 0;
}

int IPCAppContext::GetStashedMessage(char* text, size_t text_size, int32_t* code, uint32_t* value, int32_t stash_id) {
  return stash_.GetMessage(code, value, text, text_size, stash_id);
}

int IPCAppContext::GetCloudUserName(char* out, size_t cap) {
  if (out != nullptr && cap > 0) out[0] = '\0';
  HVWCOMMHL* cloud = comms_[kCommCloud];
  return cloud != nullptr ? cloud->GetUserName(out, cap) : 0;
}

void IPCAppContext::ClearCloudUserName() {
  if (comms_[kCommCloud] != nullptr) comms_[kCommCloud]->SetUserName("");
}

// Tasks keep a device key, not a record pointer, so no slot pins a record.
IPCDeviceModelLinks IPCAppContext::DeviceModelLinks() {
  IPCDeviceModelLinks links;
  links.store = [this] { return GetIPCSqlContext(); };
  links.task_executor = [this]() -> HVEXECUTORTHREAD* { return GetTaskExecutor(); };
  links.comm_executor = [this] { return GetCommExecutor(); };
  links.device_schema = [this] { return GetDevCommConfig(); };
  links.task_device = [this](HVTHREADTASK* task) { return GetTaskDevice(task); };
  links.cloud_comm = [this](IPCDevice* device) { return GetCloudCommByDevice(device); };
  links.connect_added = [this](int32_t* error, const IPCDeviceRef& device, int32_t list_kind, char* text, int32_t arg1,
                               int32_t arg2) { return ConnectAddedDevice(error, device, list_kind, text, arg1, arg2); };
  return links;
}

IPCDevice* IPCAppContext::GetTaskDevice(HVTHREADTASK*) { return nullptr; }

IPCDeviceStore* IPCAppContext::GetIPCSqlContext() { return device_db_; }

int IPCAppContext::GetPresetFolder(char* out, size_t cap) {
  const char* data = TakenDataFolder("the preset folder");
  if (data == nullptr) return -1;
  return str_format_bounded(out, cap, "%s/preset/", data) == 0 ? 0 : -1;
}

int IPCAppContext::GetErrorText(int32_t code, char* text, size_t cap, int32_t* level) {
  return IPCUtils::LookupErrorText(error_texts_, code, text, cap, level);
}

int IPCAppContext::GetResultMessage(char* out, int32_t result, int32_t error_code, int32_t ok_id, int32_t fail_id,
                                    int32_t timeout_id, int32_t order_table) {
  if (out == nullptr) return 0;
  IPCErrorTextFn explain;
  if (order_table == 1) {
    explain = error_texts_.order;
  } else {
    explain = [this](int32_t code, char* text, size_t cap, int32_t* level) {
      return GetErrorText(code, text, cap, level);
    };
  }
  return IPCUtils::FormatResultMessage(out, kResultTextLen, result, error_code, ok_id, fail_id, timeout_id, explain);
}

int IPCAppContext::Start(int32_t mode) {
  if (IsStarted()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: App context already started, change mode to %s\n",
                 ModeName(mode));
    return ChangeAppContextMode(mode);
  }
  // Before the data folder's settings are read or anything is made in it.
  int r = TakeDataFolder();
  if (r != 0) return r;
  LoadDeploymentSettings();
  r = SetupDevCommConfig();
  if (r != 0) return r;
  // Each step that fails closes what the steps before it opened.
  r = SetupIPCSqlContext();
  if (r != 0) return r;
  r = SetupComm();
  if (r != 0) {
    CleanupComm();
    CleanupIPCSqlContext();
    return r;
  }
  r = SetupAppConfig();
  if (r != 0) {
    CleanupAppConfig();
    CleanupComm();
    CleanupIPCSqlContext();
    return r;
  }
  r = SetupDownloadCenter();
  if (r != 0) {
    CleanupDownloadCenter();
    CleanupAppConfig();
    CleanupComm();
    CleanupIPCSqlContext();
    return r;
  }
  SetupVmsStores();
  mode_.store(mode);
  not_started_.store(0, std::memory_order_release);
  // Without it the sessions of listed devices lapse while nothing is asked of them.
  if (SetupKeepDevAliveTask() != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: keep-alive task not added\n");
  return 0;
}

std::string IPCAppContext::GetStartRefusal() const {
  SemGuard guard(&records_lock_);
  return start_refusal_;
}

std::string IPCAppContext::GetStartRefusedStore() const {
  SemGuard guard(&records_lock_);
  return start_refused_store_;
}

int IPCAppContext::Stop() {
  if (!IsStarted()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: App context already stopped\n");
    return 0;
  }
  // Stop runs on the handler thread: it only asks that thread to stop; the
  // destructor joins it.
  executor_.RemoveHandler(&handler_);
  handler_.Stop();
  CleanupKeepDevAliveTask();
  StopLogService();
  executor_.Stop();
  executor_.Join();
  CleanupCloudServiceContext();
  CleanupVmsStores();
  // Device request objects send through the cloud engines (passthrough): they
  // go before those engines do.
  if (device_list_ != nullptr) {
    device_list_->Lock();
    IPCDEVICELIST* devices = device_list_->GetDeviceList();
    for (int32_t i = 0; i < devices->count(); ++i) {
      if (devices->get(i) != nullptr) devices->get(i)->DestroyComm();
    }
    device_list_->Unlock();
  }
  {
    // The account router's request object is built on the cloud engine too.
    SemGuard guard(&sharing_lock_);
    if (onboard_ != nullptr) onboard_->DropRouterComm();
  }
  CleanupComm();
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupDownloadCenterContext ########\n");
  CleanupDownloadCenter();
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupAppConfig ########\n");
  if (CleanupAppConfig() != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to DeInit app config\n");
    return -1;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupIPCSqlContext ########\n");
  if (CleanupIPCSqlContext() != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to DeInit IPCSqlite!\n");
    return -1;
  }
  not_started_.store(1, std::memory_order_release);
  return 0;
}

void IPCAppContext::SetThreadPeriods(int32_t ms, int32_t comm_ms) {
  flinger_.SetPeriod(ms);
  executor_.SetPeriod(ms);
  handler_.SetPeriod(ms);
  comm_executor_.SetPeriod(comm_ms);
}

int IPCAppContext::ChangeAppContextMode(int32_t mode) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: ChangeAppContextMode : %s mode\n",
               mode == 1 ? "backgroud" : "foreground");
  if (mode == mode_.load()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: App context already changed to %s mode\n", ModeName(mode));
    return 0;
  }
  if (mode == 1) {
    // The tasks in flight go on after the restart: dropped here they would
    // never report to whoever waits for them.
    executor_.StopKeepingTasks();
    executor_.Join();
    executor_.Start();
    executor_restarts_.fetch_add(1);
    SetThreadPeriods(kBackgroundPeriodMs, kBackgroundCommPeriodMs);
  } else {
    SetThreadPeriods(1, 1);
  }
  mode_.store(mode);
  return 0;
}
