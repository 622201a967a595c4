// The value checks the engine makes with the device dictionary: addresses,
// switches, enumerations, checked texts and ranges, and what a refused value does
// to the values already stored under its comm id.
#include <string>

#include "comm/hvwcommunication.h"
#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_tag.h"
#include "comm/internal/comm_value_store.h"
#include "devschema_fixture.h"

namespace devschematest {
namespace {

int32_t Ipv4(int a, int b, int c, int d) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                              (static_cast<uint32_t>(c) << 8) | static_cast<uint32_t>(d));
}

// Each test gets a new engine, while the dictionary behind Schema() is loaded once and shared by
// them all.
struct DeviceValues : ::testing::Test {
  // A fatal failure here skips the test body, so no test runs on an engine that did not take the
  // dictionary.
  void SetUp() override { ASSERT_EQ(0, engine.Init(&Schema(), "127.0.0.1", 80, "")); }
  // A null section selects the setter for keys that sit directly under a module, as the forward
  // row needs.
  int Int(int32_t v, const char* key, const char* section, const char* module) {
    const int32_t id = HVWCOMMUNICATION::NewCommID();
    return section == nullptr ? engine.SetValueInt(id, v, key, module)
                              : engine.SetValueIntInGroup(id, v, key, section, module);
  }
  // There is no branch for a null section here. The login row passes the text "null", which is an
  // ordinary section name and not a null pointer.
  int Text(const char* v, const char* key, const char* section, const char* module) {
    return engine.SetValueCharInGroup(HVWCOMMUNICATION::NewCommID(), v, key, section, module);
  }
  // 1 when a value of (section, key) is stored under id at the index.
  int Stored(int32_t id, int32_t index, const char* key, const char* section, const char* module) {
    CommValueTag t;
    // An entry for which no tag can be made also answers 0, so a 0 means something only after the
    // same entry has answered 1.
    if (engine.GenTag(&t, index, key, section, module) != 0) return 0;
    return engine.RequestStore()->Contains(id, t);
  }
  HVWCOMMUNICATION engine;
};

TEST_F(DeviceValues, AddressesSwitchesEnumerationsAndRanges) {
  struct Case {
    int32_t value;
    const char* module;
    const char* section;
    const char* key;
    int want;
  } cases[] = {
      {Ipv4(192, 168, 1, 10), "onboarding", "connect", "ipaddr", 0},
      {Ipv4(127, 0, 0, 1), "onboarding", "connect", "ipaddr", -2},
      {Ipv4(0, 1, 2, 3), "onboarding", "connect", "ipaddr", -2},
      {Ipv4(224, 0, 0, 1), "onboarding", "connect", "ipaddr", -13},
      {Ipv4(240, 0, 0, 1), "onboarding", "connect", "ipaddr", -14},
      {0, "onboarding", "connect", "ipaddr", -15},
      {0, "protocol", "static", "pri_dns", -15},
      {0, "protocol", "static", "snd_dns", 0},
      {Ipv4(127, 0, 0, 1), "protocol", "static", "snd_dns", -2},
      {Ipv4(255, 255, 255, 0), "onboarding", "connect", "netmask", 0},
      {Ipv4(255, 0, 255, 0), "onboarding", "connect", "netmask", -2},
      {0, "onboarding", "connect", "netmask", -15},
      {1, "motion_detection", "motion_det", "enabled", 0},
      {2, "motion_detection", "motion_det", "enabled", -2},
      {2, "motion_detection", "motion_det", "sensitivity", 0},
      {3, "motion_detection", "motion_det", "sensitivity", -2},
      {-1, "motion_detection", "motion_det", "sensitivity", -2},
      {100, "motion_detection", "chn3_motion_det", "digital_sensitivity", 0},
      {101, "motion_detection", "chn3_motion_det", "digital_sensitivity", -2},
      {4, "plan_advance", "plan_advance", "pre_record", -2},
      {30, "plan_advance", "plan_advance", "pre_record", 0},
      {1493, "protocol", "pppoe", "mtu", -2},
      {1500, "protocol", "dhcp", "mtu", 0},
      {10001, "motion_detection", "region_info", "x_coor", -2},
      {10001, "intrusion_detection", "chn4_region_info", "pt1_x", -2},
      {0, "intrusion_detection", "region_info", "sensitivity", -2},
      {2, "unusual_detection", "login_error", "max_num_err", -2},
      {101, "audio_config", "speaker", "volume", -2},
      {129, "event_push", "get_events", "max_event_cnt", -2},
      {33, "preset", "get_preset", "count", -2},
      {301, "preset", "set_preset", "id", -2},
      {6, "intrusion_detection", "sound_alarm_info", "sound_alarm_times", -2},
      {1024, "multicast", "main", "port", -2},
      {257, "forward", nullptr, "channel", -2},
      {200, "motor", "move", "x_coord", -2},
      {360, "motor", "movestep", "direction", -2},
  };
  // Many rows sit right at a limit: digital_sensitivity takes 100 and refuses 101, sensitivity
  // takes 2 and refuses 3 and -1.
  for (const auto& c : cases) {
    // The table lists module, section, key, but the helper takes them in the reverse order. EXPECT
    // lets the remaining rows run after a mismatch.
    EXPECT_EQ(c.want, Int(c.value, c.key, c.section, c.module))
        << c.module << " " << (c.section != nullptr ? c.section : "-") << " " << c.key << " " << c.value;
  }
}

