// Shared pieces of the request and idle benchmarks: the responder process (started,
// waited for and ended by the benchmark), latency summaries, the process's own
// resident size and CPU time, and the log set up as the program sets it.
// Not thread-safe: one benchmark thread uses them.
#pragma once
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// bench_responder in its own process: HTTP and HTTPS on 127.0.0.1 with a CA
// made at its start, each on a bare port and on one that delays every reply by
// 1-3 ms. Start waits until it has published its ports.
class ResponderProcess {
 public:
  ResponderProcess() = default;
  ~ResponderProcess() { End(); }
  ResponderProcess(const ResponderProcess&) = delete;
  ResponderProcess& operator=(const ResponderProcess&) = delete;

  // False when it did not come up.
  bool Start();
  void End();
  bool ok() const { return pid_ > 0; }
  // delayed: the port whose replies wait a random 1-3 ms.
  uint16_t port(bool https, bool delayed) const { return ports_[(delayed ? 2 : 0) + (https ? 1 : 0)]; }
  const std::string& ca_pem() const { return caPem_; }
  // A scratch folder that lives as long as the responder (log files).
  const std::string& folder() const { return dir_; }

 private:
  int32_t pid_ = 0;
  uint16_t ports_[4] = {};  // http, https, then both delayed
  std::string caPem_;
  std::string dir_;
};

struct LatencySummary {
  double median_us = 0;
  double mean_us = 0;
  double p90_us = 0;
  double p99_us = 0;
};
LatencySummary Summarize(std::vector<double> us);

// VmRSS of this process in KB (0 when unreadable).
int64_t ResidentKb();
// CPU time of this process (every thread), seconds.
double ProcessCpuSeconds();
// CPU time of the calling thread, seconds.
double ThreadCpuSeconds();
// The log as the delivered program sets it: a file with the local time before
// every line, maximum level 2, modules 1, 4, 5, 6 (the program also copies it
// to its console, which a desktop start sends nowhere).
void LogToFile(const std::string& path);

// A curl handle that posts body to url, trusts only the responder's CA and
// appends the reply body to *sink. headers may be null.
CURL* NewCurlPost(const std::string& url, const std::string& body, const ResponderProcess& responder,
                  curl_slist* headers, std::string* sink);

// main() of a benchmark program: SIGPIPE ignored, curl set up, register_all
// called, the benchmarks run. The exit code.
int RunBenchmarks(int argc, char** argv, void (*register_all)());

}  // namespace bench
