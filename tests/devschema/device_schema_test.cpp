// The device dictionary as loaded: its size, representative entries with their
// types and limits, the irregular lines, and the lines the loader refuses.
#include <limits>

#include "devschema_fixture.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"

namespace devschematest {
namespace {

// The two int32 ends are what the dump prints as "-". A case below that names one of them expects
// an entry open on that side.
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

// A null section pointer selects the lookup of a module's top-level keys, while the text "null" is
// a real section name and goes to the group lookup: login's "password" is found the second way,
// its "stok" the first. The absence checks further down rely on a null result for an entry that
// does not exist.
const CommEntry* Key(const char* module, const char* section, const char* key) {
  return section == nullptr ? Schema().GetEntryByName(key, module) : Schema().GetGroupEntryByName(key, section, module);
}

TEST(DeviceSchema, LoadsWholeWithoutLoaderComplaints) {
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 4);
  // Loads a schema of its own while the capture is active instead of using the shared Schema(),
  // which may have been loaded before the capture began.
  CommConfig schema;
  ASSERT_EQ(0, devicerequests::LoadDeviceSchema(&schema));
  const std::string text = log.Text();
  // The log is searched as well as the return code, because this is the wording the loader uses
  // when an index passes its declared limit, as BadLinesAreRefused shows.
  EXPECT_EQ(std::string::npos, text.find("outOfBound")) << text;
  EXPECT_EQ(std::string::npos, text.find("error")) << text;
  EXPECT_EQ(109, schema.GetCommCount());
  // The module count equals the room for modules, so the list is exactly full and a new module has
  // to raise both numbers.
  EXPECT_EQ(109, schema.GetMaxComm());
}

// Sections and keys as the dictionary defines them, and as the loader holds them
// once the numbered copies are made.
TEST(DeviceSchema, SizeAsTheDictionaryGivesIt) {
  // Counts definitions in the text itself, before the loader has expanded anything. The sums below
  // count what is held afterwards: 514 sections become 3314 groups, and the keys come to 93 +
  // 20953 = 21046.
  const DefinitionCounts c = CountDefinitions(TableLines(devicerequests::DeviceSchemaText()));
  EXPECT_EQ(109, c.modules);
  EXPECT_EQ(514, c.sections);
  EXPECT_EQ(2634, c.keys);
  int groups = 0, topKeys = 0, subkeys = 0;
  for (int i = 0; i < Schema().GetCommCount(); ++i) {
    const CommInfo* comm = Schema().GetComm(i);
    groups += comm->GroupCount();
    topKeys += comm->KeyCount();
    for (const CommGroup& g : comm->groups) subkeys += g.SubkeyCount();
  }
  // These totals move with the copy ranges. One more numbered copy of a section with 5 keys would
  // raise the groups by 1 and the subkeys by 5, while the definition counts above stay the same.
  EXPECT_EQ(3314, groups);
  EXPECT_EQ(93, topKeys);
  EXPECT_EQ(20953, subkeys);
}

TEST(DeviceSchema, ModuleListOrderAndLimits) {
  const CommConfig& s = Schema();
  EXPECT_STREQ("onboarding", s.GetCommName(0));
  // Index 108 is the last of the 109 modules, so with index 0 this pins both ends of the list.
  EXPECT_STREQ("unusual_detection", s.GetCommName(108));
  // The list names the alarm clock before its capability module.
  EXPECT_LT(s.GetCommIndex("audio_alarm_clock"), s.GetCommIndex("audio_alarm_clock_capability"));
  for (int i = 0; i < s.GetCommCount(); ++i) EXPECT_EQ(2, s.GetComm(i)->commType) << s.GetCommName(i);
  const CommInfo* image = s.GetComm(s.GetCommIndex("image"));
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(1, image->iMaxKey);
  // The declared limit and the GroupCount checked below are both 224, so this module has no room
  // left. Numbered copies count against the limit, and one more section or a longer range needs a
  // higher limit in the dictionary or the load is refused.
  EXPECT_EQ(224, image->iMaxGroup);
  EXPECT_EQ(35, image->iMaxSubkey);
  EXPECT_EQ(224, image->GroupCount());
  const CommInfo* forward = s.GetComm(s.GetCommIndex("forward"));
  EXPECT_EQ(3, forward->KeyCount());
  // This module has top-level keys only, so its entries are found through Key with a null section.
  EXPECT_EQ(0, forward->GroupCount());
  const CommInfo* system = s.GetComm(s.GetCommIndex("system"));
  EXPECT_EQ(4, system->KeyCount());
  EXPECT_EQ(17, system->GroupCount());
}

// Per-channel copies: a section that keeps its name gains numbered copies; a
// numbered section exists only as its copies.
TEST(DeviceSchema, ChannelCopiesExistOnlyInTheirRange) {
  // Most ranges are probed at the last number and the one after it, such as 64 and 65 or 256 and
  // 257, so a range that is off by one fails. Ranges need not start at 1: "day" exists by its
  // plain name and as chn4_day, but chn1_day does not. The raw pattern with "%d" must not be left
  // behind as a section.
  const CommConfig& s = Schema();
  struct Case {
    const char* module;
    const char* section;
    bool exists;
  } cases[] = {
      {"image", "switch", true},
      {"image", "chn1_switch", true},
      {"image", "chn64_switch", true},
      {"image", "chn65_switch", false},
      {"image", "day", true},
      {"image", "chn1_day", false},
      {"image", "chn4_day", true},
      {"image", "chn1_image_list", true},
      {"image", "chn%d_image_list", false},
      {"motion_detection", "motion_det", true},
      {"motion_detection", "chn2_motion_det", true},
      {"motion_detection", "chn4_motion_det", true},
      {"motion_detection", "chn5_motion_det", false},
      {"msg_push", "chn256_msg_push_info", true},
      {"msg_push", "chn257_msg_push_info", false},
      {"chm", "chn_info_4", true},
      {"chm", "chn_info_5", false},
      {"lens_mask", "lens_mask_info", true},
      {"lens_mask", "chn2_lens_mask_info", true},
      {"lens_mask", "chn4_lens_mask_info", true},
      {"lens_mask", "chn5_lens_mask_info", false},
      {"video", "chn64_main", true},
      {"video", "chn65_main", false},
      {"video", "chn%d_main", false},
      {"audio_capability", "chn256_device_microphone", true},
      {"greeter", "chn5_greeter_plan", false},
      {"face_gallery", "family_face_100", true},
      {"face_gallery", "family_face_101", false},
      {"tour", "tour_8", true},
      {"tour", "chn4_tour", true},
  };
  for (const auto& c : cases) {
    const int ci = s.GetCommIndex(c.module);
    // The module must be found first; otherwise a misspelt name could pass as a section that is
    // rightly absent.
    ASSERT_GE(ci, 0) << c.module;
    EXPECT_EQ(c.exists, s.GetGroupIndex(c.section, ci) >= 0) << c.module << " " << c.section;
  }
}

TEST(DeviceSchema, TableSectionsCarryNumberedRows) {
  const CommConfig& s = Schema();
  const int ci = s.GetCommIndex("motion_detection");
  const CommGroup* rows = s.GetGroup(ci, s.GetGroupIndex("chn3_region_info", ci));
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ(3, rows->flag);
  // This flag marks the section as a table of rows. The plain section motion_det in the same
  // module is checked below for 0, so the flag is shown to belong to the section and not to the
  // module.
  EXPECT_EQ(1, rows->arrayFlag);
  EXPECT_EQ(1, rows->suffixFlag);
  const CommGroup* plain = s.GetGroup(ci, s.GetGroupIndex("motion_det", ci));
  EXPECT_EQ(0, plain->arrayFlag);
  // The region adder's key names the rows of region_info, as a list.
  const CommEntry* add = Key("motion_detection", "add_md_regions", "region_info");
  ASSERT_NE(nullptr, add);
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_T, add->type);
  // A table key stores the index of a group within its own module, here that of the unnumbered
  // region_info and not of a channel copy. The index is looked up rather than written as a number,
  // so the test survives a change in the order of sections.
  EXPECT_EQ(s.GetGroupIndex("region_info", ci), add->tableGroup);
  EXPECT_EQ(1, add->arrayFlag);
}

