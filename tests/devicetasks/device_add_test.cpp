// Adding a device by its address through the context's add requests, against
// the device stand-in: the connect logs in through the prepared record (which
// the list does not hold yet), the device's MAC becomes its id, the list and
// dev.db keep it, the clock check follows; a refused, silent or too old device
// adds nothing. And the whole road over the laid-out program folder: add,
// publish the list, remove, with the QR-code add failing plainly where the
// delivered deployment names no cloud.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include "device_task_fixture.h"
#include "loopback/loopback_server.h"
#include "support/out_queues.h"
#include "util/idgen.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::kLocal;
using devtasks_test::LaidOutProgramRig;

// 00-11-22-33-44-55 as the 64-bit id the list keys the device by.
constexpr int64_t kMacId = 0x001122334455LL;
constexpr char kBasicInfo[] =
    R"({"device_info":{"basic_info":{"mac":"00-11-22-33-44-55","device_model":"HV-C21","sw_version":"3.1.0"}}})";

// Helpers every add test needs: the listed record, and the list-changed broadcast.
class AddRig {
 public:
  static bool Listed(IPCAppContext* ctx, int64_t id, int32_t kind) {
    IPCDeviceListContext* list = ctx->GetDeviceListContext();
    list->Lock();
    const bool found = list->FindDeviceById(nullptr, IPCDeviceKey{id, kind, -1}, 0) != nullptr;
    list->Unlock();
    return found;
  }
  static int32_t ListSize(IPCAppContext* ctx) {
    IPCDeviceListContext* list = ctx->GetDeviceListContext();
    list->Lock();
    const int32_t n = list->GetDeviceList()->count();
    list->Unlock();
    return n;
  }
  static bool TookBroadcast(IPCAppContext* ctx, int32_t type) {
    HVMESSAGE m{};
    return msgq_fetch_by_code(type, &m, 1, ctx->GetAppOutQueue(0)) == MSGQ_OK;
  }
};

class device_add_ByAddress : public DeviceTaskRig {
 protected:
  HVMESSAGE AddNew(const char* password, uint16_t port = 0, int32_t add_flag = 0) {
    int32_t task = 0;
    EXPECT_EQ(0, ctx.AddNewDevice(&task, kLocal, "127.0.0.1", port != 0 ? port : device.port(), "admin", password, 0,
                                  add_flag, 0));
    return Result(task);
  }
};

TEST_F(device_add_ByAddress, ConnectsListsStoresAndChecksTheClock) {
  ASSERT_EQ(0, device.LoadState(kBasicInfo));
  const HVMESSAGE m = AddNew("admin123");
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(kMacId, m.extra);  // the new id in the 64-bit field
  EXPECT_EQ(Text(180), TextOf(m));
  EXPECT_TRUE(AddRig::TookBroadcast(&ctx, 2));
  ASSERT_TRUE(AddRig::Listed(&ctx, kMacId, kLocal));
  EXPECT_EQ(1, ListState(kMacId, kLocal));
  WithDevice(kMacId, kLocal, [](IPCDevice* d) {
    EXPECT_STREQ("HV-C21", d->GetDevModel());
    EXPECT_STREQ("3.1.0", d->GetFirmwareVersion());
    EXPECT_STREQ("00-11-22-33-44-55", d->GetMac());
  });
  // The clock check of the new device goes out after the add.
  EXPECT_TRUE(device.WaitForBody("clock_status", std::chrono::seconds(20)));
  // The same device a second time is refused unless an update is allowed.
  const HVMESSAGE again = AddNew("admin123");
  EXPECT_EQ(HV_RESULT_ALREADY_LISTED, again.code);
  EXPECT_EQ(Text(185), TextOf(again));
  EXPECT_EQ(1, AddRig::ListSize(&ctx));
  EXPECT_EQ(0, AddNew("admin123", 0, 1).code);
  EXPECT_EQ(1, AddRig::ListSize(&ctx));
  // dev.db keeps it with its account.
  EXPECT_EQ("admin123", StoredPasswordAfterRestart(kMacId, kLocal));
}

