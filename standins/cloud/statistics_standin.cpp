/*
 * Plays an HTTPS service that judges each upload and keeps the verdict instead of rejecting bad
 * ones. The server passes the raw request to Answer, which splits the authorization, parses a
 * crash-log body where the path calls for it, computes the signature again, runs the hook, and
 * then takes a reply and records the upload. Replies, uploads and the hook are shared between the
 * server's handler and the calling code under mu_. Waiting callers are woken through arrived_ once
 * an upload is recorded.
 */
#include "cloud/statistics_standin.h"

#include <chrono>

#include "loopback/http_message.h"
#include "util/encoding.h"
#include "util/md5.h"
#include "util/num_parse.h"
#include "util/sha1_hmac.h"

namespace standin {
namespace {

constexpr char kCrashPath[] = "/api/data/appStatistics/uploadCrashLog";

// The value of a head line "Name: value" (exact name), "" when absent.
std::string HeadValue(const std::string& raw, const std::string& name) {
  const size_t end = raw.find("\r\n\r\n");
  const std::string head = raw.substr(0, end);
  // The leading line break ties the match to the start of a line, so "Id" is not found inside
  // "X-Id: 5". It also means the request line itself cannot match.
  const std::string key = "\r\n" + name + ": ";
  const size_t at = head.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  // The head was cut before its final blank line, so the last header has no "\r\n" after it. find
  // then gives npos, and substr takes the rest of the head.
  return head.substr(from, head.find("\r\n", from) - from);
}

// The 16 digest bytes become 24 base64 characters, which fit b64 with their terminator. For id 7
// and path "/a" the signed text is those 24 characters, then "\n7\n/a".
std::string Expected(const std::string& secret, const std::string& text, uint32_t id, const std::string& path) {
  unsigned char digest[16] = {};
  md5_buffer(text.data(), text.size(), digest);
  char b64[32] = {};
  base64_encode_std(digest, sizeof digest, b64);
  const std::string to_sign = std::string(b64) + "\n" + std::to_string(id) + "\n" + path;
  char hex[kSha1HexSize] = {};
  hmac_sha1_hex(hex, secret.c_str(), to_sign.c_str());
  return hex;
}

// "Id=<n>, AccessKey=<k>, Signature=<s>".
bool SplitAuthorization(const std::string& auth, uint32_t* id, std::string* key, std::string* signature) {
  const std::string a = "Id=", b = ", AccessKey=", c = ", Signature=";
  if (auth.compare(0, a.size(), a) != 0) return false;
  const size_t kb = auth.find(b), sc = auth.find(c);
  // The key must come before the signature, or the length taken for the key would be negative. For
  // "Id=12, AccessKey=ab, Signature=cd", kb is 5 and sc is 19, so the digits are "12" and the key
  // is 19 - 5 - 12 = 2 characters long.
  if (kb == std::string::npos || sc == std::string::npos || sc < kb) return false;
  const std::string digits = auth.substr(a.size(), kb - a.size());
  if (num_parse_u32_text(digits.c_str(), UINT32_MAX, id) != NUM_PARSE_OK) return false;
  *key = auth.substr(kb + b.size(), sc - kb - b.size());
  *signature = auth.substr(sc + c.size());
  return true;
}

// Moves *at past the literal only when it matches, so a failed try leaves the position alone. *at
// must not exceed the text's size, because compare throws beyond it.
bool TakeLiteral(const std::string& text, size_t* at, const std::string& literal) {
  if (text.compare(*at, literal.size(), literal) != 0) return false;
  *at += literal.size();
  return true;
}

// What one upload may take, head and body.
constexpr size_t kMostUploadBytes = 8 * 1024 * 1024;

}  // namespace

StatisticsStandin::StatisticsStandin(std::string access_key, std::string secret)
    : access_key_(std::move(access_key)), secret_(std::move(secret)) {
  server_.SetHandler([this](const std::string& raw) { return Answer(raw); });
  // A crash-log upload's body may take 4 MiB; room for it and its head.
  server_.SetMostRequestBytes(kMostUploadBytes);
}

// server_ is declared last and so destroyed first; the mutex, queue and strings its handler uses
// outlive it.
StatisticsStandin::~StatisticsStandin() { Stop(); }

int StatisticsStandin::Start(const LoopbackIdentity& identity) { return server_.StartHttps(identity); }

void StatisticsStandin::Stop() { server_.Stop(); }

// Each request takes one entry, in the order queued; when none is left the default reply is used.
void StatisticsStandin::QueueReply(int status, const std::string& body) {
  std::lock_guard<std::mutex> guard(mu_);
  replies_.emplace_back(status, body);
}

// Returns a copy made under the lock, so the caller can read it while further uploads arrive.
std::vector<StatisticsUpload> StatisticsStandin::Uploads() const {
  std::lock_guard<std::mutex> guard(mu_);
  return uploads_;
}

// n is the total since construction, not the number of new uploads, because uploads_ is not
// cleared. If that many are already there it returns at once.
bool StatisticsStandin::WaitUploads(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> guard(mu_);
  return arrived_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return uploads_.size() >= n; });
}

