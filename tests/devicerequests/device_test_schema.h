// A small device schema in the protocol's table grammar for the request tests:
// the login and forward modules as the devices define them, modules with and
// without per-channel section copies, an action module, a table section and a
// server error table.
#pragma once
#include <vector>

#include "comm/data/comm_test_schemas.h"
#include "comm/comm_config.h"

namespace devtest {

inline std::vector<char> DeviceSchemaTable() {
  return commtest::MakeTable(
      {
          "start comm 10 8 12 8",
          "login 2",
          "forward 2",
          "motion_detection 2",
          "detection 2",
          "tamper_detection 2",
          "system 2",
          "preset 2",
          "harddisk_manage 2",
          "end comm",
          "start comm login 2 2 8",
          "stok 2 c 1 64",
          "user_group 2 c 1 64",
          "start group data 3",
          "code 3 i - -",
          "encrypt_type 3 i 1 - 1",
          "key 3 c 1 512",
          "nonce 3 c 0 64",
          "sec_left 3 i 0 6000",
          "end group data",
          "start group null 1",
          "username 1 c 1 64",
          "encrypt_type 1 i 1 -",
          "password 1 c 6 200",
          "passwordNoCheck 1 c 0 14",
          "end group null",
          "end comm login",
          "start comm forward 3 0 0",
          "destination 1 c 1 32",
          "channel 1 i 0 256",
          "content 3 cijoj 0 -",
          "end comm forward",
          "start comm motion_detection 0 8 4",
          "start group motion_det 3",
          "enabled 3 b off on",
          "sensitivity 3 i 1 100",
          "digital_sensitivity 3 i 1 100",
          "end group motion_det chn%d_motion_det 2 4",
          "start group region 3",
          "x 3 i 0 10000",
          "end group region",
          "end comm motion_detection",
          "start comm detection 0 8 4",
          "start group detection 3",
          "enabled 3 b off on",
          "end group detection chn%d_detection 2 4",
          "end comm detection",
          "start comm tamper_detection 0 4 4",
          "start group detection 3",
          "enabled 3 b off on",
          "end group detection",
          "start group tamper_notif_list 3",
          "enabled 3 b off on",
          "end group tamper_notif_list",
          "end comm tamper_detection",
          "start comm system 0 8 8",
          "start group null 1",
          "reboot 1 c 1 8",
          "end group null",
          "start group clock_status 3",
          "seconds_from_1970 3 ioi 1 2147483647",
          "end group clock_status",
          "start group basic 3",
          "dev_name 3 c 1 31",
          "end group basic",
          "start group ntp 3",
          "enabled 3 b off on",
          "end group ntp",
          "end comm system",
          "start comm preset 2 4 4",
          "clear_preset 1 c 1 8",
          "name 1 c 1 64 1",
          "start group clear_preset 1",
          "channel 1 i 1 64",
          "end group clear_preset",
          "start group goto_preset 1",
          "speed_pan 1 c 1 16",
          "end group goto_preset",
          "end comm preset",
          "start comm harddisk_manage 1 2 4",
          "format_hd 1 c 1 8",
          "start group hd_info 3 1 1",
          "disk_name 3 c 0 32",
          "status 3 c 0 16",
          "end group hd_info",
          "end comm harddisk_manage",
      },
      256);
}

// The 512 here and the 256 given for the schema table are repeated in the LoadFromMemory call
// below, so a change to either has to be made in both places.
inline std::vector<char> DeviceMessageTable() {
  return commtest::MakeTable(
      {
          "start successMessage",
          "end successMessage",
          "start serverErrorMessage 2",
          "-40405 1 Device in factory state",
          "-40401 1 Failed to verify",
          "end serverErrorMessage",
          "start propertyErrorMessage 1",
          "login null password -3 1 Please enter 6-32 characters.",
          "end propertyErrorMessage",
      },
      512);
}

// The schema loaded; ok() false when the tables do not load.
struct DeviceSchema {
  // Both tables are filled before the load, which reads them through raw pointers. A failed load
  // does not throw; it leaves `loaded` false.
  DeviceSchema() {
    table = DeviceSchemaTable();
    messages = DeviceMessageTable();
    loaded = schema.LoadFromMemory(table.data(), messages.data(), 256, 512) == 0;
  }
  // Tests should ask this before using `schema`, since the constructor gives no other sign of a
  // failed load.
  bool ok() const { return loaded; }
  // The tables are declared ahead of `schema`, so they are destroyed after it and stay valid for
  // its whole life.
  std::vector<char> table;
  std::vector<char> messages;
  CommConfig schema;
  bool loaded = false;
};

}  // namespace devtest
