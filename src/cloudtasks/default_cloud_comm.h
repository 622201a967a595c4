// The default cloud request object of the context, as the cloud request class.
#pragma once
#include "cloudapi/hvwcommhlcloud.h"
#include "context/ipc_app_context.h"

// Null without a context or while the object is absent.
inline HVWCOMMHLCLOUD* DefaultCloudComm(IPCAppContext* context) {
  return context != nullptr ? dynamic_cast<HVWCOMMHLCLOUD*>(context->GetCloudCommByDevice(nullptr)) : nullptr;
}