// Representative keys: kind, checks, encodings and limits as the features use them.
TEST(DeviceSchema, RepresentativeKeys) {
  struct Case {
    const char* module;
    const char* section;  // null: a top-level key
    const char* key;
    // The row order is type, subtype, output mode, flag. These are adjacent ints, so two swapped
    // values compile and show up only as a failed comparison. The login password row, for
    // instance, reads subtype 0, output 0, flag 1, then limits 6 and 200 and no list.
    int type, subtype, output, flag;
    int64_t min, max;
    int array;
  } cases[] = {
      {"login", "null", "username", HVWCOMM_ENTRY_TYPE_C, 0, 0, 1, 1, 64, 0},
      {"login", "null", "password", HVWCOMM_ENTRY_TYPE_C, 0, 0, 1, 6, 200, 0},
      {"login", "null", "passwordNoCheck", HVWCOMM_ENTRY_TYPE_C, 0, 0, 1, 0, 14, 0},
      {"login", "data", "encrypt_type", HVWCOMM_ENTRY_TYPE_I, 14, 0, 2, 1, kI32Max, 1},
      {"login", "data", "key", HVWCOMM_ENTRY_TYPE_C, 0, 0, 2, 1, 512, 0},
      {"login", "data", "sec_left", HVWCOMM_ENTRY_TYPE_I, 14, 0, 2, 0, 6000, 0},
      {"login", nullptr, "stok", HVWCOMM_ENTRY_TYPE_C, 0, 0, 2, 1, 64, 0},
      {"user_management", "admin", "passwd", HVWCOMM_ENTRY_TYPE_C, 2, 1, 3, 6, 32, 0},
      {"user_management", "root", "passwd", HVWCOMM_ENTRY_TYPE_C, 2, 1, 3, 1, 64, 0},
      {"user_management", "change_user_info", "comment", HVWCOMM_ENTRY_TYPE_C, 0, 0, 3, 0, 512, 0},
      {"onboarding", "connect", "ssid", HVWCOMM_ENTRY_TYPE_C, 9, 0, 1, 1, 32, 0},
      {"onboarding", "connect", "auth", HVWCOMM_ENTRY_TYPE_I, 14, 2, 1, 0, 8, 0},
      {"onboarding", "connect", "ipaddr", HVWCOMM_ENTRY_TYPE_P, 16, 0, 1, 0, 0, 0},
      {"onboarding", "connect", "netmask", HVWCOMM_ENTRY_TYPE_P, 18, 0, 1, 0, 0, 0},
      {"onboarding", nullptr, "mac", HVWCOMM_ENTRY_TYPE_M, 0, 0, 3, 0, 0, 0},
      {"protocol", "static", "snd_dns", HVWCOMM_ENTRY_TYPE_P, 17, 0, 3, 0, 0, 0},
      {"protocol", "pppoe", "mtu", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 576, 1492, 0},
      {"protocol", "dhcp", "mtu", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 576, 1500, 0},
      {"system", "sys", "dev_alias", HVWCOMM_ENTRY_TYPE_C, 9, 0, 3, 1, 31, 0},
      {"system", "clock_status", "seconds_from_1970", HVWCOMM_ENTRY_TYPE_I, 14, 2, 3, 1, kI32Max, 0},
      {"cloud_config", "register", "username", HVWCOMM_ENTRY_TYPE_C, 6, 0, 3, 1, 64, 0},
      {"cloud_config", "register", "password", HVWCOMM_ENTRY_TYPE_C, 2, 0, 3, 6, 32, 0},
      {"cloud_config", "register", "password2", HVWCOMM_ENTRY_TYPE_C, 3, 0, 3, 0, 32, 0},
      {"cloud_config", "register", "verify_code", HVWCOMM_ENTRY_TYPE_C, 14, 0, 3, 6, 6, 0},
      {"cloud_config", nullptr, "wait_time", HVWCOMM_ENTRY_TYPE_I, 14, 2, 2, 0, 180, 0},
      {"preset", "set_preset", "name", HVWCOMM_ENTRY_TYPE_C, 10, 0, 1, 1, 32, 0},
      {"preset", "get_preset", "count", HVWCOMM_ENTRY_TYPE_I, 14, 0, 1, 1, 32, 0},
      {"OSD", nullptr, "label_info", HVWCOMM_ENTRY_TYPE_C, 0, 3, 3, 0, 255, 1},
      {"motion_detection", "chn2_region_info", "height", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 0, 10000, 0},
      {"cover", "chn64_region_info", "width", HVWCOMM_ENTRY_TYPE_C, 0, 0, 3, 0, 16, 0},
      {"ptz", "absolute_move", "position_pan", HVWCOMM_ENTRY_TYPE_C, 0, 0, 1, 0, 16, 0},
      {"plan_advance", "chn2_plan_advance", "pre_record", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 5, 30, 0},
      {"motor", "move", "x_coord", HVWCOMM_ENTRY_TYPE_I, 14, 0, 1, -180, 180, 0},
      {"motor", "movestep", "direction", HVWCOMM_ENTRY_TYPE_I, 14, 0, 1, 0, 359, 0},
      {"chm", "device_list", "port", HVWCOMM_ENTRY_TYPE_C, 14, 0, 3, 0, 16, 0},
      {"chm", "chm_del_dev", "ids", HVWCOMM_ENTRY_TYPE_I, 14, 0, 1, 0, 64, 1},
      {"event_push", "get_events", "max_event_cnt", HVWCOMM_ENTRY_TYPE_I, 14, 2, 1, 0, 128, 0},
      {"event_push", "upload_images", "event_id", HVWCOMM_ENTRY_TYPE_C, 0, 0, 1, 0, 64, 1},
      {"playback", "search_year_utility", "start_date", HVWCOMM_ENTRY_TYPE_C, 14, 0, 3, 8, 8, 0},
      {"function", "module_spec", "app_version", HVWCOMM_ENTRY_TYPE_C, 0, 0, 2, 0, 15, 0},
      {"function", "module_spec", "network", HVWCOMM_ENTRY_TYPE_C, 0, 0, 2, 0, 255, 1},
      {"forward", nullptr, "destination", HVWCOMM_ENTRY_TYPE_C, 0, 0, 3, 1, 32, 0},
      {"forward", nullptr, "channel", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 0, 256, 0},
      {"forward", nullptr, "content", HVWCOMM_ENTRY_TYPE_C, 0, 3, 3, kI32Min, kI32Max, 0},
      {"set_password", "null", "password", HVWCOMM_ENTRY_TYPE_C, 2, 1, 1, 6, 32, 0},
      {"wlan", "default_ap", "key", HVWCOMM_ENTRY_TYPE_C, 1, 0, 3, 8, 63, 0},
      {"wireless", "wlan_host_2g", "ssid", HVWCOMM_ENTRY_TYPE_C, 5, 0, 3, 1, 32, 0},
      {"wireless", "wlan_bs", "key", HVWCOMM_ENTRY_TYPE_C, 1, 0, 3, 0, 63, 0},
      {"intrusion_detection", "chn3_region_info", "pt3_x", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 0, 10000, 0},
      {"intrusion_detection", "region_info", "sensitivity", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 1, 100, 0},
      {"intrusion_detection", "region_info", "position_pan", HVWCOMM_ENTRY_TYPE_C, 0, 0, 3, 0, 16, 0},
      {"audio_alarm_clock", nullptr, "table", HVWCOMM_ENTRY_TYPE_C, 0, 0, 3, 1, 64, 0},
      {"audio_alarm_clock", nullptr, "name", HVWCOMM_ENTRY_TYPE_C, 0, 0, 3, 1, 64, 1},
      {"audio_config", "microphone", "volume", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 0, 100, 0},
      {"video", "chn64_main", "quality", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 1, 16, 0},
      {"video", "common", "sensor_framerate", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 0, 100, 0},
      {"tour", "modify_tour", "spot", HVWCOMM_ENTRY_TYPE_C, 0, 3, 1, 0, kI32Max, 0},
      {"display", "screen_saver_del_pic", "pic_list", HVWCOMM_ENTRY_TYPE_I, 14, 2, 3, kI32Min, kI32Max, 1},
      {"passenger_flow", "get_flow", "start_time", HVWCOMM_ENTRY_TYPE_C, 0, 0, 1, 1, 65, 0},
      {"multicast", "minor", "port", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 1025, 65535, 0},
      {"unusual_detection", "login_error", "max_num_err", HVWCOMM_ENTRY_TYPE_I, 14, 0, 3, 3, 10, 0},
      {"face_comparison", "group_info", "group_info_white", HVWCOMM_ENTRY_TYPE_C, 0, 3, 3, 0, 51199, 0},
  };
  for (const auto& c : cases) {
    const CommEntry* e = Key(c.module, c.section, c.key);
    ASSERT_NE(nullptr, e) << c.module << " " << (c.section ? c.section : "-") << " " << c.key;
    // The null section of a top-level key is replaced by "-" first, because building a std::string
    // from a null pointer is undefined.
    SCOPED_TRACE(std::string(c.module) + " " + (c.section ? c.section : "-") + " " + c.key);
    EXPECT_EQ(c.type, e->type);
    EXPECT_EQ(c.subtype, e->subtype);
    EXPECT_EQ(c.output, e->outputMode);
    EXPECT_EQ(c.flag, e->flag);
    // Address and MAC entries are left out of the limit check. The zeros in their rows only fill
    // the columns, and the dump prints no range for these types either.
    if (c.type != HVWCOMM_ENTRY_TYPE_P && c.type != HVWCOMM_ENTRY_TYPE_M) {
      EXPECT_EQ(c.min, e->min);
      EXPECT_EQ(c.max, e->max);
    }
    EXPECT_EQ(c.array, e->arrayFlag);
  }
}

