// The cloud's application keys of the social platforms (umeng, WeChat, QQ,
// Weibo) into the host's platform record, asked for a listed device of the
// cloud list. A handler task: one request, one wait, one report.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

enum { kPlatformDeviceIdLen = 128 };

class IPCAppCloudGetPlatformInfoTask : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAppCloudGetPlatformInfoTask(int32_t* id_out, CloudTaskHost* host, const char* cloud_device_id);

 protected:
  int32_t SendRequest() override;
  // On result 0, while the device is listed, the keys go to the host.
  void OnResponse() override;

 private:
  char cloud_id_[kPlatformDeviceIdLen] = {};
};

// -1 (no task) for an id that is null or does not fit 128 bytes; else the post.
int PostGetPlatformInfo(CloudTaskHost* host, int32_t* id_out, const char* cloud_device_id);
