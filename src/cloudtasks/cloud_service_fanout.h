// Helpers of the business-cloud members that keep several requests or sub-tasks
// in flight and look for each answer once per executor tick: taking one reply
// or one sub-task result without waiting, reading and keeping a service
// information reply, and the share a received device's requests go out with.
// Executor thread only; each helper locks what it touches itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "util/msgq.h"

enum {
  kCsServiceInfoTextLen = 65,  // a cloud device id field of the service tasks
  kCsShareIdLen = 257,         // the share id a received device's requests carry
};

class HvWCommHLCloudService;
class IPCDevice;

// A recorder, or a camera with several sensors: its service is per channel.
bool CsHasChannels(IPCDevice* device);
// 1 with the reply record of comm_id taken from internal-commout, else 0.
int CsTakeCommReply(CloudTaskHost* host, int32_t comm_id, HVMESSAGE* rec);
// 1 with the result message of the sub-task taken from internal-appout, else 0.
int CsTakeTaskResult(CloudTaskHost* host, int32_t task_id, HVMESSAGE* rec);
// Reads the service-information reply of comm_id and keeps it (filled) for the
// device channel (a negative channel as 0) and kind. 0; -1 with the reader's
// return in *error_code when the reply could not be read or nothing is kept.
int CsPeekCloudServiceInfo(CloudTaskHost* host, int32_t* error_code, const char* device_id, int32_t channel,
                           int32_t comm_id, int32_t kind);
// The share id of the received share of the device channel into out ("" when
// the account's own device or no share list). out holds cap bytes.
void CsShareIdOf(CloudTaskHost* host, const char* device_id, int32_t channel, char* out, size_t cap);
