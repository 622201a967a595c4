// Pan-tilt, preset, tour, motor, pan-tilt plan, tracking and record-advance
// requests over the program's own device dictionary, against the device
// stand-in: the bodies on the wire (floats as locale-free text, the channel key
// of camera channels, lists), and the requests refused with nothing sent.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "device_wire_fixture.h"
#include "devicemodel/ptz_records.h"
#include "devicemodel/status_records.h"
#include "util/bounded_copy.h"

namespace ptzreq {

using Case = devtest::WireCase;

// Stands for an axis that was not given: the move requests leave its key out of the body. A value
// close to it, such as -65534.5, still counts as given. The preset and home speeds are marked
// differently: there, negative numbers such as -1 and -0.5 are left out.
constexpr double kUnset = -65535.0;
// The second argument is the channel, with -1 for the device as a whole. With 0 as the last
// argument the request goes straight to the device; with 1, as in the channel test below, a target
// that has a channel is forwarded to that channel.
const IpcRequestTarget kCamera(0, -1, 0);
const IpcRequestTarget kChannel1(0, 1, 0);
const IpcRequestTarget kChannel2(0, 2, 0);
const IpcRequestTarget kChannel3(0, 3, 0);

// Adds nothing to the base; the class gives these tests a suite name of their own, while device,
// BodyOf, ExpectBodies and Refused come from the shared fixture.
class PtzRequests : public devtest::DeviceWire {};

// LC_NUMERIC set to a locale with a decimal comma for the life of the object,
// as Qt sets it from the user's settings; active() is false where the machine
// has no such locale.
class DecimalCommaLocale {
 public:
  // Calling setlocale with a null name only reads the current setting. Where the wanted locale is
  // missing, setlocale returns null and changes nothing, so active_ is false and the process keeps
  // its old locale.
  DecimalCommaLocale() {
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // Copied into a string at once, because the next setlocale call may overwrite the storage that
    // old points to.
    saved_ = old != nullptr ? old : "C";
    active_ = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  // The locale belongs to the whole process, so leaving it set would reach the tests that run
  // later. Where the constructor had no effect, this sets the same name again.
  ~DecimalCommaLocale() { setlocale(LC_NUMERIC, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

TEST_F(PtzRequests, MovesSendOnlyTheGivenFloatsWithSixDecimals) {
  // Each row holds a name, a call and the body expected from it. The lambdas capture nothing, so
  // the data they use must be a namespace constant, a static or a local of their own.
  const Case cases[] = {
      {"absolute move with only a pan position",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Five of the six values are unset and their keys are missing from the body. 12.5 goes
         // out as a string with six decimals, not as a JSON number.
         return o->AbsoluteMove(12.5, kUnset, kUnset, kUnset, kUnset, kUnset, q, kCamera);
       },
       R"({"method":"do","ptz":{"absolute_move":{"position_pan":"12.500000"}}})"},
      {"-65535 is unset, -65534.5 is a value",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Half a unit away from the unset mark is enough to be sent, here as speed_pan, the
         // fourth argument.
         return o->AbsoluteMove(kUnset, kUnset, kUnset, -65534.5, kUnset, kUnset, q, kCamera);
       },
       R"({"method":"do","ptz":{"absolute_move":{"speed_pan":"-65534.500000"}}})"},
      {"relative move in key order",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The fifth argument is an integer 1 that converts to a floating value, so it goes out as
         // 1.000000. The unset values around it leave no empty keys behind.
         return o->RelativeMove(0.25, -0.5, kUnset, kUnset, 1, kUnset, q, kCamera, nullptr);
       },
       R"({"method":"do","ptz":{"relative_move":{"translation_pan":"0.250000","translation_tilt":"-0.500000",)"
       R"("speed_tilt":"1.000000"}}})"},
      {"continuous move without a run time",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->ContinuousMove(0.5, kUnset, kUnset, -1, q, kCamera, nullptr); },
       R"({"method":"do","ptz":{"continuous_move":{"velocity_pan":"0.500000"}}})"},
      {"continuous move with a run time of 0",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->ContinuousMove(kUnset, kUnset, 0.1, 0, q, kCamera, nullptr); },
       R"({"method":"do","ptz":{"continuous_move":{"velocity_zoom":"0.100000","timeout":"0"}}})"},
      {"goto preset: speed 0 is sent, -1 is not",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GotoPreset(4, 0, -1, -1, q, kCamera); },
       R"({"method":"do","preset":{"goto_preset":{"id":"4","speed_pan":"0.000000"}}})"},
      {"goto home with no speed", [](HVWCOMMHLIPC* o, msgq* q) { return o->GotoHomePosition(-1, -0.5, 2, q, kCamera); },
       R"({"method":"do","ptz":{"goto_home_position":{"speed_zoom":"2.000000"}}})"},
      {"stop sends all three", [](HVWCOMMHLIPC* o, msgq* q) { return o->PtzStop(1, 0, 1, q, kCamera); },
       R"({"method":"do","ptz":{"stop":{"pan":"1","tilt":"0","zoom":"1"}}})"},
      {"area zoom",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // In order: start pan, start tilt, end pan, end tilt. These are integers and go out
         // without decimals, unlike the floats of the moves above.
         static const int32_t area[4] = {100, 200, 5000, 6000};
         return o->Position3D(area, q, kCamera);
       },
       R"({"method":"do","ptz":{"position3D":{"start_position_pan":"100","start_position_tilt":"200",)"
       R"("end_position_pan":"5000","end_position_tilt":"6000"}}})"},
      {"home position type as its word", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetHomePosition(1, q, kCamera); },
       R"({"method":"do","ptz":{"set_home_position":{"type":"current"}}})"},
  };
  // The row count is computed from the array, so a row added to the table is run without changing
  // a number here.
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

