// Lock order: g_running_lock, then an upload's own lock (StopAll stops each).
#include "statistics/internal/hv_crash_file_upload.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>

#include "comm/hv_json.h"
#include "net/http_client.h"
#include "net/transport.h"
#include "platform/fd.h"
#include "platform/fs.h"
#include "platform/fs_beneath.h"
#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_statistics_module.h"
#include "util/hvwlog.h"
#include "util/md5.h"
#include "util/thread_record.h"

const char kCrashBoundary[] = "--upload-crash-log-boundary--";

namespace {

constexpr int kLogModule = HVLOG_MODULE_STATISTICS;
constexpr int kInProgress = -3;

// One upload's thread. It stays joinable: a thread that has reported its end
// may still be ending (its thread-local clean-up, the TLS library's per-thread
// state among it), and only a join says it has.
struct UploadThread {
  HVTHREAD record;
  HvCrashFileUploadNetService* upload = nullptr;  // the thread's; deleted by it before it reports its end
  bool ended = false;                             // guarded by g_running_lock: the upload is done and deleted
};

// The uploads' threads, so a caller can stop them and wait for them.
std::mutex g_running_lock;
std::condition_variable g_running_done;
std::list<std::unique_ptr<UploadThread>> g_threads;  // guarded by g_running_lock: started, not joined yet
std::set<HvCrashFileUploadNetService*> g_live;       // guarded by g_running_lock: uploads still running Run
bool g_stopped = false;                              // guarded by g_running_lock: StopAll ran; no new upload starts
std::function<void()> g_end_hook;                    // guarded by g_running_lock
std::function<void()> g_pass_hook;                   // guarded by g_running_lock
std::function<void(bool, int)> g_wait_hook;          // guarded by g_running_lock
std::atomic<int32_t> g_wait_step_ms{kStatisticsPassMs};
int g_joining = 0;  // guarded by g_running_lock: threads out of the list and not joined yet

// Threads taken out of the list (all, or those that have reported their end)
// to be joined without the lock: a thread reports under it. Until JoinAll has
// joined them they count in g_joining.
std::list<std::unique_ptr<UploadThread>> TakeThreadsLocked(bool ended_only) {
  std::list<std::unique_ptr<UploadThread>> taken;
  for (auto it = g_threads.begin(); it != g_threads.end();) {
    if (!ended_only || (*it)->ended) {
      taken.push_back(std::move(*it));
      it = g_threads.erase(it);
    } else {
      ++it;
    }
  }
  g_joining += static_cast<int>(taken.size());
  return taken;
}

void JoinAll(std::list<std::unique_ptr<UploadThread>>* threads) {
  if (threads->empty()) return;
  for (const std::unique_ptr<UploadThread>& thread : *threads) thread_join(&thread->record);
  {
    std::lock_guard<std::mutex> guard(g_running_lock);
    g_joining -= static_cast<int>(threads->size());
  }
  g_running_done.notify_all();
  threads->clear();
}

// A test hook as set now (set from any thread under g_running_lock).
template <typename Hook>
Hook CurrentHook(const Hook& hook) {
  std::lock_guard<std::mutex> guard(g_running_lock);
  return hook;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::canonical(path, ec);
  return ec ? std::string() : p.string();
}

// The whole open file fd (size bytes) into out; false on a read failure or
// when the file changed its size meanwhile.
bool ReadWhole(int fd, int64_t size, std::string* out) {
  out->assign(static_cast<size_t>(size), '\0');
  int64_t done = 0;
  while (done < size) {
    const int64_t n = plat::fs_fd_read(fd, &(*out)[static_cast<size_t>(done)], static_cast<size_t>(size - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

void* HvCrashFileUploadNetService::ThreadBody(void* argument) {
  UploadThread* thread = static_cast<UploadThread*>(argument);
  thread_set_name("crash File upload");
  HvCrashFileUploadNetService* upload = thread->upload;
  upload->Run();
  {
    // Out of reach of StopAll before it goes.
    std::lock_guard<std::mutex> guard(g_running_lock);
    g_live.erase(upload);
  }
  delete upload;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(g_running_lock);
    thread->ended = true;
    hook = g_end_hook;
  }
  g_running_done.notify_all();
  // From here the record is the joiner's; the thread only ends.
  if (hook) hook();
  return nullptr;
}

HvCrashFileUploadNetService::HvCrashFileUploadNetService(const char* path, const char* host,
                                                         const HvDataEventRecord* records, int32_t count, int32_t port)
    : HvDataStatisticsNetService() {
  path_base_ = path != nullptr ? path : "";
  host_ = host != nullptr ? host : "";
  port_ = port;
  const int32_t n = count > kCrashRecordsMax ? kCrashRecordsMax : count;
  for (int32_t i = 0; i < n; ++i) records_.push_back(records[i]);
  const std::string folder = HvDataStatisticsModule::Instance()->GetCrashFolder();
  crash_folder_ = folder.empty() ? std::string() : Canonical(folder);
  if (!crash_folder_.empty() && plat::fs_beneath_open_dir(crash_folder_.c_str(), "", &crash_dir_fd_) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: crash folder %s cannot be opened\n",
                 crash_folder_.c_str());
    crash_dir_fd_ = -1;
  }
  ring_storage_.reset(new uint8_t[kCrashRingSize]);
  ringbuf_init(ring_storage_.get(), 0, 0, kCrashRingSize, &ring_);
}

HvCrashFileUploadNetService::~HvCrashFileUploadNetService() {
  ringbuf_reset(0, &ring_);
  if (crash_dir_fd_ >= 0) plat::fd_close(crash_dir_fd_);
}

int HvCrashFileUploadNetService::Start(const char* path, const char* host, const HvDataEventRecord* records,
                                       int32_t count, int32_t port, const char* access_key, const char* secret,
                                       std::function<void(int32_t)> retry_sleep) {
  if (records == nullptr || count <= 0) return -1;
  HvCrashFileUploadNetService* upload = new HvCrashFileUploadNetService(path, host, records, count, port);
  upload->SetKeys(access_key, secret);
  if (retry_sleep) upload->retry_sleep_ = std::move(retry_sleep);
  std::list<std::unique_ptr<UploadThread>> ended;
  int rc = 0;
  {
    // Started under the lock that StopAll takes: an upload is either refused
    // or in the list StopAll joins.
    std::lock_guard<std::mutex> guard(g_running_lock);
    ended = TakeThreadsLocked(true);
    if (g_stopped) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: crash log upload not started: stopped\n");
      rc = -1;
    } else {
      std::unique_ptr<UploadThread> thread(new UploadThread);
      thread->upload = upload;
      g_live.insert(upload);
      if (HvDataStatistics_StartThread(&ThreadBody, thread.get(), &thread->record, 0) != 0) {
        g_live.erase(upload);
        rc = -1;
      } else {
        g_threads.push_back(std::move(thread));
        upload = nullptr;  // the thread's now
      }
    }
  }
  delete upload;
  // Uploads that have ended are joined here, so their threads do not pile up.
  JoinAll(&ended);
  return rc;
}

void HvCrashFileUploadNetService::StopAll() {
  std::list<std::unique_ptr<UploadThread>> threads;
  {
    std::lock_guard<std::mutex> guard(g_running_lock);
    g_stopped = true;
    for (HvCrashFileUploadNetService* upload : g_live) {
      upload->Stop();
      upload->poller_.Wake();  // a sleep on the connection ends now, not at its step's end
    }
    threads = TakeThreadsLocked(false);
  }
  JoinAll(&threads);
  // Threads another caller took out to join are ended too before this returns.
  std::unique_lock<std::mutex> guard(g_running_lock);
  g_running_done.wait(guard, [] { return g_joining == 0; });
}

bool HvCrashFileUploadNetService::WaitIdle(int32_t timeout_ms) {
  std::list<std::unique_ptr<UploadThread>> ended;
  bool idle = false;
  {
    std::unique_lock<std::mutex> guard(g_running_lock);
    const auto all_ended = [] {
      for (const std::unique_ptr<UploadThread>& thread : g_threads)
        if (!thread->ended) return false;
      return true;
    };
    idle = g_running_done.wait_for(guard, std::chrono::milliseconds(timeout_ms), all_ended);
    ended = TakeThreadsLocked(true);
  }
  JoinAll(&ended);
  return idle;
}

void HvCrashFileUploadNetService::SetThreadEndHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(g_running_lock);
  g_end_hook = std::move(hook);
}

void HvCrashFileUploadNetService::SetPassHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(g_running_lock);
  g_pass_hook = std::move(hook);
}

