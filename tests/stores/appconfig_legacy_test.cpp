/*
 * Exercises the upgrade that a key store goes through on setup. Each test fills a store through
 * plain Open inside a block, so that it is closed again, then opens the same file with Setup,
 * which runs the steps the stored version still lacks. The checks then look at the surviving keys,
 * the version number and, where devices matter, the device table that the import object ties to
 * the key store.
 */
#include <gtest/gtest.h>

#include <string>

#include "devdb_test_support.h"
#include "devicemodel/device.h"
#include "devicemodel/hv_kvstore.h"
#include "stores/legacy_import.h"

namespace {

// Writes one old-style device folder, such as "/Offline/Dev10/" for folder "Offline/Dev" and row
// 10. With complete false only the Mac key is left out, which is enough for the import to keep the
// row's keys. The store's setters take the value first and the key second.
void legacy_row(IPCNVRAM* s, const char* folder, int row, int64_t id, bool complete = true) {
  const std::string dir = std::string("/") + folder + std::to_string(row) + "/";
  s->SetInt(1, (dir + "Active").c_str());
  s->SetInt64(id, (dir + "ID").c_str());
  s->SetInt(0, (dir + "Type").c_str());
  s->SetInt(80, (dir + "HttpPort").c_str());
  s->SetInt(554, (dir + "VideoPort").c_str());
  s->SetString("10.0.0.9", (dir + "IP").c_str());
  s->SetString(("cam" + std::to_string(row)).c_str(), (dir + "Alias").c_str());
  s->SetString("admin", (dir + "Username").c_str());
  s->SetString("pw", (dir + "Password").c_str());
  if (complete) s->SetString("00:11:22:33:44:55", (dir + "Mac").c_str());
}

TEST(appconfig_Legacy, DeviceRowsAreImportedOnceAndMerged) {
  devdbtest::DevDb db;
  ASSERT_EQ(0, db.Open());
  const std::string nv = db.dir.Sub("legacy_dev.db");  // the import runs on a store named so
  {
    IPCNVRAM s;
    ASSERT_EQ(0, s.Open(nv.c_str()));
    // Twelve rows give two-digit row numbers, and row 11 after the incomplete row 10 shows that
    // the import goes on past such a row.
    for (int n = 0; n < 12; ++n) legacy_row(&s, "Offline/Dev", n, 100 + n, n != 10);
    legacy_row(&s, "Online/Dev", 0, 100);  // the same device online and offline
    legacy_row(&s, "Online/Dev", 1, 500);
  }
  IPCLegacyDeviceImport import(&db.store, nullptr);
  IPCNVRAM s;
  ASSERT_EQ(0, s.Setup(nv.c_str(), devdbtest::test_key_pair().pub, devdbtest::test_key_pair().priv, &import));

  IPCDEVICELIST loaded;
  ASSERT_EQ(0, db.store.LoadDeviceList(&loaded));
  // Offline ids 100 to 111 and online id 500 make 13. Id 100 counts once although two rows carry
  // it, and id 110 counts although its row has no Mac.
  EXPECT_EQ(13, loaded.count());
  // Stays 0 if no device has id 100, so the check after the loop also catches a lost device.
  int both = 0;
  for (int32_t i = 0; i < loaded.count(); ++i) {
    IPCDevice* d = loaded.get(i);
    if (d->GetDeviceId() == 100) {
      both = d->IsInList(0) && d->IsInList(1);
      EXPECT_STREQ("cam0", d->GetAlias());
      EXPECT_STREQ("", d->GetPassword());  // no credentials reach the device table
    }
  }
  EXPECT_EQ(1, both);
  // Row 1's keys are gone, row 10 (incomplete) kept, row 11 read and gone too.
  EXPECT_EQ(0, s.Exists("/Offline/Dev1/"));
  // A count above zero means keys remain under the folder. The closing slash keeps Dev1 apart from
  // Dev10 and Dev11.
  EXPECT_GT(s.Exists("/Offline/Dev10/"), 0);
  EXPECT_EQ(0, s.Exists("/Offline/Dev11/"));
  int32_t version = 0;
  ASSERT_EQ(0, s.GetInt(&version, "/APPNVRAMVersion"));
  EXPECT_EQ(4, version);
}

// A window goes only when its device is a recorder in the matching list and its channel is -1.
// Windows 1, 2 and 3 each miss one of these conditions.
TEST(appconfig_Legacy, RecorderPreviewWindowWithoutChannelIsPruned) {
  devdbtest::DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCDEVICELIST devices;
  IPCDevice* rec = new IPCDevice();
  rec->SetDeviceId(7);
  rec->SetType(DEVICE_TYPE_RECORDER);
  // Puts the recorder in list 0 alone, so the offline windows find it and the online window 3 does
  // not.
  rec->SetListState(0, 1);
  IPCDevice* cam = new IPCDevice();
  cam->SetDeviceId(8);
  cam->SetListState(0, 1);
  devices.add(rec);
  devices.add(cam);
  ASSERT_EQ(0, db.store.WriteDeviceList(&devices));

  const std::string path = db.dir.Sub("appconfig.db");
  {
    IPCNVRAM s;
    ASSERT_EQ(0, s.Open(path.c_str()));
    s.SetInt(2, "/APPNVRAMVersion");  // only steps 2 and 3 run
    s.SetInt64(7, "/offline/previewwindow0/deviceId");
    s.SetInt(-1, "/offline/previewwindow0/channelId");
    s.SetInt64(8, "/offline/previewwindow1/deviceId");
    s.SetInt(-1, "/offline/previewwindow1/channelId");
    s.SetInt64(7, "/offline/previewwindow2/deviceId");
    s.SetInt(1, "/offline/previewwindow2/channelId");
    s.SetInt64(7, "/online/previewwindow3/deviceId");  // not in the cloud list
    s.SetString("plain", "/Offline/Dev0/Username");    // left in clear by an older version
  }
  IPCLegacyDeviceImport import(&db.store, nullptr);
  IPCNVRAM s;
  ASSERT_EQ(0, s.Setup(path.c_str(), devdbtest::test_key_pair().pub, devdbtest::test_key_pair().priv, &import));
  EXPECT_EQ(0, s.Exists("/offline/previewwindow0/"));
  EXPECT_GT(s.Exists("/offline/previewwindow1/"), 0);
  EXPECT_GT(s.Exists("/offline/previewwindow2/"), 0);
  EXPECT_GT(s.Exists("/online/previewwindow3/"), 0);
  // Not at version 2 either does a credential stay in clear.
  EXPECT_EQ("172", devdbtest::sql_value(
                       path, "SELECT length(StringValue) FROM HVNVRAM WHERE HVKEY = 'Offline/Dev0/Username'"));
  // The getter still returns the five clear letters, so callers see no difference after the stored
  // text was encrypted.
  char user[16] = {};
  ASSERT_EQ(0, s.GetString(user, sizeof user, "/Offline/Dev0/Username"));
  EXPECT_STREQ("plain", user);
  int32_t version = 0;
  ASSERT_EQ(0, s.GetInt(&version, "/APPNVRAMVersion"));
  EXPECT_EQ(4, version);
}

}  // namespace

namespace {

// Version 7 is above the 4 that Setup upgrades to, so neither the number nor the clear text may
// change.
TEST(appconfig_Legacy, NewerStoreIsLeftAlone) {
  devdbtest::DevDb db;
  const std::string path = db.dir.Sub("appconfig.db");
  {
    IPCNVRAM s;
    ASSERT_EQ(0, s.Open(path.c_str()));
    s.SetInt(7, "/APPNVRAMVersion");
    s.SetString("plain", "/Offline/Dev0/Username");
  }
  IPCNVRAM s;
  ASSERT_EQ(0, s.Setup(path.c_str(), devdbtest::test_key_pair().pub, devdbtest::test_key_pair().priv, nullptr));
  int32_t version = 0;
  ASSERT_EQ(0, s.GetInt(&version, "/APPNVRAMVersion"));
  EXPECT_EQ(7, version);
  // Read by SQL because the getter would not show in what form the text is stored. Rows hold the
  // key without its leading slash.
  EXPECT_EQ("plain",
            devdbtest::sql_value(path, "SELECT StringValue FROM HVNVRAM WHERE HVKEY = 'Offline/Dev0/Username'"));
}

}  // namespace