TEST(DeviceSchema, LabelledValues) {
  // The same labels can belong to different types: "enabled" with off and on is a B entry in
  // motion_detection but an E entry in tamper_detection. The type is therefore part of each case
  // and cannot be inferred from the labels.
  struct Case {
    const char* module;
    const char* section;
    const char* key;
    int type;
    // A vector lets each row bring its own number of labels, from 2 up to the 12 of the ptz_plan
    // action type.
    std::vector<const char*> labels;
    int array;
  } cases[] = {
      {"motion_detection", "motion_det", "enabled", HVWCOMM_ENTRY_TYPE_B, {"off", "on"}, 0},
      {"motion_detection", "motion_det", "sensitivity", HVWCOMM_ENTRY_TYPE_E, {"low", "medium", "high"}, 0},
      {"msg_alarm", "chn7_msg_alarm_info", "enabled", HVWCOMM_ENTRY_TYPE_B, {"off", "on"}, 0},
      {"tamper_detection", "chn2_tamper_det", "enabled", HVWCOMM_ENTRY_TYPE_E, {"off", "on"}, 0},
      {"image",
       "chn12_switch",
       "flip_type",
       HVWCOMM_ENTRY_TYPE_E,
       {"left_and_right", "up_and_down", "center", "off"},
       0},
      {"OSD", "font", "display", HVWCOMM_ENTRY_TYPE_E, {"ntnb", "tnb", "ntb", "tb"}, 0},
      {"protocol",
       "pppoe",
       "dial_mode",
       HVWCOMM_ENTRY_TYPE_E,
       {"auto", "normal", "special1", "special2", "special3", "special4", "special5", "special6", "special7"},
       0},
      {"harddisk_manage",
       "hd_info",
       "status",
       HVWCOMM_ENTRY_TYPE_E,
       {"none", "unformatted", "normal", "insufficient", "formatting", "offline", "abnormal", "full", "miss",
        "data_error", "hibernation"},
       0},
      {"function",
       "module_spec",
       "exstreams",
       HVWCOMM_ENTRY_TYPE_E,
       {"third_stream", "forth_stream", "jpeg_stream", "ive_stream", "single_stream"},
       1},
      {"playback", "seconds", "type", HVWCOMM_ENTRY_TYPE_E, {"001", "002", "003"}, 0},
      {"intrusion_detection", "chn2_detection", "enabled", HVWCOMM_ENTRY_TYPE_E, {"off", "on"}, 0},
      {"linecrossing_detection", "chn4_region_info", "direction", HVWCOMM_ENTRY_TYPE_E, {"AtoB", "BtoA", "both"}, 0},
      {"ptz_plan",
       "chn2_monday",
       "action_type",
       HVWCOMM_ENTRY_TYPE_E,
       {"auto_scan", "frame_scan", "random_scan", "tour", "preset", "pattern", "panorama_scan", "tilt_scan", "reboot",
        "adjust", "auxoutput", "disable"},
       0},
      {"audio_config", "microphone", "input_device_type", HVWCOMM_ENTRY_TYPE_E, {"LineIn", "MicIn", "Auto"}, 0},
      {"people_gallery",
       "people_attr_capability",
       "lower_cloth_type",
       HVWCOMM_ENTRY_TYPE_E,
       {"shorts", "trousers", "jeans", "suit", "skirts", "other"},
       1},
      {"fish_eye",
       "chn5_capability",
       "top_display_mode",
       HVWCOMM_ENTRY_TYPE_E,
       {"win_plane_top", "360D", "180D", "cylinder", "win_plane_top_quad"},
       1},
      {"face_gallery", "strange_to_family", "support_family_face_max_num", HVWCOMM_ENTRY_TYPE_B, {"false", "true"}, 0},
  };
  for (const auto& c : cases) {
    const CommEntry* e = Key(c.module, c.section, c.key);
    ASSERT_NE(nullptr, e) << c.module << " " << c.section << " " << c.key;
    SCOPED_TRACE(std::string(c.module) + " " + c.section + " " + c.key);
    EXPECT_EQ(c.type, e->type);
    if (c.type == HVWCOMM_ENTRY_TYPE_E) {
      // For an E entry max is the label count, so a label added at the end of the dictionary's
      // line fails here even though the labels compared below still match.
      EXPECT_EQ(static_cast<int64_t>(c.labels.size()), e->max);
    }
    // Labels are compared by position, so changing their order fails just as a changed word does.
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_STREQ(c.labels[i], e->valueText[i]) << i;
    EXPECT_EQ(c.array, e->arrayFlag);
  }
}

