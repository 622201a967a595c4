// The cloud account stand-in program: HTTPS on 127.0.0.1 (port 8443 unless
// --port says otherwise; 0 takes a free one) with a CA of its own, answering the
// account login, the account's device list, the service addresses (all at the
// stand-in itself), binding by QR code and the device management of the
// account's groups from the account file.
//   omnel-cloud-standin --dir DIR [--port N] [--parent PID] [--init]
// DIR holds cloud-account.json (the account: user name, devices, the devices a
// QR code binds and the device groups), and the
// stand-in keeps there what it makes at its first start: cloud-ca.pem and
// cloud-ca.key (its CA, the key owner-only; a program folder pins the
// certificate) and cloud-account.password (the account's password, owner-only).
// DIR must be a folder only its owner may write (a stand-in refuses any other).
// --init makes those and exits, so a layout can pin the CA before any start.
// --parent: the stand-in ends with that process (its starter), which is how a
// program folder's server/start.sh ends it with the back end. Once it listens it
// writes DIR/cloud.port, then DIR/cloud.pid; SIGTERM, SIGINT or SIGHUP end it.
#include <cstdio>
#include <cstring>
#include <string>

#include "cloud/account_standin.h"
#include "loopback/ca_store.h"
#include "loopback/loopback_server.h"
#include "platform/poller.h"
#include "platform/process_scan.h"
#include "platform/result.h"
#include "platform/signal_notify.h"
#include "util/num_parse.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitPortBusy = 3;
constexpr int kExitSetup = 4;
constexpr int kDefaultPort = 8443;
constexpr int kCaDays = 3650;
constexpr int kServerDays = 397;

int Fail(int code, const std::string& why) {
  std::fprintf(stderr, "omnel-cloud-standin: %s\n", why.c_str());
  return code;
}

// The password of a first start: 24 hexadecimal characters, kept owner-only
// from the file's first byte. "" when it cannot be written (error says why).
std::string LoadOrMakePassword(const std::string& path, std::string* error) {
  std::string text = standin::ReadWholeFile(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) return text;
  text = cloudstandin::RandomHex(24);
  return standin::WriteWholeFile(path, text + "\n", true, error) ? text : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  int32_t port = kDefaultPort;
  int32_t parent = 0;
  bool init_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--dir" && has_value) {
      dir = argv[++i];
    } else if (a == "--port" && has_value) {
      if (num_parse_i32_text(argv[++i], 0, 65535, &port) != 0) return Fail(kExitUsage, "bad --port");
    } else if (a == "--parent" && has_value) {
      if (num_parse_i32_text(argv[++i], 2, 0x7fffffff, &parent) != 0) return Fail(kExitUsage, "bad --parent");
    } else if (a == "--init") {
      init_only = true;
    } else {
      return Fail(kExitUsage, "usage: omnel-cloud-standin --dir DIR [--port N] [--parent PID] [--init]");
    }
  }
  if (dir.empty()) return Fail(kExitUsage, "--dir is required");

  std::string error;
  const standin::TestCa ca = standin::LoadOrCreateCa(dir + "/cloud-ca.pem", dir + "/cloud-ca.key",
                                                     "Omnel cloud stand-in CA", kCaDays, kServerDays, &error);
  if (!ca.ok()) return Fail(kExitSetup, error);
  const std::string password = LoadOrMakePassword(dir + "/cloud-account.password", &error);
  if (password.empty()) return Fail(kExitSetup, "cannot write the account password " + error);
  if (init_only) return 0;

  if (parent != 0 && plat::process_end_with_parent(parent) != HV_PLAT_OK) {
    return Fail(kExitSetup, "its starter is gone");
  }
  // Termination requests arrive as bytes on this descriptor, whichever thread takes the signal.
  const int stop_fd = plat::signal_notify_install();
  if (stop_fd < 0) return Fail(kExitSetup, "cannot take termination requests");

  cloudstandin::CloudAccountStandin account;
  if (account.Load(standin::ReadWholeFile(dir + "/cloud-account.json"), password, &error) != 0) {
    return Fail(kExitSetup, dir + "/cloud-account.json: " + error);
  }
  const standin::TestCert cert = ca.Issue("127.0.0.1", {"localhost"}, {"127.0.0.1"});
  standin::LoopbackServer server;
  server.SetHandler([&account](const std::string& request) { return account.Answer(request); });
  server.SetListenPort(static_cast<uint16_t>(port));
  if (server.StartHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}) != 0) {
    return Fail(kExitPortBusy, "cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  account.SetOwnAddress("127.0.0.1", server.port());
  // The pid last: its presence tells a starter that the port file is there too.
  if (!standin::WriteWholeFile(dir + "/cloud.port", std::to_string(server.port()) + "\n", false, &error) ||
      !standin::WriteWholeFile(dir + "/cloud.pid", std::to_string(plat::process_self_id()) + "\n", false, &error)) {
    server.Stop();
    return Fail(kExitSetup, "cannot write the port and pid files: " + error);
  }
  plat::Poller poller;
  for (;;) {
    poller.Clear();
    poller.Add(stop_fd, plat::kReadyRead);
    if (poller.Wait(-1) < 0 || plat::signal_notify_take(stop_fd) != 0) break;
  }
  server.Stop();
  return 0;
}
