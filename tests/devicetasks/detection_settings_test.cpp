// The detection setting tasks through the context's request methods, against
// the device stand-in: switches, sensitivities and arming schedules from
// beans, what is refused before anything is sent, and what the model keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/detection_setting_tasks.h"

namespace devtasks_test {
namespace {

constexpr int64_t kDetectionCamera = 601;

class detection_settings_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    // Stops here when the base SetUp failed fatally, since its assertion returns from the base
    // function alone.
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddDevice(kDetectionCamera, kLocal, 1);
  }
  const IPCDeviceKey key{kDetectionCamera, kLocal, -1};

  // Posts, waits for the result and gives the body sent ("" when none).
  HVMESSAGE Posted(const std::function<int(int32_t*)>& post, std::string* body) {
    device.ClearRequests();
    int32_t id = 0;
    EXPECT_EQ(0, post(&id));
    HVMESSAGE m = Result(id);
    // Read after the result has come in, with the log cleared before the post, so the entries
    // belong to this request.
    std::vector<standin::DeviceRequest> all = device.Requests();
    *body = all.empty() ? "" : all.back().body;
    return m;
  }
};

TEST_F(detection_settings_Tasks, SwitchAndSensitivityReachTheModel) {
  std::string body;
  HVMESSAGE m =
      Posted([&](int32_t* out) { return ctx.DevSetDetectionSwitch(out, SMART_EVENT_INTRUSION, 1, &key); }, &body);
  EXPECT_EQ(0, m.code);
  EXPECT_NE(std::string::npos, body.find("intrusion_detection")) << body;
  m = Posted([&](int32_t* out) { return ctx.DevSetDetectionSensitivity(out, SMART_EVENT_PEOPLE, 60, &key); }, &body);
  EXPECT_EQ(0, m.code);
  EXPECT_NE(std::string::npos, body.find("\"digital_sensitivity\"")) << body;
  WithDevice(kDetectionCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetSmartEventSettings(SMART_EVENT_INTRUSION)->enabled);
    // The request calls the value digital_sensitivity, but the model keeps this type's 60 in the
    // plain sensitivity field.
    EXPECT_EQ(60, d->GetSmartEventSettings(SMART_EVENT_PEOPLE)->sensitivity);
  });
}