// The dictionary's irregular lines are kept as written and read the way the
// loader reads them.
TEST(DeviceSchema, IrregularLinesReadAsWritten) {
  const CommEntry* def = Key("system", "ntp", "def_server");
  ASSERT_NE(nullptr, def);
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_C, def->type);
  EXPECT_EQ(kI32Min, def->min);
  EXPECT_EQ(kI32Max, def->max);
  // The list flag is neither 0 nor 1. Code that tests it for nonzero takes this key for a list,
  // while code that compares with 1 does not; the dump prints the raw number for this reason.
  EXPECT_EQ(65535, def->arrayFlag);
  const CommEntry* type = Key("system", "firmware_local_upgrade", "type");
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_E, type->type);
  // 2 is the number of labels. The labels themselves are the texts "0" and "1", so max must not be
  // read as the largest value.
  EXPECT_EQ(2, type->max);
  EXPECT_STREQ("0", type->valueText[0]);
  EXPECT_STREQ("1", type->valueText[1]);
  const CommEntry* test = Key("audio_lib", "test_audio", "type");
  ASSERT_NE(nullptr, test);
  EXPECT_EQ(HVWCOMM_ENTRY_TYPE_C, test->type);
  EXPECT_EQ(0, test->flag);
  // The letter "i" ends up as the display name and does not make the key an integer: its type
  // stays C, with flag 0 and both limits open. Tidying this line in the dictionary would change
  // what is loaded and break these checks.
  EXPECT_STREQ("i", test->displayName);
  EXPECT_EQ(kI32Min, test->min);
  EXPECT_EQ(kI32Max, test->max);
}

