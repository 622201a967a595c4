// The template and encoding helpers the request methods share: per-channel
// section names, template expansion, weekday schedules, floats, frame-rate codes
// and the fixed section names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "device_test_schema.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicerequests/region_options.h"
#include "support/log_capture.h"

namespace {

// Counts overlapping matches too, because each search resumes one character after the last hit:
// "aa" is found twice in "aaa". The log checks below use it to prove that a message appears an
// exact number of times.
int CountOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1)) ++n;
  return n;
}

// A prefix is added only for device type 0 and channels from 2 up; in every other case the name is
// copied unchanged, including a prefix it already has. An existing prefix counts as one only if it
// is "chn", a number, an underscore and some text after it.
TEST(ChannelSectionName, CameraChannelsTwoAndUpGetTheirPrefixOthersKeepTheName) {
  const struct {
    const char* section;
    int32_t channel;
    int32_t device_type;
    const char* want;
  } cases[] = {
      {"chn3_detection", 2, 0, "chn2_detection"},  // an existing prefix is replaced
      {"chn3_detection", 1, 0, "chn3_detection"},  // channel 1: unchanged
      {"chn3_detection", 2, 1, "chn3_detection"},  // a recorder: unchanged
      {"detection", 2, 0, "chn2_detection"},
      {"detection", 1, 0, "detection"},
      {"detection", -1, 0, "detection"},
      {"detection", 12, 0, "chn12_detection"},
      {"chn_info", 3, 0, "chn3_chn_info"},  // "chn" without a number is no prefix
      {"chn2_", 3, 0, "chn3_chn2_"},        // nor is a prefix with nothing after it
      {"null", 4, 0, "chn4_null"},
  };
  for (const auto& c : cases) {
    // Starts with other text, so a call that returns 0 without writing the buffer fails the
    // comparison.
    char out[64] = "x";
    ASSERT_EQ(0, HVWCOMMHLIPC::ChannelSectionName(out, sizeof out, c.section, c.channel, c.device_type)) << c.section;
    EXPECT_STREQ(c.want, out) << c.section << " ch " << c.channel << " type " << c.device_type;
  }
  // Too small on purpose: "chn2_detection" has 14 characters and needs 15 bytes with its
  // terminator.
  char out[8];
  EXPECT_EQ(-1, HVWCOMMHLIPC::ChannelSectionName(out, sizeof out, nullptr, 2, 0));
  EXPECT_EQ(-1, HVWCOMMHLIPC::ChannelSectionName(out, sizeof out, "detection", 2, 0));  // does not fit
}

// Fixture for the helpers that consult the device schema, which decides whether a module keeps a
// section once or in one copy per channel.
class TemplateTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs on a schema that
  // did not load.
  void SetUp() override { ASSERT_TRUE(schema.ok()); }
  // Starts from an empty string because ExpandTemplate appends to what it is given. The route is
  // fixed at 0; the tests vary only channel and device type.
  std::string Expand(const char* module, const char* tmpl, int32_t channel, int32_t type) {
    std::string out;
    EXPECT_EQ(0, ipc.ExpandTemplate(&out, module, tmpl, IpcRequestTarget(0, channel, type)));
    return out;
  }
  // Must stay declared before ipc, which keeps a pointer to it: members are built in this order
  // and destroyed in reverse.
  devtest::DeviceSchema schema;
  HVWCOMMHLIPC ipc{nullptr, &schema.schema, "0.0.0.0", 80, HVWCOMMHLIPC_PROTOCOL_HTTP};
};

