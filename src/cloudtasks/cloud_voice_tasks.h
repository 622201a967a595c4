// The custom-voice members of the business-cloud service family
// ("biz/customVoice/v1"): voice list pages, locations, renaming, the outcome of
// a conversion, deletion, the upload of a voice file and the conversion of a
// text with its polls. No device: the account's voices. What they read goes to
// the account's CSClientAA. Executor thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudtasks/cloud_service_member.h"
#include "util/ringbuf.h"

enum {
  kCsVoiceTextLen = 256,
  kCsVoicePathLen = 512,
  // The largest voice file an upload reads (a voice clip; the ring's size is 32-bit).
  kCsVoiceFileMax = 8 * 1024 * 1024,
};

// Pages of 30 of one list type into that type's entry list (emptied before the
// first page).
class IPCCloudReqGetCloudVoiceListByPageTask : public CloudServiceMemberTask {
 public:
  IPCCloudReqGetCloudVoiceListByPageTask(int32_t* id_out, CloudTaskHost* host, int32_t type);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t type_ = 0;
  int32_t start_ = 0;
};

// By file ids: the locations (details, into the voice list) or the deletion.
class IPCCloudReqVoicesByIdTask : public CloudServiceMemberTask {
 public:
  IPCCloudReqVoicesByIdTask(int32_t* id_out, CloudTaskHost* host, std::vector<std::string> file_ids, int32_t remove);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<std::string> ids_;
  int32_t remove_ = 0;
};

class IPCCloudReqGetCloudVoicesDetailTask : public IPCCloudReqVoicesByIdTask {
 public:
  IPCCloudReqGetCloudVoicesDetailTask(int32_t* id_out, CloudTaskHost* host, std::vector<std::string> file_ids)
      : IPCCloudReqVoicesByIdTask(id_out, host, std::move(file_ids), 0) {}
};

class IPCCloudReqDeleteCloudVoicesTask : public IPCCloudReqVoicesByIdTask {
 public:
  IPCCloudReqDeleteCloudVoicesTask(int32_t* id_out, CloudTaskHost* host, std::vector<std::string> file_ids)
      : IPCCloudReqVoicesByIdTask(id_out, host, std::move(file_ids), 1) {}
};

// A new text for a voice (state < 0) or the outcome of a conversion (the state).
class IPCCloudReqVoiceChangeTask : public CloudServiceMemberTask {
 public:
  IPCCloudReqVoiceChangeTask(int32_t* id_out, CloudTaskHost* host, const char* file_id, const char* text,
                             int32_t state);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char file_id_[kCsVoiceTextLen] = {};
  char text_[kCsVoiceTextLen] = {};
  int32_t state_value_ = -1;
};

class IPCCloudReqModifyCloudVoiceNameTask : public IPCCloudReqVoiceChangeTask {
 public:
  IPCCloudReqModifyCloudVoiceNameTask(int32_t* id_out, CloudTaskHost* host, const char* file_id, const char* text)
      : IPCCloudReqVoiceChangeTask(id_out, host, file_id, text, -1) {}
};

class IPCCloudReqModifyConvertedTextVoiceStateTask : public IPCCloudReqVoiceChangeTask {
 public:
  IPCCloudReqModifyConvertedTextVoiceStateTask(int32_t* id_out, CloudTaskHost* host, const char* file_id, int32_t state)
      : IPCCloudReqVoiceChangeTask(id_out, host, file_id, "", state < 0 ? 0 : state) {}
};

// Step 10 fetches an upload token, step 11 posts the file the user chose (at
// most kCsVoiceFileMax bytes). Kind 2: the new file id. No whole-task time-out;
// 60 s per reply.
class IPCCloudReqUploadCloudVoiceTask : public CloudServiceMemberTask {
 public:
  IPCCloudReqUploadCloudVoiceTask(int32_t* id_out, CloudTaskHost* host, const char* client_id, const char* text,
                                  const char* path, const HvWAudioFormat_s& format);
  ~IPCCloudReqUploadCloudVoiceTask() override;

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int LoadFile();

  char client_id_[kCsVoiceTextLen] = {};
  char text_[kCsVoiceTextLen] = {};
  char path_[kCsVoicePathLen] = {};
  HvWAudioFormat_s format_;
  char upload_token_[kCsVoiceTextLen] = {};
  char file_id_[kCsVoiceTextLen] = {};
  RingBuf ring_;
  int32_t upload_comm_ = 0;  // the file request while it may read the ring
};

// Step 10 asks for the conversion, step 11 polls its result, each poll at
// least one second after the last reply. Kind 2: the file id.
class IPCCloudReqConvertTextToVoiceTask : public CloudServiceMemberTask {
 public:
  IPCCloudReqConvertTextToVoiceTask(int32_t* id_out, CloudTaskHost* host, const char* client_id, const char* text,
                                    const char* voice_type, const char* tone, int32_t speech_rate,
                                    const HvWAudioFormat_s& format);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  char client_id_[kCsVoiceTextLen] = {};
  char text_[kCsVoiceTextLen] = {};
  char voice_type_[kCsVoiceTextLen] = {};
  char tone_[kCsVoiceTextLen] = {};
  int32_t speech_rate_ = 0;
  HvWAudioFormat_s format_;
  char file_id_[kCsVoiceTextLen] = {};
  int32_t retries_ = 1;
  int64_t last_reply_ms_ = 0;  // monotonic
};

// Request helpers: -1 and no task for a missing or over-long text (255
// characters, paths 511) or a missing list.
int PostCloudVoiceList(CloudTaskHost* host, int32_t* id_out, int32_t type);
int PostCloudVoicesById(CloudTaskHost* host, int32_t* id_out, const char* const* file_ids, int32_t count,
                        int32_t remove);
int PostCloudVoiceChange(CloudTaskHost* host, int32_t* id_out, const char* file_id, const char* text, int32_t state);
int PostCloudVoiceUpload(CloudTaskHost* host, int32_t* id_out, const char* client_id, const char* text,
                         const char* path, const HvWAudioFormat_s* format);
int PostCloudVoiceConvert(CloudTaskHost* host, int32_t* id_out, const char* client_id, const char* text,
                          const char* voice_type, const char* tone, int32_t speech_rate,
                          const HvWAudioFormat_s* format);
