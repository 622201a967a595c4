// The executor tasks of face comparison and the face gallery: reading the
// comparison group's settings with both face lists, and asking for all
// family and strange faces. Stepped on the executor thread; each step reaches
// the device record under the device-list lock only.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

// 11: the group's settings (white with a nonzero selector, else black);
// unless the device compares in the cloud, 12 the black list and 13 the
// white list, each replacing the model's list. Any failure ends the task.
class IPCAPPDevGetFaceComparisonGroupInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAPPDevGetFaceComparisonGroupInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                          int32_t selector);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t selector_;
};

// 11: the family faces (paged to the AI capability's maximum where the device
// reports one); 12: the strange faces. Each reply goes to the host's gallery
// peek; the model keeps neither list.
class IPCAPPDevGetAllFaceListTask : public IPCAppExecutorDevTask {
 public:
  IPCAPPDevGetAllFaceListTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// 11 sets the alarm source (stored in the device). The device compares
// (source 0): 12 reads the comparison switch, mode and source back, 13 the
// group of the device's comparison mode, 14 and 15 the black and white face
// lists (each replacing the model's; none empties it). The cloud compares
// (source 1): the cloud's face-album comparison task runs as a sub-task (the
// active album, that album's group on the device, both albums' visitor lists)
// and its result is the task's. Any failure ends the task.
class IPCAPPDevSetFaceComparisonAlarmSourceTask : public IPCAppExecutorDevTask {
 public:
  IPCAPPDevSetFaceComparisonAlarmSourceTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                            int32_t channel, int32_t alarm_source);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  // Posts the cloud's face-album task for the device's cloud id (its result
  // awaited on internal-appout); on failure the task ends with its result.
  int32_t PostCloudAlbum();

  int32_t channel_;
  int32_t alarm_source_;
};
