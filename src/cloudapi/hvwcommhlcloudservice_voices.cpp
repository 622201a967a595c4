// Custom voices of doorbells: text to speech, uploads and their tokens, voice
// lists, locations, texts and deletions. Their requests and readers.
#include "cloudapi/hvwcommhlcloudservice.h"

#include <cstring>
#include <string>
#include <vector>

#include "cloudapi/internal/cloud_service_reply.h"
#include "cloudapi/internal/cloud_service_request.h"
#include "cloudapi/reply_reader.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"

using cloudapi::ReplyReader;
using cloudapi::RequestValues;
using namespace cloudservice;

namespace {

// Sent as the volume by both Words2voice and UploadVoice; the audio format a caller passes
// contributes no volume of its own.
constexpr int32_t kVoiceVolume = 100;
// The method code that UploadVoice hands to CallFileMethod; no other request in these voice
// methods uses it.
constexpr int32_t kPostFile = 3;

// Shared by deleting voices and asking for their locations, which send the same list of file ids
// and differ only in comm.
int VoiceFiles(HVWCOMMUNICATION* engine, const char* comm, const char* const* fileIds, int32_t count, msgq* queue) {
  if (!ListGiven(fileIds, count)) return -1;
  RequestValues v(engine, comm);
  v.TextList("fileIdList", fileIds, count);
  return Post(v, kVoicePath, "fileIdList", queue);
}

// A query value percent-encoded whole (room for three bytes a byte).
std::string QueryValue(const char* text) {
  // A byte grows to at most three when it is escaped, and one more byte holds the terminator: a
  // text of 4 bytes gets a buffer of 13. The text must not be null, because strlen reads it before
  // anything else happens.
  std::vector<char> out(strlen(text) * 3 + 1);
  url_encode(text, out.data(), out.size());
  // The return copies the characters into a string, so the result outlives the vector.
  return out.data();
}

}  // namespace

int HvWCommHLCloudService::Words2voice(const char* clientId, const char* text, const char* voiceType, const char* tone,
                                       int32_t speechRate, const HvWAudioFormat_s* format, msgq* queue) {
  // The format is a struct and not a text, so it gets its own null test; its fields are read
  // further down.
  if (!Given(clientId, text, voiceType, tone) || format == nullptr) return -1;
  RequestValues v(engine_, "words2voice");
  v.Text("clientId", clientId);
  // The three In calls name the same audioInfo group, so the nine fields, spread over three
  // statements for length, match the one bracketed group in the template.
  v.In("audioInfo").Text("text", text).Text("voiceType", voiceType).Text("tone", tone).Int("speechRate", speechRate);
  v.In("audioInfo").Text("format", format->format).Int("sampleRate", format->sampleRate);
  v.In("audioInfo").Int("bitWidth", format->bitWidth).Int("channel", format->channel).Int("volume", kVoiceVolume);
  return Post(v, kVoicePath,
              "clientId audioInfo ( text voiceType tone speechRate format sampleRate bitWidth channel volume )", queue);
}

int HvWCommHLCloudService::DeleteVoices(const char* const* fileIds, int32_t count, msgq* queue) {
  return VoiceFiles(engine_, "deleteVoices", fileIds, count, queue);
}

int HvWCommHLCloudService::GetVoiceLocations(const char* const* fileIds, int32_t count, msgq* queue) {
  return VoiceFiles(engine_, "getVoiceLocations", fileIds, count, queue);
}

int HvWCommHLCloudService::GetUploadToken(const char* clientId, msgq* queue) {
  if (!Given(clientId)) return -1;
  RequestValues v(engine_, "getUploadToken");
  v.Text("clientId", clientId);
  return Post(v, kVoicePath, "clientId", queue);
}

// All three arguments are plain numbers, so there is nothing to refuse and the values go out as
// given.
int HvWCommHLCloudService::GetVoiceListByPage(int32_t start, int32_t limit, int32_t type, msgq* queue) {
  RequestValues v(engine_, "getVoiceListByPage");
  v.Int("limit", limit).Int("start", start).Int("type", type);
  return Post(v, kVoicePath, "limit start type", queue);
}