TEST_F(device_add_ByAddress, ARefusedLoginOrAnUnknownDeviceAddsNothing) {
  struct Case {
    const char* name;
    const char* password;
    bool tells_mac;
  } cases[] = {{"no MAC told", "admin123", false}, {"wrong password", "not-the-password", true}};
  for (const Case& c : cases) {
    if (c.tells_mac) {
      ASSERT_EQ(0, device.LoadState(kBasicInfo));
    }
    const HVMESSAGE m = AddNew(c.password);
    EXPECT_NE(0, m.code) << c.name;
    EXPECT_NE(Text(180), TextOf(m)) << c.name;
    EXPECT_EQ(0, AddRig::ListSize(&ctx)) << c.name;
    EXPECT_TRUE(AddRig::TookBroadcast(&ctx, 2)) << c.name;  // a failed add still says the list may have changed
  }
  EXPECT_FALSE(device.WaitForBody("clock_status", std::chrono::milliseconds(0)));
}

TEST_F(device_add_ByAddress, TextsThatDoNotFitAreRefusedBeforeATask) {
  int32_t task = -77;
  const std::string long_ip(128, '1');
  const std::string long_password(65, 'p');
  const IPCDeviceKey key{-1, kLocal, -1};
  EXPECT_EQ(HV_RESULT_FAILED, ctx.AddDevice(&task, long_ip.c_str(), 80, "admin", "x", &key, 0, 0, 0, 0));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.AddDevice(&task, "127.0.0.1", 80, "admin", long_password.c_str(), &key, 0, 0, 0, 0));
  EXPECT_EQ(HV_RESULT_FAILED, ctx.AddDevice(&task, "127.0.0.1", 80, "admin", "x", nullptr, 0, 0, 0, 0));
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.AddDeviceByQRCode(&task, std::string(257, 'q').c_str(), "admin", "x", "127.0.0.1", 0, 0, 0));
  EXPECT_EQ(-77, task);
}

// A device that takes the connection and never answers.
class SilentDevice {
 public:
  SilentDevice() {
    server_.SetHandler([this](const std::string&) {
      std::unique_lock<std::mutex> lock(mu_);
      ++asked_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
      return std::string("HTTP/1.1 500 Closed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
  }
  ~SilentDevice() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
    server_.Stop();
  }
  int Start() { return server_.StartHttp(); }
  uint16_t port() const { return server_.port(); }
  // Waits until a request has reached the device.
  void WaitAsked() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return asked_ > 0; });
  }

 private:
  standin::LoopbackServer server_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  int asked_ = 0;
};

TEST_F(device_add_ByAddress, ASilentDeviceTimesOutAndTheHandlerServesTheNextTask) {
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  SilentDevice silent;
  ASSERT_EQ(0, silent.Start());
  int32_t add = 0;
  ASSERT_EQ(0, ctx.AddNewDevice(&add, kLocal, "127.0.0.1", silent.port(), "admin", "admin123", 0, 0, 0));
  int32_t next = 0;
  ASSERT_EQ(0, ctx.DevDiscover(&next));
  silent.WaitAsked();
  HVMESSAGE m{};
  EXPECT_NE(0, IPCUtils::WaitForResult(static_cast<uint32_t>(add), 0, &m, ctx.GetAppOutQueue(0)))
      << "ended while the clock stood";
  m = ResultPassingTime(&clock, add);
  EXPECT_EQ(HV_RESULT_TIMEOUT, m.code);
  EXPECT_EQ(Text(182), TextOf(m));
  EXPECT_EQ(0, AddRig::ListSize(&ctx));
  EXPECT_EQ(Text(439), TextOf(Result(next)));
}

// A context whose connect reports the device too old to add.
class TooOldConnect : public IPCAppContext {
 public:
  int ConnectDevice(int32_t* request_id, const IPCDeviceRef&, int32_t, int32_t, int32_t) override {
    *request_id = static_cast<int32_t>(idgen_next(idgen_tasks()));
    HVMESSAGE m{};
    m.id = static_cast<uint32_t>(*request_id);
    m.code = HV_RESULT_DEVICE_TOO_OLD;
    return msgq_post(&m, GetAppOutQueue(1));
  }
};

