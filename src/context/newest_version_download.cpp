/*
 * Downloads one file over HTTPS into a temporary file and renames it to its final name once it is
 * complete and its digest, if given, matches. Each Run call does one step, passing through start,
 * receive, verify and finish, and receive repeats until the body ends. A failure at any point sets
 * result_ and goes to finish, the one place that cleans up and posts the outcome. The constructor
 * refuses bad input the same way, so a refusal is also reported by the first Run.
 */
#include "context/internal/newest_version_download.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "util/file_digest.h"
#include "context/ipc_app_context.h"
#include "tasks/message_texts.h"
#include "net/http_client.h"
#include "net/tls_client.h"
#include "platform/fd.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/ringbuf.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kHeaderContentLength = 13;
constexpr int32_t kHttpsPort = 443;

// True when folder is the data folder itself (however it is written: a link,
// "..", a trailing slash): its own files (dev.db and its journal, the settings
// databases, deployment.ini) are never a download's target.
bool IsDataFolder(const char* folder, const char* data_folder) {
  // The comparison is by file identity, not by spelling. An empty folder stands for the working
  // directory, because the final path is then the bare file name.
  if (data_folder == nullptr || data_folder[0] == '\0') return false;
  std::error_code ec;
  return std::filesystem::equivalent(folder[0] != '\0' ? folder : ".", data_folder, ec) && !ec;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The whole text has to be one number: "1200" gives 1200, while an empty text, "12 ", "-5" and a
// value beyond 64 bits are refused and leave *out unchanged.
bool ParseLength(const char* text, int64_t* out) {
  size_t n = std::strlen(text);
  int64_t v = 0;
  std::from_chars_result r = std::from_chars(text, text + n, v);
  if (n == 0 || r.ec != std::errc() || r.ptr != text + n || v < 0) return false;
  *out = v;
  return true;
}

// A timeout shares the network text, and a code without a case gets the general download error.
int TextIdOf(int32_t result) {
  switch (result) {
    case 0:
      return kMsgPackageDownloadOk;
    case kUpdateNetworkError:
    case HV_RESULT_TIMEOUT:
      return kMsgPackageDownloadNetwork;
    case kUpdateDigestMismatch:
      return kMsgPackageDownloadMd5;
    case kUpdateCancelled:
      return kMsgPackageDownloadCanceled;
    default:
      return kMsgPackageDownloadError;
  }
}

}  // namespace

int APPNEWESTVERSIONDOWNLOADTASK::NameFromUrl(const char* url, char* out, size_t cap) {
  if (url == nullptr || out == nullptr || cap == 0) return -1;
  std::string u(url);
  size_t cut = u.find_first_of("?#");
  if (cut != std::string::npos) u.resize(cut);
  size_t slash = u.rfind('/');
  if (slash == std::string::npos) return -1;
  std::string raw = u.substr(slash + 1);
  std::string name;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      name += raw[i];
      continue;
    }
    // Both digits must exist: in "a%41" the sign is at index 1 and 1 + 2 is still below the size
    // 4, but "a%4" is refused.
    if (i + 2 >= raw.size()) return -1;
    int hi = HexValue(raw[i + 1]);
    int lo = HexValue(raw[i + 2]);
    if (hi < 0 || lo < 0) return -1;
    name += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (name.empty() || name == "." || name == ".." || name.size() > kUpdateNameMax || name.size() >= cap) return -1;
  // The unsigned type keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and
  // being taken for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr) return -1;
  }
  str_copy_bounded(out, cap, name.c_str());
  return 0;
}

const char* StateName(UpdateDownloadState state) {
  switch (state) {
    case kUpdateStateEnded:
      return "ended";
    case kUpdateStateStart:
      return "start";
    case kUpdateStateReceive:
      return "receive";
    case kUpdateStateVerify:
      return "verify";
    case kUpdateStateFinish:
      return "finish";
  }
  return "unknown";
}

