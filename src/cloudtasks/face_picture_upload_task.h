// IPCAppUploadUserDefPicByMultiPartTask: uploads one face picture the user chose
// to the face service of the business cloud for a device channel and reports
// the visitor id the cloud gives it (kind 2). It fetches a business token for
// the media service, connects its own HTTPS client to the host the token reply
// names (certificate checked as every cloud connection; an http:// host is
// refused), and streams one multipart/mixed POST through a 512-byte ring, one
// ring-full a tick. Failed attempts (connect, file, send, transfer, a reply
// without "error_code") are counted over the whole task; the fifth ends it.
// The token is used only in the request path and never logged. Executor
// thread only; the task owns its client, body and file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"
#include "util/ringbuf.h"

class HV_HTTPCLIENT;

enum {
  kFaceUploadTextLen = 512,
  kFaceUploadIdLen = 64,
  // The whole request body; a picture that would not fit is refused.
  kFaceUploadBodyMax = 1048576,
  kFaceUploadAttempts = 5,
};

struct IPCUploadPicByUserInfo_s {
  char hostUrl[kFaceUploadTextLen] = "";
  char requestPath[kFaceUploadTextLen] = "";
  char picturePath[kFaceUploadTextLen] = "";
  char deviceId[kFaceUploadIdLen] = "";
  int32_t channel = 0;
  int32_t isWatch = 1;
  int32_t comparisonType = 0;
  int32_t hasComparisonType = 0;
};

// The multipart boundary and the request path before the token.
extern const char kFaceUploadBoundary[];
extern const char kFaceUploadPathPrefix[];

// The multipart body for the record and the picture's bytes.
std::string BuildFaceUploadBody(const IPCUploadPicByUserInfo_s& info, const std::string& picture);

class IPCAppUploadUserDefPicByMultiPartTask : public CloudTask<IPCBaseExecutorTask> {
 public:
  IPCAppUploadUserDefPicByMultiPartTask(int32_t* id_out, CloudTaskHost* host, const IPCUploadPicByUserInfo_s& info);
  ~IPCAppUploadUserDefPicByMultiPartTask() override;
  // Replaces the parameter record (a null record copies nothing).
  void SetUploadInfo(const IPCUploadPicByUserInfo_s* info);
  int Run() override;
  const char* GetVisitorId() const { return visitor_id_; }

 private:
  enum State { kToken = 0, kTokenReply = 1, kConnect = 2, kSend = 3, kTransfer = 4, kReport = 5 };
  void RequestToken();
  void ReadToken();
  int Connect();
  int SendPicture();
  void Transfer();
  // 0 with result and visitor id set; -1 for a reply without a JSON object or
  // without "error_code".
  int ParseReply(const char* bytes, int32_t length);
  // False while fewer body bytes than the head announced are here.
  bool ReplyComplete(int32_t have) const;
  // A failed attempt with the result: the fifth ends the task.
  void RetryLater(int32_t result);

  IPCUploadPicByUserInfo_s info_;
  State phase_ = kToken;
  bool reported_ = false;
  int32_t failures_ = 0;
  int64_t retry_at_ms_ = 0;
  int32_t token_comm_ = 0;
  char upload_host_[kFaceUploadTextLen] = "";
  int32_t port_ = 443;
  char visitor_id_[kFaceUploadIdLen] = "";
  std::unique_ptr<HV_HTTPCLIENT> client_;
  std::string body_;
  int32_t fed_ = 0;
  uint8_t ring_storage_[512] = {};
  RingBuf ring_;
};

// Fills the record (the path prefix, a negative channel as 0) and posts the task
// with its result on appout. -1 and no task for a missing or over-long text.
int PostUploadPicByUser(CloudTaskHost* host, int32_t* id_out, const char* picture_path, const char* device_id,
                        int32_t channel, int32_t is_watch, int32_t comparison_type, int32_t has_comparison_type);
