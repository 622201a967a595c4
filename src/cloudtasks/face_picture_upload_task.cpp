/*
 * Runs an upload as a state machine that Run advances by at most one phase per call, so nothing
 * waits inside a call. The phases go token, token reply, connect, send, transfer, report;
 * RetryLater leads back to connect, or to the token request if that is what failed. The whole body
 * is built in body_, and fed_ marks how much of it has entered ring_, from which the client sends.
 * SendPicture fills the ring for the first time and Transfer refills it before each Execute. Every
 * ending passes through the report phase, which posts one result.
 */
#include "cloudtasks/face_picture_upload_task.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "comm/hv_json.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

// The same text goes into the Content-Type header and the body's separators, so both must use this
// constant. A separator puts two more dashes in front, and the closing one adds two behind as
// well.
const char kFaceUploadBoundary[] = "--upload-pic-by-user-boundary--";
const char kFaceUploadPathPrefix[] = "/hcss/face/v1/uploadFacePicByUser?bizToken=";

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kMediaService[] = "ipc.media";
constexpr int32_t kTimeoutMs = 30000;
// Must equal the size of ring_storage_, which ringbuf_init is told to use in full.
constexpr int32_t kRingCapacity = 512;
constexpr int kHeaderAccept = 0;
constexpr int kHeaderContentLength = 13;
constexpr int kHeaderContentType = 15;
constexpr size_t kTokenCap = 257;
constexpr size_t kUrlCap = 288;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a longer text is cut to the 1023
  // characters that buf really holds.
  return n < 0 ? std::string()
               : std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// The host and port of an https:// address ("https://h", "https://h:p",
// "https://h/..."): 0, or -1 for any other scheme or a malformed port.
int SplitHttpsUrl(const char* url, char* host, size_t cap, int32_t* port) {
  static const char kScheme[] = "https://";
  if (url == nullptr || std::strncmp(url, kScheme, sizeof kScheme - 1) != 0) return -1;
  const char* start = url + sizeof kScheme - 1;
  const size_t len = std::strcspn(start, ":/?");
  // Refuses an empty host and one that would leave no room for the terminator.
  if (len == 0 || len >= cap) return -1;
  std::memcpy(host, start, len);
  host[len] = '\0';
  *port = 443;
  if (start[len] != ':') return 0;
  char digits[8] = {};
  const char* p = start + len + 1;
  // The port text runs to the path or query. With h:8443/x after the scheme, len is 1, n is 4 and
  // port becomes 8443. Eight or more characters do not fit digits and are refused before the copy.
  const size_t n = std::strcspn(p, "/?");
  if (n == 0 || n >= sizeof digits) return -1;
  std::memcpy(digits, p, n);
  return num_parse_i32_text(digits, 1, 65535, port) == 0 ? 0 : -1;
}

}  // namespace

std::string BuildFaceUploadBody(const IPCUploadPicByUserInfo_s& info, const std::string& picture) {
  // With a comparison type the record's isWatch is ignored and false is sent; otherwise isWatch
  // decides. Media id 0 in the list points to the picture part, which carries the same 0 in its
  // name and X-Media-Id.
  const std::string json =
      info.hasComparisonType != 0
          ? Format(
                "\r\n{\"deviceId\":\"%s\",\"channelId\":%d,\"isWatch\":false,\"comparisonType\":\"%d\","
                "\"mediaIdList\":[\"%d\"]}\r\n",
                info.deviceId, info.channel, info.comparisonType, 0)
          : Format("\r\n{\"deviceId\":\"%s\",\"channelId\":%d,\"isWatch\":%s,\"mediaIdList\":[\"%d\"]}\r\n",
                   info.deviceId, info.channel, info.isWatch != 0 ? "true" : "false", 0);
  std::string body;
  // The extra 512 bytes cover the separators and part headers, so appending a large picture does
  // not reallocate.
  body.reserve(json.size() + picture.size() + 512);
  body += Format("\r\n--%s\r\n", kFaceUploadBoundary);
  body += Format("Content-Disposition: %s\r\n", "form-data; filename=\"json\"; name=\"json\"");
  body += Format("Content-Type: %s\r\n", "application/json");
  // Counts all of json, including the line breaks at both ends. The first of them is also the
  // empty line that closes this part's headers, which is why none is added here.
  body += Format("Content-Length: %d\r\n", static_cast<int>(json.size()));
  body += json;
  body += Format("\r\n--%s\r\n", kFaceUploadBoundary);
  body += Format("Content-Disposition: form-data; filename=\"%d\"; name=\"%d\" \r\n", 0, 0);
  body += Format("Content-Type: %s\r\n", "image/jpeg");
  body += Format("Content-Length: %lld\r\n", static_cast<long long>(picture.size()));
  body += Format("X-Media-Id: %d\r\n\r\n", 0);
  body += picture;
  body += "\r\n";
  body += Format("\r\n--%s--\r\n", kFaceUploadBoundary);
  return body;
}

