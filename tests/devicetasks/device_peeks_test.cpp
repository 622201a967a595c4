// The context's pan-tilt reply peeks against canned device replies: each is
// read from the device's request object by its comm id and compared with
// the device-model fields it fills; counts beyond the lists are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/channel.h"
#include "devicemodel/ptz_records.h"

namespace devtasks_test {
namespace {

// A second camera beside the one the rig opens, so the tests fill a record of their own.
constexpr int64_t kPeekCamera = 701;

class device_peeks : public OpenCameraRig {
 protected:
  // An ASSERT that fails in the base SetUp returns only from that function, so the failure has to
  // be asked for before more is built on it.
  void SetUp() override {
    OpenCameraRig::SetUp();
    if (HasFatalFailure()) return;
    AddDevice(kPeekCamera, kLocal, 1);
    WithDevice(kPeekCamera, kLocal, [&](IPCDevice* d) {
      // The preset and tour lists read below are those of channel 0, so the record needs that
      // channel before a reply is peeked.
      auto* c = new IPCChannel();
      c->SetChannelId(0);
      d->GetChannelList()->add(c);
      // The pointer is used later outside WithDevice. That holds as long as the camera stays
      // listed, and no test here removes it.
      record_ = d;
    });
  }

  // Sends one request through the camera's request object with the next
  // reply of module canned; the comm id once its reply is in (0 when not).
  template <class Send>
  int32_t Canned(const char* module, const std::string& reply, Send send) {
    // The reply is scripted before the request goes out. The id is taken inside WithDevice, but
    // the wait for the answer happens after it has returned. Only the wait decides the return
    // value: the device's own code in error is not looked at, so peeks can be tried on replies of
    // every kind.
    device.ScriptReply(module, reply);
    int32_t id = 0;
    WithDevice(kPeekCamera, kLocal, [&](IPCDevice* d) { id = send(d->GetComm(), ctx.GetCommOutQueue(1)); });
    int32_t error = 0;
    const int r =
        IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), 15000, nullptr, ctx.GetCommOutQueue(1));
    return r == 0 ? id : 0;
  }

  // Builds a JSON array of numbered strings: List(3, "p") gives ["p1","p2","p3"], and a count of 0
  // gives [].
  static std::string List(int n, const std::string& prefix) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i > 0 ? ",\"" : "\"") + prefix + std::to_string(i + 1) + "\"";
    return out + "]";
  }

  IPCDevice* record_ = nullptr;
};

// In the first case Sunday is empty, so Monday's rows with starts 60 and 600 are taken and
// Tuesday's row with start 5 is ignored. Every row taken carries Monday's bit.
TEST_F(device_peeks, PtzPlanTakesTheFirstWeekdayThatHasRows) {
  const struct {
    const char* name;
    std::string days;
    std::vector<int32_t> starts;
    int32_t bits;
  } cases[] = {
      {"empty sunday, two monday rows",
       R"("sunday":[],"monday":[{"monday_1":{"start_time":"60","end_time":"120","action_type":"preset","action_id":"3"}},)"
       R"({"monday_2":{"start_time":"600","end_time":"720","action_type":"tour","action_id":"1"}}],)"
       R"("tuesday":[{"tuesday_1":{"start_time":"5","end_time":"6","action_type":"preset","action_id":"1"}}])",
       {60, 600},
       kPtzPlanMonday},
      {"no rows on any day", R"("sunday":[],"saturday":[])", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover plan with start 999 sits in the list before each peek. It is in neither expected
    // result, so a peek replaces the list even when the reply has no rows.
    WithDevice(kPeekCamera, kLocal, [](IPCDevice* d) {
      PtzPlan stale{};
      stale.start_time = 999;
      d->GetPtzPlanList()->addCopy(stale);
    });
    const int32_t id =
        Canned("ptz_plan", R"({"error_code":0,"ptz_plan":{)" + c.days + "}}",
               [](HVWCOMMHLIPC* comm, msgq* q) { return comm->GetPtzPlan(0x7F, q, IpcRequestTarget(0, -1, -1)); });
    ASSERT_GT(id, 0);
    // A value the peek would not give, so a call that ignores the incoming code can be told from
    // one that reads it, as the park settings do further down.
    int32_t error = -9;
    EXPECT_EQ(0, ctx.PeekPtzPlan(&error, record_, id));
    std::vector<int32_t> starts;
    WithDevice(kPeekCamera, kLocal, [&](IPCDevice* d) {
      for (int32_t i = 0; i < d->GetPtzPlanList()->count(); ++i) {
        starts.push_back(d->GetPtzPlanList()->get(i)->start_time);
        EXPECT_EQ(c.bits, d->GetPtzPlanList()->get(i)->weekday_bits);
      }
    });
    EXPECT_EQ(c.starts, starts);
  }
}

TEST_F(device_peeks, ListsAreCutToWhatTheModelHolds) {
  // 40 presets: the list keeps 32.
  const std::string presets = R"({"error_code":0,"preset":{"preset":{"id":)" + List(40, "") + R"(,"name":)" +
                              List(40, "p") + R"(,"read_only":)" + List(40, "") + R"(,"position_pan":)" +
                              List(40, "0.") + R"(,"position_tilt":)" + List(40, "0.") + R"(,"position_zoom":)" +
                              List(40, "") + "}}}";
  const int32_t id = Canned(
      "preset", presets, [](HVWCOMMHLIPC* comm, msgq* q) { return comm->GetPresets(q, IpcRequestTarget(0, -1, -1)); });
  ASSERT_GT(id, 0);
  int32_t error = -9;
  int32_t count = 0;
  EXPECT_EQ(0, ctx.PeekPresets(&error, record_, id, -1, &count));
  EXPECT_EQ(0, error);
  // The count handed back is the number kept, not the 40 the device sent.
  EXPECT_EQ(kPtzPresetMax, count);
  WithDevice(kPeekCamera, kLocal, [](IPCDevice* d) {
    ASSERT_EQ(kPtzPresetMax, d->GetPresetList(0)->count());
    // Index 31 is the last place and holds p32, so the first 32 rows are kept in order and the
    // tail is dropped.
    EXPECT_STREQ("p32", d->GetPresetList(0)->get(31)->PresetName);
  });
  // More tour ids than a list holds: refused, nothing read.
  std::vector<int32_t> ids(kPtzTourMax + 1, 1);
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekTourSpots(&error, record_, id, -1, ids.data(), kPtzTourMax + 1));
  // A record that is no longer listed is not touched.
  IPCDevice stray;
  // A record built on the stack is in no device list. The peek looks the pointer up before using
  // it and answers HV_RESULT_NO_DEVICE, which protects callers that still hold a removed device.
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.PeekPtzPlan(&error, &stray, id));
}

