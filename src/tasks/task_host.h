// TaskHost: what a task asks of the object that runs it, and nothing more: the
// result queues and posting, the device list (its lock and lookups), the
// device database, result texts, the request objects, the login and token
// hooks and usage statistics. The application context implements it; a task
// includes this header, never the context's. A family of tasks that needs more
// declares its own host beside its tasks (cloudtasks/cloud_task_host.h), deriving
// virtually from this one, and the context implements that too.
// Calls come from the thread that runs the task; each call is safe there (the
// implementation locks what it shares). The host outlives every task it runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tasks/message_text_ids.h"
#include "tasks/service_urls.h"
#include "tasks/task_info.h"
#include "util/msgq.h"

class HVERRORMESSAGESTASH;
class HVTHREADTASK;
class HVWCOMMHL;
class IPCDevice;
class IPCDeviceListContext;
class IPCONBOARDCONTEXT;
class IPCSqlContext;
class IPCStatisticsService;
struct IPCDeviceKey;

class TaskHost {
 public:
  virtual ~TaskHost() = default;

  // ---- result queues and posting
  // internal 0: appout (the shell's), 1: internal-appout (a waiting task's).
  virtual msgq* GetAppOutQueue(int internal) = 0;
  // internal 0: commout, 1: internal-commout (where tasks' requests reply).
  virtual msgq* GetCommOutQueue(int internal) = 0;
  // The queue a task's own requests reply on (internal-commout).
  msgq* ReplyQueue() { return GetCommOutQueue(1); }
  // to_executor 1: the task executor; 0: the handler thread. 0, -3 no room,
  // -1 other failure; on failure the task has been deleted.
  virtual int PostTask(HVTHREADTASK* task, int to_executor) = 0;
  // sync 1: runs the broadcast on the calling thread. 0 or -1.
  virtual int BroadcastMessage(int32_t type, int32_t value, int sync, int64_t value64) = 0;
  // Updates, appends or (finished entry) removes the task-info entry of the
  // same task and device, under the list's own lock. 0.
  virtual int UpdateTaskInfo(const TASKINFO* entry) = 0;

  // ---- the device list and the device database
  // Null before the start. Lock it before a lookup; a record found is valid
  // only until the unlock.
  virtual IPCDeviceListContext* GetDeviceListContext() = 0;
  // The device being onboarded, or null (the caller holds the device-list lock).
  virtual IPCDevice* GetOnboardDevice() = 0;
  // The onboarding context (made on first use; null on short memory). Its
  // device and request object are used only under the device-list lock.
  virtual IPCONBOARDCONTEXT* GetOnboardContext() = 0;
  // dev.db from the start's set-up to the stop; null otherwise.
  virtual IPCSqlContext* GetDeviceDatabase() = 0;

  // ---- result texts
  // The localized text (512 bytes) for a result with the three text ids;
  // order_table 1 explains a server code by the order table. 0.
  virtual int GetResultMessage(char* out, int32_t result, int32_t error_code, int32_t ok_id, int32_t fail_id,
                               int32_t timeout_id, int32_t order_table) = 0;
  // Where result messages keep their texts (the message's value is the stash id).
  virtual HVERRORMESSAGESTASH* GetErrorMessageStash() = 0;
  // Called for every server-code result: 1 when the code says the session's
  // token expired (and the host broadcast it), else 0.
  virtual int CheckTokenExpired(int32_t error_code) = 0;

  // ---- request objects
  // Null while the kind is absent (its requests then fail as unreachable).
  virtual HVWCOMMHL* GetComm(IPCCommKind kind) const = 0;
  // The cloud request object of the device's region; the default one for null.
  virtual HVWCOMMHL* GetCloudCommByDevice(IPCDevice* device) = 0;

  // ---- login and token hooks
  // Posts a device login for the key (result to internal-appout when
  // to_internal). 0 with the login's task id in *id_out, or a failure code.
  virtual int DeviceLogin(int32_t* id_out, const IPCDeviceKey& key, const char* user, const char* password,
                          int to_internal, int keep_session_reset) = 0;
  // The reconnect a rebooted device waits for: a login of the listed device
  // with its own account (result to internal-appout), its task id written into
  // *request_slot. 0, or a failure code (-6 for an unknown device; no task).
  virtual int ReturnZeroHook(int32_t* request_slot, const IPCDeviceKey& key) = 0;
  // Posts a login of the device being onboarded (list kind 1), as DeviceLogin.
  // -1 (nothing posted) without an onboarding device or for an over-long text.
  virtual int OnboardDeviceLogin(int32_t* id_out, const char* user, const char* password, int to_internal,
                                 int session_reset) = 0;
  // The deployment's default onboarding password into out; -1 (out emptied)
  // when the deployment gives none. A secret: never logged.
  virtual int GetOnboardDefaultPassword(char* out, size_t cap) = 0;
  // Posts the add of a device to the cloud list by its QR code to the handler
  // thread (result to internal-appout when to_internal). 0 with the add's task
  // id in *id_out, or a failure code (no task then).
  virtual int AddDeviceByQRCode(int32_t* id_out, const char* qr_code, const char* user, const char* password,
                                const char* ip, int32_t bind_retry, int32_t event_id, int32_t to_internal) = 0;
  // Asks for the device's video port (keeps its session open). 0 or a failure code.
  virtual int GetDeviceVideoPort(int32_t* id_out, const IPCDeviceKey& key, const void* extra, int32_t count) = 0;
  // Business token request, reply to reply_queue: the comm id, or 0x80000000.
  virtual int32_t SendBizTokenRequest(msgq* reply_queue) = 0;
  // Reads the token reply of comm_id and installs it. 0 or -1.
  virtual int ApplyBizTokenReply(int32_t comm_id) = 0;
  // Fetches and installs a fresh business token synchronously. 0 or a result code.
  virtual int RefreshBizToken() = 0;
  // Hands a fresh session token to the service request objects. 0.
  virtual int SetServiceToken(const char* token) = 0;

  // ---- usage statistics
  // Null: nothing is recorded.
  virtual IPCStatisticsService* GetStatisticsService() const = 0;
  // The signed-in cloud user ("" while there is none); 0.
  virtual int GetCloudUserName(char* out, size_t cap) = 0;

  // ---- folders
  // The data folder as the host's start took it, every link on its way
  // followed once (512 characters at most): the base of every file below it.
  // "" before a start took it and after a start refused it.
  virtual const char* GetDataPath() const = 0;
};