void HvCrashFileUploadNetService::SetWaitHook(std::function<void(bool begins, int watched)> hook) {
  std::lock_guard<std::mutex> guard(g_running_lock);
  g_wait_hook = std::move(hook);
}

void HvCrashFileUploadNetService::SetWaitStepMs(int32_t ms) { g_wait_step_ms.store(ms); }

void HvCrashFileUploadNetService::ReopenForTests() {
  std::lock_guard<std::mutex> guard(g_running_lock);
  g_stopped = false;
}

std::string HvCrashFileUploadNetService::BuildParams(const HvDataEventRecord& record) {
  HvDataStatisticsModule* module = HvDataStatisticsModule::Instance();
  cJSON* params = cJSON_CreateObject();
  hv_json_add_int64(params, "ct", static_cast<int64_t>(record.GetCt()));
  cJSON_AddStringToObject(params, "uvi", module->GetUvi().c_str());
  cJSON_AddStringToObject(params, "usi", record.GetUsi().c_str());
  cJSON_AddStringToObject(params, "sr", module->GetSr().c_str());
  cJSON_AddItemToObject(params, "srp", module->BasicDataToJson());
  if (!record.GetEp().empty()) {
    cJSON* ep = hv_json_parse(record.GetEp().c_str());
    if (ep != nullptr) cJSON_AddItemToObject(params, "ep", ep);
  }
  std::string text = hv_json_print(params);
  cJSON_Delete(params);
  return text;
}

