// The executor task that refreshes the listed devices that sit in another
// cloud region than the account: it asks each one's regional cloud for its
// details (one cloud task per device, results on internal-appout), waits for
// every answer without blocking the executor, then writes the device,
// capability and channel tables. It posts the context's own cloud request, so
// it reaches the whole context.
#pragma once
#include <cstdint>
#include <vector>

#include "tasks/executor_task_bases.h"
#include "tasks/hosted_task.h"

class IPCAppContext;

class IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK : public HostedTask<IPCAppContext, IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK(int32_t* id_out, IPCAppContext* context, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  std::vector<int32_t> slots_;  // one per listed device; 0: nothing pending
};