TEST_F(detection_settings_Tasks, RefusedRequestsSendNothing) {
  struct Case {
    const char* name;
    std::function<int(int32_t*)> post;
    int32_t fail_text;
  };
  // Start and end are seconds of the day, followed by the weekday: 3600 to 7200 on day 1 is Monday
  // 01:00 to 02:00. The bean itself is valid, so the refusals below come from the event type.
  const ScheduleBean bean{0, 3600, 7200, 1, 0};
  const Case cases[] = {
      {"sensitivity of region entrance", [&](int32_t* id) { return ctx.DevSetDetectionSensitivity(id, 5, 50, &key); },
       127},
      {"motion has no arming schedule",
       [&](int32_t* id) { return ctx.DevReqSetAlarmingScheduleBeans(id, &key, 0, SMART_EVENT_MOTION, 1, &bean); }, 538},
      {"defocus has no arming schedule",
       [&](int32_t* id) { return ctx.DevReqSetAlarmingScheduleBeans(id, &key, 0, SMART_EVENT_DEFOCUS, 1, &bean); },
       538},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t id = 0;
    // These requests are accepted and get an id; the refusal arrives with the task's result.
    ASSERT_EQ(0, c.post(&id));
    const HVMESSAGE m = Result(id);
    EXPECT_EQ(HV_RESULT_FAILED, m.code);
    EXPECT_EQ(Text(c.fail_text), TextOf(m));
  }
  // The log is not cleared between the cases, so this one count covers all three.
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(detection_settings_Tasks, BeansBecomeTheWeekAndTheDayEndIs2400) {
  // Seconds are cut down to whole minutes: 3660 gives 0101, 7320 gives 0202 and a start of 86398
  // gives 2359. An end of 86399 would be cut to 2359 as well, but is sent as 2400, the same as
  // 86400.
  const ScheduleBean beans[] = {
      {0, 0, 86399, 0, 0},      // sunday, the whole day
      {0, 3660, 7320, 2, 0},    // tuesday 01:01-02:02
      {0, 86398, 86400, 2, 0},  // 23:59-24:00
  };
  std::string body;
  const HVMESSAGE m = Posted(
      [&](int32_t* out) { return ctx.DevReqSetAlarmingScheduleBeans(out, &key, 0, SMART_EVENT_INTRUSION, 3, beans); },
      &body);
  EXPECT_EQ(0, m.code) << body;
  EXPECT_NE(std::string::npos, body.find("0000-2400")) << body;
  EXPECT_NE(std::string::npos, body.find("0101-0202")) << body;
  EXPECT_NE(std::string::npos, body.find("2359-2400")) << body;
  WithDevice(kDetectionCamera, kLocal, [](IPCDevice* d) {
    const ArmingDay* week = d->GetSmartEventSettings(SMART_EVENT_INTRUSION)->arming_schedule;
    EXPECT_EQ(1, week[0].count);
    EXPECT_EQ(24, week[0].ranges[0].end_hour);
    EXPECT_EQ(0, week[0].ranges[0].end_minute);
    // The two Tuesday beans are gathered under one day, while Monday, which has no bean, ends up
    // with a count of 0.
    EXPECT_EQ(2, week[2].count);
    EXPECT_EQ(0, week[1].count);
  });
}

TEST_F(detection_settings_Tasks, TooManyPeriodsOrABadWeekdayAreRefusedUpFront) {
  // All 25 periods fall on weekday 3, one more than a day can hold.
  std::vector<ScheduleBean> beans(25, ScheduleBean{0, 0, 60, 3, 0});
  int32_t id = -5;
  EXPECT_EQ(HV_RESULT_FAILED,
            ctx.DevReqSetAlarmingScheduleBeans(&id, &key, 0, SMART_EVENT_INTRUSION, 25, beans.data()));
  // Weekdays run from 0 to 6. With a count of 1 the number of periods is no longer the reason for
  // the refusal.
  beans[0].weekday = 7;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevReqSetAlarmingScheduleBeans(&id, &key, 0, SMART_EVENT_INTRUSION, 1, beans.data()));
  EXPECT_EQ(-5, id);
  // 24 on one day fit.
  beans[0].weekday = 3;
  std::string body;
  const HVMESSAGE m = Posted(
      [&](int32_t* out) {
        // The 24 periods are identical, so repeated or overlapping periods on a day are not
        // refused.
        return ctx.DevReqSetAlarmingScheduleBeans(out, &key, 0, SMART_EVENT_INTRUSION, 24, beans.data());
      },
      &body);
  EXPECT_EQ(0, m.code) << body;
}

TEST_F(detection_settings_Tasks, AlarmPlanScheduleGoesOnlyWhereTheChannelAlarmsSeparately) {
  WithDevice(kDetectionCamera, kLocal,
             [](IPCDevice* d) { d->GetDeviceModuleSpec()->msg_alarm_separate_list = MS_ALARM_LIGHT; });
  const ScheduleBean bean{0, 3600, 7200, 1, 0};
  std::string body;
  // The 1 after the key chooses the alarm plan instead of the event type's own schedule. That is
  // why motion is accepted here, though it is refused above with 0 in that place.
  const HVMESSAGE m = Posted(
      [&](int32_t* out) { return ctx.DevReqSetAlarmingScheduleBeans(out, &key, 1, SMART_EVENT_MOTION, 1, &bean); },
      &body);
  EXPECT_EQ(0, m.code) << body;
  EXPECT_NE(std::string::npos, body.find("arming_schedule_light")) << body;
  EXPECT_EQ(std::string::npos, body.find("arming_schedule_sound")) << body;
  // The plan is kept in a week of its own, apart from the smart-event settings; index 1 is the
  // bean's Monday.
  WithDevice(kDetectionCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetMsgAlarmPlanSchedule()[1].count); });
}

}  // namespace
}  // namespace devtasks_test