int HvWCommHLCloudService::GetTransResult(const char* fileId, int32_t retryTimes, msgq* queue) {
  if (!Given(fileId)) return -1;
  RequestValues v(engine_, "getTransResult");
  // The retry count is the caller's to keep: it is sent as given and nothing here raises it.
  // OnGetTransResult can read a retryTimes back from the reply.
  v.Text("fileId", fileId).Int("retryTimes", retryTimes);
  return Post(v, kVoicePath, "fileId retryTimes", queue);
}

int HvWCommHLCloudService::UploadNotify(const char* fileId, int32_t state, msgq* queue) {
  if (!Given(fileId)) return -1;
  RequestValues v(engine_, "uploadNotify");
  v.Text("fileId", fileId).Int("state", state);
  return Post(v, kVoicePath, "fileId state", queue);
}

int HvWCommHLCloudService::ModifyVoiceText(const char* fileId, const char* text, msgq* queue) {
  if (!Given(fileId, text)) return -1;
  RequestValues v(engine_, "modifyVoiceText");
  v.Text("fileId", fileId).Text("text", text);
  return Post(v, kVoicePath, "fileId text", queue);
}

int HvWCommHLCloudService::UploadVoice(const char* clientId, const char* bizToken, const char* uploadToken,
                                       const char* text, const HvWAudioFormat_s* format, RingBuf* ring, msgq* queue) {
  // The engine is tested here because this method calls it directly at the end, where the other
  // requests go through Post.
  if (!Given(clientId, bizToken, uploadToken, text) || format == nullptr || ring == nullptr || engine_ == nullptr)
    return -1;
  char encoded[kVoiceTextEncodedLen];
  // The text is encoded into a buffer of fixed size, which limits how long it may be. The limit
  // applies to the encoded form, so characters that need escaping use it up faster. A text that
  // does not fit ends the call before anything is sent.
  if (url_encode(text, encoded, sizeof encoded) != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** UploadVoice: the text does not fit its %zu bytes ********\n",
                 sizeof encoded);
    return kTooLong;
  }
  char path[kVoicePathLen];
  // The fields travel in the query string. Tokens, format and client id are encoded so that a
  // character such as & inside a value cannot start a new parameter. The strings QueryValue
  // returns are temporaries that live until this whole expression ends, so their c_str pointers
  // are valid during the call and must not be kept past it.
  if (str_format_bounded(path, sizeof path,
                         "/%s/uploadVoice?bizToken=%s&uploadToken=%s&text=%s&format=%s&sampleRate=%d&bitWidth=%d"
                         "&channel=%d&volume=%d&clientId=%s",
                         kVoicePath, QueryValue(bizToken).c_str(), QueryValue(uploadToken).c_str(), encoded,
                         QueryValue(format->format).c_str(), format->sampleRate, format->bitWidth, format->channel,
                         kVoiceVolume, QueryValue(clientId).c_str()) != 0) {
    // Logs the buffer size and not the path, which holds both tokens.
    hvwlog_print(kLogModule, HVLOG_INFO, "******** UploadVoice: the request path does not fit its %zu bytes ********\n",
                 sizeof path);
    return kTooLong;
  }
  // Only the fields are in the path; the sound itself is supplied through ring.
  return engine_->CallFileMethod(kPostFile, path, ring, queue, "uploadVoice", -1);
}

// ---- readers ----

int HvWCommHLCloudService::OnWords2voice(int32_t commId, char* fileId, size_t cap) {
  if (fileId == nullptr) return -1;
  return ReplyReader(engine_, commId).Text("fileId", fileId, cap);
}

int HvWCommHLCloudService::OnDeleteVoices(int32_t commId, char* const* texts, size_t textCap, int32_t capacity,
                                          int32_t* count) {
  if (texts == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, "deleteVoices");
  *count = r.List(nullptr, "failedFileIdList", capacity).toRead;
  // With no failed ids there is nothing to copy, so the call succeeds with *count already set and
  // texts untouched.
  if (*count <= 0) return 0;
  return ReadTextList(r, "failedFileIdList", texts, textCap, *count);
}

