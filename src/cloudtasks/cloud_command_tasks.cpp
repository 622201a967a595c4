// Lock order: the device-list lock alone.
#include "cloudtasks/cloud_command_tasks.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/device_query_tasks.h"
#include "devicemodel/device_list_context.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"

namespace {

// Strictly less than the field size, which leaves room for the terminator: 64 characters fit a
// field of 65, and 65 do not.
bool Fits(const char* text, size_t field) { return text != nullptr && std::strlen(text) < field; }

}  // namespace

// ---------------------------------------------------------------- device status

IPCAPPCLOUDGETDEVICESTATUSTASK::IPCAPPCLOUDGETDEVICESTATUSTASK(int32_t* id_out, CloudTaskHost* host, const char* code,
                                                               int32_t qr_code)
    : HostedTask(id_out, host), qr_code_(qr_code) {
  SetTexts(kMsgDeviceStatusOk, kMsgDeviceStatusFailed, kMsgDeviceStatusTimeout);
  if (code == nullptr) return;
  // A plain code is sent as it is. A QR code loses its first three characters and is cut to
  // kQrCodeSent: "ABC12345" gives "12345". One of three characters or fewer has nothing left to
  // send, so nothing is copied.
  if (qr_code == 0) {
    str_copy_field(sent_, code);
  } else if (std::strlen(code) > 3) {
    str_copy_bounded(sent_, kQrCodeSent + 1, code + 3);
  }
}

int32_t IPCAPPCLOUDGETDEVICESTATUSTASK::SendRequest() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  return cloud != nullptr ? cloud->GetDeviceStatus(sent_, qr_code_, host_->ReplyQueue()) : HV_RESULT_FAILED;
}

void IPCAPPCLOUDGETDEVICESTATUSTASK::OnResponse() { FetchCloudIP(DefaultCloudComm(host_), comm_id_); }

void IPCAPPCLOUDGETDEVICESTATUSTASK::Report() {
  // The cloud address and the comm id travel with the message, so the receiver gets the value
  // together with the text.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValue64Text, 0xFFFFFFFFu, comm_id_, cloud_ip_);
}

// ---------------------------------------------------------------- QR code of a device

IPCAppCloudGetQrcodeByDeviceIDTask::IPCAppCloudGetQrcodeByDeviceIDTask(int32_t* id_out, CloudTaskHost* host,
                                                                       const char* cloud_device_id)
    : HostedTask(id_out, host) {
  if (cloud_device_id != nullptr) str_copy_field(cloud_id_, cloud_device_id);
}

int32_t IPCAppCloudGetQrcodeByDeviceIDTask::SendRequest() {
  HVWCOMMHLCLOUD* cloud = DefaultCloudComm(host_);
  return cloud != nullptr ? cloud->GetQRCodeByDeviceId(cloud_id_, host_->ReplyQueue()) : HV_RESULT_FAILED;
}

void IPCAppCloudGetQrcodeByDeviceIDTask::OnResponse() {
  if (result_ != 0) return;
  // A good reply that cannot be stored counts as a failure. error_code_ is passed by address so
  // that the helper can give the reason.
  if (StoreDeviceQRCode(host_, &error_code_, cloud_id_, comm_id_) != 0) result_ = HV_RESULT_FAILED;
}

// ---------------------------------------------------------------- WeChat binding

IPCAppCloudWeChatTask::IPCAppCloudWeChatTask(int32_t* id_out, CloudTaskHost* host, WeChatOp op,
                                             const char* cloud_device_id, const char* union_id, int32_t push_on)
    : HostedTask(id_out, host), op_(op), push_on_(push_on) {
  if (cloud_device_id != nullptr) str_copy_field(cloud_id_, cloud_device_id);
  if (union_id != nullptr) str_copy_field(union_id_, union_id);
  static const int32_t kTexts[][3] = {{kMsgWechatBindOk, kMsgWechatBindFailed, kMsgWechatBindTimeout},
                                      {kMsgWechatBindStateOk, kMsgWechatBindStateFailed, kMsgWechatBindStateTimeout},
                                      {kMsgWechatPushOk, kMsgWechatPushFailed, kMsgWechatPushTimeout},
                                      {kMsgWechatProfileOk, kMsgWechatProfileFailed, kMsgWechatProfileTimeout},
                                      {kMsgWechatUnbindOk, kMsgWechatUnbindFailed, kMsgWechatUnbindTimeout},
                                      {kMsgWechatInfoOk, kMsgWechatInfoFailed, kMsgWechatInfoTimeout}};
  // The operation's numeric value picks the row, so the rows must follow the order of WeChatOp,
  // starting at 0. A new operation needs a row here and a case in both switches below.
  const auto* t = kTexts[static_cast<int>(op)];
  SetTexts(t[0], t[1], t[2]);
}

int32_t IPCAppCloudWeChatTask::SendRequest() {
  HvWCommHLIPCMsgAlarm* ma = host_->GetMsgAlarmComm();
  if (ma == nullptr) return HV_RESULT_FAILED;
  msgq* q = host_->ReplyQueue();
  // Each operation sends just the inputs it uses: the push flag goes with kPushOnOff alone, and
  // kPublicAccount names no device at all.
  switch (op_) {
    case WeChatOp::kBind:
      return ma->BindWechat(cloud_id_, union_id_, q);
    case WeChatOp::kBindStatus:
      return ma->GetBindStatus(cloud_id_, q);
    case WeChatOp::kPushOnOff:
      return ma->UpdatePushOnOff(cloud_id_, union_id_, push_on_, q);
    case WeChatOp::kUserInfo:
      return ma->GetWechatUserInfo(cloud_id_, union_id_, q);
    case WeChatOp::kUnbind:
      return ma->UnbindWechat(cloud_id_, union_id_, q);
    case WeChatOp::kPublicAccount:
      return ma->GetPublicAccountInfo(q);
  }
  // Reached for a value outside the enumeration; it then counts as a failed send.
  return HV_RESULT_FAILED;
}