// Entries the device protocol does not define, which some request methods name:
// kept absent so those requests fail before anything is sent.
TEST(DeviceSchema, EntriesTheDictionaryLacks) {
  const CommConfig& s = Schema();
  struct Section {
    const char* module;
    const char* section;
  } sections[] = {
      {"tamper_detection", "region_info"},
      {"tamper_detection", "chn2_sound_alarm_info"},
      {"tour", "quick_tour"},
      {"tour", "tour_config"},
      {"ptz", "reset_park_config"},
      {"ptz", "chn2_park_config"},
      {"audio_alarm_clock", "plan_1"},
      {"chm", "chn_info_5"},
  };
  for (const auto& c : sections) {
    // A negative index is how the lookup reports a missing section. Adding one of these sections
    // to the dictionary fails here, which is the cue to look at the requests that rely on its
    // absence.
    EXPECT_LT(s.GetGroupIndex(c.section, s.GetCommIndex(c.module)), 0) << c.module << " " << c.section;
  }
  // Here the section may well exist and only the key be missing. quick_tour and reset_park_config
  // are tested as top-level keys as well as sections above, so neither kind of lookup finds them.
  struct KeyCase {
    const char* module;
    const char* section;  // null: a top-level key
    const char* key;
  } keys[] = {
      {"people_detection", "region_info", "channel"},
      {"tour", nullptr, "quick_tour"},
      {"tour", nullptr, "channel"},
      {"ptz", nullptr, "reset_park_config"},
      {"wireless", "wlan_wds_2g", "enable"},
      {"wireless", "wlan_wds_2g", "locktoap"},
      {"weather_forecast", "add_weather_forecast_plans", "plan"},
  };
  for (const auto& c : keys) EXPECT_EQ(nullptr, Key(c.module, c.section, c.key)) << c.module << " " << c.key;
  // What those requests find in their place.
  EXPECT_NE(nullptr, Key("wireless", "wlan_wds_5g", "locktoap"));
  // The existing key differs from the absent one by a single letter, "plans" against "plan", so
  // the two must not be taken for spelling variants of one key.
  EXPECT_NE(nullptr, Key("weather_forecast", "add_weather_forecast_plans", "plans"));
  EXPECT_NE(nullptr, Key("ptz", "park_config", "action_mode"));
  // "cover" keeps no ROI switch: the ROI settings are the "ROI" module's.
  EXPECT_LT(s.GetGroupIndex("ROI", s.GetCommIndex("cover")), 0);
  // Checked by section above and by key here, so neither way of asking finds the switch in this
  // module.
  EXPECT_EQ(nullptr, Key("cover", "ROI", "enabled"));
}

