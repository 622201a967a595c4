// The settings loader against the device stand-in: what the device supports
// decides the combined request and the fallback steps; the result is always a
// success whose payload tells, position by position, what was loaded.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "util/bounded_copy.h"

namespace devtasks_test {
namespace {

class load_settings : public OpenCameraRig {
 protected:
  void AddSdCard() {
    device.AddRow("sd_manage", "sd_info",
                  {{"disk_name", "mmcblk0"},
                   {"rw_attr", "rw"},
                   {"free_space", "1GB"},
                   {"total_space", "8GB"},
                   {"status", "normal"},
                   {"detect_status", "normal"},
                   {"type", "local"}});
    device.SetValue("sd_manage", "sd", "loop", "on");
  }

  // The status text with "0" at the positions given and "1" elsewhere.
  static std::string Status(const std::set<int>& loaded) {
    // Positions count from zero: {0, 2} gives "010" followed by sixty 1s. A position of 63 or more
    // would write past the string.
    std::string s(63, '1');
    for (int p : loaded) s[static_cast<size_t>(p)] = '0';
    return s;
  }
};

TEST_F(load_settings, WhatTheDeviceSupportsDecidesWhatIsAsked) {
  AddDevice(2, kLocal, 1, DEVICE_TYPE_RECORDER);
  const struct {
    const char* name;
    int64_t id;
    std::function<void(IPCDevice*)> caps;
    std::function<void()> standin;
    std::set<int> loaded;
    size_t requests;
  } cases[] = {
      {"a recorder of the local list ends after the combined request",
       2,
       [](IPCDevice* d) { d->GetDeviceModuleSpec()->local_storage = 1; },
       [&] {
         device.AddRow("harddisk_manage", "hd_info",
                       {{"disk_name", "sda"},
                        {"rw_attr", "rw"},
                        {"free_space", "1GB"},
                        {"total_space", "2GB"},
                        {"status", "normal"},
                        {"detect_status", "normal"},
                        {"type", "local"}});
       },
       {0, 2},
       1},
      {"a camera whose combined reply is read whole",
       1,
       [](IPCDevice* d) {
         d->GetDeviceModuleSpec()->local_storage = 1;
         str_copy_field(d->GetDeviceModuleSpec()->storage_api_version, "1.0");
       },
       [&] { AddSdCard(); },
       {0, 2, 3},
       1},
      {"a camera whose access point does not answer asks setting by setting",
       1,
       [](IPCDevice* d) { d->GetDeviceModuleSpec()->wireless_hotspot = 1; },
       [] {},
       {2, 3},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(c.id, kLocal, c.caps);
    c.standin();
    const IPCDeviceKey key{c.id, kLocal, -1};
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.LoadSettings(id, &key); }, &bodies);
    // The code is 0 even for the last case, where position 0 stays unloaded, so only the payload
    // tells a partial load from a fuller one.
    ASSERT_EQ(0, m.code);
    EXPECT_EQ(Status(c.loaded), std::string(m.payload).substr(0, 63));
    EXPECT_EQ(c.requests, bodies.size());
  }
  // An unknown device: no task.
  const IPCDeviceKey unknown{99, kLocal, -1};
  int32_t id = 0;
  // The refusal is the call's own return value; there is no result to wait for.
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.LoadSettings(&id, &unknown));
}

}  // namespace
}  // namespace devtasks_test
