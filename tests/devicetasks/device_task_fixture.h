// A started context (its own data folder, dev.db, the device-password keys of
// the folder's deployment.ini) and a device stand-in on 127.0.0.1; device
// records enter the list as an add leaves them: request object on the
// stand-in, account, membership of a list kind. Results are read from the
// queues as the shell and waiting tasks read them. GUI-thread only.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "platform/clock.h"
#include "device/device_standin.h"
#include "devicemodel/device_list_context.h"
#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "net/tls_context.h"
#include "support/installation_keys.h"
#include "support/out_queues.h"
#include "support/parked_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "tasks/ipc_thread_task.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"

namespace devtasks_test {

// The local list, where most of the road runs.
constexpr int32_t kLocal = 1;

// The system's monotonic clock with a wall clock the test sets: device clocks
// are compared with a local time that does not move under the test.
class FixedWallClock : public plat::ClockSource {
 public:
  explicit FixedWallClock(int64_t wall_s) : wall_ms_(wall_s * 1000) {}
  int64_t MonotonicMs() override { return MonotonicUs() / 1000; }
  int64_t MonotonicUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t WallEpochMs() override { return wall_ms_.load(); }
  // Tells the clock watchers, as a set of the system's wall clock does.
  void Set(int64_t wall_s) {
    wall_ms_.store(wall_s * 1000);
    plat::clock_moved();
  }

 private:
  std::atomic<int64_t> wall_ms_;
};

// The system clock with a wall clock the test moves forward (tasks time their
// steps by it); the monotonic clock stays the system's.
class MovableWallClock : public plat::ClockSource {
 public:
  int64_t MonotonicMs() override { return MonotonicUs() / 1000; }
  int64_t MonotonicUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t WallEpochMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           offset_ms_.load();
  }
  void AdvanceS(int64_t s) {
    offset_ms_ += s * 1000;
    plat::clock_moved();
  }

 private:
  std::atomic<int64_t> offset_ms_{0};
};

// A JSON reply that ends its connection.
inline std::string ClosingJson(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Starts server as a loopback HTTPS cloud answering with handler, under a
// certificate of the test CA that 127.0.0.1 is pinned to (once per process,
// at the first call). 0, or the start's failure.
inline int StartLoopbackCloud(standin::LoopbackServer* server,
                              const std::function<std::string(const std::string&)>& handler) {
  static standin::TestCa* ca = [] {
    auto* made = new standin::TestCa(standin::TestCa::Create("device tasks cloud root"));
    SSLCtxManager::Instance().AddDomain("127.0.0.1", made->cert_pem().c_str());
    return made;
  }();
  const standin::TestCert cert = ca->Issue("127.0.0.1", {}, {"127.0.0.1"});
  server->SetHandler(handler);
  return server->StartHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem});
}

// An executor task that never ends by itself: it only takes a slot.
class SlotTask : public IPCThreadTask {
 public:
  explicit SlotTask(IPCAppContext* ctx) : IPCThreadTask(nullptr, ctx) {}
  int Run() override { return 0; }
};