TEST_F(device_add_ByAddress, ADeviceTooOldSaysWhetherItIsARecorder) {
  ctx.StopApp(nullptr, 1);
  TooOldConnect own;
  ASSERT_EQ(0, own.SetDataPath(data.path().c_str()));
  testsupport::KeepOutQueues(&own);
  ASSERT_EQ(0, own.StartApp(nullptr, 1, 0));
  for (int32_t type : {DEVICE_TYPE_RECORDER, DEVICE_TYPE_CAMERA}) {
    const IPCDeviceKey key{-1, kLocal, -1};
    int32_t task = 0;
    ASSERT_EQ(0, own.AddDevice(&task, "127.0.0.1", device.port(), "admin", "admin123", &key, type, 0, 0, 0));
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(task), 30000, &m, own.GetAppOutQueue(0));
    EXPECT_EQ(HV_RESULT_DEVICE_TOO_OLD, m.code);
    char text[512] = {};
    own.GetStashedMessage(text, sizeof text, nullptr, nullptr, static_cast<int32_t>(m.value));
    EXPECT_EQ(Text(type == DEVICE_TYPE_RECORDER ? 189 : 188), text) << type;
    EXPECT_EQ(0, AddRig::ListSize(&own));
  }
  own.StopApp(nullptr, 1);
}

// A context whose connect first marks the camera as one with a wireless
// hotspot (the add itself reads no capabilities), then connects it for real.
class HotspotConnect : public IPCAppContext {
 public:
  int ConnectDevice(int32_t* request_id, const IPCDeviceRef& device, int32_t kind, int32_t arg1,
                    int32_t arg2) override {
    if (hotspot && device) {
      device->GetModuleSpec(-1)->wireless_hotspot = 1;
      device->GetWlanApInfo()->access_point = 1;
    }
    return IPCAppContext::ConnectDevice(request_id, device, kind, arg1, arg2);
  }
  bool hotspot = false;
};

TEST_F(device_add_ByAddress, AHotspotCameraAddedToTheThirdListHasItsApPasswordStatusRead) {
  constexpr int32_t kThirdList = 2;
  ctx.StopApp(nullptr, 1);
  ASSERT_EQ(0, device.LoadState(kBasicInfo));
  const struct {
    const char* name;
    bool hotspot;
    int32_t device_code;  // the device's answer to the question (0: answered)
    bool asked;
    int32_t status;  // what the record keeps
  } cases[] = {
      {"hotspot on", true, 0, true, 1},
      {"refused question", true, -40101, true, 0},
      {"no hotspot", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HotspotConnect own;
    own.hotspot = c.hotspot;
    ASSERT_EQ(0, own.SetDataPath(data.path().c_str()));
    testsupport::KeepOutQueues(&own);
    ASSERT_EQ(0, own.StartApp(nullptr, 1, 0));
    if (c.device_code != 0) {
      device.ScriptError("wlan", c.device_code);
    } else if (c.asked) {
      device.ScriptReply("wlan", R"({"error_code":0,"wlan":{"pwd_status":"1"}})");
    }
    device.ClearRequests();
    int32_t task = 0;
    ASSERT_EQ(0, own.AddNewDevice(&task, kThirdList, "127.0.0.1", device.port(), "admin", "admin123", 0, 0, 0));
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(task), 30000, &m, own.GetAppOutQueue(0));
    // The add stands whatever the access point said.
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(kMacId, m.extra);
    EXPECT_EQ(c.asked, AnyBodyHas("get_ap_pwd_status"));
    IPCDeviceListContext* list = own.GetDeviceListContext();
    list->Lock();
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{kMacId, kThirdList, -1}, 0);
    const int32_t status = d != nullptr ? d->GetWlanApInfo()->word : -9;
    list->Unlock();
    EXPECT_EQ(c.status, status);
    own.StopApp(nullptr, 1);
  }
}

// ---------------------------------------------------------------- the delivered program

using device_list_LaidOutProgram = LaidOutProgramRig;

