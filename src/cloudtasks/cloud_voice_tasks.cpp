/*
 * Lists, looks up, deletes, changes, uploads and synthesises cloud voices through executor tasks.
 * Each Post function checks its input, builds a task and posts it; the task then alternates
 * between SendRequest and OnResponse, with SetNextStep choosing the next round and -1 ending it.
 * Listing repeats one request per page, upload goes from a token (step 10) to the file (step 11),
 * and conversion goes from submission (10) to polling (11). Voices that are read go into the
 * signed-in account's store, while upload and conversion also report their file id in the result
 * message.
 */
#include "cloudtasks/cloud_voice_tasks.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "platform/clock.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Serves both as the page size requested and as the capacity of the buffer the reply is read into,
// so the two cannot drift apart.
constexpr int32_t kVoicePage = 30;
constexpr int32_t kUploadReplyTimeoutS = 60;
constexpr int64_t kPollGapMs = 1000;
// One less than the field size, which keeps a byte for the terminator; the Post functions apply
// these limits before the constructors copy the texts.
constexpr size_t kTextMax = kCsVoiceTextLen - 1;
constexpr size_t kPathMax = kCsVoicePathLen - 1;

// The voice a finished upload or conversion names.
HvWCloudVoice_s VoiceOf(const char* file_id, const char* url, int32_t expire, const HvWAudioFormat_s& format) {
  // The server's reply supplies only the id, address and expiry; the audio properties are taken
  // from the format the request was made with.
  HvWCloudVoice_s v;
  str_copy_field(v.fileId, file_id);
  str_copy_field(v.voiceUrl, url);
  v.expireTime = expire;
  str_copy_field(v.type, "0");
  str_copy_field(v.format, format.format);
  v.sampleRate = format.sampleRate;
  v.bitWidth = format.bitWidth;
  v.channel = format.channel;
  return v;
}

struct FileCloser {
  // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
  // fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// ---------------------------------------------------------------- list pages

IPCCloudReqGetCloudVoiceListByPageTask::IPCCloudReqGetCloudVoiceListByPageTask(int32_t* id_out, CloudTaskHost* host,
                                                                               int32_t type)
    : CloudServiceMemberTask(id_out, host, "", 0), type_(type) {}

int32_t IPCCloudReqGetCloudVoiceListByPageTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  return RefusedAsFailure(cs->GetVoiceListByPage(start_, kVoicePage, type_, ReplyQueue()));
}

void IPCCloudReqGetCloudVoiceListByPageTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  std::vector<HvWCloudVoiceEntry_s> page(kVoicePage);
  int32_t total = 0;
  int32_t count = 0;
  auto store = Store();
  // A page that cannot be read ends the list with what was read so far.
  if (Service()->OnGetVoiceListByPage(comm_id_, &total, &count, page.data(), kVoicePage) != 0 || store == nullptr) {
    // This leaves through SetNextStep and not ReadFailed, so result_ keeps the successful 0 of the
    // reply.
    return SetNextStep(-1);
  }
  // The last argument is true only for the page at offset 0, which separates the start of a list
  // from its continuation.
  store->SetVoiceEntries(type_, page.data(), count, start_ == 0);
  // The offset advances by the entries received, not by the page size. With a total of 70 it goes
  // 0, 30, 60, 70 over pages of 30, 30 and 10, and then 70 < 70 fails and the task ends.
  start_ += count;
  // An empty page ends the list too: asking again would bring the same page.
  SetNextStep(count > 0 && start_ < total ? 5 : -1);
}

// ---------------------------------------------------------------- by file ids

IPCCloudReqVoicesByIdTask::IPCCloudReqVoicesByIdTask(int32_t* id_out, CloudTaskHost* host,
                                                     std::vector<std::string> file_ids, int32_t remove)
    : CloudServiceMemberTask(id_out, host, "", 0), ids_(std::move(file_ids)), remove_(remove) {}

int32_t IPCCloudReqVoicesByIdTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // The pointers refer to strings in ids_, which the task keeps unchanged, so they are valid for
  // the whole call below.
  const std::vector<const char*> ids = CsTextPointers(ids_);
  const auto count = static_cast<int32_t>(ids.size());
  return RefusedAsFailure(remove_ ? cs->DeleteVoices(ids.data(), count, ReplyQueue())
                                  : cs->GetVoiceLocations(ids.data(), count, ReplyQueue()));
}

