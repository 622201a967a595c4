// The record-plan tasks through the context's request methods, against the
// device stand-in: periods become the wire's day texts, a day of more than ten
// periods is refused before anything is sent, a read keeps ten a day, and the
// batch read over every online camera reports per camera and at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/record_plan_tasks.h"

namespace devtasks_test {
namespace {

constexpr int64_t kPlanCamera = 631;

class record_plan_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the device is used.
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kPlanCamera, kLocal, 1);
  }
  const IPCDeviceKey key{kPlanCamera, kLocal, -1};

  // Clears the recorded requests first, so that Bodies() afterwards holds only what this task
  // sent, then waits for the task's result under the id the post wrote.
  HVMESSAGE Posted(const std::function<int(int32_t*)>& post) {
    device.ClearRequests();
    int32_t id = 0;
    EXPECT_EQ(0, post(&id));
    return Result(id);
  }
};

TEST_F(record_plan_Tasks, PeriodsBecomeDayTextsAndTheDayEndIs2400) {
  // Start and end are seconds of the day: 3660 is 01:01 and 7199 is 01:59:59, sent as 0159 with
  // the seconds dropped. 86399 is the exception: its minute is 23:59, yet it is sent as 2400, just
  // like 86400.
  const RecordPlanPeriod periods[] = {
      {0, 0, 86399, 0, 1},     // sunday, whole day, timing
      {0, 3660, 7199, 2, 2},   // tuesday 01:01-01:59, motion
      {0, 7200, 86400, 2, 1},  // tuesday 02:00-24:00
  };
  const HVMESSAGE m = Posted([&](int32_t* id) { return ctx.DevSetRecordPlan(id, &key, -1, 3, periods, 1); });
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(364), TextOf(m));
  // front() on an empty vector is undefined, so an empty text stands in and the searches below
  // fail cleanly.
  const std::string body = Bodies().empty() ? "" : Bodies().front();
  EXPECT_NE(std::string::npos, body.find("chn1_channel")) << body;
  // %3a is the encoded colon between the period and its type.
  EXPECT_NE(std::string::npos, body.find("0000-2400%3a1")) << body;
  EXPECT_NE(std::string::npos, body.find("0101-0159%3a2")) << body;
  EXPECT_NE(std::string::npos, body.find("0200-2400%3a1")) << body;
  WithDevice(kPlanCamera, kLocal, [](IPCDevice* d) {
    const RecordPlan* plan = d->GetRecordPlan();
    EXPECT_EQ(1, plan->enabled);
    // A plan that was set is also stored in the device record, with both Tuesday periods under
    // index 2.
    EXPECT_EQ(2, plan->days[2].count);
    EXPECT_EQ(24, plan->days[0].segments[0].end_hour);
  });

  // No periods: every day is "0000-0000:0" (percent-encoded on the wire).
  EXPECT_EQ(0, Posted([&](int32_t* id) { return ctx.DevSetRecordPlan(id, &key, -1, 0, nullptr, 0); }).code);
  const std::string empty = Bodies().empty() ? "" : Bodies().front();
  size_t days = 0;
  for (size_t at = empty.find("0000-0000%3a0"); at != std::string::npos; at = empty.find("0000-0000%3a0", at + 1))
    ++days;
  EXPECT_EQ(7u, days) << empty;
}

TEST_F(record_plan_Tasks, ElevenPeriodsOnADayOrABadWeekdayAreRefusedUpFront) {
  std::vector<RecordPlanPeriod> periods(11, RecordPlanPeriod{0, 0, 60, 4, 1});
  // A value no call here should write: it must survive every refusal below.
  int32_t id = -7;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetRecordPlan(&id, &key, -1, 11, periods.data(), 1));
  // Weekdays run from 0 for Sunday to 6, so 7 is the first value out of range.
  periods[0].weekday = 7;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevSetRecordPlan(&id, &key, -1, 1, periods.data(), 1));
  EXPECT_EQ(-7, id);
  EXPECT_EQ(0u, device.RequestCount());
  // With the weekday valid again, ten periods on one day are the most that is accepted.
  periods[0].weekday = 4;
  EXPECT_EQ(0, Posted([&](int32_t* out) { return ctx.DevSetRecordPlan(out, &key, -1, 10, periods.data(), 1); }).code);

  // The switch is checked after the lookup.
  const IPCDeviceKey nobody{999, kLocal, -1};
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevRecordPlan(&id, &key, 0, 2));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevRecordPlan(&id, &nobody, 0, 2));
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.DevGetRecordPlan(&id, &nobody, 0, 0));
  EXPECT_EQ(-7, id);
}

TEST_F(record_plan_Tasks, AReadKeepsTenPeriodsADay) {
  std::string monday = "[";
  for (int i = 0; i < 12; ++i) {
    char p[32];
    // Yields "0000-0030:1" up to "1100-1130:1", so a period's index equals its start hour.
    std::snprintf(p, sizeof p, "%s\"%02d00-%02d30:1\"", i == 0 ? "" : ",", i, i);
    monday += p;
  }
  monday += "]";
  device.SetValue("record_plan", "chn1_channel", "enabled", "on");
  device.SetValue("record_plan", "chn1_channel", "monday", monday);
  const HVMESSAGE m = Posted([&](int32_t* id) { return ctx.DevGetRecordPlan(id, &key, 0, 0); });
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(367), TextOf(m));
  WithDevice(kPlanCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetRecordPlan()->enabled);
    EXPECT_EQ(10, d->GetRecordPlan()->days[1].count);
    // Index 9 starting at hour 9 shows that the first ten were kept and the last two dropped.
    EXPECT_EQ(9, d->GetRecordPlan()->days[1].segments[9].start_hour);
  });
}

TEST_F(record_plan_Tasks, TheBatchReadsEveryOnlineCameraAndEndsWith203) {
  AddDevice(632, kLocal, 1);
  AddDevice(633, kLocal, 0);                        // offline: skipped
  AddDevice(634, kLocal, 1, DEVICE_TYPE_RECORDER);  // not a camera: skipped
  device.SetValue("record_plan", "chn1_channel", "enabled", "off");
  device.ClearRequests();
  int32_t id = 0;
  ASSERT_EQ(0, ctx.BatchGetDeviceRecordPlan(&id, kLocal, 0));
  std::vector<int32_t> codes;
  std::vector<int64_t> devices;
  // All three messages carry the same task id: one 201 for each online camera, then the closing
  // 203.
  for (int i = 0; i < 3; ++i) {
    HVMESSAGE m = Result(id);
    codes.push_back(m.code);
    if (m.code != 203) devices.push_back(m.extra);
  }
  EXPECT_EQ((std::vector<int32_t>{201, 201, 203}), codes);
  // The order in which the cameras answer is not part of the check, only that 203 comes last.
  std::sort(devices.begin(), devices.end());
  EXPECT_EQ((std::vector<int64_t>{kPlanCamera, 632}), devices);
  EXPECT_EQ(2u, device.RequestCount());
}

}  // namespace
}  // namespace devtasks_test