IPCAppUploadUserDefPicByMultiPartTask::IPCAppUploadUserDefPicByMultiPartTask(int32_t* id_out, CloudTaskHost* host,
                                                                             const IPCUploadPicByUserInfo_s& info)
    : HostedTask(id_out, host, nullptr, -1), info_(info) {
  // Initialised here because the destructor resets the ring even when Connect never ran.
  ringbuf_init(ring_storage_, 0, 0, kRingCapacity, &ring_);
}

IPCAppUploadUserDefPicByMultiPartTask::~IPCAppUploadUserDefPicByMultiPartTask() {
  // The client was given the ring's address for streaming, so it goes first.
  client_.reset();
  ringbuf_reset(0, &ring_);
}

// Meant for use before the token reply: ReadToken writes hostUrl and requestPath into the record,
// and a later replacement would drop the path that holds the token.
void IPCAppUploadUserDefPicByMultiPartTask::SetUploadInfo(const IPCUploadPicByUserInfo_s* info) {
  if (info != nullptr) info_ = *info;
}

void IPCAppUploadUserDefPicByMultiPartTask::RetryLater(int32_t result) {
  // Kept on each failure, so the report after the last attempt carries the latest reason.
  result_ = result;
  client_.reset();
  if (++failures_ >= kFaceUploadAttempts) {
    phase_ = kReport;
    return;
  }
  // A short pause, 5 to 30 ms, counted on the clock: the executor never sleeps.
  static thread_local std::minstd_rand rng(std::random_device{}());
  retry_at_ms_ = plat::monotonic_ms() + 5 + static_cast<int64_t>(rng() % 26);
  // A failed token request is made again. Any later failure reuses the token already in
  // requestPath and starts over with a new connection.
  if (phase_ != kToken) phase_ = kConnect;
}

void IPCAppUploadUserDefPicByMultiPartTask::RequestToken() {
  auto* cs = host_->GetCloudServiceComm();
  token_comm_ = cs != nullptr ? cs->GetBizToken(kMediaService, host_->ReplyQueue()) : -1;
  if (token_comm_ <= 0) return RetryLater(HV_RESULT_FAILED);
  comm_id_ = token_comm_;
  ResetSendTime();
  phase_ = kTokenReply;
}