void IPCCloudReqVoicesByIdTask::OnResponse(int32_t) {
  if (EndedByReply()) return;
  // The reply is read with room for as many entries as ids were sent.
  const auto capacity = static_cast<int32_t>(ids_.size());
  int32_t count = 0;
  if (remove_) {
    // The ids the cloud kept are read and dropped: they change neither the store nor the result.
    std::vector<std::string> failed(ids_.size(), std::string(kCsVoiceTextLen, '\0'));
    std::vector<char*> texts;
    // Each pointer leads to a string already sized to kCsVoiceTextLen, so the reader can write in
    // place. The strings must not be resized or moved after this loop.
    for (std::string& f : failed) texts.push_back(&f[0]);
    Service()->OnDeleteVoices(comm_id_, texts.data(), kCsVoiceTextLen, capacity, &count);
    return SetNextStep(-1);
  }
  // The extra element keeps the vector non-empty even when no ids were given; the reader is still
  // told the smaller capacity.
  std::vector<HvWCloudVoice_s> voices(ids_.size() + 1);
  const int r = Service()->OnGetVoiceLocations(comm_id_, voices.data(), capacity, &count);
  // ReadFailed also ends the task, so no further step is set here.
  if (r != 0) return ReadFailed(r);
  // Without a store the voices are dropped and the task still ends as a success.
  if (auto store = Store()) store->SetCloudVoiceList(voices.data(), count, 0);
  SetNextStep(-1);
}

// ---------------------------------------------------------------- text and state

IPCCloudReqVoiceChangeTask::IPCCloudReqVoiceChangeTask(int32_t* id_out, CloudTaskHost* host, const char* file_id,
                                                       const char* text, int32_t state)
    : CloudServiceMemberTask(id_out, host, "", 0), state_value_(state) {
  str_copy_field(file_id_, file_id);
  str_copy_field(text_, text);
}

int32_t IPCCloudReqVoiceChangeTask::SendRequest(int32_t) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  // The sign of the state selects the request: -1 sends the new text, while 0 or above sends that
  // state and leaves the text out.
  return RefusedAsFailure(state_value_ < 0 ? cs->ModifyVoiceText(file_id_, text_, ReplyQueue())
                                           : cs->UploadNotify(file_id_, state_value_, ReplyQueue()));
}

// Neither request has a body to read; result_ already holds the outcome that OnStop posts.
void IPCCloudReqVoiceChangeTask::OnResponse(int32_t) { SetNextStep(-1); }

// ---------------------------------------------------------------- upload

IPCCloudReqUploadCloudVoiceTask::IPCCloudReqUploadCloudVoiceTask(int32_t* id_out, CloudTaskHost* host,
                                                                 const char* client_id, const char* text,
                                                                 const char* path, const HvWAudioFormat_s& format)
    : CloudServiceMemberTask(id_out, host, "", 0), format_(format) {
  str_copy_field(client_id_, client_id);
  str_copy_field(text_, text);
  str_copy_field(path_, path);
  kind_ = kResultKindText;
}

IPCCloudReqUploadCloudVoiceTask::~IPCCloudReqUploadCloudVoiceTask() {
  // A file request still queued must not read the ring once it is freed.
  if (upload_comm_ > 0) {
    // The host may have no service object any more, in which case there is nothing to cancel the
    // request on.
    if (HvWCommHLCloudService* cs = Service()) cs->CancelMethod(upload_comm_);
  }
  ringbuf_reset(1, &ring_);
  std::memset(upload_token_, 0, sizeof upload_token_);
}

void IPCCloudReqUploadCloudVoiceTask::OnStart() {
  // With the overall task timeout off, the 60 second command timeout is what bounds the wait for a
  // reply.
  EnableTaskTimeout(0);
  SetCommandTimeout(kUploadReplyTimeoutS);
  SetNextStep(10);
}