class DeviceTaskRig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, device.StartHttp());
    PrepareDataFolder();
    if (HasFatalFailure()) return;
    if (seed_installation_keys_) {
      ASSERT_EQ(0, testsupport::SeedInstallationKeys(data.path()));
    }
    ASSERT_EQ(0, standin::LoadOrCreatePasswordKeys(data.Sub("devices"), device_keys));
    ASSERT_EQ(0, ctx.SetDataPath(data.path().c_str()));
    // Results stay on the queues for the test to take.
    testsupport::KeepOutQueues(&ctx);
    ASSERT_EQ(0, ctx.StartApp(nullptr, 1, 0));
  }

  // The installation's key files come from the process's pairs (see
  // installation_keys.h); a case about the files the start makes clears it.
  bool seed_installation_keys_ = true;

  // The settings the context reads at its start: the device-password keys of devices/.
  virtual void PrepareDataFolder() {
    std::ofstream(data.Sub("deployment.ini")) << "device.password_key1 = devices/password_key1.pem\n"
                                                 "device.password_key2 = devices/password_key2.pem\n";
  }

  void TearDown() override {
    ctx.StopApp(nullptr, 1);
    IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
    device.Stop();
  }

  // A record of the stand-in (or of port) in list kind `kind`: state 1 online,
  // 0 a member that is offline.
  void AddDevice(int64_t id, int32_t kind, int32_t state, int32_t type = DEVICE_TYPE_CAMERA,
                 const char* password = "admin123", uint16_t port = 0) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    IPCDevice* d = new (std::nothrow) IPCDevice();
    ASSERT_NE(nullptr, d);
    d->SetDeviceId(id);
    d->SetType(type);
    d->SetIP("127.0.0.1");
    d->SetHttpPort(port != 0 ? port : device.port());
    d->SetUsername("admin");
    d->SetPassword(password);
    d->SetCommSchema(ctx.GetDevCommConfig());
    d->SetCommExecutor(ctx.GetCommExecutor());
    d->CreateComm(nullptr, 0);
    d->SetListState(state, kind);
    list->Lock();
    const int added = list->GetDeviceList()->add(list->GetDeviceList()->count(), d);
    list->Unlock();
    ASSERT_EQ(0, added);
  }

  // Runs f on the record under the device-list lock.
  template <class F>
  void WithDevice(int64_t id, int32_t kind, F f) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{id, kind, -1}, 1);
    if (d != nullptr) f(d);
    list->Unlock();
    ASSERT_NE(nullptr, d);
  }

  std::string StoredPassword(int64_t id, int32_t kind) {
    std::string out;
    WithDevice(id, kind, [&](IPCDevice* d) { out = d->GetPassword(); });
    return out;
  }
  // Stops the context, starts a second one on the same data folder, loads its
  // device list from dev.db and gives the stored password of the device
  // ("<none>" when the record is missing); the second context is stopped again.
  std::string StoredPasswordAfterRestart(int64_t id, int32_t kind) {
    ctx.StopApp(nullptr, 1);
    IPCAppContext again;
    EXPECT_EQ(0, again.SetDataPath(data.path().c_str()));
    testsupport::KeepOutQueues(&again);
    EXPECT_EQ(0, again.StartApp(nullptr, 1, 0));
    IPCDeviceListContext* list = again.GetDeviceListContext();
    list->LoadFromStore();
    std::string out = "<none>";
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{id, kind, -1}, 1);
    if (d != nullptr) out = d->GetPassword();
    list->Unlock();
    again.StopApp(nullptr, 1);
    return out;
  }
  int32_t ListState(int64_t id, int32_t kind) {
    int32_t out = -9;
    WithDevice(id, kind, [&](IPCDevice* d) { out = d->GetListState(kind); });
    return out;
  }
  // The engine of the record holds a session token the device never issued.
  void ExpireSession(int64_t id, int32_t kind) {
    WithDevice(id, kind, [](IPCDevice* d) {
      d->GetComm()->SetToken("0123456789abcdef0123456789abcdef");
      d->GetComm()->SetLoginState(1);
    });
  }

  // The result message with the task id (code -999 when none came).
  HVMESSAGE Result(int32_t id, int internal = 0) {
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(internal));
    return m;
  }
  // The next message with the task id, the clock moved on by step_ms at each
  // look that finds none while keep_moving() says so (always without one): for
  // a task that waits out a limit or a pause (a silent device, a reply that
  // never comes, a poll interval). Code -999 when none came.
  HVMESSAGE ResultPassingTime(plat::FakeClock* clock, int32_t id, int internal = 0, int64_t step_ms = 1000,
                              const std::function<bool()>& keep_moving = {}) {
    HVMESSAGE m{};
    m.code = -999;
    testsupport::WaitFor([&] {
      if (IPCUtils::WaitForResult(static_cast<uint32_t>(id), 0, &m, ctx.GetAppOutQueue(internal)) == 0) return true;
      if (!keep_moving || keep_moving()) clock->AdvanceMs(step_ms);
      return false;
    });
    return m;
  }
  // The next message with the task id, the clock moved by move() each time
  // the task executor parks on it (every task waits for a time alone, none for
  // a reply on its way) and no message is there: for a task that waits out a
  // pause or a bound of its own while its requests get their replies. Code
  // -999 when none came.
  HVMESSAGE NextWhenParked(int32_t id, const std::function<void()>& move, int internal = 0) {
    HVMESSAGE m{};
    m.code = -999;
    testsupport::MoveClockWhileParked(ctx.GetTaskExecutor(), [&] {
      if (IPCUtils::WaitForResult(static_cast<uint32_t>(id), 0, &m, ctx.GetAppOutQueue(internal)) == 0) return true;
      move();
      return false;
    });
    return m;
  }
  std::string TextOf(const HVMESSAGE& m) {
    char text[512] = {};
    ctx.GetStashedMessage(text, sizeof text, nullptr, nullptr, static_cast<int32_t>(m.value));
    return text;
  }
  static std::string Text(int id) { return IPCUtils::MessageText(id); }

  // Clears the stand-in's log, posts through post(&id) (which must return 0),
  // waits for the result and gives the bodies the stand-in got meanwhile.
  HVMESSAGE PostAndWait(const std::function<int(int32_t*)>& post, std::vector<std::string>* bodies = nullptr) {
    device.ClearRequests();
    int32_t id = 0;
    EXPECT_EQ(0, post(&id));
    HVMESSAGE m = Result(id);
    if (bodies != nullptr) *bodies = Bodies();
    return m;
  }

  // The bodies the stand-in received, in order.
  std::vector<std::string> Bodies() {
    std::vector<std::string> out;
    for (const standin::DeviceRequest& r : device.Requests()) out.push_back(r.body);
    return out;
  }
  bool AnyBodyHas(const std::string& text) {
    for (const std::string& b : Bodies())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::TempDir data;
  standin::DeviceStandin device;
  std::string device_keys[2];
  IPCAppContext ctx;
};