// Under a decimal comma, printf-style formatting would turn 12.5 into 12,500000. The test sets
// such a locale and expects the decimal point to stay, once in a move and once in a preset
// request.
TEST_F(PtzRequests, FloatTextIgnoresTheProcessLocale) {
  // Must stay alive for both BodyOf calls below. Its destructor also runs when GTEST_SKIP leaves
  // the test early, so the locale is put back on that path too.
  DecimalCommaLocale comma;
  // Without a decimal comma the checks would pass whether or not the formatting depends on the
  // locale, so the test is skipped rather than counted as passed.
  if (!comma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps makes it)";
  EXPECT_EQ(R"({"method":"do","ptz":{"absolute_move":{"position_pan":"12.500000"}}})",
            BodyOf([](HVWCOMMHLIPC* o, msgq* q) {
              return o->AbsoluteMove(12.5, kUnset, kUnset, kUnset, kUnset, kUnset, q, kCamera);
            }));
  // Only the tilt speed is given; the pan and zoom speeds of -1 are left out, so the one float in
  // the body is 0.250000.
  EXPECT_EQ(R"({"method":"do","preset":{"goto_preset":{"id":"1","speed_tilt":"0.250000"}}})",
            BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->GotoPreset(1, -1, 0.25, -1, q, kCamera); }));
}

