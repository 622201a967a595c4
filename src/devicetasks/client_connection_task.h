// The clients connected to a device, with the place each public address
// belongs to: the device is asked page by page (20 a page) and, after each
// page, the cloud is asked where the page's IPv4 addresses are. Executor
// thread; the device's client list is written only under the device-list
// lock and keeps what was read before a failure.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

class IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  void OnStart() override;
  // Step 0 asks the device for a page, step 1 the cloud for its places.
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t SendLookUp();
  void ReadPage();
  void ReadPlaces();

  int32_t page_size_ = 20;
  int32_t read_count_ = 0;  // clients read so far (the next page's start)
  int32_t page_count_ = 0;  // clients in the page just read
};
