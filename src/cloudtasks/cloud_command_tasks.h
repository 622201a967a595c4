// Cloud command tasks of the handler thread beyond the device groups: the device
// status by QR or bar code, a device's QR code by its cloud id, and the WeChat
// push binding of a device on the message-alarm cloud. Each sends one request,
// waits for it and reports once; device records change only under the
// device-list lock, found again by their cloud id.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

enum {
  kDeviceCodeFieldLen = 257,
  kQrCodeSent = 16,  // the QR form sends the 16 characters after the first three
  kWeChatFieldLen = 128,
  kWeChatUnbound = -81202,
};

class IPCAPPCLOUDGETDEVICESTATUSTASK : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAPPCLOUDGETDEVICESTATUSTASK(int32_t* id_out, CloudTaskHost* host, const char* code, int32_t qr_code);
  // The code the request carries.
  const char* GetSentCode() const { return sent_; }

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
  // Kind 4: the comm id (to read the reply) and the cloud address.
  void Report() override;

 private:
  char sent_[kDeviceCodeFieldLen] = {};
  int32_t qr_code_ = 0;
};

class IPCAppCloudGetQrcodeByDeviceIDTask : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAppCloudGetQrcodeByDeviceIDTask(int32_t* id_out, CloudTaskHost* host, const char* cloud_device_id);

 protected:
  int32_t SendRequest() override;
  // The listed device without a device code gets "HV1" + code + "000"/"0000".
  void OnResponse() override;

 private:
  char cloud_id_[65] = {};
};

// The six binding operations, one class each over one frame.
enum class WeChatOp { kBind, kBindStatus, kPushOnOff, kUserInfo, kUnbind, kPublicAccount };

class IPCAppCloudWeChatTask : public CloudTask<IPCBaseCloudCommandTask> {
 public:
  IPCAppCloudWeChatTask(int32_t* id_out, CloudTaskHost* host, WeChatOp op, const char* cloud_device_id,
                        const char* union_id, int32_t push_on);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  WeChatOp op_;
  char cloud_id_[kWeChatFieldLen] = {};
  char union_id_[kWeChatFieldLen] = {};
  int32_t push_on_ = 0;
};

#define HV_WECHAT_TASK(Name, Op)                                                                       \
  class Name : public IPCAppCloudWeChatTask {                                                          \
   public:                                                                                             \
    Name(int32_t* id_out, CloudTaskHost* host, const char* cloud_device_id, const char* union_id = "", \
         int32_t push_on = 0)                                                                          \
        : IPCAppCloudWeChatTask(id_out, host, Op, cloud_device_id, union_id, push_on) {}               \
  };
HV_WECHAT_TASK(IPCAppCloudBindWeChatTask, WeChatOp::kBind)
HV_WECHAT_TASK(IPCAppCloudGetBindStatusTask, WeChatOp::kBindStatus)
HV_WECHAT_TASK(IPCAppCloudUpdatePushOnOffTask, WeChatOp::kPushOnOff)
HV_WECHAT_TASK(IPCAppCloudGetWeChatUserInfoTask, WeChatOp::kUserInfo)
HV_WECHAT_TASK(IPCAppCloudUnbindWeChatTask, WeChatOp::kUnbind)
HV_WECHAT_TASK(IPCAppCloudGetPublicAccountInfoTask, WeChatOp::kPublicAccount)
#undef HV_WECHAT_TASK

// Request helpers: -1 (no task) for a text that is null or does not fit its
// field; else create and post to the handler thread.
int PostGetDeviceStatus(CloudTaskHost* host, int32_t* id_out, const char* code, int32_t qr_code);
int PostGetQrcodeByDeviceId(CloudTaskHost* host, int32_t* id_out, const char* cloud_device_id);
int PostWeChat(CloudTaskHost* host, int32_t* id_out, WeChatOp op, const char* cloud_device_id, const char* union_id,
               int32_t push_on);