std::vector<std::string> HvCrashFileUploadNetService::SplitPaths(const std::string& path) {
  std::vector<std::string> files;
  if (path.empty()) return files;
  const size_t semi = path.find(';');
  if (semi == std::string::npos) {
    files.push_back(path);
  } else {
    files.push_back(path.substr(0, semi));
    files.push_back(path.substr(semi + 1));
  }
  return files;
}

bool HvCrashFileUploadNetService::NameInFolder(const std::string& path, const std::string& folder, std::string* name) {
  if (folder.empty()) return false;
  const std::string file = Canonical(path);
  if (file.size() <= folder.size() + 1) return false;
  if (file.compare(0, folder.size(), folder) != 0 || file[folder.size()] != '/') return false;
  // Dumps are written straight into the folder: a name below a subfolder is
  // not one of them.
  const std::string rest = file.substr(folder.size() + 1);
  if (rest.find('/') != std::string::npos) return false;
  *name = rest;
  return true;
}

int HvCrashFileUploadNetService::BuildMultipart(int dir_fd, const std::vector<std::string>& names,
                                                const std::string& params, std::string* body) {
  body->clear();
  if (names.empty()) return kCrashNoFiles;
  const std::string boundary = kCrashBoundary;
  for (const std::string& name : names) {
    std::string bytes;
    int fd = -1;
    if (plat::fs_beneath_open_file(dir_fd, name.c_str(), &fd) != 0) {
      const bool gone = plat::fs_beneath_exists(dir_fd, name.c_str()) == 0;
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Failed to Open File: %s, error number = %d\n",
                   name.c_str(), gone ? ENOENT : EINVAL);
      return gone ? kCrashNoFiles : -1;
    }
    int64_t size = 0;
    if (plat::fs_fd_size(fd, &size) != 0) {
      plat::fd_close(fd);
      return -1;
    }
    // The room check comes before the file is read: nothing goes past the body's limit.
    if (size > static_cast<int64_t>(kCrashBodyMax) ||
        body->size() + static_cast<size_t>(size) > static_cast<size_t>(kCrashBodyMax)) {
      plat::fd_close(fd);
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: crash file %s too large for the upload\n",
                   name.c_str());
      body->clear();
      return kCrashTooLarge;
    }
    const bool read = ReadWhole(fd, size, &bytes);
    plat::fd_close(fd);
    if (!read) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: Failed to Open File: %s, error number = %d\n",
                   name.c_str(), EIO);
      return -1;
    }
    char digest[33] = {};
    md5_hex(bytes.data(), bytes.size(), digest);
    std::string part = "--" + boundary + "\r\n";
    part += "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
    part += "Content-Type: application/octet-stream\r\n";
    part += std::string("Content-Disposition: form-data; name=\"crashLog\"; filename=\"") + digest + "\"\r\n\r\n";
    if (body->size() + part.size() + bytes.size() + 2 > static_cast<size_t>(kCrashBodyMax)) {
      body->clear();
      return kCrashTooLarge;
    }
    *body += part;
    *body += bytes;
    *body += "\r\n";
  }
  std::string tail = "--" + boundary + "\r\n";
  tail += "Content-Type: application/json\r\n";
  tail += "Content-Disposition: form-data; name=\"crashParams\"; \r\n\r\n";
  tail += params;
  tail += "\r\n--" + boundary + "--\r\n";
  if (body->size() + tail.size() > static_cast<size_t>(kCrashBodyMax)) {
    body->clear();
    return kCrashTooLarge;
  }
  *body += tail;
  return 0;
}