// Targets with channel -1 or 1 give a body with no channel key, while 2 and 3 are named. For an
// action without parameters the channel changes the shape of the value: the string "null" becomes
// an object holding the channel. The get requests here carry the channel in the section name
// instead, as in chn2_capability.
TEST_F(PtzRequests, ChannelKeyOnlyOnCameraChannelsFromTwo) {
  const Case cases[] = {
      {"null action on the device", [](HVWCOMMHLIPC* o, msgq* q) { return o->ClearPresets(q, kCamera); },
       R"({"method":"do","preset":{"clear_preset":"null"}})"},
      {"null action on channel 1", [](HVWCOMMHLIPC* o, msgq* q) { return o->ClearPresets(q, kChannel1); },
       R"({"method":"do","preset":{"clear_preset":"null"}})"},
      {"null action on channel 3", [](HVWCOMMHLIPC* o, msgq* q) { return o->ClearPresets(q, kChannel3); },
       R"({"method":"do","preset":{"clear_preset":{"channel":"3"}}})"},
      {"status on channel 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPtzStatus(q, kChannel2); },
       R"({"method":"do","ptz":{"get_ptz_status":{"channel":"2"}}})"},
      {"move names the channel first",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // With channel 3 the key stands in front of the position. GotoPreset in the next row
         // differs: its id comes first and the channel after it.
         return o->AbsoluteMove(1, kUnset, kUnset, kUnset, kUnset, kUnset, q, kChannel3);
       },
       R"({"method":"do","ptz":{"absolute_move":{"channel":"3","position_pan":"1.000000"}}})"},
      {"goto preset names the id before the channel",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GotoPreset(7, -1, -1, -1, q, kChannel2); },
       R"({"method":"do","preset":{"goto_preset":{"id":"7","channel":"2"}}})"},
      {"preset index never carries one", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPresetIndex(3, 9, q, kChannel2); },
       R"({"method":"do","preset":{"set_preset_index":{"id":"3","index":"9"}}})"},
      {"the capability section is the channel's",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPtzCapability(q, kChannel2); },
       R"({"method":"get","ptz":{"name":["chn2_capability"]}})"},
      {"the preset list section is the channel's", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPresets(q, kChannel3); },
       R"({"method":"get","preset":{"name":["chn3_preset"]}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);

  // A recorder's channel gets the plain action through the forward.
  device.Channel(3)->ClearRequests();
  // The last argument 1 makes this a recorder's channel. What matters is the body that channel 3
  // receives, so the result of BodyOf is ignored. The same action sent with kChannel3 above does
  // carry a channel key.
  BodyOf([](HVWCOMMHLIPC* o, msgq* q) { return o->ClearPresets(q, IpcRequestTarget(0, 3, 1)); });
  const std::vector<standin::DeviceRequest> forwarded = device.Channel(3)->Requests();
  // An ASSERT, since forwarded[0] below would read past the end of an empty list.
  ASSERT_EQ(1u, forwarded.size());
  EXPECT_EQ(R"({"method":"do","preset":{"clear_preset":"null"}})", forwarded[0].body);
}

