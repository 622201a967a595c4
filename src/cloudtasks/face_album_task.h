// IPCCloudGetCloudFaceAlbumComparisonInfoTask: which face album of a device
// channel raises the visit alarm (asked of the cloud's face service), the
// settings of that album's comparison group read from the device itself (kept
// on the device record), then both albums' visitor lists (sub-tasks on
// internal-appout). The device is found by its key at construction and again
// under the device-list lock each time it is used. Executor thread only.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_service_member.h"
#include "devicemodel/device.h"

class IPCCloudGetCloudFaceAlbumComparisonInfoTask : public CloudServiceMemberTask {
 public:
  // key.channel_id (negative as 0) is the channel.
  IPCCloudGetCloudFaceAlbumComparisonInfoTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                              const IPCDeviceKey& key);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t SendToDevice();
  void ReadGroup();

  IPCDeviceKey key_{};
  int32_t device_found_ = 0;
  int32_t active_type_ = 0;
  int32_t white_ = 1;  // the group asked of the device: 1 the white list, 0 black list 0
};

// Posts the task (result to appout, or internal-appout when internal: a
// sub-task). -1 and no task for a device id that is missing or longer than 64
// characters.
int PostCloudGetCloudFaceAlbumComparisonInfo(CloudTaskHost* host, int32_t* id_out, const char* device_id,
                                             const IPCDeviceKey& key, int internal = 0);
