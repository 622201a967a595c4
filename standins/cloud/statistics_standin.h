// StatisticsStandin: the statistics service and its crash-log service as the
// uploads expect them, over HTTPS on 127.0.0.1. Every POST is recorded with
// the result of checking its X-Authorization: the signature is computed again
// as HMAC-SHA1(secret, base64(md5(signed text)) "\n" id "\n" path), over the
// body for "uploadBasicData" and over the crashParams part for
// "uploadCrashLog", whose multipart body is parsed strictly (every part's
// headers in order, each file's name the MD5 of its bytes). Replies come from
// a queue (default {"error_code":0}). Test tooling; thread-safe.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "loopback/loopback_server.h"

namespace standin {

struct CrashFilePart {
  std::string filename;
  std::string content;
  bool name_is_md5 = false;
};

struct StatisticsUpload {
  std::string path;
  uint32_t id = 0;
  std::string access_key;
  bool signature_ok = false;
  std::string content_type;
  std::string body;
  // uploadCrashLog only.
  bool multipart_ok = false;
  std::vector<CrashFilePart> files;
  std::string params;
};

class StatisticsStandin {
 public:
  StatisticsStandin(std::string access_key, std::string secret);
  ~StatisticsStandin();
  StatisticsStandin(const StatisticsStandin&) = delete;
  StatisticsStandin& operator=(const StatisticsStandin&) = delete;

  int Start(const LoopbackIdentity& identity);
  void Stop();
  uint16_t port() const { return server_.port(); }

  // The next replies: an HTTP status and a JSON body.
  void QueueReply(int status, const std::string& body);
  std::vector<StatisticsUpload> Uploads() const;
  // Runs on the server's thread for every request after it was read and
  // before it is answered (a test acts "during" an upload); empty: none.
  void SetBeforeReply(std::function<void(const StatisticsUpload&)> hook);
  // True once n uploads arrived within timeout_ms.
  bool WaitUploads(size_t n, int timeout_ms) const;

  // Parses a crash-log body; false when it is not exactly the expected form.
  static bool ParseCrashBody(const std::string& body, const std::string& boundary, std::vector<CrashFilePart>* files,
                             std::string* params);

 private:
  std::string Answer(const std::string& raw);

  const std::string access_key_;
  const std::string secret_;
  mutable std::mutex mu_;
  mutable std::condition_variable arrived_;
  std::deque<std::pair<int, std::string>> replies_;
  std::vector<StatisticsUpload> uploads_;
  std::function<void(const StatisticsUpload&)> before_reply_;  // guarded by mu_
  LoopbackServer server_;
};

}  // namespace standin