// Text checks run in order: empty, too long, the kind check, too short.
TEST_F(DeviceValues, CheckedTexts) {
  // Named strings, because the rows keep only c_str() pointers and these must live as long as the
  // table.
  const std::string blanks32(32, ' '), name32(32, 'a');
  struct Case {
    // The literal with \x01 is split in two because a hex escape swallows every hex digit after
    // it, and d, e and f would be read as part of the character.
    const char* value;
    const char* module;
    const char* section;
    const char* key;
    // Not just 0 or negative: the default_ap key gives 5 for letters alone, 4 for letters with
    // digits and 3 once signs are mixed in. "12345" as verify_code passes the kind check and is
    // then too short (-3), while "12345a" has the length but fails the kind check (-2).
    int want;
  } cases[] = {
      {"front door", "system", "sys", "dev_alias", 0},
      {"", "system", "sys", "dev_alias", -7},
      {"   ", "system", "sys", "dev_alias", -8},
      {name32.c_str(), "system", "sys", "dev_alias", -4},
      {blanks32.c_str(), "system", "sys", "dev_alias", -4},  // too long before all-blank
      {"", "system", "basic", "dev_name", -7},
      {"abcdefgh", "wlan", "default_ap", "key", 5},
      {"abcd1234", "wlan", "default_ap", "key", 4},
      {"abc123!?", "wlan", "default_ap", "key", 3},
      {"abc12", "wlan", "default_ap", "key", -3},
      {"abc\x01"
       "defgh",
       "wlan", "default_ap", "key", -2},
      {"", "wlan", "default_ap", "key", -7},
      {"   ", "wireless", "wlan_host_2g", "ssid", -2},
      {"65535", "chm", "device_list", "port", 0},
      {"70000", "chm", "device_list", "port", -2},
      {"80a", "chm", "device_list", "port", -2},
      {"123456", "cloud_config", "register", "verify_code", 0},
      {"12345", "cloud_config", "register", "verify_code", -3},
      {"12345a", "cloud_config", "register", "verify_code", -2},
      {"user@example.com", "cloud_config", "register", "username", 1},
      {"not an account", "cloud_config", "register", "username", -2},
      {"   ", "onboarding", "connect", "ssid", -8},
      {"Office", "preset", "set_preset", "name", 0},
      {"  ", "preset", "set_preset", "name", -8},
      {"12345", "login", "null", "password", -3},
  };
  for (const auto& c : cases) {
    // The brackets in the message make empty and blank values visible.
    EXPECT_EQ(c.want, Text(c.value, c.key, c.section, c.module))
        << c.module << " " << c.section << " " << c.key << " [" << c.value << "]";
  }
}