// Reads the whole file into memory and then into the ring that UploadVoice sends from. Any failure
// returns -1, which SendRequest turns into a failed send.
int IPCCloudReqUploadCloudVoiceTask::LoadFile() {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path_, "rb"));
  if (file == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: the voice file cannot be opened\n");
    return -1;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file.get());
  // ftell reports an error as -1, which must be caught before the size is cast to unsigned below.
  // A file of exactly kCsVoiceFileMax bytes is accepted.
  if (size < 0 || size > kCsVoiceFileMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorCloud:: the voice file is larger than %d bytes\n",
                 kCsVoiceFileMax);
    return -1;
  }
  std::rewind(file.get());
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A short read counts as a failure, so a file that shrank since it was measured is not sent in
  // part. An empty file skips the read, as its vector may have no storage.
  if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return -1;
  // Releases what an earlier load left in the ring before it is set up again.
  ringbuf_reset(1, &ring_);
  // The ring is one byte larger than the file: 1000 bytes get 1001, and an empty file still gets a
  // ring of size 1.
  if (ringbuf_init(nullptr, 0, 0, static_cast<int32_t>(size) + 1, &ring_) != 0) return -1;
  if (size > 0 && ringbuf_write(bytes.data(), static_cast<int32_t>(size), &ring_) != 0) return -1;
  return 0;
}

int32_t IPCCloudReqUploadCloudVoiceTask::SendRequest(int32_t step) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  if (step == 10) return RefusedAsFailure(cs->GetUploadToken(client_id_, ReplyQueue()));
  // The file is opened only once the token has arrived, so a refused token costs no file read, and
  // an unreadable file shows up only at this step.
  if (LoadFile() != 0) return HV_RESULT_FAILED;
  // The request is given the address of ring_, so its id is remembered for the destructor to
  // cancel it. A refused send leaves no positive id and therefore nothing to cancel.
  upload_comm_ =
      RefusedAsFailure(cs->UploadVoice(client_id_, "", upload_token_, text_, &format_, &ring_, ReplyQueue()));
  return upload_comm_;
}

void IPCCloudReqUploadCloudVoiceTask::OnResponse(int32_t step) {
  // This comes before the result check so that a refused reply clears the id as well.
  if (step == 11) upload_comm_ = 0;  // the reply is in: the ring is ours again
  if (EndedByReply()) return;
  HvWCommHLCloudService* cs = Service();
  if (step == 10) {
    int32_t expire = 0;
    cs->OnGetUploadToken(comm_id_, upload_token_, sizeof upload_token_, &expire);
    return SetNextStep(11);
  }
  char file_id[kCsVoiceTextLen] = {};
  char url[CS_URL_LEN] = {};
  int32_t expire = 0;
  // When the reply cannot be read, neither the store nor file_id_ is changed and the task simply
  // ends.
  if (cs->OnUploadVoice(comm_id_, file_id, sizeof file_id, url, sizeof url, &expire) == 0) {
    str_copy_field(file_id_, file_id);
    const HvWCloudVoice_s voice = VoiceOf(file_id, url, expire, format_);
    if (auto store = Store()) store->SetCloudVoiceList(&voice, 1, 0);
  }
  SetNextStep(-1);
}

void IPCCloudReqUploadCloudVoiceTask::OnStop() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, file_id_);
}

// ---------------------------------------------------------------- conversion

IPCCloudReqConvertTextToVoiceTask::IPCCloudReqConvertTextToVoiceTask(int32_t* id_out, CloudTaskHost* host,
                                                                     const char* client_id, const char* text,
                                                                     const char* voice_type, const char* tone,
                                                                     int32_t speech_rate,
                                                                     const HvWAudioFormat_s& format)
    : CloudServiceMemberTask(id_out, host, "", 0), speech_rate_(speech_rate), format_(format) {
  str_copy_field(client_id_, client_id);
  str_copy_field(text_, text);
  str_copy_field(voice_type_, voice_type);
  str_copy_field(tone_, tone);
}

void IPCCloudReqConvertTextToVoiceTask::OnStart() { SetNextStep(10); }

int32_t IPCCloudReqConvertTextToVoiceTask::SendRequest(int32_t step) {
  HvWCommHLCloudService* cs = Service();
  if (cs == nullptr) return HV_RESULT_FAILED;
  if (step == 10) {
    return RefusedAsFailure(
        cs->Words2voice(client_id_, text_, voice_type_, tone_, speech_rate_, &format_, ReplyQueue()));
  }
  // A poll at least a second after the last reply: until then nothing is sent
  // and the step is tried again next tick.
  if (plat::monotonic_ms() - last_reply_ms_ < kPollGapMs) return kCommIdNotSent;
  // With last_reply_ms_ at 5000, a tick at 5999 stops at the check above and one at 6000 gets
  // here. retries_ goes out as the previous poll's reply left it.
  return RefusedAsFailure(cs->GetTransResult(file_id_, retries_, ReplyQueue()));
}