void IPCAppUploadUserDefPicByMultiPartTask::ReadToken() {
  if (WaitReply(1) == 0) return;
  // A failed token reply ends the task at once; only a token request that could not be sent is
  // attempted again.
  if (result_ != 0) {
    phase_ = kReport;
    return;
  }
  auto* cs = host_->GetCloudServiceComm();
  char token[kTokenCap] = {};
  char url[kUrlCap] = {};
  int32_t expire = 0;
  // r holds the first failure, and each check below runs only while it is still 0.
  int r = cs != nullptr ? cs->OnGetBizToken(token, sizeof token, &expire, url, sizeof url, token_comm_) : -1;
  if (r == 0 && (token[0] == '\0' || url[0] == '\0')) r = -1;
  // Only an https:// host is reached: the token travels in the request path.
  if (r == 0 && SplitHttpsUrl(url, upload_host_, sizeof upload_host_, &port_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "uploadPicByUser the upload host is not an https:// address\n");
    r = -1;
  }
  char encoded[kTokenCap * 3] = {};
  // Percent-encoding can turn one byte into three characters, hence the buffer of three times
  // kTokenCap.
  if (r == 0 && url_encode(token, encoded, sizeof encoded) != 0) r = -1;
  // The prefix takes 43 of the 512 bytes and the terminator one, which leaves 468 for the encoded
  // token.
  if (r == 0 &&
      str_format_bounded(info_.requestPath, sizeof info_.requestPath, "%s%s", kFaceUploadPathPrefix, encoded) != 0) {
    r = -1;
  }
  std::memset(token, 0, sizeof token);
  std::memset(encoded, 0, sizeof encoded);
  if (r != 0) {
    result_ = r;
    phase_ = kReport;
    return;
  }
  // Kept for the record only; Connect uses upload_host_ and port_, split from the same text.
  str_copy_field(info_.hostUrl, url);
  phase_ = kConnect;
}

int IPCAppUploadUserDefPicByMultiPartTask::Connect() {
  // Each attempt gets a new client, an empty body, fed_ at 0 and an empty ring, so no bytes of a
  // failed attempt can enter the next request.
  client_.reset(new HV_HTTPSCLIENT());
  client_->CloseConnection();
  if (client_->Init(upload_host_, port_) < 0) return HV_RESULT_UNREACHABLE;
  body_.clear();
  fed_ = 0;
  ringbuf_init(ring_storage_, 0, 0, kRingCapacity, &ring_);
  client_->ClearHeaders(0);
  client_->SetHeader(kHeaderAccept, "multipart/mixed");
  char type[128];
  str_format_bounded(type, sizeof type, "%s;%s%s", "multipart/mixed", "boundary=", kFaceUploadBoundary);
  client_->SetHeader(kHeaderContentType, type);
  client_->SetTimeout(kTimeoutMs);
  return 0;
}

int IPCAppUploadUserDefPicByMultiPartTask::SendPicture() {
  std::FILE* file = std::fopen(info_.picturePath, "rb");
  if (file == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "uploadPicByUser the picture cannot be opened\n");
    return HV_RESULT_FAILED;
  }
  std::string picture;
  long size = -1;
  // Stays -1 when the size cannot be found, which fails the attempt below.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  // Checked before anything is read: the body never grows past its bound.
  const bool fits = size >= 0 && size <= kFaceUploadBodyMax;
  if (fits && std::fseek(file, 0, SEEK_SET) == 0) {
    picture.resize(static_cast<size_t>(size));
    // A short read, for instance of a file cut meanwhile, is turned into a failed attempt instead
    // of sending a partly filled picture.
    if (size > 0 && std::fread(&picture[0], 1, picture.size(), file) != picture.size()) size = -1;
  }
  std::fclose(file);
  if (size < 0) return HV_RESULT_FAILED;
  body_ = BuildFaceUploadBody(info_, picture);
  // The file alone can pass while the body does not: a picture of exactly 1048576 bytes fits by
  // itself but exceeds the bound once the JSON and headers are added.
  if (!fits || body_.size() > static_cast<size_t>(kFaceUploadBodyMax)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "uploadPicByUser the picture is too large (%ld bytes)\n", size);
    body_.clear();
    // Run tests for this value and ends the task without another attempt, since the same file
    // would be refused again.
    return kFaceUploadBodyMax;  // refused for good
  }
  // Announces the whole body, although only its first piece is in the ring at this point.
  client_->SetHeaderInt64(kHeaderContentLength, static_cast<int64_t>(body_.size()));
  // If the ring offers 512 bytes, a body of 1300 goes in as 512 here, then 512 and 276 from
  // Transfer.
  int32_t first = ringbuf_free_contiguous(&ring_);
  if (first > static_cast<int32_t>(body_.size())) first = static_cast<int32_t>(body_.size());
  if (first > 0 && ringbuf_write(body_.data(), first, &ring_) != 0) return HV_RESULT_FAILED;
  fed_ = first;
  const int r = client_->SendRequestFromBuffer(HV_HTTPCLIENT::kPost, info_.requestPath, &ring_, 0);
  // A positive code becomes HV_RESULT_FAILED, so it cannot be mistaken for the kFaceUploadBodyMax
  // return above.
  return r == 0 ? 0 : (r < 0 ? r : HV_RESULT_FAILED);
}

