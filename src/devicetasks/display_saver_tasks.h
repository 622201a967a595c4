// The executor tasks of a displaying device's screen-saver pictures: reading
// the picture list page by page, and removing pictures in chunks before the
// saver's store is read again. Stepped on the executor thread; the model's
// picture list and saver record change only under the device-list lock. The
// removal owns a copy of its ids.
#pragma once
#include <cstdint>
#include <vector>

#include "devicetasks/executor_device_task.h"

enum {
  kSaverPicturePage = 20,   // pictures one read asks for
  kSaverDeleteChunk = 50,   // ids one removal sends
  kSaverDeleteMax = 1000,   // ids one removal task takes
  kSaverReadTimeoutS = 60,  // the whole picture read
};

// 10: the saver's store (the picture list emptied, the first id and the
// count taken); 11 again and again: up to 20 pictures from the next id, each
// appended to the list, the page's folder kept as the display text.
class IPCAppGetDisplaySaverPicTask : public IPCAppExecutorDevTask {
 public:
  IPCAppGetDisplaySaverPicTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void OnPage();

  int32_t next_pic_id_ = 0;
  int32_t pictures_left_ = 0;
};

// 10 again and again: the next chunk of at most 50 ids, each taken out of the
// device's picture list once the device answered; 11: the saver's store read
// again. A failed removal ends the task.
class IPCAppDevDelDisplayPicInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevDelDisplayPicInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  // At most kSaverDeleteMax ids; -1 (nothing kept) for more, none, or null.
  int SetIds(const int32_t* ids, int32_t count);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<int32_t> ids_;
  int32_t done_ = 0;
  int32_t chunk_ = 0;
};

// The saver's store of the reply (mode, switch, first id, count, sizes) into
// the device's display record under the caller's device-list lock; the
// reader's result (nothing stored when it failed).
int StoreDisplaySaverLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id);