// temp_folder is not used: the temporary file is placed in the final folder, so that the closing
// rename stays within one folder. The ring is allocated only after all checks have passed, so it
// is null in a refused task.
APPNEWESTVERSIONDOWNLOADTASK::APPNEWESTVERSIONDOWNLOADTASK(int32_t* id_out, IPCAppContext* context, const char* url,
                                                           const char* temp_folder, const char* final_folder,
                                                           const char* digest)
    : HostedTask(id_out, context, nullptr, -1) {
  (void)temp_folder;
  if (NameFromUrl(url, file_name_, sizeof(file_name_)) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: no usable file name in the URL\n");
    result_ = kUpdateDownloadError;
    SetState(kUpdateStateFinish);
    return;
  }
  // Downloaded code comes only over HTTPS with a verified peer.
  if (std::strncmp(url, "https://", 8) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: refused, not an https URL\n");
    result_ = kUpdateDownloadError;
    SetState(kUpdateStateFinish);
    return;
  }
  const char* folder = final_folder != nullptr ? final_folder : "";
  size_t n = std::strlen(folder);
  bool slash = n > 0 && folder[n - 1] == '/';
  // Exactly one slash joins folder and name: "/opt/x" and "/opt/x/" both give "/opt/x/", and an
  // empty folder stays empty. A path or URL that does not fit refuses the task, so no shortened
  // name is ever used.
  if (str_format_bounded(final_folder_, sizeof(final_folder_), "%s%s", folder, slash || n == 0 ? "" : "/") != 0 ||
      str_format_bounded(final_path_, sizeof(final_path_), "%s%s", final_folder_, file_name_) != 0 ||
      str_copy_field(url_, url) != 0) {
    result_ = kUpdateDownloadError;
    SetState(kUpdateStateFinish);
    return;
  }
  // Never into the data folder; without one taken it cannot be told apart.
  const char* data = context->GetDataPath();
  if (data == nullptr || data[0] == '\0' || IsDataFolder(folder, data)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: refused, %s\n",
                 data == nullptr || data[0] == '\0' ? "no data folder is taken (a start takes it)"
                                                    : "the target folder is the data folder");
    result_ = kUpdateDownloadError;
    SetState(kUpdateStateFinish);
    return;
  }
  // Without a digest the field stays empty and StepReceive skips the verify step.
  if (digest != nullptr) str_copy_field(digest_, digest);
  result_ = 0;
  SetState(kUpdateStateStart);
  ring_ = new RingBuf();
  ringbuf_init(nullptr, 0, 0, kUpdateRingSize, ring_);
}

// Covers a task destroyed before its finish step: a path still in temp_path_ means that the
// temporary file exists and has to go.
APPNEWESTVERSIONDOWNLOADTASK::~APPNEWESTVERSIONDOWNLOADTASK() {
  delete client_;
  CloseFile();
  if (temp_path_[0] != '\0') plat::fs_remove_file(temp_path_);
  if (ring_ != nullptr) {
    ringbuf_reset(1, ring_);
    delete ring_;
  }
}

// Resetting the descriptor lets the verify step, the finish step and the destructor all call this
// without closing twice.
void APPNEWESTVERSIONDOWNLOADTASK::CloseFile() {
  if (fd_ >= 0) plat::fd_close(fd_);
  fd_ = -1;
}

// Returns 0 while there is more to do and -1 when the task is over. After the finish step the
// state is ended, so a further call posts nothing.
int APPNEWESTVERSIONDOWNLOADTASK::Run() {
  switch (GetState()) {
    case kUpdateStateStart:
      StepStart();
      break;
    case kUpdateStateReceive:
      StepReceive();
      break;
    case kUpdateStateVerify:
      StepVerify();
      break;
    case kUpdateStateFinish:
      StepFinish();
      return -1;
    default:
      return -1;
  }
  return 0;
}

// Runs the finish step at once, so the temporary file is removed and the cancel message posted
// before this returns.
int APPNEWESTVERSIONDOWNLOADTASK::Cancel() {
  SetState(kUpdateStateFinish);
  result_ = kUpdateCancelled;
  Run();
  return 0;
}

void APPNEWESTVERSIONDOWNLOADTASK::StepStart() {
  const int32_t failed = BeginTransfer();
  if (failed != 0) {
    result_ = failed;
    SetState(kUpdateStateFinish);
    return;
  }
  SetState(kUpdateStateReceive);
}