TEST_F(PtzRequests, PresetAndTourBodies) {
  // Static so that the lambdas, which capture nothing, can take its address; the same holds for
  // park.
  static HvWPtzTour_s tour{};
  tour.id = 2;
  str_copy_field(tour.name, "Gate");
  // Tells how many entries of spots are in use. The entries are turned into two parallel lists on
  // the wire: {5, 10} and {7, 20} become the ids 5 and 7 and the stay times 10 and 20.
  tour.spot_count = 2;
  tour.spots[0] = {5, 10};
  tour.spots[1] = {7, 20};
  static HvWParkConfig_s park{};
  park.enabled = 1;
  park.park_time = 30;
  str_copy_field(park.action_mode, "preset");
  park.action_id = 4;
  // Values that are not given leave their keys out, so SetPreset with 0, null and -1 sends an
  // empty object. Switches are not spelled alike across the requests: tour_info takes "on", while
  // preset_config and park_config take "1".
  const Case cases[] = {
      {"set preset with nothing given",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPreset(0, nullptr, -1, q, kCamera); },
       R"({"method":"do","preset":{"set_preset":{}}})"},
      {"set preset with all", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPreset(12, "Door", 1, q, kCamera); },
       R"({"method":"do","preset":{"set_preset":{"id":"12","name":"Door","save_ptz":"1"}}})"},
      {"preset page", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPresetPage(0, 32, q, kCamera); },
       R"({"method":"do","preset":{"get_preset":{"start_id":"0","count":"32"}}})"},
      {"preset config speed as text", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPresetConfig(1, 0.5, q, kCamera); },
       R"({"method":"set","preset":{"preset_config":{"image_freeze_enabled":"1","speed":"0.500000"}}})"},
      {"remove presets in one list",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The ids share one request, in the order given. 300 is accepted here, while SetPreset
         // and GotoPreset refuse 301 in the last test.
         static const int32_t ids[] = {3, 8, 300};
         return o->RemovePresets(ids, 3, q, kCamera);
       },
       R"({"method":"do","preset":{"remove_preset":{"id":["3","8","300"]}}})"},
      {"modify tour: spot JSON of strings", [](HVWCOMMHLIPC* o, msgq* q) { return o->ModifyTour(&tour, q, kCamera); },
       R"({"method":"do","tour":{"modify_tour":{"id":"2","name":"Gate",)"
       R"("spot":{"id":["5","7"],"stay_time":["10","20"]}}}})"},
      {"delete tours by row name",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Each id becomes a row name, so 1 and 3 turn into tour_1 and tour_3. The request works
         // on the device target; on channel 2 it is refused, as the last test shows.
         static const int32_t ids[] = {1, 3};
         return o->DeleteTours(ids, 2, q, kCamera);
       },
       R"({"method":"delete","tour":{"name":["tour_1","tour_3"]}})"},
      {"specific tours of channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Reading, unlike deleting, does take a channel: id 5 on channel 2 gives the row name
         // chn2_tour_5.
         static const int32_t ids[] = {5};
         return o->GetSpecificTours(ids, 1, q, kChannel2);
       },
       R"({"method":"get","tour":{"name":["chn2_tour_5"]}})"},
      {"add a tour as row 1 of the table", [](HVWCOMMHLIPC* o, msgq* q) { return o->AddTour("Gate", 1, q, kCamera); },
       R"({"method":"add","tour":{"table":"tour","name":"tour_1","para":{"name":"Gate"}}})"},
      {"operate tour", [](HVWCOMMHLIPC* o, msgq* q) { return o->OperateTour(2, 2, q, kCamera); },
       R"({"method":"do","tour":{"operate_tour":{"id":"2","action":"pause"}}})"},
      {"tour switch", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTourInfo(1, 2, q, kCamera); },
       R"({"method":"set","tour":{"tour_info":{"enabled":"on","tour_type":"2"}}})"},
      {"tour settings with the plan", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetTourSettings(0, 1, q, kCamera); },
       R"({"method":"get","tour":{"name":["tour_info"]},"ptz_plan":{"table":["sunday","monday","tuesday",)"
       R"("wednesday","thursday","friday","saturday"]}})"},
      {"park config", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetParkConfig(&park, q, kCamera); },
       R"({"method":"set","ptz":{"park_config":{"enabled":"1","park_time":"30","action_mode":"preset",)"
       R"("action_id":"4"}}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PtzRequests, MotorPlanTrackingAndAdvanceBodies) {
  // The first five fields are the day bits, start, end, action type and action id. Type 4 goes out
  // as "preset" and 3 as "tour", so the first entry is preset 3 from 60 to 120. An entry with
  // several days is filed under its first one.
  static const HvWPTZPLAN_s plan[] = {
      {kPtzPlanMonday, 60, 120, 4, 3, 0},
      {kPtzPlanMonday | kPtzPlanTuesday, 600, 720, 3, 1, 1},  // Monday only
      {0, 1, 2, 0, 0, 0},                                     // no day: skipped
  };
  // In the plan query 65 is 64 + 1, the bits for Saturday and Sunday; the added 128 lies outside
  // the seven days and is ignored. On its own it leaves no day, and the last test expects that to
  // be refused.
  const Case cases[] = {
      {"move without a channel value",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->MotorMove(-30, 15, q, kCamera, nullptr); },
       R"({"method":"do","motor":{"move":{"x_coord":"-30","y_coord":"15"}}})"},
      {"step on channel 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->MotorMoveStep(90, q, kChannel2, nullptr); },
       R"({"method":"do","motor":{"movestep":{"direction":"90","channel":"2"}}})"},
      {"speed setting", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetMotorConfig(-10, 10, 2000, q, kCamera); },
       R"({"method":"do","motor":{"setconfig":{"x_speed":"-10","y_speed":"10","sustain":"2000"}}})"},
      {"stop on channel 1", [](HVWCOMMHLIPC* o, msgq* q) { return o->MotorStop(q, kChannel1); },
       R"({"method":"do","motor":{"stop":"null"}})"},
      {"stop on channel 2", [](HVWCOMMHLIPC* o, msgq* q) { return o->MotorStop(q, kChannel2); },
       R"({"method":"do","motor":{"stop":{"channel":"2"}}})"},
      {"plan days Sunday and Saturday", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPtzPlan(65 | 128, q, kCamera); },
       R"({"method":"get","ptz_plan":{"table":["sunday","saturday"]}})"},
      {"plan entries on their first day, rows named by position",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPtzPlan(plan, 3, q, kCamera); },
       R"({"method":"do","ptz_plan":{"set_plan_config":{"monday":[{"monday_0":{"start_time":"60","end_time":"120",)"
       R"("action_type":"preset","action_id":"3"}},{"monday_1":{"start_time":"600","end_time":"720",)"
       R"("action_type":"tour","action_id":"1"}}]}}})"},
      {"target tracking: the people filter alone",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // The switches are passed as pointers, with null for one that is not given, so an
         // explicit 0 can be told apart from a missing value.
         static const int32_t on = 1;
         return o->SetTargetTrack(nullptr, &on, nullptr, q, kChannel3);
       },
       R"({"method":"set","target_track":{"chn3_target_track_info":{"people_enabled":"on"}}})"},
      {"record advance",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // pre_record comes first, then delay_record. The 5 is accepted here, while 4 is refused
         // in the last test.
         static const int32_t values[2] = {5, 600};
         return o->SetPlanAdvance(values, q, kCamera);
       },
       R"({"method":"set","plan_advance":{"plan_advance":{"pre_record":"5","delay_record":"600"}}})"},
      {"fish-eye capability of channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->GetFishEyeCapability(q, kChannel2); },
       R"({"method":"get","fish_eye":{"name":["chn2_capability"]}})"},
  };
  ExpectBodies(cases, sizeof cases / sizeof cases[0]);
}