void HvCrashFileUploadNetService::Run() {
  while (current_ < static_cast<int32_t>(records_.size())) {
    if (const std::function<void()> pass_hook = CurrentHook(g_pass_hook)) pass_hook();
    if (Stopping()) {
      // Stopped before its end: the records stay cached for a later upload.
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: crash log upload stopped at record %d of %d\n",
                   current_, static_cast<int32_t>(records_.size()));
      client_->CloseConnection();
      return;
    }
    int rc = 0;
    switch (step_) {
      case kPrepare:
        rc = Prepare();
        if (rc == 0) {
          step_ = kBuildAndSend;
        } else {
          Backoff();
        }
        break;
      case kBuildAndSend:
        rc = BuildAndSend();
        if (rc == kCrashNoFiles) {
          NextRecord();
        } else if (rc != 0) {
          Backoff();
        } else {
          step_ = kStream;
        }
        break;
      case kStream:
        rc = Stream();
        if (rc == 1) {
          step_ = kDeleteFiles;
        } else if (rc != 0) {
          Backoff();
        } else {
          WaitForConnection();
        }
        break;
      default:
        rc = DeleteFiles();
        if (rc == 0 || rc == kCrashNoFiles) {
          NextRecord();
        } else {
          Backoff();
        }
        break;
    }
  }
  Finish();
}

int HvCrashFileUploadNetService::Prepare() {
  client_->CloseConnection();
  if (host_.empty() || client_->Init(host_.c_str(), port_) < 0) return -1;
  body_.clear();
  streamed_ = 0;
  ringbuf_reset(0, &ring_);
  ringbuf_init(ring_storage_.get(), 0, 0, kCrashRingSize, &ring_);
  const uint32_t id = NextRequestId();
  const HvDataEventRecord& record = records_[current_];
  params_ = BuildParams(record);
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Send upload request(id: %u): %s\n", id,
               params_.c_str());
  char key[kStatisticsKeyLen];
  char secret[kStatisticsKeyLen];
  CopyKeys(key, secret);
  const std::string auth = Authorization(key, secret, params_, id, path_base_.c_str());
  std::memset(secret, 0, sizeof secret);
  client_->ClearHeaders(1);
  client_->SetHeader(kStatHeaderXAuthorization, auth.c_str());
  client_->SetHeader(kStatHeaderContentType, (std::string("multipart/form-data; boundary=") + kCrashBoundary).c_str());
  client_->SetHeader(kStatHeaderConnection, "keep-alive");
  client_->SetHeader(kStatHeaderAccept, "*/*");
  client_->SetHeader(kStatHeaderAcceptEncoding, "gzip, deflate");
  client_->SetTimeout(kStatisticsClientTimeoutMs);
  files_ = SplitPaths(record.GetPath());
  return 0;
}