// One camera (id 1) in the local list, on a stand-in that asks for no session.
using ReplySend = std::function<int32_t(HVWCOMMHLIPC*, msgq*, IpcRequestTarget)>;

class OpenCameraRig : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(1, kLocal, 1);
  }

  // Sends one request through the camera's request object; the comm id once
  // its reply is in (0 when not).
  int32_t Sent(const ReplySend& send) {
    int32_t id = 0;
    WithDevice(1, kLocal,
               [&](IPCDevice* d) { id = send(d->GetComm(), ctx.GetCommOutQueue(1), IpcRequestTarget(0, -1, -1)); });
    int32_t error = 0;
    const int r =
        IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), 15000, nullptr, ctx.GetCommOutQueue(1));
    return r == 0 ? id : 0;
  }

  // A scripted reply of module: {"error_code":0,"<module>":<body>}.
  int32_t Scripted(const std::string& module, const std::string& body, const ReplySend& send) {
    device.ScriptReply(module, R"({"error_code":0,")" + module + R"(":)" + body + "}");
    return Sent(send);
  }

  const IPCDeviceKey key_{1, kLocal, -1};
};

// The program folder as scripts/layout-program lays it out, used as the data
// folder: the context reads the folder's own deployment.ini (nothing is added
// to it), kept in delivered_ini as it came.
class LaidOutProgramRig : public DeviceTaskRig {
 protected:
  void PrepareDataFolder() override {
    const std::string command =
        std::string("'") + HV_LAYOUT_PROGRAM + "' '" + HV_BUILD_DIR + "' '" + data.path() + "' >/dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream in(data.Sub("deployment.ini"));
    std::stringstream text;
    text << in.rdbuf();
    delivered_ini = text.str();
  }
  std::string delivered_ini;
};

}  // namespace devtasks_test