// Several rows sit one step past a value accepted above: preset id 301 against 300, page count 33
// against 32, pre_record 4 against 5. Others use a request or target that has no dictionary entry,
// or leave out something the request needs.
TEST_F(PtzRequests, RefusedValuesAndMissingDictionaryEntriesSendNothing) {
  const struct {
    const char* name;
    devtest::WireCall call;
  } cases[] = {
      {"preset id 301", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetPreset(301, nullptr, -1, q, kCamera); }},
      {"goto preset 301", [](HVWCOMMHLIPC* o, msgq* q) { return o->GotoPreset(301, -1, -1, -1, q, kCamera); }},
      {"page count 33", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPresetPage(0, 33, q, kCamera); }},
      {"motor x 200", [](HVWCOMMHLIPC* o, msgq* q) { return o->MotorMove(200, 0, q, kCamera, nullptr); }},
      {"direction 360", [](HVWCOMMHLIPC* o, msgq* q) { return o->MotorMoveStep(360, q, kCamera, nullptr); }},
      {"pre_record 4",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static const int32_t values[2] = {4, 10};
         return o->SetPlanAdvance(values, q, kCamera);
       }},
      {"a move text over 16 characters",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // With six decimals 1e12 becomes 1000000000000.000000: 13 digits, the point and 6
         // decimals make 20 characters, over the 16 allowed.
         return o->AbsoluteMove(1e12, kUnset, kUnset, kUnset, kUnset, kUnset, q, kCamera);
       }},
      {"reset park config", [](HVWCOMMHLIPC* o, msgq* q) { return o->ResetParkConfig(q, kCamera); }},
      {"quick tour", [](HVWCOMMHLIPC* o, msgq* q) { return o->QuickTour(q, kCamera); }},
      {"tour config", [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTourConfig(1, 2, 3, q, kCamera); }},
      {"delete tours on channel 2",
       [](HVWCOMMHLIPC* o, msgq* q) {
         // Tour 1 is deleted without trouble on the device target above, so it is the channel that
         // gets this call refused.
         static const int32_t ids[] = {1};
         return o->DeleteTours(ids, 1, q, kChannel2);
       }},
      {"tracking with no switch",
       [](HVWCOMMHLIPC* o, msgq* q) { return o->SetTargetTrack(nullptr, nullptr, nullptr, q, kCamera); }},
      {"plan without a day", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetPtzPlan(128, q, kCamera); }},
      {"null tour ids", [](HVWCOMMHLIPC* o, msgq* q) { return o->GetSpecificTours(nullptr, 1, q, kCamera); }},
      {"a tour of 33 spots",
       [](HVWCOMMHLIPC* o, msgq* q) {
         static HvWPtzTour_s tour{};
         tour.spot_count = 33;
         return o->ModifyTour(&tour, q, kCamera);
       }},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share the one check below.
    SCOPED_TRACE(c.name);
    // Any negative result passes, because the rows are not tied to one error code. As an EXPECT it
    // lets the remaining rows run after a failure.
    EXPECT_LT(Refused(c.call), 0);
  }
}

}  // namespace ptzreq