int HvCrashFileUploadNetService::BuildAndSend() {
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: crash log file init\n");
  if (files_.empty()) return kCrashNoFiles;
  names_.clear();
  for (const std::string& file : files_) {
    std::string name;
    if (crash_dir_fd_ < 0 || !NameInFolder(file, crash_folder_, &name)) {
      // Only the program's own crash dumps are read or deleted.
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "HvDataStatisticsModule:: crash file %s is not in the crash-dump folder; record skipped\n",
                   file.c_str());
      return kCrashNoFiles;
    }
    names_.push_back(name);
  }
  const int rc = BuildMultipart(crash_dir_fd_, names_, params_, &body_);
  // Too large: skipped, and its files are kept.
  if (rc == kCrashTooLarge) return kCrashNoFiles;
  if (rc != 0) return rc;
  client_->SetHeaderInt64(kStatHeaderContentLength, static_cast<int64_t>(body_.size()));
  const int32_t first = ringbuf_write_some(body_.data(), static_cast<int32_t>(body_.size()), &ring_);
  streamed_ = first > 0 ? first : 0;
  return client_->SendRequestFromBuffer(HV_HTTPCLIENT::kPost, path_base_.c_str(), &ring_, 0) < 0 ? -1 : 0;
}

int HvCrashFileUploadNetService::Stream() {
  const int64_t left = static_cast<int64_t>(body_.size()) - streamed_;
  if (left > 0) {
    const int32_t wrote = ringbuf_write_some(body_.data() + streamed_, static_cast<int32_t>(left), &ring_);
    if (wrote > 0) streamed_ += wrote;
  }
  const int r = client_->Execute(nullptr, 0, nullptr);
  if (r == kInProgress || r > 0) {
    if (client_->GetResponseLength(0) <= 0) return 0;
  } else if (r != 0) {
    return -1;
  }
  // Both a completed exchange and an early reply are read: only "error_code" 0
  // lets the files go.
  const std::string reply(client_->GetResponse(0) != nullptr ? client_->GetResponse(0) : "",
                          static_cast<size_t>(client_->GetResponseLength(0) > 0 ? client_->GetResponseLength(0) : 0));
  if (r != 0 && reply.empty()) return 0;
  int32_t code = -1;
  std::string message;
  ParseUploadReply(reply, &code, &message);
  client_->CloseConnection();
  if (code != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: crash upload failed(%d): %s\n", code,
                 message.c_str());
    return -1;
  }
  return 1;
}

void HvCrashFileUploadNetService::WaitForConnection() {
  // Body bytes not yet in the ring go out once the connection takes more.
  const bool sending = streamed_ < static_cast<int64_t>(body_.size()) || (client_->WantedEvents() & 2) != 0;
  const HvTransport* transport = client_->Transport();
  const std::function<void(bool, int)> hook = CurrentHook(g_wait_hook);
  if (hook) hook(true, transport->PendingBytes() > 0 ? 0 : transport_ready_wanted(transport, sending));
  transport_wait_exchange(transport, sending, &poller_, g_wait_step_ms.load());
  if (hook) hook(false, 0);
}

int HvCrashFileUploadNetService::DeleteFiles() {
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: start del file\n");
  // Exactly the files this record sent, by their names in the folder opened at
  // the start: a link planted in its place since is never followed.
  for (const std::string& name : names_) {
    if (plat::fs_beneath_remove_file(crash_dir_fd_, name.c_str()) != 0) {
      const bool gone = plat::fs_beneath_exists(crash_dir_fd_, name.c_str()) == 0;
      hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: del file %s fail for err no %d\n", name.c_str(),
                   gone ? ENOENT : EPERM);
      if (gone) return kCrashNoFiles;
      return -1;
    }
  }
  return 0;
}

void HvCrashFileUploadNetService::Backoff() {
  WaitBeforeRetry();
  if (++attempts_ >= kCrashAttemptsMax) {
    // Given up: the record's files stay (not uploaded, or not removable).
    NextRecord();
    return;
  }
  // A failed request is made again from the start, with a new id; a failed
  // removal is tried again.
  if (step_ != kDeleteFiles) step_ = kPrepare;
}

void HvCrashFileUploadNetService::NextRecord() {
  client_->CloseConnection();
  ++current_;
  step_ = kPrepare;
  attempts_ = 0;
}

void HvCrashFileUploadNetService::Finish() {
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: crash log delete event record and files\n");
  HvDataStatisticsCacheSql* cache = HvDataStatisticsModule::Instance()->GetCache();
  if (cache != nullptr && !records_.empty()) {
    cache->Delete(records_.data(), static_cast<int32_t>(records_.size()), 1);
  }
}