// Walks the raw dictionary text line by line instead of the loaded schema, since the source notes
// and the width of a line can be seen only there.
TEST(DeviceSchema, EveryRowFitsAndCarriesItsSource) {
  int keyRows = 0;
  const std::string text = devicerequests::DeviceSchemaText();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack a line end and then runs to the end of the text. The next position
    // becomes size + 1, which still ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(at, end - at);
    at = end + 1;
    const size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos || row.compare(first, 2, "//") == 0) continue;
    const size_t tab = row.find('\t');
    const std::string line = row.substr(0, tab);
    // Only the part before the tab counts towards the width, without its trailing spaces. Adding 1
    // turns the last character's index into a length, and the comparison is strict, so a 256-byte
    // slot takes at most 255 characters.
    EXPECT_LT(line.find_last_not_of(' ') + 1, static_cast<size_t>(devicerequests::kDeviceSchemaLineWidth)) << row;
    // The numbers are the lengths of the literals and must change with them. "start group" is
    // deliberately not in this set, so a section's opening line has to carry a source note like a
    // key does.
    const bool structure = line.compare(first, 10, "start comm") == 0 || line.compare(first, 8, "end comm") == 0 ||
                           line.compare(first, 9, "end group") == 0;
    if (structure) continue;
    // Every dictionary line names what fixed it; the note never holds the
    // loader's comment mark.
    ASSERT_NE(std::string::npos, tab) << row;
    // The tab has to be asserted first: npos + 1 wraps to 0, and this check would then pass for a
    // row with no note.
    EXPECT_GT(row.size(), tab + 1) << row;
    EXPECT_EQ(std::string::npos, row.find("//")) << row;
    ++keyRows;
  }
  // Guards against an empty pass: if the text were empty or each row were skipped, none of the
  // checks above would have run.
  EXPECT_GT(keyRows, 0);
}