void IPCAppCloudWeChatTask::OnResponse() {
  HvWCommHLIPCMsgAlarm* ma = host_->GetMsgAlarmComm();
  IPCDeviceListContext* list = host_->GetDeviceListContext();
  if (ma == nullptr || list == nullptr) return;
  // The cloud no longer knows the binding: the device is unbound whatever the result.
  const bool gone = error_code_ == kWeChatUnbound &&
                    (op_ == WeChatOp::kPushOnOff || op_ == WeChatOp::kUserInfo || op_ == WeChatOp::kUnbind);
  // A failed kUnbind with the code kWeChatUnbound goes on and clears the binding. A failed
  // kBindStatus with the same code returns here and leaves the record alone.
  if (result_ != 0 && !gone) return;
  // Held until the whole switch is done, because the binding reference and the buffers handed to
  // the readers lie inside the device record.
  list->Lock();
  // Looked up again by cloud id, since the device may have been removed while the request was
  // under way; the reply is then dropped.
  IPCDevice* d = list->FindDeviceByKey(nullptr, 0, 0, cloud_id_);
  if (d != nullptr) {
    WeChatBinding& w = d->GetSwitchStatusInfo()->wechat;
    if (gone) {
      // Just the two state flags are cleared; the union id, nickname and other texts stay in the
      // record.
      w.push_on = 0;
      w.authorised = 0;
    } else {
      switch (op_) {
        case WeChatOp::kBind:
          // The reply brings no values that are read here, so the state is set from the fact of
          // success and the union id from what was sent.
          w.push_on = w.follower = w.authorised = 1;
          str_copy_field(w.union_id, union_id_);
          break;
        case WeChatOp::kBindStatus: {
          char union_id[kWeChatFieldLen] = {};
          // Starts at 0, so a read that sets nothing is treated as not authorised. The follower
          // and push values start from the record instead, so whatever the read leaves unset keeps
          // its stored value.
          int32_t auth = 0;
          int32_t follower = w.follower;
          int32_t push_on = w.push_on;
          ma->OnGetBindStatus(union_id, sizeof union_id, &auth, &follower, &push_on, comm_id_);
          w.authorised = auth;
          // Without authorisation push is switched off, but the stored union id and follower flag
          // are not overwritten with values from this reply.
          if (auth <= 0) {
            w.push_on = 0;
          } else {
            str_copy_field(w.union_id, union_id);
            w.follower = follower;
            w.push_on = push_on;
          }
          break;
        }
        case WeChatOp::kPushOnOff:
          // Stores the value that was requested; the reply is not asked for the state.
          w.push_on = push_on_;
          break;
        case WeChatOp::kUserInfo:
          // Written straight into the record's own buffers, each with its size, which is why the
          // device-list lock must still be held.
          ma->OnGetWechatUserInfo(w.nickname, sizeof w.nickname, w.head_image_url, sizeof w.head_image_url, comm_id_);
          break;
        case WeChatOp::kUnbind:
          w.push_on = 0;
          w.authorised = 0;
          break;
        case WeChatOp::kPublicAccount:
          // The request named no device, yet the answer is kept with the device that has
          // cloud_id_; if the list has no such device, the account data is not stored.
          ma->OnGetPublicAccountInfo(w.public_account_name, sizeof w.public_account_name, w.public_account_qrcode_url,
                                     sizeof w.public_account_qrcode_url, w.public_account_head_image_url,
                                     sizeof w.public_account_head_image_url, comm_id_);
          break;
      }
    }
  }
  list->Unlock();
}

// ---------------------------------------------------------------- request helpers

int PostGetDeviceStatus(CloudTaskHost* host, int32_t* id_out, const char* code, int32_t qr_code) {
  // Refused before a task exists, because the constructor would otherwise cut a longer code to its
  // field and ask about a different one.
  if (host == nullptr || !Fits(code, kDeviceCodeFieldLen)) return HV_RESULT_FAILED;
  return host->PostTask(new IPCAPPCLOUDGETDEVICESTATUSTASK(id_out, host, code, qr_code), 0);
}

int PostGetQrcodeByDeviceId(CloudTaskHost* host, int32_t* id_out, const char* cloud_device_id) {
  // 65 is the id's field size with the terminator, so the longest id accepted has 64 characters.
  if (host == nullptr || !Fits(cloud_device_id, 65)) return HV_RESULT_FAILED;
  return host->PostTask(new IPCAppCloudGetQrcodeByDeviceIDTask(id_out, host, cloud_device_id), 0);
}

int PostWeChat(CloudTaskHost* host, int32_t* id_out, WeChatOp op, const char* cloud_device_id, const char* union_id,
               int32_t push_on) {
  // The device id is required for each operation, even kPublicAccount, because OnResponse finds
  // the record by it. The union id may be null, as some operations do not send one, but if given
  // it must fit.
  if (host == nullptr || !Fits(cloud_device_id, kWeChatFieldLen) ||
      (union_id != nullptr && !Fits(union_id, kWeChatFieldLen))) {
    return HV_RESULT_FAILED;
  }
  return host->PostTask(new IPCAppCloudWeChatTask(id_out, host, op, cloud_device_id, union_id, push_on), 0);
}
