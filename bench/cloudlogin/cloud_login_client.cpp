// Logs in to the cloud account of a laid-out program folder again and again
// for a while, as the program does (a context on the folder's own
// deployment.ini, the login request its cloud request engine sends), one
// login after the other, and prints one JSON line: logins answered and
// failed, and their times.
//   bench_cloud_login --program DIR --user NAME --seconds N --log DIR
// NAME: the account's user name (its account file's); DIR/server holds the
// account's password, as the cloud stand-in's first start leaves it.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "tasks/sdk_utils.h"
#include "util/num_parse.h"

namespace {

// Longer than the engine's own time for a request: a login that fails does
// so by the engine's answer, not by this wait.
constexpr int kResultWaitMs = 30000;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  std::string program;
  std::string user;
  std::string log;
  int32_t seconds = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--program") {
      program = argv[i + 1];
    } else if (a == "--user") {
      user = argv[i + 1];
    } else if (a == "--log") {
      log = argv[i + 1];
    } else if (a == "--seconds" && num_parse_i32_text(argv[i + 1], 1, 3600, &seconds) == 0) {
    } else {
      program.clear();
      break;
    }
  }
  if (program.empty() || user.empty() || log.empty()) {
    std::fprintf(stderr, "usage: bench_cloud_login --program DIR --user NAME --seconds N --log DIR\n");
    return 2;
  }
  std::string password = ReadText(program + "/server/cloud-account.password");
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  if (password.empty()) {
    std::fprintf(stderr, "bench_cloud_login: no account password in %s/server\n", program.c_str());
    return 2;
  }

  IPCAppContext ctx;
  if (ctx.SetNativeLogPath(log.c_str()) != 0 || ctx.SetDataPath(program.c_str()) != 0) return 1;
  // Without a run callback the context's event flinger takes the results off
  // the out queue itself: this one leaves them for the wait below.
  ctx.SetEventCallbacks([](msgq_registry*, void*) {}, [](void*) { return 1; }, nullptr);
  ctx.SetAppInfo("Linux", "6.1", "Debian 12", "Omnel Config Tool", "1.0.4", "0", "bench terminal 1", nullptr, nullptr);
  ctx.SetNetType(1, nullptr);
  ctx.SetLocale("en_US");
  if (ctx.StartApp(nullptr, 1, 0) != 0) {
    std::fprintf(stderr, "bench_cloud_login: the context did not start\n");
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<double> answered_ms;
  std::vector<double> failed_ms;
  int32_t last_failure = 0;
  while (Clock::now() < end) {
    const auto start = Clock::now();
    int32_t id = 0;
    HVMESSAGE m{};
    m.code = -999;
    if (ctx.RequestCloudLogin(&id, user.c_str(), password.c_str(), 0, 0, 0, 0) == 0) {
      IPCUtils::WaitForResult(static_cast<uint32_t>(id), kResultWaitMs, &m, ctx.GetAppOutQueue(0));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (m.code == 0) {
      answered_ms.push_back(ms);
    } else {
      failed_ms.push_back(ms);
      last_failure = m.code;
    }
  }
  ctx.StopApp(nullptr, 1);

  const size_t total = answered_ms.size() + failed_ms.size();
  std::printf("{\"seconds\": %" PRId32
              ", \"answered\": %zu, \"failed\": %zu, \"answered_share\": %.4f, "
              "\"median_ms\": %.1f, \"p99_ms\": %.1f, \"slowest_answer_ms\": %.1f, \"slowest_failure_ms\": %.1f, "
              "\"last_failure_code\": %" PRId32 "}\n",
              seconds, answered_ms.size(), failed_ms.size(),
              total > 0 ? static_cast<double>(answered_ms.size()) / static_cast<double>(total) : 0.0,
              Percentile(answered_ms, 0.5), Percentile(answered_ms, 0.99),
              answered_ms.empty() ? 0.0 : *std::max_element(answered_ms.begin(), answered_ms.end()),
              failed_ms.empty() ? 0.0 : *std::max_element(failed_ms.begin(), failed_ms.end()), last_failure);
  return 0;
}
