/*
 * Exercises the typed settings kept in the key store, together with the window layouts held in
 * memory. The fixture opens a new store, installs the source of the current user name and loads
 * the settings. Tests then write through setters and read back through getters, or fetch the row
 * by SQL when the exact key or the stored form matters. Account keys depend on the user name at
 * the time of the call, so a test switches accounts by assigning the fixture's string.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "devdb_test_support.h"
#include "stores/app_config.h"
#include "support/temp_dir.h"
#include "util/bounded_copy.h"

namespace {

// The test framework builds a new fixture for each test, so no key, user name or layout carries
// over from one test to another.
class appconfig_Keys : public ::testing::Test {
 protected:
  // The store must be open before Load can read from it. A failed assertion here ends the test
  // before its body runs.
  void SetUp() override {
    path = dir.Sub("appconfig.db");
    ASSERT_EQ(0, cfg.Open(path.c_str(), devdbtest::test_key_pair().pub, devdbtest::test_key_pair().priv, nullptr));
    // Captures the fixture, not a copy of the name, so a later assignment to user takes effect
    // without installing the source again.
    cfg.SetUserNameSource([this](char* out, size_t cap) { str_copy_bounded(out, cap, user.c_str()); });
    ASSERT_EQ(0, cfg.Load());
  }
  std::string Raw(const std::string& key) {
    return devdbtest::sql_value(path, "SELECT ifnull(StringValue, IntValue) FROM HVNVRAM WHERE HVKEY = '" + key + "'");
  }
  testsupport::TempDir dir{"appconfig"};
  std::string path;
  std::string user;
  // Declared last and therefore destroyed first, while the user string its name source reads still
  // exists.
  IPCAppConfig cfg;
};

TEST_F(appconfig_Keys, NewStoreIsAtVersionFour) {
  EXPECT_EQ("4", Raw("APPNVRAMVersion"));
  EXPECT_EQ("wal", devdbtest::sql_value(path, "PRAGMA journal_mode"));
}

// What each getter leaves on an empty store, and that a write reads back.
TEST_F(appconfig_Keys, AbsentKeysAndDefaults) {
  // 77 and "keep" are marker values: if one is still there after a call, the getter left the
  // output alone. Some getters return -1 and yet write a default, and callers rely on that
  // difference.
  int32_t i = 77;
  int64_t l = 77;
  char text[128] = "keep";
  // Null stands for an output the caller does not want and must be accepted, whether or not the
  // key exists.
  EXPECT_EQ(-1, cfg.GetDownloadedVersion(&i, text, nullptr, nullptr));
  EXPECT_EQ(77, i);
  EXPECT_STREQ("keep", text);
  int32_t remind = 77;
  EXPECT_EQ(-1, cfg.GetVersionRemind(nullptr, nullptr, &remind));
  EXPECT_EQ(77, remind);
  EXPECT_EQ(-1, cfg.GetVersionRemind(nullptr, nullptr, nullptr));
  EXPECT_EQ(-1, cfg.GetBiometricLogin(&i, nullptr));
  EXPECT_EQ(-1, cfg.GetSavedBizToken(text, sizeof text));
  EXPECT_EQ(-1, cfg.GetFindPasswordPhone(text));
  EXPECT_EQ(-1, cfg.GetWifiPassword(text, "aa:bb"));
  EXPECT_STREQ("keep", text);
  int32_t enable = 9, threshold = 9;
  EXPECT_EQ(-1, cfg.GetCellularRemind(&enable, &threshold));
  EXPECT_EQ(0, enable);
  EXPECT_EQ(5, threshold);
  // This getter returns the setting itself, so 0 is the default here and not a success code. The
  // same goes for GetFirmwareRemindTime, IsCruising and IsCoverRenamed below.
  EXPECT_EQ(0, cfg.GetDecodeMode());
  EXPECT_EQ(-1, cfg.GetDiskCheckRemind(&i, 5));
  EXPECT_EQ(0, cfg.GetFirmwareRemindTime(5, 1));
  EXPECT_EQ(-1, cfg.GetDownloadSuccessRemind(&i));
  EXPECT_EQ(-1, cfg.LoadExternalDataPath(text, sizeof text));
  EXPECT_EQ(-1, cfg.GetFishEyeInstallStyle(&i, 5));
  EXPECT_EQ(2, i);
  EXPECT_EQ(0, cfg.IsCruising(5, 1));
  EXPECT_EQ(-1, cfg.GetAuthenticationCompleted(&i, 5));
  EXPECT_EQ(0, i);
  EXPECT_EQ(0, cfg.IsCoverRenamed());
  EXPECT_EQ(-1, cfg.GetManualAlarmEndTime(&l, 5, 1));
  EXPECT_EQ(77, l);
  EXPECT_EQ(-1, cfg.GetAddPresetRemind(&i, 5));
  EXPECT_EQ(-1, cfg.GetServiceFlag(&i, "svc"));
  EXPECT_EQ(-1, cfg.GetTrayOnClose(&i));
  // Marked again, since the calls above share this variable and the 1 expected below must come
  // from this getter.
  i = 77;
  char group[65] = "keep";
  EXPECT_EQ(-1, cfg.GetViewPreferences(&i, group));
  EXPECT_EQ(1, i);
  EXPECT_STREQ("-1", group);

  // Writes read back; the keys are absolute and per account where they say so.
  ASSERT_EQ(0, cfg.SetDownloadedVersion(12, "1.2", "setup.run", "abc"));
  char md5[kAppConfigDigestLen] = {};
  ASSERT_EQ(0, cfg.GetDownloadedVersion(&i, text, nullptr, md5));
  EXPECT_EQ(12, i);
  EXPECT_STREQ("abc", md5);
  EXPECT_EQ(0, cfg.ClearDownloadedVersion());
  EXPECT_EQ("0", Raw("appVersionDownload/versionCode"));
  ASSERT_EQ(0, cfg.SetVersionRemindDate(3, nullptr, 1700000000));
  ASSERT_EQ(0, cfg.GetVersionRemindDate(nullptr, nullptr, &i));
  EXPECT_EQ(1700000000, i);
  ASSERT_EQ(0, cfg.SetCellularRemind(1, 50));
  ASSERT_EQ(0, cfg.GetCellularRemind(&enable, &threshold));
  EXPECT_EQ(50, threshold);
  ASSERT_EQ(0, cfg.SetTrayOnClose(1));
  EXPECT_EQ("1", Raw("win/tray_on_close"));
  ASSERT_EQ(0, cfg.SaveExternalDataPath("/data/x"));
  EXPECT_EQ("/data/x", Raw("externalDataPath"));
  // The value comes first and the device id second: style 4 lands under dev5.
  ASSERT_EQ(0, cfg.SetFishEyeInstallStyle(4, 5));
  EXPECT_EQ("4", Raw("dev5/fishEyeIPCInstallStyle"));
  // Larger than 2147483647, so a value cut to 32 bits on the way in or out would show.
  ASSERT_EQ(0, cfg.SetManualAlarmEndTime(5000000000LL, 5, 2));
  ASSERT_EQ(0, cfg.GetManualAlarmEndTime(&l, 5, 2));
  EXPECT_EQ(5000000000LL, l);

  // Only the group id stored: big picture 1 and the group id reset too.
  ASSERT_EQ(0, cfg.SetString("/halvernID/lastGroupID", "g7"));
  EXPECT_EQ(-1, cfg.GetViewPreferences(&i, group));
  EXPECT_EQ(1, i);
  EXPECT_STREQ("-1", group);
  // The setter stores both halves of the pair, so the getter now succeeds instead of falling back
  // to 1 and "-1".
  ASSERT_EQ(0, cfg.SetViewPreferences(0, "g8"));
  ASSERT_EQ(0, cfg.GetViewPreferences(&i, group));
  EXPECT_STREQ("g8", group);
}

// Checks both sides: the row must not show the password, while the getter must return it in clear.
// The address is part of the key, so each access point has its own password.
TEST_F(appconfig_Keys, WifiPasswordIsStoredEncrypted) {
  ASSERT_EQ(0, cfg.SetWifiPassword("hunter22", "aa:bb:cc"));
  const std::string stored = Raw("bssidaa:bb:cc/password");
  EXPECT_NE("hunter22", stored);
  EXPECT_GT(stored.size(), 100u);  // an RSA cipher text, not the password
  char out[65] = {};
  ASSERT_EQ(0, cfg.GetWifiPassword(out, "aa:bb:cc"));
  EXPECT_STREQ("hunter22", out);
}

TEST_F(appconfig_Keys, BusinessTokenIsStoredEncrypted) {
  // The name source picks this up at the next call, which puts the token under halvernIDann.
  user = "ann";
  ASSERT_EQ(0, cfg.SetSavedBizToken("tok-123"));
  const std::string stored = Raw("halvernIDann/bizToken");
  EXPECT_NE("tok-123", stored);
  EXPECT_GT(stored.size(), 100u);
  char out[128] = {};
  ASSERT_EQ(0, cfg.GetSavedBizToken(out, sizeof out));
  EXPECT_STREQ("tok-123", out);
}

// The row holds the version whose reminder was switched off. Asking about that version gives 0 and
// about another gives 1, while with no row the call fails and leaves the flag alone.
TEST_F(appconfig_Keys, UpgradeRemindTable) {
  char v[] = "1.0.1";
  int32_t flag = 9;
  EXPECT_EQ(-1, cfg.GetUpgradeRemind(&flag, 7, 0, v));  // absent
  EXPECT_EQ(9, flag);
  ASSERT_EQ(0, cfg.SetUpgradeRemind(0, 7, 0, "1.0.1"));
  EXPECT_EQ(0, cfg.GetUpgradeRemind(&flag, 7, 0, "1.0.1"));
  EXPECT_EQ(0, flag);
  EXPECT_EQ(0, cfg.GetUpgradeRemind(&flag, 7, 0, "1.0.2"));
  EXPECT_EQ(1, flag);
  EXPECT_EQ("1.0.1", Raw("dev7/channel0/upgradeRemind"));  // untouched by the ask

  // A last time of 0 stands for no stored time. The third case falls exactly on the limit, 1604800
  // - 1000000 = 604800 seconds or seven days, and already reminds; one second less does not.
  struct Case {
    int recorder, available;
    const char* current;
    int64_t last, now;
    int want;
  } cases[] = {
      {0, 1, "1.0", 0, 1000000, 1},        // never reminded
      {0, 1, "1.0", 1000000, 1604799, 0},  // 604799 s later
      {0, 1, "1.0", 1000000, 1604800, 1},  // 604800 s later
      {1, 1, "1.0", 0, 1000000, 0},        // recorder
      {0, 0, "1.0", 0, 1000000, 0},        // nothing offered
      {0, 1, "2.0", 0, 1000000, 0},        // already on the offered version
  };
  int64_t id = 100;
  for (const Case& c : cases) {
    // A new device id for each case keeps the time stored by one case from affecting the next.
    ++id;
    if (c.last != 0) {
      ASSERT_EQ(0, cfg.SetFirmwareRemindTime(id, 1, c.last));
    }
    EXPECT_EQ(c.want, cfg.ShouldRemindFirmwareUpgrade(id, 1, c.recorder, c.available, c.current, "2.0", c.now)) << id;
    // A yes also records the time of asking: the third case moves it from 1000000 to 1604800. A no
    // leaves the old time, so asking is not free of side effects.
    EXPECT_EQ(c.want ? c.now : c.last, cfg.GetFirmwareRemindTime(id, 1)) << id;
  }
}

TEST_F(appconfig_Keys, AccountKeysNeverReachAnotherAccount) {
  user = "";
  ASSERT_EQ(0, cfg.SetFindPasswordPhone("123"));
  EXPECT_EQ("123", Raw("halvernID/findPwdPhoneNum"));  // no login: the empty account
  // Chosen to clash if names were used as SQL LIKE patterns: "a_c" would match "abc", and "a%"
  // would match all three names.
  user = "a_c";
  // A null name means the current user, so this value is read back below under "a_c".
  ASSERT_EQ(0, cfg.SetBiometricLogin(1, nullptr));
  ASSERT_EQ(0, cfg.SetBiometricLogin(2, "abc"));
  ASSERT_EQ(0, cfg.SetBiometricLogin(3, "a%"));
  int32_t v = 0;
  ASSERT_EQ(0, cfg.GetBiometricLogin(&v, "a_c"));
  EXPECT_EQ(1, v);
  ASSERT_EQ(0, cfg.GetBiometricLogin(&v, "abc"));
  EXPECT_EQ(2, v);
  // Deleting one account's keys leaves the others ('%' and '_' are no wildcards).
  ASSERT_EQ(0, cfg.DeleteKey("/halvernIDa%"));
  ASSERT_EQ(0, cfg.DeleteKey("/halvernIDa_c"));
  EXPECT_EQ(-1, cfg.GetBiometricLogin(&v, "a_c"));
  ASSERT_EQ(0, cfg.GetBiometricLogin(&v, "abc"));
  EXPECT_EQ(2, v);
  // A '/' would re-path the key; an over-long key would be cut: both refused.
  EXPECT_EQ(-1, cfg.SetBiometricLogin(5, "abc/../x"));
  EXPECT_EQ(-1, cfg.GetBiometricLogin(&v, "abc/"));
  const std::string long_name(120, 'n');
  EXPECT_EQ(-1, cfg.SetBiometricLogin(5, long_name.c_str()));
  EXPECT_EQ(-1, cfg.SetWifiPassword("x", long_name.c_str()));
  // Looks for a short run of the letter, so that a key stored in cut form would be found as well.
  EXPECT_EQ("0", devdbtest::sql_value(path, "SELECT COUNT(*) FROM HVNVRAM WHERE HVKEY LIKE '%nnnnnnnn%'"));
}

// Mode 1 is the offline layout and mode 0 the online one, whose folder ends in the account name.
// Changing the mode or the account empties the windows, and -1 marks an empty one.
TEST_F(appconfig_Keys, LayoutModeTransitions) {
  EXPECT_EQ(1, cfg.GetLayoutMode());
  EXPECT_STREQ("/offline", cfg.GetLayoutFolder());
  for (int i = 0; i < kLayoutWindows; ++i) EXPECT_EQ(-1, cfg.PreviewLayout()->windows[i].deviceId);

  cfg.PreviewLayout()->windows[3].deviceId = 42;
  cfg.SetLayoutMode(1);  // the same offline mode: nothing changes
  EXPECT_EQ(42, cfg.PreviewLayout()->windows[3].deviceId);
  cfg.SetLayoutMode(0);
  EXPECT_STREQ("/online/", cfg.GetLayoutFolder());
  EXPECT_EQ(-1, cfg.PreviewLayout()->windows[3].deviceId);
  cfg.PlaybackLayout()->windows[0].deviceId = 43;
  cfg.SetLayoutMode(0);  // same account: nothing changes
  EXPECT_EQ(43, cfg.PlaybackLayout()->windows[0].deviceId);
  cfg.SetLayoutAccount("bob");
  EXPECT_STREQ("/online/", cfg.GetLayoutFolder());  // only at the next mode set
  // The mode is the same as before, but the account set above is new, so this call does switch the
  // folder and reset both windows and header.
  cfg.SetLayoutMode(0);
  EXPECT_STREQ("/online/bob", cfg.GetLayoutFolder());
  EXPECT_EQ(-1, cfg.PlaybackLayout()->windows[0].deviceId);
  EXPECT_EQ(-1, cfg.PlaybackLayout()->header[3]);

  int32_t v = 0;
  EXPECT_EQ(-1, cfg.SetVipWindow(5, 3));
  // The refused call must leave no row behind, which the return value alone would not prove.
  EXPECT_EQ("<none>", Raw("online/bob/vipWindow"));
  ASSERT_EQ(0, cfg.SetVipWindow(5, 4));
  ASSERT_EQ(0, cfg.GetVipWindow(&v, 4));
  EXPECT_EQ(5, v);
  ASSERT_EQ(0, cfg.SetDownloadMode(2));
  EXPECT_EQ(2, cfg.GetDownloadMode());
}

// The layout in memory decides what is stale: preview window 3 is empty there and loses its key,
// while window 63 is given a device first.
TEST_F(appconfig_Keys, StaleWindowKeysArePruned) {
  const char* keys[] = {"/offline/previewwindow3/deviceId", "/offline/previewwindow63/channelId",
                        "/offline/playbackwindow2/deviceId", "/online/playbackwindow1/x", "/direct/playbackwindow9"};
  for (const char* k : keys) ASSERT_EQ(0, cfg.SetInt(k, 1));
  cfg.PreviewLayout()->windows[63].deviceId = 9;  // an occupied window keeps its keys
  ASSERT_EQ(0, cfg.PruneStaleWindowKeys());
  EXPECT_EQ("<none>", Raw("offline/previewwindow3/deviceId"));
  EXPECT_EQ("1", Raw("offline/previewwindow63/channelId"));
  EXPECT_EQ("1", Raw("offline/playbackwindow2/deviceId"));  // playback keys not managed by default
  // With 0 the online key survives. After the call with 1 no playback key is left, whether
  // offline, online or direct.
  ASSERT_EQ(0, cfg.DeletePlaybackWindowKeys(0));
  EXPECT_EQ("1", Raw("online/playbackwindow1/x"));
  ASSERT_EQ(0, cfg.DeletePlaybackWindowKeys(1));
  EXPECT_EQ("0", devdbtest::sql_value(path, "SELECT COUNT(*) FROM HVNVRAM WHERE HVKEY LIKE '%playbackwindow%'"));
}

}  // namespace
