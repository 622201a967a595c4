/*
 * Asks the VMS cloud for account data, one request per task, and keeps the answers in the host's
 * shared stores. A send step gets its request object from SendingCloud, which has already ended
 * the task when it returns null, and passes the comm id back through Sent. The response step looks
 * up the same kind of object again and reads the reply by that comm id. StepEnd is declared first
 * in those handlers, so it is destroyed last: the store's guard is released before the task ends.
 */
#include "cloudtasks/vms_tasks.h"

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/send_refusal.h"
#include "cloudtasks/vms_stores.h"
#include "stores/vms_store_guard.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// The cloud's own code for a request made without a session.
constexpr int32_t kCloudNotLoggedIn = -20001;
// The software kinds the latest-version request knows ("PLUGIN", "PC_CLIENT").
constexpr int32_t kSoftwarePlugin = 0;
constexpr int32_t kSoftwarePcClient = 1;

}  // namespace

IPCAppVmsTask::IPCAppVmsTask(int32_t* id_out, CloudTaskHost* host) : HostedTask(id_out, host, nullptr, -1) {}

void IPCAppVmsTask::SetVmsId(const char* vms_id) { str_copy_field(vms_id_, vms_id != nullptr ? vms_id : ""); }

// Null covers three cases: no host, no object of that kind, and an object that is not of the VMS
// cloud class.
HVWCOMMHLCLOUD* IPCAppVmsTask::Cloud(IPCCommKind kind) const {
  return host_ != nullptr ? dynamic_cast<HVWCOMMHLCLOUD*>(host_->GetComm(kind)) : nullptr;
}

// Two objects can be involved: the one of the given kind sends, but the login state is read from
// the default one. For the default kind they are the same object.
HVWCOMMHLCLOUD* IPCAppVmsTask::SendingCloud(IPCCommKind kind) {
  HVWCOMMHLCLOUD* cloud = Cloud(kind);
  HVWCOMMHLCLOUD* session = Cloud();
  if (cloud == nullptr || session == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: no cloud request object, nothing sent\n");
    result_ = HV_RESULT_FAILED;
  } else if (session->GetLoginState() != 1) {
    // Without a session the cloud would only refuse the request.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: the cloud account is not logged in, nothing sent\n");
    // A missing session is reported as a server code with -20001, unlike the plain failure above,
    // so the two cases stay distinguishable.
    result_ = HV_RESULT_SERVER_CODE;
    error_code_ = kCloudNotLoggedIn;
  } else {
    return cloud;
  }
  // Both refusals end here, so a caller that gets null only has to return kCommIdNotSent.
  SetNextStep(-1);
  return nullptr;
}

VmsStores* IPCAppVmsTask::Stores() const { return host_ != nullptr ? host_->GetVmsStores() : nullptr; }

int32_t IPCAppVmsTask::Sent(int32_t comm_id) { return RefusedAsFailure(comm_id); }

// A non-null result also proves that cloud is not null, so callers use it without a test of their
// own. All five borrowed stores must be present, even for a task that fills just one of them.
VmsStores* IPCAppVmsTask::StoresFor(HVWCOMMHLCLOUD* cloud) {
  VmsStores* stores = Stores();
  if (stores != nullptr && cloud != nullptr && stores->alarms != nullptr && stores->alarm_types != nullptr &&
      stores->unread_alarms != nullptr && stores->alarm_results != nullptr && stores->enterprises != nullptr) {
    return stores;
  }
  result_ = HV_RESULT_FAILED;
  return nullptr;
}

void IPCAppVmsTask::KeepReaderCode(int read) {
  // A reply the base already failed keeps the server's code for its text.
  if (result_ == 0) error_code_ = read;
  // This comes second because the test above needs the old result. With result 0 and read -3 the
  // task ends failed with error -3; with a result already set, the error code stays as it was.
  if (read != 0) result_ = HV_RESULT_FAILED;
}

// ---- the account's VMS instances

IPCAppVMSGetCurrentUserInfoTask::IPCAppVMSGetCurrentUserInfoTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSGetCurrentUserInfoTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  // host_ needs no test here: SendingCloud returns an object only when there is a host.
  return Sent(cloud->GetCurrentUser(vms_id_, host_->ReplyQueue()));
}

