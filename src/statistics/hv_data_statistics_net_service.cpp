/*
 * Sends cached events to the statistics server in batches, on a worker thread that steps through
 * four states: idle, fetch, send and wait. RequestUpload works out how many batches are due and
 * wakes the worker, which takes a batch from the cache, posts it signed, reads the reply and then
 * either retries after a delay or deletes the batch and fetches the next. Exceptions found in a
 * batch go to a separate crash-file upload. lock_ guards the flags, keys, crash endpoint and batch
 * count shared with callers; the batch and the attempt count belong to the worker.
 */
#include "statistics/internal/hv_data_statistics_net_service.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comm/hv_json.h"
#include "net/http_client.h"
#include "net/http_parse.h"
#include "statistics/internal/hv_crash_file_upload.h"
#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/json_keys.h"
#include "util/md5.h"
#include "util/sha1_hmac.h"
#include "util/thread_record.h"

const char kStatisticsPathBase[] = "/api/data/appStatistics";
const char kCrashLogPath[] = "/api/data/appStatistics/uploadCrashLog";

namespace {

constexpr int kLogModule = HVLOG_MODULE_STATISTICS;
constexpr uint32_t kRequestIdPrefix = 6;
// Results of Execute that StepWait tells apart. The codes given to FailAttempt are a separate set:
// -3 means still in progress here, but a refused certificate there.
constexpr int kInProgress = -3;
constexpr int kCertificateRefused = -32;
constexpr int kTimedOut = -2;

std::string Cut127(const char* text) {
  std::string s = text != nullptr ? text : "";
  return s.size() > 127 ? s.substr(0, 127) : s;
}

}  // namespace

// Makes no worker and no batch, so Stop has to allow for a thread that was never started.
HvDataStatisticsNetService::HvDataStatisticsNetService() : client_(new HV_HTTPSCLIENT()) {
  idgen_init(&ids_, kRequestIdPrefix);
  client_->SetTimeout(kStatisticsClientTimeoutMs);
}

HvDataStatisticsNetService::HvDataStatisticsNetService(const char* path_base, const char* host, int32_t port)
    : HvDataStatisticsNetService() {
  path_base_ = Cut127(path_base);
  host_ = Cut127(host);
  port_ = port;
  batch_.reset(new HvDataEventRecord[kStatisticsBatchMax]);
  // Started last: the worker reads host_, port_ and path_base_ without the lock, so they must be
  // set before it runs and stay unchanged.
  worker_ = std::thread([this] { Run(); });
}

HvDataStatisticsNetService::~HvDataStatisticsNetService() {
  Stop();
  if (client_ != nullptr) client_->CloseConnection();
  idgen_destroy(&ids_);
  // The keys are credentials: they do not outlive the service.
  std::memset(secret_, 0, sizeof secret_);
}

// The flags change under the lock, so a worker about to wait cannot miss the wake-up. The join
// lasts until the step under way returns; a second call finds nothing to join.
void HvDataStatisticsNetService::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = false;
    paused_ = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool HvDataStatisticsNetService::Stopping() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !running_;
}

void HvDataStatisticsNetService::SetKeys(const char* access_key, const char* secret) {
  std::lock_guard<std::mutex> guard(lock_);
  str_copy_field(access_key_, access_key != nullptr ? access_key : "");
  str_copy_field(secret_, secret != nullptr ? secret : "");
}

// Both are read under one lock, so key and secret come from the same SetKeys call.
void HvDataStatisticsNetService::CopyKeys(char (&key)[kStatisticsKeyLen], char (&secret)[kStatisticsKeyLen]) {
  std::lock_guard<std::mutex> guard(lock_);
  std::memcpy(key, access_key_, sizeof key);
  std::memcpy(secret, secret_, sizeof secret);
}

void HvDataStatisticsNetService::SetCrashEndpoint(const std::string& host, int32_t port) {
  std::lock_guard<std::mutex> guard(lock_);
  crash_host_ = Cut127(host.c_str());
  crash_port_ = port;
}

void HvDataStatisticsNetService::RequestUpload() {
  if (state_.load() != kIdle) return;
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  HvDataStatisticsCacheSql* cache = module->GetCache();
  const int32_t total = cache != nullptr ? cache->TotalCount() : 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Rounds up: with a limit of 20, 41 records make (41 + 19) / 20 = 3 batches, and 0 records
    // make 0, which leaves the worker asleep. The count is set, not added to, so repeated requests
    // do not pile up.
    pending_ = (total + kStatisticsBatchMax - 1) / kStatisticsBatchMax;
  }
  wake_.notify_all();
}