TEST_F(device_list_LaidOutProgram, AddPublishRemoveOnTheDeliveredDeployment) {
  ASSERT_EQ(0, device.LoadState(kBasicInfo));
  int32_t task = 0;
  ASSERT_EQ(0, ctx.AddNewDevice(&task, kLocal, "127.0.0.1", device.port(), "admin", "admin123", 0, 0, 0));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(0, m.code);
  ASSERT_EQ(kMacId, m.extra);
  EXPECT_TRUE(AddRig::Listed(&ctx, kMacId, kLocal));

  // The list is published: both broadcasts, then the result.
  ASSERT_EQ(0, ctx.LoadDevList(&task, kLocal, 0, nullptr, 0));
  EXPECT_EQ(0, Result(task).code);
  EXPECT_TRUE(AddRig::TookBroadcast(&ctx, 8));
  EXPECT_EQ(0, ctx.GetDeviceListContext()->GetLoadState(kLocal));

  // The delivered deployment names no cloud: a QR-code add fails plainly and lists nothing.
  ASSERT_EQ(0, ctx.AddDeviceByQRCode(&task, "HV1ABCDEFGHIJKLMNOPQRST", "admin", "admin123", "", 0, 0, 0));
  m = Result(task);
  EXPECT_NE(0, m.code);
  EXPECT_NE(-999, m.code);
  EXPECT_EQ(1, AddRig::ListSize(&ctx));

  const IPCDeviceKey key{kMacId, kLocal, -1};
  ASSERT_EQ(0, ctx.RemoveDevice(&task, &key));
  m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(192), TextOf(m));
  EXPECT_FALSE(AddRig::Listed(&ctx, kMacId, kLocal));
  EXPECT_EQ("<none>", StoredPasswordAfterRestart(kMacId, kLocal));
}

// A single camera added by its address has no channel records: its presets
// live on the device record, where an added preset and a read list land.
TEST_F(device_list_LaidOutProgram, PresetsOfASingleCameraAddedByAddress) {
  ASSERT_EQ(0, device.LoadState(kBasicInfo));
  int32_t task = 0;
  ASSERT_EQ(0, ctx.AddNewDevice(&task, kLocal, "127.0.0.1", device.port(), "admin", "admin123", 0, 0, 0));
  ASSERT_EQ(0, Result(task).code);
  const IPCDeviceKey key{kMacId, kLocal, -1};
  WithDevice(kMacId, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(0, d->GetChannelList()->count());
    EXPECT_EQ(1, d->IsSingleCamera());
  });

  const std::string prepared = data.Sub("prepared.jpg");
  std::ofstream(prepared) << "jpeg";
  device.ScriptReply("preset", R"({"error_code":0,"preset":{"id":5,"name":"gate"}})");
  ASSERT_EQ(0, ctx.DevAddPreset(&task, &key, -1, "gate", prepared.c_str(), 0, nullptr, 0, 0));
  ASSERT_EQ(0, Result(task).code);
  WithDevice(kMacId, kLocal, [](IPCDevice* d) {
    HvArrayList<IPCPRESET_s>* list = d->GetPresetList(-1);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, list->count());
    EXPECT_EQ(5, list->get(0)->PresetID);
    EXPECT_STREQ("gate", list->get(0)->PresetName);
  });

  device.ScriptReply(
      "preset", R"({"error_code":0,"preset":{"preset":{"id":["5","2"],"name":["gate","door"],"read_only":["0","0"],)"
                R"("position_pan":["0.1","0.2"],"position_tilt":["0.1","0.2"],"position_zoom":["1","1"]}}})");
  ASSERT_EQ(0, ctx.DevGetPreset(&task, &key, -1, 0));
  ASSERT_EQ(0, Result(task).code);
  WithDevice(kMacId, kLocal, [](IPCDevice* d) {
    HvArrayList<IPCPRESET_s>* list = d->GetPresetList(0);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->count());
    EXPECT_EQ(5, list->get(0)->PresetID);
    EXPECT_STREQ("door", list->get(1)->PresetName);
  });
}

}  // namespace
