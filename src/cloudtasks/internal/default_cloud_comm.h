// The host's default cloud request object, as the cloud request class.
#pragma once
#include "cloudapi/hvwcommhlcloud.h"
#include "tasks/task_host.h"

// Null without a host or while the object is absent.
inline HVWCOMMHLCLOUD* DefaultCloudComm(TaskHost* host) {
  return host != nullptr ? dynamic_cast<HVWCOMMHLCLOUD*>(host->GetCloudCommByDevice(nullptr)) : nullptr;
}
