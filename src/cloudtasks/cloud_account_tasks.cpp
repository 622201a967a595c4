/*
 * Four tasks each send one request on the default cloud object and end at its response. They
 * differ in what happens to the reply: service addresses go to the host's record and the database,
 * a login yields a new service token, the sign-in history goes to the host, and a binding reply is
 * not read at all. The two tasks that hold a password take it through a setter that must be called
 * before posting. They wipe it right after the send and again on destruction.
 */
#include "cloudtasks/cloud_account_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "util/secret_wipe.h"
#include "cloudtasks/internal/send_refusal.h"
#include "stores/sql_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Copies every text into its field when all of them fit; -1 (nothing copied)
// otherwise.
template <size_t N>
int CopyAllOrNone(char (*const fields[])[N], const char* const texts[], int count) {
  // All texts are checked before any is copied, so a bad second text cannot leave a new user name
  // beside an old password. N includes the terminator: a field of 256 takes up to 255 characters.
  for (int i = 0; i < count; ++i) {
    if (texts[i] == nullptr || std::strlen(texts[i]) >= N) return -1;
  }
  for (int i = 0; i < count; ++i) str_copy_field(*fields[i], texts[i]);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- service addresses

IPCCloudGetServiceURLsTask::IPCCloudGetServiceURLsTask(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

int32_t IPCCloudGetServiceURLsTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cloud->GetServiceUrls(host_->ReplyQueue()));
}

void IPCCloudGetServiceURLsTask::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (result_ == 0 && cloud != nullptr) {
    // Addresses the reply leaves out keep what the record held.
    IPCServiceUrls_s urls = host_->CopyServerInfo(kServerInfoDefault);
    const int read = cloud->OnGetServiceUrls(comm_id_, &urls, host_->GetDefaultCloudUrl());
    if (read != 0) {
      // A failed read stores nothing, so the host's record and the database both keep their
      // earlier addresses.
      ReadFailed(read);
    } else {
      host_->StoreServerInfo(kServerInfoDefault, urls);
      IPCSqlContext* db = host_->GetDeviceDatabase();
      // The database is optional; without one the new addresses still take effect through the
      // host's record.
      if (db != nullptr) db->WriteServiceUrls(&urls);
    }
  }
  SetNextStep(-1);
}

// ---------------------------------------------------------------- session token

IPCAppCloudRefreshUserTokenTask::IPCAppCloudRefreshUserTokenTask(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

// Covers a task that is deleted before it was ever sent, when the wipe in SendRequest has not run.
IPCAppCloudRefreshUserTokenTask::~IPCAppCloudRefreshUserTokenTask() { secret_wipe(password_, sizeof password_); }

int IPCAppCloudRefreshUserTokenTask::SetCredentials(const char* user, const char* password) {
  // Pointers to whole arrays, not to characters, let the template deduce the field size, so the
  // length check follows the declaration of the fields.
  char(*const fields[])[kAccountNameFieldLen] = {&user_, &password_};
  const char* const texts[] = {user, password};
  return CopyAllOrNone(fields, texts, 2);
}

int32_t IPCAppCloudRefreshUserTokenTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  // The id is held in a variable so that the wipe runs on both paths, including the one without a
  // cloud object. The password is gone afterwards, so another send needs SetCredentials first.
  const int32_t id =
      cloud != nullptr ? RefusedAsFailure(cloud->Login(user_, password_, host_->ReplyQueue(), 0)) : HV_RESULT_FAILED;
  // The request holds its own copy; the task needs the password no longer.
  secret_wipe(password_, sizeof password_);
  return id;
}

void IPCAppCloudRefreshUserTokenTask::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (result_ == 0 && cloud != nullptr) {
    // Room for 256 characters and the terminator.
    char token[257] = {};
    // The token is fetched from the cloud object, not from the reply by its comm id, so this must
    // use the same object that sent the login.
    cloud->GetToken(token, sizeof token);
    host_->SetServiceToken(token);
    // The host has been given the token by now; the stack copy is wiped so that it does not
    // outlive the call.
    secret_wipe(token, sizeof token);
  }
  SetNextStep(-1);
}

// ---------------------------------------------------------------- sign-in history

IPCAPPGETTERMINALLOGINLOGSTASK::IPCAPPGETTERMINALLOGINLOGSTASK(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {
  SetTexts(kMsgLoginHistoryOk, kMsgLoginHistoryFailed, kMsgLoginHistoryNetwork);
}

int32_t IPCAPPGETTERMINALLOGINLOGSTASK::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cloud->GetTerminalLoginLogs(host_->ReplyQueue()));
}

void IPCAPPGETTERMINALLOGINLOGSTASK::OnResponse(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (result_ == 0 && cloud != nullptr) {
    TerminalLoginLog_s table[TERMINAL_LOGIN_LOG_MAX];
    // Starts at 0, so a read that sets no count passes 0 on and the unfilled table is not taken
    // for entries.
    int32_t count = 0;
    cloud->OnGetTerminalLoginLogs(table, &count, comm_id_);
    host_->StoreTerminalLoginLogs(table, count);
  }
  SetNextStep(-1);
}

void IPCAPPGETTERMINALLOGINLOGSTASK::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: APP_EXECUTOR_TASK_STATE_STOP get terminal login logs\n");
  // Adds just the log line; the stop work itself stays with the base class.
  IPCSimpleBaseExecutorTask::OnStop();
}

// ---------------------------------------------------------------- QR-code binding

IPCAPPDEVBINDTASK::IPCAPPDEVBINDTASK(int32_t* id_out, CloudTaskHost* host) : HostedTask(id_out, host, nullptr, -1) {}

// Needed for a task that is destroyed without having been sent.
IPCAPPDEVBINDTASK::~IPCAPPDEVBINDTASK() { secret_wipe(local_password_, sizeof local_password_); }

int IPCAPPDEVBINDTASK::SetBinding(const char* qr_code, const char* local_user, const char* local_password) {
  // The three fields must share one size, since the template takes a single N; giving one of them
  // another length would not compile.
  char(*const fields[])[kBindFieldLen] = {&qr_code_, &local_user_, &local_password_};
  const char* const texts[] = {qr_code, local_user, local_password};
  return CopyAllOrNone(fields, texts, 3);
}

int32_t IPCAPPDEVBINDTASK::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  const int32_t id =
      cloud != nullptr
          ? RefusedAsFailure(cloud->BindDeviceByQRCode(qr_code_, local_user_, local_password_, 1, host_->ReplyQueue()))
          : HV_RESULT_FAILED;
  // Runs after the call has used the password and also when there was no cloud object, so neither
  // path leaves it in the task.
  secret_wipe(local_password_, sizeof local_password_);
  return id;
}

// The binding has nothing to store locally; result_ and error_code_ already hold the outcome.
void IPCAPPDEVBINDTASK::OnResponse(int32_t) { SetNextStep(-1); }