TEST_F(DeviceValues, WrongKindAndUnknownEntries) {
  EXPECT_EQ(-5, Int(1, "dev_alias", "sys", "system"));
  EXPECT_EQ(-5, Text("1", "pre_record", "plan_advance", "plan_advance"));
  EXPECT_EQ(-5, Text("1", "ipaddr", "connect", "onboarding"));
  // The mac key sits directly under its module, so this goes through the setter without a section.
  EXPECT_EQ(-5, engine.SetValueInt(HVWCOMMUNICATION::NewCommID(), 1, "mac", "onboarding"));
  // A 48-bit value does not fit the int setter, so bssid is set through the long one.
  EXPECT_EQ(
      0, engine.SetValueLongInGroup(HVWCOMMUNICATION::NewCommID(), 0xAABBCCDDEEFFLL, "bssid", "connect", "onboarding"));
  // An unknown section, key or module gives the same -1.
  EXPECT_EQ(-1, Int(1, "enabled", "nosuch_section", "motion_detection"));
  EXPECT_EQ(-1, Int(1, "nosuch_key", "motion_det", "motion_detection"));
  EXPECT_EQ(-1, Int(1, "enabled", "motion_det", "nosuch_module"));
}

// Per-channel sections exist for their channel range only: the lens mask for
// channels 2 to 4 beside its plain section.
TEST_F(DeviceValues, ChannelCopies) {
  EXPECT_EQ(0, Int(1, "enabled", "lens_mask_info", "lens_mask"));
  EXPECT_EQ(0, Int(1, "enabled", "chn3_lens_mask_info", "lens_mask"));
  EXPECT_EQ(-1, Int(1, "enabled", "chn5_lens_mask_info", "lens_mask"));
  EXPECT_EQ(0, Int(1, "enabled", "motion_det", "motion_detection"));
  EXPECT_EQ(0, Int(1, "enabled", "chn3_motion_det", "motion_detection"));
  // The value 1 is fine for this key, so -1 can only mean that the section itself does not exist.
  EXPECT_EQ(-1, Int(1, "enabled", "chn5_motion_det", "motion_detection"));
}

// A value that fails its check drops what the comm id held; an unknown entry (-1)
// or a value of the wrong kind (-5) drops nothing.
TEST_F(DeviceValues, RefusedValueDropsTheCommIdsValues) {
  // The id is kept in a variable and the setters are called directly, since Int and Text would
  // take a new id each time.
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueCharInGroup(id, "Office", "ssid", "connect", "onboarding"));
  ASSERT_EQ(0, engine.SetValueIntInGroup(id, 3, "auth", "connect", "onboarding"));
  EXPECT_EQ(-1, engine.SetValueIntInGroup(id, 1, "nosuch", "connect", "onboarding"));
  EXPECT_EQ(-5, engine.SetValueIntInGroup(id, 1, "ssid", "connect", "onboarding"));
  // Index -1 finds a value that was set without an index. These two checks also prove that Stored
  // can see both entries, which gives the zeros further down their meaning.
  EXPECT_EQ(1, Stored(id, -1, "ssid", "connect", "onboarding"));
  EXPECT_EQ(1, Stored(id, -1, "auth", "connect", "onboarding"));
  // The refused key is ipaddr, yet ssid and auth go too: the drop covers the whole comm id and not
  // just the key that failed.
  EXPECT_EQ(-2, engine.SetValueIntInGroup(id, Ipv4(127, 0, 0, 1), "ipaddr", "connect", "onboarding"));
  EXPECT_EQ(0, Stored(id, -1, "ssid", "connect", "onboarding"));
  EXPECT_EQ(0, Stored(id, -1, "auth", "connect", "onboarding"));
  // Another comm id keeps its values.
  const int32_t other = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueIntInGroup(other, 8, "auth", "connect", "onboarding"));
  const int32_t third = HVWCOMMUNICATION::NewCommID();
  // The third id is refused for a text of 33 characters; the value stored under the other id must
  // survive that.
  EXPECT_EQ(-4, engine.SetValueCharInGroup(third, std::string(33, 'a').c_str(), "ssid", "connect", "onboarding"));
  EXPECT_EQ(1, Stored(other, -1, "auth", "connect", "onboarding"));
}

}  // namespace
}  // namespace devschematest