// Reads any number of file parts and then one parameter part, which ends the loop. On false,
// *files may hold the parts read so far and *params is unchanged.
bool StatisticsStandin::ParseCrashBody(const std::string& body, const std::string& boundary,
                                       std::vector<CrashFilePart>* files, std::string* params) {
  files->clear();
  size_t at = 0;
  const std::string delimiter = "--" + boundary + "\r\n";
  for (;;) {
    if (!TakeLiteral(body, &at, delimiter)) return false;
    // A part that starts with Content-Length is a file; one that does not must be the parameter
    // part.
    if (body.compare(at, 16, "Content-Length: ") == 0) {
      at += 16;
      const size_t line_end = body.find("\r\n", at);
      if (line_end == std::string::npos) return false;
      uint64_t length = 0;
      const std::string digits = body.substr(at, line_end - at);
      if (num_parse_u64(digits.c_str(), digits.size(), UINT64_MAX, &length) != NUM_PARSE_OK) return false;
      at = line_end + 2;
      if (!TakeLiteral(body, &at, "Content-Type: application/octet-stream\r\n")) return false;
      if (!TakeLiteral(body, &at, "Content-Disposition: form-data; name=\"crashLog\"; filename=\"")) return false;
      const size_t quote = body.find('"', at);
      if (quote == std::string::npos) return false;
      CrashFilePart part;
      part.filename = body.substr(at, quote - at);
      at = quote + 1;
      if (!TakeLiteral(body, &at, "\r\n\r\n") || body.size() < at + length) return false;
      // The content is cut by its declared length rather than by looking for the boundary, so a
      // file may contain bytes that look like one.
      part.content = body.substr(at, length);
      at += length;
      if (!TakeLiteral(body, &at, "\r\n")) return false;
      char digest[33] = {};
      md5_hex(part.content.data(), part.content.size(), digest);
      // A wrong name does not fail the parse; it is only noted in the part.
      part.name_is_md5 = part.filename == digest;
      files->push_back(part);
      continue;
    }
    if (!TakeLiteral(body, &at, "Content-Type: application/json\r\n")) return false;
    if (!TakeLiteral(body, &at, "Content-Disposition: form-data; name=\"crashParams\"; \r\n\r\n")) return false;
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    // The size is tested first because the subtractions here and below would wrap on a short body.
    // With boundary "B" the closing is 9 bytes; at 200 in a body of 220 bytes, that leaves 11
    // bytes of parameters.
    if (body.size() < at + closing.size() || body.compare(body.size() - closing.size(), closing.size(), closing) != 0) {
      return false;
    }
    *params = body.substr(at, body.size() - closing.size() - at);
    return true;
  }
}

void StatisticsStandin::SetBeforeReply(std::function<void(const StatisticsUpload&)> hook) {
  std::lock_guard<std::mutex> guard(mu_);
  before_reply_ = std::move(hook);
}

std::string StatisticsStandin::Answer(const std::string& raw) {
  HttpMessage message;
  StatisticsUpload upload;
  // A request that does not parse is still recorded and answered, with an empty path and body.
  if (ParseHttpMessage(raw, &message)) {
    upload.path = message.path;
    upload.body = message.body;
  }
  upload.content_type = HeadValue(raw, "Content-Type");
  std::string signature;
  const bool split = SplitAuthorization(HeadValue(raw, "X-Authorization"), &upload.id, &upload.access_key, &signature);
  std::string signed_text = upload.body;
  if (upload.path == kCrashPath) {
    const std::string prefix = "multipart/form-data; boundary=";
    const std::string boundary =
        upload.content_type.compare(0, prefix.size(), prefix) == 0 ? upload.content_type.substr(prefix.size()) : "";
    upload.multipart_ok = !boundary.empty() && ParseCrashBody(upload.body, boundary, &upload.files, &upload.params);
    // When the multipart body is malformed, params stays empty and the signature is checked over
    // an empty text.
    signed_text = upload.params;
  }
  upload.signature_ok =
      split && upload.access_key == access_key_ && signature == Expected(secret_, signed_text, upload.id, upload.path);
  std::function<void(const StatisticsUpload&)> hook;
  {
    std::lock_guard<std::mutex> guard(mu_);
    // The hook is copied under the lock but called without it, since mu_ is not recursive and a
    // hook that calls QueueReply or Uploads would otherwise deadlock.
    hook = before_reply_;
  }
  // The hook runs before the reply is picked, so a reply it queues can answer this same request.
  // The upload is not in uploads_ yet at that point.
  if (hook) hook(upload);
  std::pair<int, std::string> reply(200, R"({"error_code":0})");
  {
    std::lock_guard<std::mutex> guard(mu_);
    if (!replies_.empty()) {
      reply = replies_.front();
      replies_.pop_front();
    }
    // Recording comes before the return, so a client that has its answer will find its upload
    // listed.
    uploads_.push_back(upload);
  }
  arrived_.notify_all();
  return JsonHttpReply(reply.first, reply.second);
}

}  // namespace standin