int32_t HvDataStatisticsNetService::GetPendingBatches() {
  std::lock_guard<std::mutex> guard(lock_);
  return pending_;
}

void HvDataStatisticsNetService::Pause() {
  std::lock_guard<std::mutex> guard(lock_);
  paused_ = true;
}

void HvDataStatisticsNetService::Resume() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    paused_ = false;
  }
  wake_.notify_all();
}

uint32_t HvDataStatisticsNetService::NextRequestId() { return idgen_next(&ids_); }

void HvDataStatisticsNetService::WaitBeforeRetry() {
  // Between 5 and 30 seconds: a draw of 0 gives 5, 25 gives 30 and 26 gives 5 again.
  const int32_t seconds = std::rand() % 26 + 5;
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: retry upload after %d seconds\n", seconds);
  if (retry_sleep_) {
    retry_sleep_(seconds);
    return;
  }
  // A stop ends the wait at once.
  std::unique_lock<std::mutex> guard(lock_);
  wake_.wait_for(guard, std::chrono::seconds(seconds), [this] { return !running_; });
}

// Built anew for each attempt, so a retry carries texts that were set in the meantime. Added items
// belong to body, so the one cJSON_Delete frees the whole tree.
std::string HvDataStatisticsNetService::BuildBody(const HvDataEventRecord* records, int32_t n) {
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  cJSON* body = cJSON_CreateObject();
  cJSON_AddStringToObject(body, "uvi", module->GetUvi().c_str());
  cJSON_AddStringToObject(body, "sr", module->GetSr().c_str());
  cJSON_AddItemToObject(body, "srp", module->BasicDataToJson());
  if (module->HasExtraParams()) cJSON_AddItemToObject(body, "ex", module->ExtraParamsToJson());
  int32_t zone = 0;
  if (module->GetTimeZone(&zone) == 1) cJSON_AddNumberToObject(body, "tz", zone);
  const std::string language = module->GetLanguage();
  if (!language.empty()) cJSON_AddStringToObject(body, "lg", language.c_str());
  cJSON* list = cJSON_AddArrayToObject(body, "el");
  for (int32_t i = 0; i < n; ++i) cJSON_AddItemToArray(list, records[i].ToJson());
  std::string text = hv_json_print(body);
  cJSON_Delete(body);
  return text;
}

std::string HvDataStatisticsNetService::Authorization(const char* access_key, const char* secret,
                                                      const std::string& body, uint32_t id, const char* path) {
  unsigned char digest[16] = {};
  md5_buffer(body.data(), body.size(), digest);
  char content_md5[32] = {};
  base64_encode_std(digest, sizeof digest, content_md5);
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Auth:Content-MD5 is %s\n", content_md5);
  // The signature covers the body (through its digest), the id and the path, so body must be byte
  // for byte what is sent. The 16 digest bytes make 24 base64 characters, which fit content_md5
  // with the ending zero.
  const std::string to_sign = std::string(content_md5) + "\n" + std::to_string(id) + "\n" + path;
  char signature[kSha1HexSize] = {};
  hmac_sha1_hex(signature, secret, to_sign.c_str());
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Auth:hmac-sha1 signature: %s(%d)\n", signature,
               static_cast<int>(std::strlen(signature)));
  return "Id=" + std::to_string(id) + ", AccessKey=" + access_key + ", Signature=" + signature;
}