void IPCCloudReqConvertTextToVoiceTask::OnResponse(int32_t step) {
  if (EndedByReply()) return;
  HvWCommHLCloudService* cs = Service();
  if (step == 10) {
    // The id read here is what every later poll asks about, so without it there is nothing to wait
    // for.
    if (cs->OnWords2voice(comm_id_, file_id_, sizeof file_id_) != 0) return SetNextStep(-1);
    // Starting the clock here puts the one second gap before the first poll too, not just between
    // polls.
    last_reply_ms_ = plat::monotonic_ms();
    return SetNextStep(11);
  }
  char url[CS_URL_LEN] = {};
  int32_t expire = 0;
  // The reader updates retries_, which the next poll sends back to the server.
  if (cs->OnGetTransResult(comm_id_, url, sizeof url, &expire, nullptr, 0, &retries_) != 0) return SetNextStep(-1);
  // A successful reply with an empty address means the voice is not ready. Step 11 then repeats
  // until an address comes or a reply is refused or unreadable.
  if (url[0] == '\0') {
    last_reply_ms_ = plat::monotonic_ms();
    return SetNextStep(11);
  }
  const HvWCloudVoice_s voice = VoiceOf(file_id_, url, expire, format_);
  if (auto store = Store()) store->SetCloudVoiceList(&voice, 1, 0);
  SetNextStep(-1);
}

void IPCCloudReqConvertTextToVoiceTask::OnStop() {
  // Step 10 has already filled file_id_, so a conversion that fails while polling still reports
  // its id.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindText, 0xFFFFFFFFu, -1, file_id_);
}

// ---------------------------------------------------------------- request helpers

int PostCloudVoiceList(CloudTaskHost* host, int32_t* id_out, int32_t type) {
  // The final 0 sends the result to app-out queue 0; the other Post functions here do the same.
  return PostCloudServiceMember(host, new IPCCloudReqGetCloudVoiceListByPageTask(id_out, host, type), 0);
}

int PostCloudVoicesById(CloudTaskHost* host, int32_t* id_out, const char* const* file_ids, int32_t count,
                        int32_t remove) {
  std::vector<std::string> ids;
  // The ids are checked before a task exists, so one missing or overlong id refuses the whole
  // request and nothing is posted.
  if (CsCopyTexts(file_ids, count, kTextMax, &ids) != 0) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host, new IPCCloudReqVoicesByIdTask(id_out, host, std::move(ids), remove), 0);
}

int PostCloudVoiceChange(CloudTaskHost* host, int32_t* id_out, const char* file_id, const char* text, int32_t state) {
  // The text matters only for a negative state. With state 0 or above it may be null, and the
  // constructor is given an empty text in its place.
  if (!CsTextFits(file_id, kTextMax) || (state < 0 && !CsTextFits(text, kTextMax))) return HV_RESULT_FAILED;
  return PostCloudServiceMember(host,
                                new IPCCloudReqVoiceChangeTask(id_out, host, file_id, state < 0 ? text : "", state), 0);
}

int PostCloudVoiceUpload(CloudTaskHost* host, int32_t* id_out, const char* client_id, const char* text,
                         const char* path, const HvWAudioFormat_s* format) {
  // The order matters: path[0] may be read only after CsTextFits has shown that path is not null.
  // An empty path is refused here, while an empty client id or text passes.
  if (!CsTextFits(client_id, kTextMax) || !CsTextFits(text, kTextMax) || !CsTextFits(path, kPathMax) ||
      path[0] == '\0' || format == nullptr) {
    return HV_RESULT_FAILED;
  }
  return PostCloudServiceMember(host, new IPCCloudReqUploadCloudVoiceTask(id_out, host, client_id, text, path, *format),
                                0);
}

int PostCloudVoiceConvert(CloudTaskHost* host, int32_t* id_out, const char* client_id, const char* text,
                          const char* voice_type, const char* tone, int32_t speech_rate,
                          const HvWAudioFormat_s* format) {
  // Each text must be present but may be empty. The speech rate goes to the service unchecked.
  if (!CsTextFits(client_id, kTextMax) || !CsTextFits(text, kTextMax) || !CsTextFits(voice_type, kTextMax) ||
      !CsTextFits(tone, kTextMax) || format == nullptr) {
    return HV_RESULT_FAILED;
  }
  return PostCloudServiceMember(
      host,
      new IPCCloudReqConvertTextToVoiceTask(id_out, host, client_id, text, voice_type, tone, speech_rate, *format), 0);
}
