/*
 * Two tasks ask the default cloud object for version data on a package and store what they read in
 * the host's newest-version record. The base class drives both: SendRequest works out the platform
 * word, OnResponse reads and stores the reply, and OnStop turns the outcome into a text and posts
 * it. The derived task replaces just the request and the matching read through two virtual
 * methods. The package name, and the version code where it is used, must be set before the task is
 * posted.
 */
#include "cloudtasks/app_version_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/internal/send_refusal.h"
#include "tasks/message_texts.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kLocale[] = "en_US";

}  // namespace

void AppPlatformWord(const CloudTaskHost* host, char (&out)[kPlatformWordMax + 1]) {
  const std::string word = host != nullptr ? host->GetDeploymentValue("app_platform") : std::string();
  // The default is chosen before the upper-casing, so both sources take the same path; a setting
  // of "arm_linux" ends up as "ARM_LINUX".
  str_copy_field(out, word.empty() ? "LINUX" : word.c_str());
  for (char* p = out; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

IPCAppCheckAppVersionTask::IPCAppCheckAppVersionTask(int32_t* id_out, CloudTaskHost* host)
    : HostedTask(id_out, host, nullptr, -1) {}

int IPCAppCheckAppVersionTask::SetPackageName(const char* name) {
  // 127 characters is the longest name that fits with its terminator; a longer one is refused
  // rather than cut, as a cut name would ask about a different package.
  if (name == nullptr || std::strlen(name) >= kPackageFieldLen) return -1;
  str_copy_field(package_, name);
  return 0;
}

int32_t IPCAppCheckAppVersionTask::SendRequest(int32_t) {
  char platform[kPlatformWordMax + 1];
  AppPlatformWord(host_, platform);
  return SendVersionRequest(platform);
}

int32_t IPCAppCheckAppVersionTask::SendVersionRequest(const char* platform) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cloud->GetAppVersions(package_, platform, kLocale, version_code_, host_->ReplyQueue()));
}

int IPCAppCheckAppVersionTask::ReadVersionReply(AppVersionInfo_s* info) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  return cloud != nullptr ? cloud->OnGetAppVersions(comm_id_, info) : HV_RESULT_FAILED;
}

void IPCAppCheckAppVersionTask::OnResponse(int32_t) {
  if (result_ == 0) {
    // The reply is read into a copy, so a failed read leaves the host's record as it was.
    AppVersionInfo_s info = host_->GetNewestAppVersionInfo();
    error_code_ = ReadVersionReply(&info);
    if (error_code_ != 0) {
      // The request itself succeeded, so result_ has to be turned into a failure here or OnStop
      // would report success for a reply that could not be read.
      result_ = HV_RESULT_FAILED;
    } else {
      host_->StoreNewestAppVersionInfo(info);
    }
  }
  SetNextStep(-1);
}

void IPCAppCheckAppVersionTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorCloud:: APP_EXECUTOR_TASK_STATE_STOP check app version\n");
  char text[512] = {};
  host_->GetResultMessage(text, result_, error_code_, kMsgCheckUpdateOk, kMsgCheckUpdateFailed, kMsgCheckUpdateNetwork,
                          0);
  // Must follow GetResultMessage, because it overwrites the text chosen there: a server code of
  // -23001 means there is nothing newer, not that the check went wrong.
  if (result_ == HV_RESULT_SERVER_CODE && error_code_ == kVersionCodeCurrent) {
    IPCUtils::GetMessageText(text, sizeof text, kMsgUpToDate);
  }
  PostResult(text, kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

IPCAppCheckNewestAppVersionTask::IPCAppCheckNewestAppVersionTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppCheckAppVersionTask(id_out, host) {}

// This request carries no version code, so version_code_ has no effect on this task.
int32_t IPCAppCheckNewestAppVersionTask::SendVersionRequest(const char* platform) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  if (cloud == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cloud->GetNewestAppVersion(package_, platform, kLocale, host_->ReplyQueue()));
}

// Has to stay paired with SendVersionRequest above: comm_id_ belongs to a newest-version request
// and is read by that request's own reader.
int IPCAppCheckNewestAppVersionTask::ReadVersionReply(AppVersionInfo_s* info) {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  return cloud != nullptr ? cloud->OnGetNewestAppVersion(comm_id_, info) : HV_RESULT_FAILED;
}