// Returns 0 or the code to report. On failure it leaves the client and any temporary file in the
// members, where the finish step releases them.
int32_t APPNEWESTVERSIONDOWNLOADTASK::BeginTransfer() {
  char host[256] = {};
  char path[512] = {};
  int32_t port = -1;
  if (url_split(host, sizeof(host), &port, path, sizeof(path), url_) != 0 || host[0] == '\0') {
    return kUpdateNetworkError;
  }
  if (port <= 0) port = kHttpsPort;
  client_ = new HV_HTTPSCLIENT();
  if (tls_manager_ != nullptr) static_cast<HV_SSLCLIENT*>(client_->Transport())->SetContextManager(tls_manager_);
  if (client_->Init(host, port) < 0) {
    return kUpdateNetworkError;
  }
  // A private temporary file beside the final one: created exclusively, mode 0600.
  std::string tmpl = std::string(final_folder_) + file_name_ + std::to_string(time_now()) + ".XXXXXX.tmp";
  // The equal case is refused too, because the copy below needs one more byte for the terminator.
  if (tmpl.size() >= sizeof(temp_path_)) {
    return kUpdateDownloadError;
  }
  std::memcpy(temp_path_, tmpl.c_str(), tmpl.size() + 1);
  // The 4 is the length of ".tmp", which follows the six X characters; the call replaces those in
  // temp_path_ itself.
  fd_ = mkstemps(temp_path_, 4);
  if (fd_ < 0) {
    // The error is recorded before logging, which could change errno.
    plat::record_errno();
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: cannot create the temporary file %s: %s\n",
                 temp_path_, plat::LastErrorText().text);
    // No file was created, so the path is cleared and the cleanup has nothing to remove.
    temp_path_[0] = '\0';
    return kUpdateDownloadError;
  }
  client_->ClearHeaders(1);
  client_->SetTimeout(-1);
  if (client_->Transport() != nullptr) client_->Transport()->SetRecvTimeout(-1, stall_ms_);
  if (client_->SendRequest(HV_HTTPCLIENT::kGet, path, nullptr, 0) < 0) {
    return kUpdateNetworkError;
  }
  return 0;
}

// The total of a range reply is preferred over the content length header. If neither gives a
// usable number length_ is left as it is, and a length that is not positive means no progress
// messages and no completeness check.
void APPNEWESTVERSIONDOWNLOADTASK::ReadLength() {
  int64_t start = 0;
  int64_t end = 0;
  int64_t total = 0;
  char text[64] = {};
  if (client_->GetResponseRange(&start, &end, &total) == 0 && total > 0) {
    length_ = total;
  } else if (client_->GetResponseHeader(kHeaderContentLength, text, sizeof(text)) == 0) {
    int64_t v = 0;
    if (ParseLength(text, &v)) length_ = v;
  }
}

// Receives one piece, writes it to the file and decides whether the transfer goes on. Each piece
// is written out in full before returning, so the ring is empty again at the next call.
void APPNEWESTVERSIONDOWNLOADTASK::StepReceive() {
  int32_t space = ringbuf_free_contiguous(ring_);
  int32_t got = 0;
  int code = client_->Execute(reinterpret_cast<char*>(ringbuf_write_ptr(ring_)), space, &got);
  // The status is checked once, before any body byte is written, so an error page never reaches
  // the file. Dividing by 100 accepts 200 and 206 alike, while 302 gives 3 and ends the download.
  if (!headers_seen_ && client_->HasResponseHead()) {
    headers_seen_ = 1;
    int32_t status = 0;
    int32_t sub = 0;
    client_->GetStatusCode(&status, &sub);
    if (status / 100 != 2) {
      result_ = kUpdateNetworkError;
      SetState(kUpdateStateFinish);
      return;
    }
    ReadLength();
  }
  if (got > 0) {
    ringbuf_commit_write(got, ring_);
    // Data that wraps around the end of the ring is written in two passes, since each pass covers
    // only one contiguous stretch. A short write counts as a failure.
    while (ringbuf_used(ring_) > 0) {
      int32_t n = ringbuf_used_contiguous(ring_);
      if (plat::fs_fd_write(fd_, ringbuf_read_ptr(ring_), static_cast<size_t>(n)) != n) {
        // A full disk and a refused write read apart in the log.
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: writing %s failed: %s\n", temp_path_,
                     plat::LastErrorText().text);
        result_ = kUpdateDownloadError;
        SetState(kUpdateStateFinish);
        return;
      }
      ringbuf_consume(n, ring_);
    }
    received_ += got;
    ReportProgress();
  }
  // In progress or a positive code means more is to come; 0 is the end of the body, and other
  // codes become the result.
  if (code == HV_NET_IN_PROGRESS || code > 0) return;
  if (code != 0) {
    result_ = code;
    SetState(kUpdateStateFinish);
    return;
  }
  // A known length must have arrived whole.
  if (length_ > 0 && received_ != length_) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: %lld of %lld bytes arrived\n",
                 static_cast<long long>(received_), static_cast<long long>(length_));
    result_ = kUpdateNetworkError;
    SetState(kUpdateStateFinish);
    return;
  }
  if (digest_[0] != '\0') {
    SetState(kUpdateStateVerify);
  } else {
    result_ = 0;
    SetState(kUpdateStateFinish);
  }
}