// Gives -1 for a reply that cannot be read, which the caller treats as a failure. {"error_code":0}
// gives 0 and no message; {"error_code":5,"msg":"full"} gives 5 and "full".
void HvDataStatisticsNetService::ParseUploadReply(const std::string& reply, int32_t* code, std::string* message) {
  *code = -1;
  message->clear();
  const char* text = reply.c_str();
  // One JSON text from the first byte to the last: a second text after it (or
  // after a zero byte) could say anything.
  cJSON* root = hv_json_parse_whole(reply.data(), reply.size());
  if (root == nullptr) return;
  if (json_text_duplicate_keys(reply.data(), reply.size()) != 0) {
    // Which of the two is meant is unknown: not an answer.
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: %s names a key twice\n", text);
    cJSON_Delete(root);
    return;
  }
  const cJSON* ec = cJSON_GetObjectItemCaseSensitive(root, "error_code");
  int64_t value = 0;
  if (hv_json_int64_in(ec, INT32_MIN, INT32_MAX, &value) == 0) {
    // Only an integral code in range counts: 0.5 or 1e20 is no answer, and
    // a code read as 0 would let the caller delete what it sent.
    *code = static_cast<int32_t>(value);
    const cJSON* msg = cJSON_GetObjectItemCaseSensitive(root, "msg");
    if (*code != 0 && cJSON_IsString(msg)) *message = Cut127(msg->valuestring);
  } else {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: %s not contain error_code\n", text);
    *code = -1;
  }
  cJSON_Delete(root);
}

// Does one step per pass and looks at running_ between steps. The state is changed on this thread
// alone; RequestUpload only reads it to see whether a run is under way.
void HvDataStatisticsNetService::Run() {
  thread_set_name("datastatistics");
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!running_) break;
    }
    switch (state_.load()) {
      case kFetch:
        StepFetch();
        break;
      case kSend:
        StepSend();
        break;
      case kWait:
        StepWait();
        break;
      default: {
        std::unique_lock<std::mutex> guard(lock_);
        if (pending_ > 0) {
          state_.store(kFetch);
        } else {
          // Waking leaves the state idle: the next pass sees pending_ and moves to fetch. A count
          // set before the wait begins is seen by the predicate, so that request is not lost.
          wake_.wait(guard, [this] { return !running_ || pending_ > 0; });
        }
        break;
      }
    }
    AfterPass();
  }
  batch_.reset();
}

void HvDataStatisticsNetService::AfterPass() {
  std::unique_lock<std::mutex> guard(lock_);
  if (paused_) {
    // A pause takes hold after a number of passes, so a request under way still moves on. Counting
    // from zero with a limit of 3, two passes go through and the third blocks until Resume or
    // Stop.
    if (++pause_passes_ >= kStatisticsPauseAfterPasses) {
      wake_.wait(guard, [this] { return !running_ || !paused_; });
      pause_passes_ = 0;
    }
  }
  // The pace of the worker; a stop cuts it short.
  wake_.wait_for(guard, std::chrono::milliseconds(pass_pause_ms_.load()), [this] { return !running_; });
}

// Takes the next batch or goes idle. GetPendingBatches and CopyKeys lock for themselves, so lock_
// must not be held around them: std::mutex is not recursive.
void HvDataStatisticsNetService::StepFetch() {
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  HvDataStatisticsCacheSql* cache = module->GetCache();
  if (!module->IsEnabled() || GetPendingBatches() <= 0 || cache == nullptr) {
    state_.store(kIdle);
    return;
  }
  char key[kStatisticsKeyLen];
  char secret[kStatisticsKeyLen];
  CopyKeys(key, secret);
  const bool keys = key[0] != '\0' && secret[0] != '\0';
  std::memset(secret, 0, sizeof secret);
  if (!keys || host_.empty()) {
    // Nothing can be signed or sent; the records stay cached for a later run.
    if (!keys_missing_logged_) {
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "HvDataStatisticsModule:: no upload key, secret or service address; nothing is uploaded\n");
      keys_missing_logged_ = true;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Without this, Run would find batches pending and come straight back here from idle.
    pending_ = 0;
    state_.store(kIdle);
    return;
  }
  batch_count_ = cache->Fetch(kStatisticsBatchMax, batch_.get());
  if (batch_count_ == 0) {
    state_.store(kIdle);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Counted when taken, not when delivered: retries of this batch leave the count alone.
    --pending_;
  }
  attempts_ = 0;
  state_.store(kSend);
}