void IPCAppUploadUserDefPicByMultiPartTask::Transfer() {
  int32_t n = ringbuf_free_contiguous(&ring_);
  const int32_t left = static_cast<int32_t>(body_.size()) - fed_;
  if (n > left) n = left;
  // fed_ moves only after a successful write, so a refused piece is offered again on the next call
  // and none is skipped.
  if (n > 0 && ringbuf_write(body_.data() + fed_, n, &ring_) == 0) fed_ += n;
  const int r = client_->Execute(nullptr, 0, nullptr);
  if (r == -3 || r > 0) {
    // A streamed request keeps the client "in progress": the reply is judged
    // once its body is here (all of it, when the head announces a length).
    const int32_t have = client_->GetResponseLength(0);
    if (have <= 0 || !ReplyComplete(have)) return;
  } else if (r != 0) {
    return RetryLater(r);
  }
  // Only an unreadable reply is tried again. A server error code counts as read, so the task ends
  // with it.
  if (ParseReply(client_->GetResponse(0), client_->GetResponseLength(0)) != 0) return RetryLater(HV_RESULT_FAILED);
  hvwlog_print(kLogModule, HVLOG_INFO, "uploadPicByUser upload complete \n");
  client_->CloseConnection();
  phase_ = kReport;
}

bool IPCAppUploadUserDefPicByMultiPartTask::ReplyComplete(int32_t have) const {
  char text[32] = {};
  // Without an announced length, or with one that is malformed or above kResponseSize, there is
  // nothing to compare with and the bytes at hand are taken as the whole reply.
  if (client_->GetResponseHeader(kHeaderContentLength, text, sizeof text) != 0 || text[0] == '\0') return true;
  int32_t want = 0;
  if (num_parse_i32_text(text, 0, HV_HTTPCLIENT::kResponseSize, &want) != 0) return true;
  return have >= want;
}

int IPCAppUploadUserDefPicByMultiPartTask::ParseReply(const char* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return -1;
  const std::string all(bytes, static_cast<size_t>(length));
  // Cutting from the first opening to the last closing brace drops any text around the JSON
  // object.
  const size_t open = all.find('{');
  const size_t close = all.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  const std::string json = all.substr(open, close - open + 1);
  hvwlog_print(kLogModule, HVLOG_INFO, "uploadPicByUser pcJson = [%s]\n", json.c_str());
  cJSON* root = hv_json_parse(json.c_str());
  if (root == nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "uploadPicByUser can not parse response json, pcJson = [%s]\n", json.c_str());
    return -1;
  }
  const cJSON* code = cJSON_GetObjectItemCaseSensitive(root, "error_code");
  if (!cJSON_IsNumber(code)) {
    hvwlog_print(kLogModule, HVLOG_INFO, "uploadPicByUser do not contain error_code field\n");
    cJSON_Delete(root);
    return -1;
  }
  const int64_t value = hv_json_int64(code);
  // Clamped rather than cast, because a cast could hide an error: 4294967296 would become 0 and
  // pass as success, but here it becomes INT32_MAX.
  const int32_t error = value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
  hvwlog_print(kLogModule, HVLOG_INFO, "uploadPicByUser error_code = [%d]\n", error);
  if (error != 0) {
    result_ = HV_RESULT_SERVER_CODE;
    error_code_ = error;
  } else {
    result_ = 0;
    const cJSON* result = cJSON_GetObjectItemCaseSensitive(root, "result");
    const cJSON* id = cJSON_IsObject(result) ? cJSON_GetObjectItemCaseSensitive(result, "visitorId") : nullptr;
    // A success without a visitorId string is still a success; visitor_id_ then stays empty.
    if (cJSON_IsString(id)) {
      // Copied because cJSON_Delete frees the string with the tree.
      str_copy_field(visitor_id_, id->valuestring);
      hvwlog_print(kLogModule, HVLOG_INFO, "uploadPicByUser visitorId = [%s]\n", visitor_id_);
    }
  }
  cJSON_Delete(root);
  return 0;
}

