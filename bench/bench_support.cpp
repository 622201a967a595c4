/*
 * Runs the responder as a child process, builds curl handles that talk to it, and turns measured
 * times, memory and CPU use into figures. Start makes a scratch folder, spawns the child there and
 * waits for its port file; End stops the child and removes the folder. NewCurlPost takes its CA
 * from the responder, so Start must have succeeded first. RunBenchmarks puts curl's global set-up
 * and clean-up around registration and the runs, so handles belong inside that span.
 */
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

#include "allocator_settings.h"
#include "platform/process_end.h"
#include "platform/process_spawn.h"
#include "platform/random.h"
#include "platform/result.h"
#include "util/hvwlog.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, which Start relies on to notice a missing port
// list or CA.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder holding the responder program (ending the process checks it).
std::string ProgramFolder() { return fs::path(HV_BENCH_RESPONDER).parent_path().string() + "/"; }

}  // namespace

bool ResponderProcess::Start() {
  End();
  uint32_t tag = 0;
  plat::random_bytes(&tag, sizeof tag);
  std::error_code ec;
  // The link's target is this process's id as text. It names the folder and tells the responder
  // whose end to watch for.
  const std::string self = fs::read_symlink("/proc/self", ec).string();
  if (ec) return false;
  fs::path dir = fs::temp_directory_path() / ("hv-bench-" + self + "-" + std::to_string(tag));
  // An existing folder also counts as failure. dir_ is set only afterwards, so End never deletes a
  // folder made by someone else.
  if (!fs::create_directory(dir, ec)) return false;
  dir_ = dir.string();
  const std::string program = HV_BENCH_RESPONDER;
  std::vector<const char*> argv = {"--dir", dir_.c_str(), "--parent", self.c_str()};
  argv.push_back(nullptr);
  int32_t pid = 0;
  if (plat::process_spawn(program.c_str(), argv.data(), dir_.c_str(), &pid) != HV_PLAT_OK) return false;
  pid_ = pid;
  // Making the CA takes a moment; ten seconds is far more than it needs.
  for (int i = 0; i < 1000 && !fs::exists(dir / "ports", ec); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The responder renames the finished list into place after writing ca.pem, so once "ports"
  // exists both files are complete. If the wait ran out, the text is empty and the first read
  // fails.
  std::istringstream ports(ReadFile(dir / "ports"));
  for (uint16_t& p : ports_) {
    int value = 0;
    if (!(ports >> value) || value <= 0 || value > 65535) {
      End();
      return false;
    }
    p = static_cast<uint16_t>(value);
  }
  caPem_ = ReadFile(dir / "ca.pem");
  return !caPem_.empty();
}

// May be called repeatedly, as Start and the destructor do: each half runs only if there is
// something to undo. The child goes before the folder it works in.
void ResponderProcess::End() {
  if (pid_ > 0) {
    plat::process_end_in_folder(pid_, ProgramFolder().c_str(), 2000);
    plat::process_reap(pid_);
    pid_ = 0;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
}

LatencySummary Summarize(std::vector<double> us) {
  LatencySummary s;
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  auto at = [&](double p) {
    // Rounds to the nearest sample without interpolating: with 100 samples p99 gives 0.99 * 99 +
    // 0.5 = 98.51, so index 98; with 10 the median is index 5, the upper of the middle two.
    size_t i = static_cast<size_t>(p * static_cast<double>(us.size() - 1) + 0.5);
    return us[std::min(i, us.size() - 1)];
  };
  s.median_us = at(0.5);
  s.p90_us = at(0.9);
  s.p99_us = at(0.99);
  s.mean_us = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
  return s;
}

int64_t ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "VmRSS:") != 0) continue;
    std::istringstream fields(line.substr(6));
    int64_t kb = 0;
    if (fields >> kb) return kb;
  }
  return 0;
}

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void LogToFile(const std::string& path) {
  hvwlog_open_file(path.c_str());
  hvwlog_set_time_prefix(1);
  hvwlog_set_time_mode(HVWLOG_TIME_LOCAL);
  hvwlog_set_level(2);
  for (int module : {1, 4, 5, 6}) hvwlog_set_module(1, module);
}

namespace {
// curl may deliver one reply in several pieces, and any other return value than the piece's size
// aborts the transfer. Nothing clears the string here, so a reused handle keeps appending.
size_t AppendBody(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}
}  // namespace

// The caller frees the handle. curl keeps only pointers to headers and sink, so both must outlive
// its transfers; url and body are copied.
CURL* NewCurlPost(const std::string& url, const std::string& body, const ResponderProcess& responder,
                  curl_slist* headers, std::string* sink) {
  CURL* h = curl_easy_init();
  curl_blob ca;
  ca.data = const_cast<char*>(responder.ca_pem().data());
  ca.len = responder.ca_pem().size();
  ca.flags = CURL_BLOB_COPY;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  if (headers != nullptr) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  return h;
}

int RunBenchmarks(int argc, char** argv, void (*register_all)()) {
  // Without this, writing to a connection the other side has closed could end the whole benchmark
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  register_all();
  const int rc = RunNotedBenchmarks(argc, argv);
  curl_global_cleanup();
  return rc;
}

}  // namespace bench
