// The context's request methods of the doorbell ring and custom-voice members.
// They run on the caller's thread; the tasks' request helpers check the
// arguments and post. Upload and conversion carry the installation's terminal
// id as the client id.
#include "cloudtasks/cloud_voice_tasks.h"
#include "cloudtasks/ring_history_tasks.h"
#include "context/ipc_app_context.h"

// Turns the application's ring and voice calls into cloud requests by filling in the arguments of
// a few shared posting helpers. Ring calls other than the list by time range share one helper,
// where a kRing constant picks the operation and slots that the operation has no use for get 0 or
// nullptr. Voice calls share one helper for work on a set of file ids and another for a change to
// one voice. The helper's return value goes back to the caller as it is.
int IPCAppContext::CloudGetRingAlarmConfig(int32_t* id_out, const char* device_id, int32_t channel) {
  return PostCloudRing(this, id_out, device_id, channel, kRingGetAlarm, 0, nullptr, nullptr, 0);
}

int IPCAppContext::CloudModifyRingAlarmConfig(int32_t* id_out, const char* device_id, int32_t channel,
                                              int32_t enabled) {
  return PostCloudRing(this, id_out, device_id, channel, kRingSetAlarm, enabled, nullptr, nullptr, 0);
}

int IPCAppContext::CloudGetRingHistoryCountOfDate(int32_t* id_out, const char* device_id, int32_t channel,
                                                  const char* date) {
  return PostCloudRing(this, id_out, device_id, channel, kRingCountOfDate, 0, date, nullptr, 0);
}

int IPCAppContext::CloudGetRingHistoryList(int32_t* id_out, const char* device_id, int32_t channel, int64_t start_ms,
                                           int64_t end_ms) {
  return PostCloudGetRingHistoryList(this, id_out, device_id, channel, start_ms, end_ms);
}

int IPCAppContext::CloudDeleteRingHistoryList(int32_t* id_out, const char* device_id, int32_t channel, int32_t count,
                                              const int64_t* timestamps) {
  return PostCloudRing(this, id_out, device_id, channel, kRingDelete, 0, nullptr, timestamps, count);
}

int IPCAppContext::CloudCleanAllRingHistoryList(int32_t* id_out, const char* device_id, int32_t channel) {
  return PostCloudRing(this, id_out, device_id, channel, kRingCleanAll, 0, nullptr, nullptr, 0);
}

int IPCAppContext::CloudReqGetCloudVoiceListByPage(int32_t* id_out, int32_t type) {
  return PostCloudVoiceList(this, id_out, type);
}

int IPCAppContext::CloudReqGetCloudVoicesDetail(int32_t* id_out, const char* const* file_ids, int32_t count) {
  // The last argument tells the two uses of this helper apart: 0 here for the details, 1 in
  // CloudReqDeleteCloudVoices for removal.
  return PostCloudVoicesById(this, id_out, file_ids, count, 0);
}

int IPCAppContext::CloudReqModifyCloudVoiceName(int32_t* id_out, const char* file_id, const char* text) {
  // A state of -1 goes with a change of text, where no state is given.
  return PostCloudVoiceChange(this, id_out, file_id, text, -1);
}

int IPCAppContext::CloudReqModifyConvertedTextVoiceState(int32_t* id_out, const char* file_id, int32_t state) {
  // Negative states become 0 because -1 in this slot is what the rename passes: -1 goes on as 0, 2
  // stays 2. The null text marks that no name is given.
  return PostCloudVoiceChange(this, id_out, file_id, nullptr, state < 0 ? 0 : state);
}

int IPCAppContext::CloudReqDeleteCloudVoices(int32_t* id_out, const char* const* file_ids, int32_t count) {
  return PostCloudVoicesById(this, id_out, file_ids, count, 1);
}

int IPCAppContext::CloudReqUploadCloudVoice(int32_t* id_out, const char* text, const char* path,
                                            const HvWAudioFormat_s* format) {
  return PostCloudVoiceUpload(this, id_out, client_.terminal_id, text, path, format);
}

int IPCAppContext::CloudReqConvertTextToVoice(int32_t* id_out, const char* text, const char* voice_type,
                                              const char* tone, int32_t speech_rate, const HvWAudioFormat_s* format) {
  return PostCloudVoiceConvert(this, id_out, client_.terminal_id, text, voice_type, tone, speech_rate, format);
}