// The tour list with each tour's state, through the reader into the
// channel's list (replacing what it held). A reply with a row short of its
// state is a failed read: the channel keeps the list it had.
TEST_F(device_peeks, ToursCarryEachRowsStateAndARowWithoutOneFailsTheRead) {
  // The old tour has an id and a state but no name, so it prints as "9  2" with two spaces.
  // Finding that text again means the list was left untouched.
  WithDevice(kPeekCamera, kLocal, [](IPCDevice* d) {
    IPCTOUR_s stale{};
    stale.id = 9;
    stale.status = kPtzTourPaused;
    d->GetTourList(0)->addCopy(stale);
  });
  auto tours = [&] {
    std::vector<std::string> out;
    WithDevice(kPeekCamera, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCTOUR_s>* l = d->GetTourList(0);
      for (int32_t i = 0; i < l->count(); ++i) {
        const IPCTOUR_s* t = l->get(i);
        out.push_back(std::to_string(t->id) + " " + t->name + " " + std::to_string(t->status));
      }
    });
    return out;
  };
  // Sends the rows as a tour reply and returns what the peek returned. It checks with EXPECT
  // because ASSERT cannot be used in a lambda that returns a value.
  auto peek = [&](const std::string& rows, int32_t* error) {
    const int32_t id =
        Canned("tour", R"({"error_code":0,"tour":{"tour":[)" + rows + "]}}",
               [](HVWCOMMHLIPC* comm, msgq* q) { return comm->GetTours(q, IpcRequestTarget(0, -1, -1)); });
    EXPECT_GT(id, 0);
    return ctx.PeekTours(error, record_, id, -1, nullptr);
  };
  int32_t error = -9;
  // Tour 2 is complete, yet it is not stored either. One row without a status rejects the whole
  // reply, so the list never holds half of it.
  EXPECT_NE(0, peek(R"({"tour_2":{"name":"gate","status":"touring"}},{"tour_5":{"name":"yard"}})", &error));
  EXPECT_NE(0, error);
  EXPECT_EQ((std::vector<std::string>{"9  2"}), tours());
  // A status word the reader does not know counts the same as having none.
  EXPECT_NE(0, peek(R"({"tour_2":{"name":"gate","status":"touring"}},{"tour_6":{"name":"dock","status":"sleeping"}})",
                    &error));
  EXPECT_EQ((std::vector<std::string>{"9  2"}), tours());

  error = -9;
  EXPECT_EQ(0, peek(R"({"tour_2":{"name":"gate","status":"touring"}},{"tour_5":{"name":"yard","status":"idle"}},)"
                    R"({"tour_8":{"name":"pier","status":"paused"}})",
                    &error));
  EXPECT_EQ(0, error);
  // The id comes from the number in each row's key, so tour_5 becomes 5. Idle is stored as 0,
  // touring as 1 and paused as 2, and the old tour 9 is gone.
  EXPECT_EQ((std::vector<std::string>{"2 gate 1", "5 yard 0", "8 pier 2"}), tours());
}

// Unlike the plan and tour peeks, which succeed with -9 passed in, this one reads the caller's
// code: 0 gives 0 and -1 gives HV_RESULT_FAILED for the same good reply. Callers must clear the
// code first. The record reads 30 after both rounds, whatever was returned.
TEST_F(device_peeks, ParkConfigFailsOnTheCallersIncomingCode) {
  const std::string park =
      R"({"error_code":0,"ptz":{"park_config":{"enabled":"1","park_time":"30","action_mode":"preset","action_id":"2"}}})";
  for (int32_t incoming : {0, -1}) {
    SCOPED_TRACE(incoming);
    const int32_t id = Canned(
        "ptz", park, [](HVWCOMMHLIPC* comm, msgq* q) { return comm->GetParkConfig(q, IpcRequestTarget(0, -1, -1)); });
    ASSERT_GT(id, 0);
    int32_t error = incoming;
    EXPECT_EQ(incoming == 0 ? 0 : HV_RESULT_FAILED, ctx.PeekParkConfig(&error, record_, id, -1));
    WithDevice(kPeekCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(30, d->GetParkConfig()->park_time); });
  }
}

}  // namespace
}  // namespace devtasks_test