int HvWCommHLCloudService::OnGetUploadToken(int32_t commId, char* uploadToken, size_t tokenCap, int32_t* expireTime) {
  if (uploadToken == nullptr || expireTime == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  // Results are joined with |= so that the second field is still read when the first fails. Zero
  // means that both were read; a non-zero value may mix several codes and should be tested only
  // against zero.
  int rc = r.Text("uploadToken", uploadToken, tokenCap);
  rc |= r.Int("expireTime", expireTime);
  return rc;
}

// Every output is optional: a null pointer skips its field, and with all four null the result is
// 0. This differs from OnUploadVoice, which refuses the call if any output is null.
int HvWCommHLCloudService::OnGetTransResult(int32_t commId, char* voiceUrl, size_t urlCap, int32_t* expireTime,
                                            char* fileId, size_t fileIdCap, int32_t* retryTimes) {
  const ReplyReader r(engine_, commId);
  int rc = 0;
  if (voiceUrl != nullptr) rc |= r.Text("voiceUrl", voiceUrl, urlCap);
  if (expireTime != nullptr) rc |= r.Int("expireTime", expireTime);
  if (fileId != nullptr) rc |= r.Text("fileId", fileId, fileIdCap);
  if (retryTimes != nullptr) rc |= r.Int("retryTimes", retryTimes);
  return rc;
}

int HvWCommHLCloudService::OnUploadVoice(int32_t commId, char* fileId, size_t fileIdCap, char* voiceUrl, size_t urlCap,
                                         int32_t* expireTime) {
  if (fileId == nullptr || voiceUrl == nullptr || expireTime == nullptr) return -1;
  const ReplyReader r(engine_, commId);
  int rc = r.Text("fileId", fileId, fileIdCap);
  rc |= r.Text("voiceUrl", voiceUrl, urlCap);
  rc |= r.Int("expireTime", expireTime);
  return rc;
}

int HvWCommHLCloudService::OnGetVoiceLocations(int32_t commId, HvWCloudVoice_s* voices, int32_t capacity,
                                               int32_t* count) {
  if (voices == nullptr || count == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getVoiceLocations");
  *count = r.List("voiceFileList", "fileId", capacity).toRead;
  int rc = 0;
  for (int32_t i = 0; i < *count; ++i) {
    // Entry i of the reply fills voices[i]. A field that cannot be read marks rc but does not stop
    // the loop, so the later fields and entries are still filled.
    const ReplyReader e = r.At("voiceFileList", i);
    HvWCloudVoice_s* v = &voices[i];
    rc |= e.Text("fileId", v->fileId);
    rc |= e.Text("voiceUrl", v->voiceUrl);
    rc |= e.Int("expireTime", &v->expireTime);
    rc |= e.Text("type", v->type);
    rc |= e.Text("format", v->format);
    rc |= e.Int("sampleRate", &v->sampleRate);
    rc |= e.Int("bitWidth", &v->bitWidth);
    rc |= e.Int("channel", &v->channel);
  }
  return rc;
}

int HvWCommHLCloudService::OnGetVoiceListByPage(int32_t commId, int32_t* total, int32_t* count,
                                                HvWCloudVoiceEntry_s* entries, int32_t capacity) {
  if (total == nullptr || count == nullptr || entries == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getVoiceListByPage");
  // Total is the number the reply states, while *count is the number of entries written to the
  // array by this call. The loop must run on *count, as total may cover more than one page.
  int rc = r.Int("total", total);
  *count = r.List("voiceFileList", "fileId", capacity).toRead;
  for (int32_t i = 0; i < *count; ++i) {
    const ReplyReader e = r.At("voiceFileList", i);
    rc |= e.Text("fileId", entries[i].fileId);
    rc |= e.Text("text", entries[i].text);
  }
  return rc;
}