// Each word comes back followed by one space, hence the trailing space in the results. A word such
// as "[detection" switches the module for the words after it. In the last row, with channel 3,
// "detection" therefore stays plain under tamper_detection and becomes chn3_detection under
// detection.
TEST_F(TemplateTest, ExpandRenamesOnlySectionsTheModuleHasPerChannel) {
  const struct {
    const char* module;
    const char* tmpl;
    int32_t channel;
    int32_t type;
    const char* want;
  } cases[] = {
      {"detection", "detection", 2, 0, "chn2_detection "},
      {"detection", "detection", 4, 0, "chn4_detection "},
      {"detection", "detection", 1, 0, "detection "},
      {"detection", "detection", 2, 1, "detection "},         // a recorder's own section
      {"tamper_detection", "detection", 2, 0, "detection "},  // a module without copies
      {"motion_detection", "motion_det ( enabled sensitivity )", 3, 0, "chn3_motion_det ( enabled sensitivity ) "},
      {"motion_detection", "motion_det ( )", 2, 0, "chn2_motion_det ( ) "},
      {"preset", "clear_preset", 2, 0, "clear_preset "},  // a top-level key
      {"preset", "clear_preset ( channel )", 2, 0, "clear_preset ( channel ) "},
      {"harddisk_manage", "hd_info : 1 3", 2, 0, "hd_info : 1 3 "},
      {"motion_detection", "motion_det [detection detection", 2, 0, "chn2_motion_det [detection chn2_detection "},
      {"motion_detection", "region [tamper_detection detection [detection detection", 3, 0,
       "region [tamper_detection detection [detection chn3_detection "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, Expand(c.module, c.tmpl, c.channel, c.type)) << c.module << ": " << c.tmpl;
}

// A section the module keeps per channel but not for this channel: its plain
// name is channel 1's, so the expansion fails rather than change channel 1.
TEST_F(TemplateTest, ExpandRefusesAChannelWithoutItsCopy) {
  const struct {
    const char* module;
    const char* tmpl;
    int32_t channel;
  } cases[] = {
      {"detection", "detection", 5},
      {"detection", "detection", 12},
      {"motion_detection", "motion_det ( enabled )", 5},
      {"motion_detection", "region motion_det", 5},
      {"tamper_detection", "detection [detection detection", 5},  // the second module's part
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(-1, ipc.ExpandTemplate(&out, c.module, c.tmpl, IpcRequestTarget(0, c.channel, 0))) << c.tmpl;
  }
}

// The section names requests and readers use for a channel.
TEST_F(TemplateTest, ChannelSectionOfNeedsTheChannelsCopyWhereTheModuleKeepsCopies) {
  const struct {
    const char* module;
    const char* section;
    int32_t channel;
    int32_t type;
    const char* want;  // null: refused
  } cases[] = {
      {"motion_detection", "motion_det", 3, 0, "chn3_motion_det"},
      {"motion_detection", "motion_det", 5, 0, nullptr},
      {"motion_detection", "chn2_motion_det", 5, 0, nullptr},
      {"motion_detection", "motion_det", 1, 0, "motion_det"},
      {"motion_detection", "motion_det", -1, 0, "motion_det"},
      {"motion_detection", "motion_det", 5, 1, "motion_det"},  // a recorder's channel is forwarded
      {"motion_detection", "region", 5, 0, "region"},          // a section the module keeps once
      {"preset", "goto_preset", 5, 0, "goto_preset"},          // the channel travels as a value
      {"tamper_detection", "detection", 3, 0, "detection"},    // a module without copies
  };
  for (const auto& c : cases) {
    char out[64] = "";
    const int rc = ipc.ChannelSectionOf(out, sizeof out, c.module, c.section, c.channel, c.type);
    if (c.want == nullptr) {
      EXPECT_EQ(-1, rc) << c.section << " ch " << c.channel;
    } else {
      // Fatal, because the buffer is compared next and means nothing after a refusal.
      ASSERT_EQ(0, rc) << c.section << " ch " << c.channel;
      EXPECT_STREQ(c.want, out);
    }
  }
}

// An empty or null module or template counts as nothing to do and returns 0, leaving earlier text
// alone. Only the null output string gives -1.
TEST_F(TemplateTest, ExpandAppendsNothingForAnEmptyModuleOrTemplate) {
  std::string out = "kept ";
  EXPECT_EQ(0, ipc.ExpandTemplate(&out, "", "detection", IpcRequestTarget(0, 2, 0)));
  EXPECT_EQ(0, ipc.ExpandTemplate(&out, "detection", "", IpcRequestTarget(0, 2, 0)));
  EXPECT_EQ(0, ipc.ExpandTemplate(&out, nullptr, "detection", IpcRequestTarget(0, 2, 0)));
  EXPECT_EQ(0, ipc.ExpandTemplate(&out, "detection", nullptr, IpcRequestTarget(0, 2, 0)));
  EXPECT_EQ("kept ", out);
  EXPECT_EQ(-1, ipc.ExpandTemplate(nullptr, "detection", "detection", IpcRequestTarget(0, 2, 0)));
}

TEST(WeekSchedule, FormatsTypedAndPlainDays) {
  char out[256];
  // The order is start hour, start minute, end hour, end minute, type. So 8, 30, 17, 45, 1 becomes
  // 0830-1745:1, with hours and minutes padded to two digits.
  HvWPlan_s plans[2] = {{8, 30, 17, 45, 1}, {0, 0, 6, 5, 2}};
  ASSERT_EQ(0, HVWCOMMHLIPC::FormatWeekSchedule(out, sizeof out, plans, 2));
  EXPECT_STREQ("[\"0830-1745:1\",\"0000-0605:2\"]", out);
  // An empty day is written as one all-zero entry, not as an empty array. The untyped form below
  // does the same, and accepts a null array when the count is 0.
  ASSERT_EQ(0, HVWCOMMHLIPC::FormatWeekSchedule(out, sizeof out, plans, 0));
  EXPECT_STREQ("[\"0000-0000:0\"]", out);
  HvWTimeRange_s ranges[1] = {{23, 0, 23, 59}};
  ASSERT_EQ(0, HVWCOMMHLIPC::FormatTimeRanges(out, sizeof out, ranges, 1));
  EXPECT_STREQ("[\"2300-2359\"]", out);
  ASSERT_EQ(0, HVWCOMMHLIPC::FormatTimeRanges(out, sizeof out, nullptr, 0));
  EXPECT_STREQ("[\"0000-0000\"]", out);
  // A list that does not fit is refused whole.
  char small[12];
  // Even the opening bracket and the first quoted entry take 14 characters, more than the 12 bytes
  // available. The buffer is then left as an empty string, not as a cut-off list.
  EXPECT_EQ(-1, HVWCOMMHLIPC::FormatWeekSchedule(small, sizeof small, plans, 2));
  EXPECT_STREQ("", small);
}

TEST(WeekSchedule, ParsesWhatItFormatsAndSkipsMalformedEntries) {
  HvWPlan_s plans[kPlanRangeMax] = {};
  // The space after the comma is deliberate: the parser accepts it although the formatter writes
  // none.
  EXPECT_EQ(2, HVWCOMMHLIPC::ParsePlanSchedule("[\"0830-1745:1\", \"0000-0605:2\"]", plans, kPlanRangeMax));
  EXPECT_EQ(8, plans[0].start_hour);
  EXPECT_EQ(30, plans[0].start_minute);
  EXPECT_EQ(17, plans[0].end_hour);
  EXPECT_EQ(45, plans[0].end_minute);
  EXPECT_EQ(1, plans[0].type);
  EXPECT_EQ(5, plans[1].end_minute);
  EXPECT_EQ(2, plans[1].type);

  HvWTimeRange_s ranges[kScheduleRangeMax] = {};
  testsupport::LogCapture log(1, 2);
  // The middle entry lacks the four-digit times and is skipped without leaving a gap, so 1300-1800
  // lands at index 1 and the count is 2.
  EXPECT_EQ(2,
            HVWCOMMHLIPC::ParseWeekSchedule("[\"0800-1200\",\"8:00-9:00\",\"1300-1800\"]", ranges, kScheduleRangeMax));
  EXPECT_EQ(13, ranges[1].start_hour);
  EXPECT_EQ(18, ranges[1].end_hour);
  std::string text = log.Text();
  EXPECT_EQ(1, CountOf(text, "schedule parse error, [\"8:00-9:00\"]"));
  // Null and empty text both count as a day with no entries, not as an error.
  EXPECT_EQ(0, HVWCOMMHLIPC::ParseWeekSchedule(nullptr, ranges, kScheduleRangeMax));
  EXPECT_EQ(0, HVWCOMMHLIPC::ParseWeekSchedule("", ranges, kScheduleRangeMax));
}

TEST(WeekSchedule, StopsAtTheDayMaximumWithOneLogLine) {
  std::string twelve = "[";
  // Each entry's type is its own index, 0 to 11, which lets the checks below tell which entries
  // were kept.
  for (int i = 0; i < 12; ++i) twelve += (i ? ",\"" : "\"") + std::string("0100-0200:") + std::to_string(i) + "\"";
  twelve += "]";
  std::string many = "[";
  for (int i = 0; i < 25; ++i) many += (i ? ",\"" : "\"") + std::string("0100-0200") + "\"";
  many += "]";
  testsupport::LogCapture log(1, 2);
  // Zeroed first, so the eleventh element shows whether it was written: entry 10 would have set
  // its type to 10.
  HvWPlan_s plans[12] = {};
  // The array has room for all twelve, so it is the limit of 10 plans a day that stops the parser.
  EXPECT_EQ(10, HVWCOMMHLIPC::ParsePlanSchedule(twelve.c_str(), plans, 12));
  EXPECT_EQ(9, plans[9].type);
  EXPECT_EQ(0, plans[10].type);  // never written
  HvWTimeRange_s ranges[30] = {};
  // Untyped ranges have a higher limit of 24 a day, so one of the 25 entries is dropped although
  // the array holds 30.
  EXPECT_EQ(24, HVWCOMMHLIPC::ParseWeekSchedule(many.c_str(), ranges, 30));
  // A caller's smaller array bounds the count too.
  EXPECT_EQ(3, HVWCOMMHLIPC::ParsePlanSchedule(twelve.c_str(), plans, 3));
  std::string text = log.Text();
  // One line for each of the two plan calls that stopped early, at 10 and at 3, however many
  // entries were left over.
  EXPECT_EQ(2, CountOf(text, "plan index overflow, stop"));
  EXPECT_EQ(1, CountOf(text, "schedule index overflow, stop"));
}

// The value -65535 marks a float as absent: the call succeeds, but neither the template nor the
// stored values change. Any other accepted value is stored under the id, and its key is appended
// to the template.
TEST_F(TemplateTest, FloatsOfMinus65535AreNotSentOthersAsSixDecimals) {
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  std::string tmpl = "goto_preset ( ";
  EXPECT_EQ(0, ipc.SetFloatValue(&tmpl, id, -65535.0, "speed_pan", "goto_preset", "preset"));
  EXPECT_EQ("goto_preset ( ", tmpl);
  // Checks the store as well as the template, since a value left behind under this id could still
  // affect the request built later.
  EXPECT_EQ(0, ipc.GetComm()->GetValueCountInGroup("speed_pan", "goto_preset", id, "preset"));
  EXPECT_EQ(0, ipc.SetFloatValue(&tmpl, id, -65534.5, "speed_pan", "goto_preset", "preset"));
  EXPECT_EQ("goto_preset ( speed_pan ", tmpl);
  // The request text shows what the device gets.
  std::string body;
  // The template still has its group open, so the closing bracket is added here. The same id links
  // the keys in the template to the values stored for them.
  CommMethod* m =
      ipc.GetComm()->BuildInnerRequest(kIpcKindDo, (tmpl + ")").c_str(), "preset", 0, nullptr, id, nullptr, &body);
  ASSERT_NE(nullptr, m);
  // The request was only built to look at its text, so it is dropped here instead of being sent.
  HVWCOMMUNICATION::DropInnerRequest(m);
  EXPECT_EQ("{\"method\":\"do\",\"preset\":{\"goto_preset\":{\"speed_pan\":\"-65534.500000\"}}}", body);
  // A value the schema refuses comes back as the setter's code.
  std::string t2;
  EXPECT_GT(0, ipc.SetFloatValue(&t2, id, 1.0e20, "speed_pan", "goto_preset", "preset"));
}

TEST(TemplatePieces, OptionalKeysAndChannelSections) {
  const struct {
    int first;
    int second;
    const char* want;
    // Two keys are joined by one space and a single key gets none. With both flags off there is
    // nothing to ask for, so the result is -1 and the text stays empty.
    int rc;
  } cases[] = {{1, 1, "a b", 0}, {1, 0, "a", 0}, {0, 1, "b", 0}, {0, 0, "", -1}};
  for (const auto& c : cases) {
    std::string t;
    EXPECT_EQ(c.rc, HVWCOMMHLIPC::AppendOptionalKeys(&t, c.first, c.second, "a", "b"));
    EXPECT_EQ(c.want, t);
  }
  std::string t;
  // Channels count from 0 here while section names count from 1, so 0 gives chn1 and 2 gives chn3.
  // A negative channel falls back to chn1.
  const int32_t channels[] = {0, 2, -1};
  ASSERT_EQ(0, HVWCOMMHLIPC::AppendChannelSections(&t, channels, 3, "chn%d_heatmap_info "));
  EXPECT_EQ("chn1_heatmap_info chn3_heatmap_info chn1_heatmap_info ", t);
  // A format without its number is refused; nothing else in it is read as a conversion.
  EXPECT_EQ(-1, HVWCOMMHLIPC::AppendChannelSections(&t, channels, 3, "heatmap_info "));
  std::string s;
  EXPECT_EQ(0, HVWCOMMHLIPC::AppendChannelSections(&s, channels, 1, "chn%d_%s "));
  EXPECT_EQ("chn1_%s ", s);
  // The whole 32-bit range has numbers, the last channel's past it.
  std::string w;
  // INT32_MAX plus one does not fit in 32 bits, so the number has to be computed in a wider type
  // to give 2147483648. INT32_MIN is negative and ends up as chn1.
  const int32_t edges[] = {INT32_MAX, INT32_MIN};
  EXPECT_EQ(0, HVWCOMMHLIPC::AppendChannelSections(&w, edges, 2, "chn%d_x "));
  EXPECT_EQ("chn2147483648_x chn1_x ", w);
}

TEST(TemplatePieces, FrameRateCodesAndFixedNames) {
  const struct {
    int32_t fps;
    int32_t code;
  } rates[] = {{1, 65537},  {2, 65538},  {4, 65540},  {5, 65541}, {8, 65544}, {10, 65546}, {20, 65556},
               {25, 65561}, {30, 65566}, {15, 65551}, {7, 65551}, {0, 65551}, {-3, 65551}, {60, 65551}};
  // Each listed rate maps to 65536 plus itself, for example 25 to 65561. Rates outside the list,
  // such as 7, 0, -3 or 60, all get the code of 15, which is 65551.
  for (const auto& r : rates) EXPECT_EQ(r.code, HVWCOMMHLIPC::FrameRateToCode(r.fps)) << r.fps;

  // The position in this list is the scene number, so the order matters. Numbers outside 0 to 6
  // fall back to "common".
  const char* scenes[] = {"common", "day", "night", "autoday", "autonight", "shedday", "shednight"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(scenes[i], HVWCOMMHLIPC::SceneSectionName(i));
  EXPECT_STREQ("common", HVWCOMMHLIPC::SceneSectionName(7));
  EXPECT_STREQ("common", HVWCOMMHLIPC::SceneSectionName(-1));
  EXPECT_STREQ("autoday_area_compensation_region_info", HVWCOMMHLIPC::AreaCompensationSectionName(3));
  EXPECT_STREQ("shednight_area_compensation_region_info", HVWCOMMHLIPC::AreaCompensationSectionName(6));
  // Scenes 1 and 2 have names of their own in SceneSectionName, but here they share the common
  // section, as do numbers out of range.
  for (int s : {0, 1, 2, 7, -1})
    EXPECT_STREQ("common_area_compensation_region_info", HVWCOMMHLIPC::AreaCompensationSectionName(s));
  // RecoverConfig sends the same names: 2 is "video", and a number past the end falls back to
  // "image".
  const char* parts[] = {"image", "OSD", "video", "ROI", "upnpc", "firewall", "privacy_mask", "audio_config"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(parts[i], HVWCOMMHLIPC::ConfigPartName(i));
  EXPECT_STREQ("image", HVWCOMMHLIPC::ConfigPartName(8));
}

TEST(RequestRecords, TargetAndRegionOptionsConstructors) {
  IpcRequestTarget plain(1, 3, 2);
  EXPECT_EQ(1, plain.route);
  EXPECT_EQ(3, plain.channel);
  EXPECT_EQ(2, plain.device_type);
  // Compares all 64 bytes, not just the text up to the first zero, so leftover bytes anywhere in
  // the id would show.
  EXPECT_EQ(std::string(64, '\0'), std::string(plain.id, 64));
  IpcRequestTarget named(-1, -1, "dev-7", 0);
  EXPECT_STREQ("dev-7", named.id);
  // The id field holds 64 bytes, so 80 characters are cut to 63 to leave room for the terminator.
  std::string longer(80, 'k');
  IpcRequestTarget cut(0, 1, longer.c_str(), 0);
  EXPECT_EQ(std::string(63, 'k'), cut.id);

  ModuleSpec summary{};
  summary.motor = 1;
  summary.ptz = 2;
  HvWRegionOptions_s with(1, &summary, 1, 0);
  EXPECT_EQ(1, with.option);
  EXPECT_EQ(1, with.module_spec.motor);
  EXPECT_EQ(2, with.module_spec.ptz);
  EXPECT_EQ(1, with.people_flag);
  EXPECT_EQ(0, with.vehicle_flag);
  // A null summary is allowed and leaves the embedded spec zeroed. The last two arguments are the
  // people flag and then the vehicle flag; the two objects set them in opposite ways so that a
  // swap would be noticed.
  HvWRegionOptions_s without(0, nullptr, 0, 1);
  EXPECT_EQ(0, without.module_spec.motor);
  EXPECT_EQ(1, without.vehicle_flag);
}

}  // namespace