// Lines the loader or the layout refuses: a module or section that holds more
// than it declares, and a row too long for its slot.
TEST(DeviceSchema, BadLinesAreRefused) {
  // Each case adds one row to an otherwise good dictionary, so the refusal comes from that row
  // alone. The anchor is the line it goes behind; the space at the end of "start group login_err "
  // keeps it from matching a longer section name that begins the same way.
  struct Case {
    const char* anchor;
    const char* row;
    const char* log;
  } cases[] = {
      {"start group login_err ", "    blink 3 i 0 1", "SubKey index outOfBound"},
      {"start group lens_mask_info", "    blink 3 i 0 1", "SubKey index outOfBound"},
      {"start comm ROI", "  start group roi_extra 3", "GroupIdx index outOfBound"},
      {"start comm cover", "  channel 3 i - -", "Key index outOfBound"},
      // A block for a module the list does not name (after the list's end).
      {"end comm", "start comm nosuch_module 1 0 0\nend comm nosuch_module", "get com index error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anchor);
    const std::string text = WithRowAfter(c.anchor, c.row);
    std::vector<char> table;
    // The layout must accept these rows, because they are short enough for a slot; the limits are
    // enforced only by the loader. The capture starts after this step, so the text found below
    // comes from the load.
    ASSERT_EQ(0, devicerequests::LayOutSchemaTable(text.c_str(), &table));
    testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 2);
    CommConfig schema;
    EXPECT_EQ(-1, schema.LoadFromMemory(table.data(), nullptr, devicerequests::kDeviceSchemaLineWidth, 0));
    // The load returns the same -1 for each case, so the logged text is what shows that the
    // intended limit was the one hit.
    EXPECT_NE(std::string::npos, log.Text().find(c.log));
  }
  // A row longer than its slot is refused before the loader would cut it.
  const std::string longRow = "    " + std::string(260, 'x') + " 3 c 0 1";
  // The row is 4 + 260 + 8 = 272 characters long, more than its slot holds.
  const std::string text = WithRowAfter("start group login_err ", longRow);
  std::vector<char> table;
  // Here the capture is set up before the layout, since this time the layout itself refuses the
  // row and writes the message.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 2);
  EXPECT_EQ(-1, devicerequests::LayOutSchemaTable(text.c_str(), &table));
  // The refused layout leaves nothing in the table, so no partly filled dictionary can reach the
  // loader.
  EXPECT_TRUE(table.empty());
  EXPECT_NE(std::string::npos, log.Text().find("longer than its 256-byte slot"));
}

}  // namespace
}  // namespace devschematest