void IPCAppVMSGetCurrentUserInfoTask::OnResponse(int32_t) {
  const StepEnd end(this);
  VmsStores* stores = Stores();
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (stores == nullptr || cloud == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "******** pEnterpriseListContext == nullptr File: %s Line:%d********\n",
                 __FILE__, __LINE__);
    result_ = HV_RESULT_FAILED;
    return;
  }
  VmsResultMessage_s reply;
  std::string role;
  // The reply is read into locals before the store is locked, so the lock covers only the update.
  const int read = cloud->OnGetCurrentUser(comm_id_, &reply, &role, vms_id_);
  IPCEnterpriseListContext& list = *stores->enterprises;
  VmsStoreGuard<IPCEnterpriseListContext> guard(list);
  // The previous user's message and role are cleared before the outcome is looked at, so a failed
  // read does not leave them in the store.
  if (list.ResetCurrentUserMessage() != 0 || list.ResetUserRole() != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "******** init EnterpriseCurrentUserInfoGetMessage or VMSUserRole failed File: %s Line:%d********\n",
                 __FILE__, __LINE__);
    result_ = HV_RESULT_FAILED;
    return;
  }
  KeepReaderCode(read);
  if (read != 0) {
    list.SetCurrentUserError();
    return;
  }
  *list.GetUser() = role;
  // The reply's own code and text go to the store, apart from the task's error code set by
  // KeepReaderCode.
  list.GetLastError()->code = reply.errorCode;
  list.GetLastError()->text = reply.message;
}

IPCAppVMSGetEnterpriseInfoListTask::IPCAppVMSGetEnterpriseInfoListTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

// This request goes through the second cloud object and passes null where the current-user request
// passes the VMS id.
int32_t IPCAppVMSGetEnterpriseInfoListTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud(kCommCloudSecondary);
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetUserVmsList(nullptr, host_->ReplyQueue()));
}

void IPCAppVMSGetEnterpriseInfoListTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud(kCommCloudSecondary);
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWEnterprises_s> read;
  cloud->OnGetUserVmsList(comm_id_, &read);  // what it could read is kept either way
  VmsStoreGuard<IPCEnterpriseListContext> guard(*stores->enterprises);
  // The old list is replaced, not extended: a reply with no readable entry leaves it empty.
  stores->enterprises->Clear(0);
  for (int32_t i = 0; i < read.count(); ++i) {
    if (stores->enterprises->GetList()->addCopy(*read.get(i)) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: no memory for the VMS list\n");
      // Entries copied before memory ran out stay in the list; the rest are skipped.
      break;
    }
  }
}

IPCAppVMSGetTempkeyTask::IPCAppVMSGetTempkeyTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSGetTempkeyTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud(kCommCloudSecondary);
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetTempKey(nullptr, host_->ReplyQueue()));
}

// Replaces the stored temporary key under the store's lock. After a failed read no key is held, so
// the old one does not outlive the attempt to renew it.
void IPCAppVMSGetTempkeyTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud(kCommCloudSecondary);
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  std::string key;
  const int read = cloud->OnGetTempKey(comm_id_, &key);
  VmsStoreGuard<IPCEnterpriseListContext> guard(*stores->enterprises);
  std::string* held = stores->enterprises->GetTempKey();
  // The old key is overwritten before it is dropped: it is a credential.
  held->assign(held->size(), '\0');
  if (read == 0) {
    *held = key;
  } else {
    // Overwriting keeps the string's length, so without this a key of 40 characters would be left
    // as 40 zero bytes instead of an empty text.
    held->clear();
  }
  // The local copy is overwritten as well, since it holds the same credential.
  key.assign(key.size(), '\0');
}

IPCAppVMSGetLatestSoftwareTask::IPCAppVMSGetLatestSoftwareTask(int32_t* id_out, CloudTaskHost* host, int32_t kind)
    : IPCAppVmsTask(id_out, host), kind_(kind) {}

// Both ways out without sending return kCommIdNotSent with the next step already set to -1, here
// directly and below by SendingCloud.
int32_t IPCAppVMSGetLatestSoftwareTask::SendRequest(int32_t) {
  // A kind the cloud does not know is refused before anything else, with or
  // without a session.
  if (kind_ != kSoftwarePlugin && kind_ != kSoftwarePcClient) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: unknown software kind %d, nothing sent\n",
                 static_cast<int>(kind_));
    result_ = HV_RESULT_FAILED;
    SetNextStep(-1);
    return kCommIdNotSent;
  }
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetLatestSoftwareVersion(vms_id_, kind_, host_->ReplyQueue()));
}

void IPCAppVMSGetLatestSoftwareTask::OnResponse(int32_t) {
  const StepEnd end(this);
  VmsStores* stores = Stores();
  HVWCOMMHLCLOUD* cloud = Cloud();
  if (stores == nullptr || cloud == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: Get LatestVersion failed.\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  // Fields the reply leaves out keep what the record held.
  VmsLatestSoftware_s record = stores->latest_software.Copy();
  cloud->OnGetLatestSoftwareVersion(comm_id_, &record);
  // Copy and Store each take the lock on their own, and the reply is read between them without it.
  // Whatever another writer stored in that gap would be replaced by this record.
  stores->latest_software.Store(record);
}

IPCAppVMSGetHalvernInfoTask::IPCAppVMSGetHalvernInfoTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSGetHalvernInfoTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetMakerIds(host_->ReplyQueue()));
}

// With no reply to read, nothing depends on the comm id and the task can end at once, without a
// StepEnd.
void IPCAppVMSGetHalvernInfoTask::OnResponse(int32_t) { SetNextStep(-1); }