// The file is closed before it is read back by its path. Only an answer of 1 is a match, so a file
// that could not be read also ends as a digest mismatch.
void APPNEWESTVERSIONDOWNLOADTASK::StepVerify() {
  CloseFile();
  result_ = file_digest_matches(temp_path_, digest_) == 1 ? 0 : kUpdateDigestMismatch;
  SetState(kUpdateStateFinish);
}

void APPNEWESTVERSIONDOWNLOADTASK::StepFinish() {
  if (client_ != nullptr) {
    client_->CloseConnection();
    delete client_;
    client_ = nullptr;
  }
  CloseFile();
  if (result_ == 0) {
    // rename replaces the old installer in one step; it is never removed first.
    if (std::rename(temp_path_, final_path_) != 0) {
      plat::record_errno();
      result_ = kUpdateDownloadError;
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "IPCAppNewestVersionDownloadTask:: newversion download success, move failed\n");
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppNewestVersionDownloadTask:: moving to %s: %s\n", final_path_,
                   plat::LastErrorText().text);
    } else {
      // The temporary name no longer exists after the rename, so it is cleared to keep the removal
      // below for failed downloads.
      temp_path_[0] = '\0';
    }
  }
  if (temp_path_[0] != '\0') {
    plat::fs_remove_file(temp_path_);
    temp_path_[0] = '\0';
  }
  char text[IPC_MESSAGE_TEXT_BUFFER] = {};
  IPCUtils::GetMessageText(text, sizeof(text), TextIdOf(result_));
  // The text goes into the stash and the message carries only its id, so it must be stored before
  // posting.
  int32_t stash_id = host_->GetErrorMessageStash()->PutMessage(result_, static_cast<uint32_t>(result_), text);
  if (result_ == 0) {
    // Set before the finished message, so that its receiver already finds the file name.
    host_->SetDownloadedFileName(file_name_);
    Post(kUpdateMsgFinished, 0, stash_id);
  } else {
    Post(kUpdateMsgFailed, static_cast<uint32_t>(result_), stash_id);
  }
  SetState(kUpdateStateEnded);
}

// Posts only when the whole percent changes: 1010 of 2000 bytes gives 50, and so does 1019. More
// bytes than announced are held at 100.
void APPNEWESTVERSIONDOWNLOADTASK::ReportProgress() {
  if (length_ <= 0) return;
  int64_t percent = received_ * 100 / length_;
  if (percent > 100) percent = 100;
  if (percent == last_percent_) return;
  last_percent_ = static_cast<int32_t>(percent);
  Post(kUpdateMsgProgress, static_cast<uint32_t>(percent), 0);
}

// A missing or refusing queue is only logged; the task goes on, and the caller is not told.
void APPNEWESTVERSIONDOWNLOADTASK::Post(uint32_t code, uint32_t value, int64_t value64) {
  HVMESSAGE msg{};
  msg.id = id_;
  msg.code = static_cast<int32_t>(code);
  msg.value = value;
  msg.extra = value64;
  msgq* out = host_->GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&msg, out) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppNewestVersionDownloadTask:: Failed to send newest version download message");
  }
}
