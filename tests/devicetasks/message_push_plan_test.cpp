// Message-push plans through the context against the device stand-in: entries
// go out eight to a request (each with its six plan entries), each group the
// device took is stored at once, and the first refusal ends the task with
// nothing more sent or stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/message_push_plan_task.h"

namespace {

using devtasks_test::kLocal;
using devtasks_test::OpenCameraRig;

class message_push_Plans : public OpenCameraRig {
 protected:
  // n entries on channels 0..n-1, entry i switched on for even i, each with six
  // plan entries "hh00-hh30,1" (hh = i + k).
  int Post(int32_t n, int32_t* task) {
    std::vector<int32_t> enabled, counts, channels;
    std::vector<HvWPlan_s> plans(static_cast<size_t>(n) * kPushPlanSlots);
    for (int32_t i = 0; i < n; ++i) {
      enabled.push_back(i % 2 == 0 ? 1 : 0);
      counts.push_back(kPushPlanSlots);
      channels.push_back(i);
      for (int32_t k = 0; k < kPushPlanSlots; ++k)
        plans[static_cast<size_t>(i * kPushPlanSlots + k)] = HvWPlan_s{i + k, 0, i + k, 30, 1};
    }
    return ctx.DevSetMessagePushPlans(task, &key_, enabled.data(), plans.data(), counts.data(), channels.data(), n);
  }
  std::vector<std::string> PlanBodies() {
    std::vector<std::string> out;
    for (const std::string& b : Bodies())
      if (b.find("msg_push_plan") != std::string::npos) out.push_back(b);
    return out;
  }
  MsgPlan DevicePlan() {
    MsgPlan out{};
    WithDevice(1, kLocal, [&](IPCDevice* d) { out = d->GetSwitchStatusInfo()->push_plan; });
    return out;
  }
};

TEST_F(message_push_Plans, NineFullEntriesGoAsEightAndOne) {
  int32_t task = 0;
  ASSERT_EQ(0, Post(9, &task));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code) << TextOf(m);
  EXPECT_EQ(Text(256), TextOf(m));
  const std::vector<std::string> bodies = PlanBodies();
  ASSERT_EQ(2u, bodies.size());
  // The first request carries all six entries of each of its eight channels.
  EXPECT_NE(std::string::npos, bodies[0].find("\"chn1_msg_push_plan\":{\"enabled\":\"on\",\"push_plan_1\":\"0000-0030"))
      << bodies[0];
  EXPECT_NE(std::string::npos, bodies[0].find("\"push_plan_6\":\"1200-1230")) << bodies[0];
  EXPECT_EQ(std::string::npos, bodies[0].find("chn9_msg_push_plan"));
  EXPECT_NE(std::string::npos, bodies[1].find("\"chn9_msg_push_plan\":{\"enabled\":\"on\"")) << bodies[1];
  EXPECT_NE(std::string::npos, bodies[1].find("\"push_plan_6\":\"1300-1330")) << bodies[1];
  EXPECT_EQ(std::string::npos, bodies[1].find("chn8_msg_push_plan"));
  // The stand-in keeps what it was sent.
  EXPECT_EQ("1300-1330,1", device.Value("msg_push_plan", "chn9_msg_push_plan", "push_plan_6"));
  // A camera keeps the plan on the device record: the last entry sent.
  const MsgPlan plan = DevicePlan();
  EXPECT_EQ(1, plan.value);
  EXPECT_EQ(kPushPlanSlots, plan.count);
  EXPECT_EQ(13, plan.entries[5].start_hour);
}

TEST_F(message_push_Plans, AFailedFirstGroupStoresAndSendsNothingMore) {
  device.ScriptError("msg_push_plan", -40101);
  int32_t task = 0;
  ASSERT_EQ(0, Post(9, &task));
  const HVMESSAGE m = Result(task);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);  // reported with the device's own text
  EXPECT_NE(Text(256), TextOf(m));
  EXPECT_EQ(1u, PlanBodies().size());
  EXPECT_EQ(0, DevicePlan().count);
  EXPECT_EQ(0, DevicePlan().value);
}

TEST_F(message_push_Plans, RefusedEntriesAndAnUnknownDevice) {
  int32_t task = -77;
  const HvWPlan_s seven[7] = {};
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetMessagePushPlan(&task, &key_, 1, seven, 7, -1));
  EXPECT_EQ(HV_RESULT_FAILED, Post(kPushPlanEntriesMax + 1, &task));
  EXPECT_EQ(-77, task);
  const IPCDeviceKey unknown{9, kLocal, -1};
  ASSERT_EQ(0, ctx.DevSetMessagePushPlan(&task, &unknown, 1, seven, 1, -1));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, Result(task).code);
}

}  // namespace
