// The app configuration task of the business cloud: one "getConfig" request
// naming "showMallConfig", sent on the executor through the cloud-service task
// frame (an expired business token is fetched once and the request sent
// again). The result goes to internal-appout; the reply's values are not kept.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

enum { kAppConfigOspfLen = 256 };

class IPCAppGetAppConfigTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  // ospf: the operating system's name, a blank and its version.
  IPCAppGetAppConfigTask(int32_t* id_out, CloudTaskHost* host, const char* ospf, int32_t version_code);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char ospf_[kAppConfigOspfLen] = {};
  int32_t version_code_ = 0;
};

// Creates the task with internal-appout as its result queue and posts it.
int PostGetAppConfig(CloudTaskHost* host, int32_t* id_out, const char* ospf, int32_t version_code);
