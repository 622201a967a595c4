// The request builder as request methods use it: what it stores is what its
// template names, a refused value stops the request, and the action, delete
// and multi-module forms reach the device as the protocol writes them.
#include <gtest/gtest.h>

#include <string>

#include "device_road_fixture.h"

namespace {

using devtest::DeviceRoad;

// Writes a section and reads it back through a second builder, so the same values are checked in
// the template, on the wire, in the device's store and in the parsed answer.
TEST_F(DeviceRoad, BuilderSetThenGetOnACameraChannel) {
  IpcRequestTarget channel2(0, 2, 0);
  IpcRequest set(ipc, "motion_detection", channel2);
  // IntIfGiven skips -1, so "digital_sensitivity" is in neither the template nor the body. The
  // template must list exactly the keys that were stored.
  set.Open("motion_det").IntIfGiven("enabled", 1).IntIfGiven("sensitivity", 40).IntIfGiven("digital_sensitivity", -1);
  set.Close();
  // The builder puts the channel prefix on the section name itself. The comparison is exact, down
  // to the trailing space.
  EXPECT_EQ("chn2_motion_det ( enabled sensitivity ) ", set.tmpl());
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(set.Send(kIpcKindSet, kIpcTimeoutMs, &queue), &code, &device_code);
  EXPECT_EQ(0, device_code);
  // The body below is read from element 0, so the test must stop here if nothing arrived.
  ASSERT_EQ(1u, device.RequestCount());
  EXPECT_EQ(
      "{\"method\":\"set\",\"motion_detection\":{\"chn2_motion_det\":{\"enabled\":\"on\",\"sensitivity\":\"40\"}}}",
      device.Requests()[0].body);
  EXPECT_EQ("40", device.Value("motion_detection", "chn2_motion_det", "sensitivity"));

  IpcRequest get(ipc, "motion_detection", channel2);
  // Section names a whole section without listing keys, which is what a get needs; Open and Close
  // are for sections whose keys are given.
  get.Section("motion_det");
  // The id is kept because the answer's values are looked up by it after the wait.
  int32_t id = get.Send(kIpcKindGet, kIpcTimeoutMs, &queue);
  SendAndWait(id, &code, &device_code);
  int32_t enabled = -1;
  int32_t sensitivity = -1;
  // Lookups take the full name with its "chn2_" prefix, unlike the builder, which was given
  // "motion_det". The device's "on" comes back as the integer 1.
  EXPECT_EQ(0, ipc->GetComm()->GetValueIntInGroup(&enabled, "enabled", "chn2_motion_det", id, "motion_detection"));
  EXPECT_EQ(0,
            ipc->GetComm()->GetValueIntInGroup(&sensitivity, "sensitivity", "chn2_motion_det", id, "motion_detection"));
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(40, sensitivity);
}

TEST_F(DeviceRoad, BuilderStopsAtTheFirstRefusedValue) {
  // A value that could be sent first: the refusal, not a broken set-up, stops it.
  IpcRequest ok(ipc, "motion_detection", IpcRequestTarget(0, -1, 0));
  // 100 is accepted and the 101 used below is not, which pins the upper limit from both sides.
  ok.Open("motion_det").Int("sensitivity", 100).Close();
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(ok.Send(kIpcKindSet, kIpcTimeoutMs, &queue), &code, &device_code);
  ASSERT_EQ(1u, device.RequestCount());

  // The expected code also steers the loop: -2 belongs to the out-of-range case alone, and the
  // other cases are told apart by name.
  const struct {
    const char* name;
    int want;
  } cases[] = {{"out of range", -2}, {"unknown key", -1}, {"null text", -1}, {"section left open", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IpcRequest r(ipc, "motion_detection", IpcRequestTarget(0, -1, 0));
    r.Open("motion_det");
    // The second store comes after the refusal, and the result must still be the -2 of the first.
    if (c.want == -2) r.Int("sensitivity", 101).Int("digital_sensitivity", 5);
    if (std::string(c.name) == "unknown key") r.Int("nosuch", 1);
    if (std::string(c.name) == "null text") r.Text("enabled", nullptr);
    // Leaving out Close is the fault under test in the last case; the other cases close their
    // section so that only their own fault counts.
    if (std::string(c.name) != "section left open") r.Close();
    EXPECT_EQ(c.want, r.Send(kIpcKindSet, kIpcTimeoutMs, &queue));
    EXPECT_EQ(c.want, r.result());
  }
  // Turning the executor gives a wrongly queued request the chance to reach the device. Without
  // these rounds the count below could hold merely because nothing had run yet.
  for (int i = 0; i < 50; ++i) executor.RunOnce();
  EXPECT_EQ(1u, device.RequestCount());
}

// An action on channel 2 carries a "channel" key, while on channel 1 the action holds "null". In
// the two-module get, names added after Module go to the new module, and the channel prefix goes
// on "motion_det" but not on "tamper_notif_list".
TEST_F(DeviceRoad, BuilderActionDeleteAndMultiModuleForms) {
  const struct {
    const char* name;
    int32_t channel;
    // A plain function pointer, so the build lambdas in the table cannot capture anything.
    void (*build)(IpcRequest*);
    const char* module;
    int32_t kind;
    const char* body;
  } cases[] = {
      {"action on camera channel 2: its section with the channel", 2, [](IpcRequest* r) { r->Action("clear_preset"); },
       "preset", kIpcKindDo, "{\"method\":\"do\",\"preset\":{\"clear_preset\":{\"channel\":\"2\"}}}"},
      {"action on channel 1: the key holding null", 1, [](IpcRequest* r) { r->Action("clear_preset"); }, "preset",
       kIpcKindDo, "{\"method\":\"do\",\"preset\":{\"clear_preset\":\"null\"}}"},
      {"action without parameters", -1, [](IpcRequest* r) { r->NullAction("reboot"); }, "system", kIpcKindDo,
       "{\"method\":\"do\",\"system\":{\"reboot\":\"null\"}}"},
      {"delete of table rows", -1,
       [](IpcRequest* r) {
         const int32_t rows[] = {1, 3};
         // Each index is appended to the table name, so rows 1 and 3 are deleted as "hd_info_1"
         // and "hd_info_3".
         r->Instances("hd_info", rows, 2);
       },
       "harddisk_manage", kIpcKindDelete,
       "{\"method\":\"delete\",\"harddisk_manage\":{\"name\":[\"hd_info_1\",\"hd_info_3\"]}}"},
      {"get of a table and sections of two modules", 2,
       [](IpcRequest* r) { r->Section("motion_det").Module("tamper_detection").Section("tamper_notif_list"); },
       "motion_detection", kIpcKindGet,
       "{\"method\":\"get\",\"motion_detection\":{\"name\":[\"chn2_motion_det\"]},\"tamper_detection\":{\"name\":"
       "[\"tamper_notif_list\"]}}"},
      {"get of three sections and a table", -1,
       [](IpcRequest* r) { r->Section("clock_status").Section("basic").Section("ntp"); }, "system", kIpcKindGet,
       "{\"method\":\"get\",\"system\":{\"name\":[\"clock_status\",\"basic\",\"ntp\"]}}"},
      {"an empty key list: the section as an empty object", -1, [](IpcRequest* r) { r->Open("motion_det").Close(); },
       "motion_detection", kIpcKindSet, "{\"method\":\"set\",\"motion_detection\":{\"motion_det\":{}}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared every round, so that the count of one and element 0 belong to the current case.
    device.ClearRequests();
    IpcRequest r(ipc, c.module, IpcRequestTarget(0, c.channel, 0));
    c.build(&r);
    int32_t code = -99;
    int32_t device_code = -99;
    SendAndWait(r.Send(c.kind, kIpcTimeoutMs, &queue), &code, &device_code);
    EXPECT_EQ(0, code);
    ASSERT_EQ(1u, device.RequestCount());
    EXPECT_EQ(c.body, device.Requests()[0].body);
  }
}

TEST_F(DeviceRoad, TableRowsComeBackUnderTheirIndexes) {
  // Rows are numbered from 0 in the order they are added, so "sd b" is row 1.
  device.AddRow("harddisk_manage", "hd_info", {{"disk_name", "sd a"}, {"status", "normal"}});
  device.AddRow("harddisk_manage", "hd_info", {{"disk_name", "sd b"}, {"status", "full"}});
  IpcRequest r(ipc, "harddisk_manage", IpcRequestTarget(0, -1, 0));
  r.Section("hd_info");
  int32_t id = r.Send(kIpcKindGet, kIpcTimeoutMs, &queue);
  int32_t code = -99;
  int32_t device_code = -99;
  SendAndWait(id, &code, &device_code);
  // The builder call is the same as for a plain section, yet a table is asked for under "table"
  // instead of "name".
  EXPECT_EQ("{\"method\":\"get\",\"harddisk_manage\":{\"table\":[\"hd_info\"]}}", device.Requests()[0].body);
  // The number of values found for one key gives the number of rows returned.
  EXPECT_EQ(2, ipc->GetValueCountInGroup("disk_name", "hd_info", id, "harddisk_manage"));
  char name[32] = "";
  EXPECT_EQ(0, ipc->GetComm()->GetValueCharInGroupByIndex(name, sizeof name, 1, "disk_name", "hd_info", id,
                                                          "harddisk_manage"));
  EXPECT_STREQ("sd b", name);  // percent-encoded on the wire, plain again here
}

}  // namespace