// Each attempt starts afresh with a new id, body and signature, even for the same batch. The id is
// part of the signed text, so the header and the signature must use the same one.
void HvDataStatisticsNetService::StepSend() {
  const std::string path = path_base_ + "/uploadBasicData";
  const uint32_t id = NextRequestId();
  client_->CloseConnection();
  if (client_->Init(host_.c_str(), port_) < 0) {
    FailAttempt(-4, "network error or timeout");
    return;
  }
  const std::string body = BuildBody(batch_.get(), batch_count_);
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Send upload request(id: %u): %s\n", id, body.c_str());
  char key[kStatisticsKeyLen];
  char secret[kStatisticsKeyLen];
  CopyKeys(key, secret);
  const std::string auth = Authorization(key, secret, body, id, path.c_str());
  std::memset(secret, 0, sizeof secret);
  client_->ClearHeaders(1);
  client_->SetHeader(kStatHeaderXAuthorization, auth.c_str());
  client_->SetHeader(kStatHeaderContentType, "application/json; charset=UTF-8");
  if (client_->SendRequest(HV_HTTPCLIENT::kPost, path.c_str(), body.c_str(), static_cast<int32_t>(body.size())) < 0) {
    FailAttempt(-4, "network error or timeout");
    return;
  }
  state_.store(kWait);
}

void HvDataStatisticsNetService::StepWait() {
  const int r = client_->Execute(nullptr, 0, nullptr);
  // Not finished yet: the state stays kWait and the next pass calls Execute again.
  if (r == kInProgress || r > 0) return;
  if (r == 0 || r == HV_HTTPCLIENT::kAuthRequired) {
    // The explicit length keeps zero bytes in the reply, so ParseUploadReply can check all of it.
    const std::string reply(client_->GetResponse(0) != nullptr ? client_->GetResponse(0) : "",
                            static_cast<size_t>(client_->GetResponseLength(0) > 0 ? client_->GetResponseLength(0) : 0));
    hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Upload response is: %s\n", reply.c_str());
    int32_t code = -1;
    std::string message;
    ParseUploadReply(reply, &code, &message);
    client_->CloseConnection();
    ++attempts_;
    if (code != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Upload failed(%d): %s\n", code, message.c_str());
      // If GetRetries gives 3, attempts 1 and 2 wait and send again, and the third falls through:
      // the batch is then finished although its code is not 0.
      if (attempts_ < HvDataStatisticsModule::Instance()->GetRetries()) {
        WaitBeforeRetry();
        state_.store(kSend);
        return;
      }
    }
    FinishBatch(r == 0);
    return;
  }
  if (r == kCertificateRefused) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: hvwcomm socket execute certificate invlaid\n");
    FailAttempt(-3, "certificate invlaid");
    return;
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Upload socket execute status = [%d]\n", r);
  FailAttempt(r == kTimedOut ? -2 : -4, "network error or timeout");
}

// The way out for attempts without a reply to read; they count in attempts_ together with the
// refused ones. Code and message are only logged.
void HvDataStatisticsNetService::FailAttempt(int32_t code, const char* message) {
  client_->CloseConnection();
  ++attempts_;
  hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Upload failed(%d): %s\n", code, message);
  if (attempts_ < HvDataStatisticsModule::Instance()->GetRetries()) {
    WaitBeforeRetry();
    state_.store(kSend);
    return;
  }
  FinishBatch(false);
}

// Deletes the batch from the cache whether it was accepted or given up, so a batch that keeps
// failing does not hold up those after it. complete_reply means that Execute returned 0, not that
// the reply's code was 0.
void HvDataStatisticsNetService::FinishBatch(bool complete_reply) {
  HvDataStatisticsCacheSql* cache = HvDataStatisticsModule::Instance()->GetCache();
  if (cache != nullptr) {
    if (complete_reply) {
      std::unique_ptr<HvDataEventRecord[]> exceptions(new HvDataEventRecord[kStatisticsBatchMax]);
      int32_t count = 0;
      cache->CollectExceptions(exceptions.get(), &count, batch_.get(), batch_count_);
      if (count > 0) {
        char key[kStatisticsKeyLen];
        char secret[kStatisticsKeyLen];
        CopyKeys(key, secret);
        std::string crash_host;
        int32_t crash_port = 0;
        {
          std::lock_guard<std::mutex> guard(lock_);
          crash_host = crash_host_;
          crash_port = crash_port_;
        }
        // exceptions is freed and secret wiped soon after this call, so whatever the upload needs
        // later must be copied before Start returns.
        HvCrashFileUploadNetService::Start(kCrashLogPath, crash_host.c_str(), exceptions.get(), count, crash_port, key,
                                           secret, retry_sleep_);
        std::memset(secret, 0, sizeof secret);
      }
    }
    cache->Delete(batch_.get(), batch_count_, 0);
  }
  attempts_ = 0;
  batch_count_ = 0;
  state_.store(kFetch);
}