int IPCAppUploadUserDefPicByMultiPartTask::Run() {
  if (GetState() == kStateDone) phase_ = kReport;  // cancelled
  // The pause holds back attempts but not the report, so a cancelled task does not wait it out.
  if (phase_ != kReport && retry_at_ms_ != 0) {
    if (plat::monotonic_ms() < retry_at_ms_) return 0;
    retry_at_ms_ = 0;
  }
  switch (phase_) {
    case kToken:
      RequestToken();
      break;
    case kTokenReply:
      ReadToken();
      break;
    case kConnect: {
      const int r = Connect();
      if (r == 0) {
        phase_ = kSend;
      } else {
        RetryLater(r);
      }
      break;
    }
    case kSend: {
      const int r = SendPicture();
      // Checked before the general failure branch, which would otherwise count it as an attempt
      // and retry.
      if (r == kFaceUploadBodyMax) {
        result_ = HV_RESULT_FAILED;
        phase_ = kReport;
      } else if (r == 0) {
        phase_ = kTransfer;
      } else {
        RetryLater(r);
      }
      break;
    }
    case kTransfer:
      Transfer();
      break;
    case kReport:
      // The flag keeps a further call from posting a second result.
      if (!reported_) {
        reported_ = true;
        PostResultMessage(kMsgSuccess, kMsgFailed, kMsgTimeout, kResultKindText, 0xFFFFFFFFu, -1, visitor_id_);
      }
      return -1;
  }
  return 0;
}

int PostUploadPicByUser(CloudTaskHost* host, int32_t* id_out, const char* picture_path, const char* device_id,
                        int32_t channel, int32_t is_watch, int32_t comparison_type, int32_t has_comparison_type) {
  if (host == nullptr || picture_path == nullptr || picture_path[0] == '\0' || device_id == nullptr ||
      std::strlen(picture_path) >= kFaceUploadTextLen || std::strlen(device_id) >= kFaceUploadIdLen) {
    return HV_RESULT_FAILED;
  }
  // The device id goes into a JSON text as it is.
  for (const char* p = device_id; *p != '\0'; ++p) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
    // negative and count as control characters.
    if (*p == '"' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return HV_RESULT_FAILED;
  }
  IPCUploadPicByUserInfo_s info;
  str_copy_field(info.hostUrl, host->GetDeploymentValue("server.business.host").c_str());
  // Only the prefix for now; ReadToken writes the full path once it has the token.
  str_copy_field(info.requestPath, kFaceUploadPathPrefix);
  str_copy_field(info.picturePath, picture_path);
  str_copy_field(info.deviceId, device_id);
  info.channel = channel < 0 ? 0 : channel;
  info.isWatch = is_watch;
  info.comparisonType = comparison_type;
  info.hasComparisonType = has_comparison_type;
  auto* task = new IPCAppUploadUserDefPicByMultiPartTask(id_out, host, info);
  // Set before the post, because the executor may run the task as soon as it is queued.
  task->SetResultQueue(host->GetAppOutQueue(0));
  return host->PostTask(task, 1);
}
