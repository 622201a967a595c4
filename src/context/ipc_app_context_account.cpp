// The context's request methods of the cloud account's service addresses,
// session token, sign-in history, QR-code binding and configuration versions,
// and the signed-in account's record.
// They run on the caller's thread and take no lock; a text that does not fit
// its task field is refused before any task is made, so no id is taken.
#include <cstring>

#include "cloudtasks/cloud_account_tasks.h"
#include "cloudtasks/multi_version_config_task.h"
#include "context/ipc_app_context.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

bool Fits(const char* text, size_t field) { return text != nullptr && std::strlen(text) < field; }

}  // namespace

int IPCAppContext::GetServiceURLs(int32_t* id_out) { return PostTask(new IPCCloudGetServiceURLsTask(id_out, this), 1); }

int IPCAppContext::RefreshUserToken(int32_t* id_out, const char* user, const char* password) {
  if (!Fits(user, kAccountNameFieldLen) || !Fits(password, kAccountNameFieldLen)) return HV_RESULT_FAILED;
  auto* task = new IPCAppCloudRefreshUserTokenTask(id_out, this);
  task->SetCredentials(user, password);
  return PostTask(task, 1);
}

int IPCAppContext::GetTerminalLoginLogs(int32_t* id_out) {
  return PostTask(new IPCAPPGETTERMINALLOGINLOGSTASK(id_out, this), 1);
}

int IPCAppContext::BindDevice(int32_t* id_out, const char* qr_code, const char* local_user,
                              const char* local_password) {
  if (!Fits(qr_code, kBindFieldLen) || !Fits(local_user, kBindFieldLen) || !Fits(local_password, kBindFieldLen)) {
    return HV_RESULT_FAILED;
  }
  auto* task = new IPCAPPDEVBINDTASK(id_out, this);
  task->SetBinding(qr_code, local_user, local_password);
  return PostTask(task, 1);
}

int IPCAppContext::GetMultiVersionConfig(int32_t* id_out) {
  return PostTask(new IPCCloudGetMultiVersionConfigTask(id_out, this), 1);
}

int IPCAppContext::GetCloudAccountInfo(IPCUserAccount_s* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  *out = IPCUserAccount_s{};
  char user[kAccountNameLen] = "";
  if (GetCloudLoginState() == 0 || GetCloudUserName(user, sizeof user) != 0 || user[0] == '\0') {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: no cloud account is signed in\n");
    return HV_RESULT_FAILED;
  }
  // The stored row (alias, sign-in times, order) when there is one; the
  // account name is the one the session was opened with either way.
  HvArrayList<IPCUserAccount_s> rows;
  if (device_db_ != nullptr && device_db_->LoadAccounts(&rows) == 0) {
    for (int32_t i = 0; i < rows.count(); ++i) {
      const IPCUserAccount_s* row = rows.get(i);
      if (row != nullptr && std::strcmp(row->Account, user) == 0) {
        *out = *row;
        break;
      }
    }
  }
  str_copy_field(out->Account, user);
  // Secrets stay with the request objects.
  std::memset(out->Password, 0, sizeof out->Password);
  std::memset(out->Token, 0, sizeof out->Token);
  return 0;
}
