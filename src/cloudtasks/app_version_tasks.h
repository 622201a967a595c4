// The executor tasks that ask the cloud for newer versions of the program: the
// version list (highest even code wins) and the newest version. Both fill the
// context's newest-app-version record (copied in and out under its lock) and
// report with texts 47/48/49, or 50 when the cloud says the program is current.
// Run on the task executor thread only; inputs are set before posting.
#pragma once
#include <cstdint>

#include "cloudapi/cloudapi_records.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

enum {
  kPackageFieldLen = 128,
  kPlatformWordMax = 16,
  kVersionCodeCurrent = -23001,
};

// The platform word version requests carry: the deployment setting
// "app_platform" ("LINUX" when absent), upper-cased and cut to 16 characters.
void AppPlatformWord(const CloudTaskHost* host, char (&out)[kPlatformWordMax + 1]);

class IPCAppCheckAppVersionTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAppCheckAppVersionTask(int32_t* id_out, CloudTaskHost* host);
  // 0, or -1 (untouched) for a null name or one of 128 characters or more.
  int SetPackageName(const char* name);
  void SetVersionCode(int32_t code) { version_code_ = code; }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;
  // The version list, or (the newest-version task) the newest version alone.
  virtual int32_t SendVersionRequest(const char* platform);
  virtual int ReadVersionReply(AppVersionInfo_s* info);

  char package_[kPackageFieldLen] = {};
  int32_t version_code_ = 0;
};

class IPCAppCheckNewestAppVersionTask : public IPCAppCheckAppVersionTask {
 public:
  IPCAppCheckNewestAppVersionTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendVersionRequest(const char* platform) override;
  int ReadVersionReply(AppVersionInfo_s* info) override;
};
