#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "devdb_test_support.h"
#include "stores/internal/sql_migrate.h"

namespace {

using devdbtest::DevDb;

std::string column_list(const DevDb& db, const char* table) {
  return db.Value(std::string("SELECT group_concat(name, ',') FROM pragma_table_info('") + table + "')");
}

TEST(devdb_Open, FreshFileHasEveryTableAtTheCurrentVersion) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  EXPECT_EQ(kDevDbVersion, db.store.GetSchemaVersion());
  EXPECT_EQ("17", db.Value("PRAGMA user_version"));
  EXPECT_EQ("19", db.Value("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                           "'table' AND name NOT LIKE 'sqlite_%'"));
  EXPECT_EQ("6", db.Value("SELECT pk FROM pragma_table_info('IPCDEVICEGROUP') "
                          "WHERE name = 'User'"));
  EXPECT_EQ("wal", db.Value("PRAGMA journal_mode"));
  // It holds credentials and tokens: the owner's alone, like its journal.
  for (const std::string& p : {db.path, db.path + "-wal"}) {
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(p).permissions() & std::filesystem::perms::mask)
        << p;
  }
  EXPECT_EQ(
      "DeviceID,Type,HttpPort,VideoPort,VoiceCallMode,IP,Alias,Username,"
      "Password,Mac,State,SSID,QRCode,"
      "HideInactive,ChannelsHidden,DevModel,AddMode,SubType,"
      "CloudDeviceID,HttpsSupport,CloudServiceState",
      column_list(db, "IPCDEVICE"));
  EXPECT_EQ(
      "DeviceID,ChannelID,PresetID,IDOrder,FileUrl,PresetName,"
      "DisplayMode,DisplayParamsSize,DisplayParams",
      column_list(db, "IPCPRESETORDER"));
  EXPECT_EQ(
      "Account,Password,Token,State,LastLoginTime,AddTime,AccountIndex,"
      "AccountAlias,LocalVmsUrl,LocalVmsPort,"
      "Local,VmsName,VmsID,SavePassword,LoginOrder",
      column_list(db, "IPCUSERACCOUNT"));
  EXPECT_EQ("INTEGER", db.Value("SELECT type FROM pragma_table_info('IPCUSERACCOUNT') "
                                "WHERE name = 'LoginOrder'"));
  // A second open finds nothing to do.
  ASSERT_EQ(0, db.store.Close());
  ASSERT_EQ(0, db.Open());
  EXPECT_EQ(kDevDbVersion, db.store.GetSchemaVersion());
}

// Every schema object as SQLite keeps it, in the file's order.
std::string schema_of(const DevDb& db) {
  return db.Value(
      "SELECT group_concat(type || '|' || name || '|' || tbl_name || '|' || IFNULL(sql, '<null>'), char(10)) "
      "FROM (SELECT * FROM sqlite_master ORDER BY rowid)");
}

TEST(devdb_Open, LaterNewFilesOfTheProcessStoreTheSchemaTheStepsMake) {
  devdb_forget_new_file_schema();
  DevDb by_steps;
  ASSERT_EQ(0, by_steps.Open());
  ASSERT_EQ(kDevDbVersion, by_steps.store.GetSchemaVersion());
  // With every added column refused the steps stop short: only the schema
  // kept from the first new file reaches the current version.
  devdb_set_migration_fault("ADD COLUMN");
  DevDb kept;
  const int opened = kept.Open();
  devdb_set_migration_fault(nullptr);
  ASSERT_EQ(0, opened);
  EXPECT_EQ(kDevDbVersion, kept.store.GetSchemaVersion());
  by_steps.store.Close();
  kept.store.Close();
  const std::string schema = schema_of(by_steps);
  EXPECT_NE(std::string::npos, schema.find("CloudServiceState INTEGER DEFAULT 0")) << schema;
  EXPECT_EQ(schema, schema_of(kept));
  EXPECT_EQ(by_steps.Value("PRAGMA journal_mode"), kept.Value("PRAGMA journal_mode"));
  EXPECT_EQ(by_steps.Value("PRAGMA user_version"), kept.Value("PRAGMA user_version"));

  // Forgotten, the next new file is made by the steps again (and the fault stops them).
  devdb_forget_new_file_schema();
  devdb_set_migration_fault("ADD COLUMN");
  DevDb again;
  const int opened_again = again.Open();
  devdb_set_migration_fault(nullptr);
  ASSERT_EQ(0, opened_again);
  EXPECT_EQ(3, again.store.GetSchemaVersion());
}

TEST(devdb_Open, BadPathsFailWithAText) {
  devdbtest::DevDb db;
  const std::string long_path = db.dir.Sub(std::string(600, 'x') + ".db");
  IPCSqlContext s;
  EXPECT_EQ(-1, s.Open(long_path.c_str()));
  EXPECT_STRNE("", s.GetLastError());
  EXPECT_EQ(-1, s.Open(db.dir.Sub("missing/dir/dev.db").c_str()));
  EXPECT_STRNE("", s.GetLastError());
}

TEST(devdb_Open, LinkAtTheDatabaseNameIsRefused) {
  devdbtest::DevDb db;
  // Whoever planted the link wants the store written elsewhere: nothing is.
  const std::string target = db.dir.Sub("elsewhere.db");
  std::filesystem::create_symlink(target, db.path);
  EXPECT_EQ(-1, db.Open());
  EXPECT_STRNE("", db.store.GetLastError());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(db.path));
}

TEST(devdb_Open, NewerFileIsLeftAsItIs) {
  DevDb db;
  ASSERT_EQ(0, db.From("devdb_v20.db"));
  EXPECT_EQ(20, db.store.GetSchemaVersion());
  db.store.Close();
  EXPECT_EQ("20", db.Value("PRAGMA user_version"));
  EXPECT_EQ("delete", db.Value("PRAGMA journal_mode"));
  EXPECT_EQ("<none>", db.Value("SELECT name FROM sqlite_master WHERE name = 'IPCPRESETORDER'"));
  EXPECT_EQ("20", db.Value("SELECT x FROM FUTURE"));
}

// The common end state of every fixture: the columns and fills of each step.
void expect_migrated(const DevDb& db) {
  EXPECT_EQ("17", db.Value("PRAGMA user_version"));
  EXPECT_EQ("0|", db.Value("SELECT CloudStorageStatus || '|' || FaceComment FROM IPCMESSAGE"));
  EXPECT_EQ("0|", db.Value("SELECT VisitorCategory || '|' || VisitorComment FROM IPCMESSAGE"));
  EXPECT_EQ("0||0|0|integer", db.Value("SELECT DownloadMode || '|' || FishEyeCapability || '|' || "
                                       "VideoTimeStamp || "
                                       "'|' || Module || '|' || typeof(Module) FROM IPCDOWNLOADLIST"));
  EXPECT_EQ("|0|0||<null>", db.Value("SELECT DevModel || '|' || AddMode || '|' "
                                     "|| SubType || '|' || CloudDeviceID "
                                     "|| '|' || ifnull(HttpsSupport, '<null>') "
                                     "FROM IPCDEVICE WHERE DeviceID = 2"));
  // Rows older than the service-state column read as no service.
  EXPECT_EQ("0", db.Value("SELECT CloudServiceState FROM IPCDEVICE WHERE DeviceID = 2"));
  EXPECT_EQ("0.0|1|1|0.0|0.0|0.0|0|0|511|0", db.Value("SELECT InvalidPixelRatio || '|' || VideoTypeCircle || "
                                                      "'|' || CenterCalibration || '|' || "
                                                      "CircleCenterX || '|' || CircleCenterY || '|' || Radius "
                                                      "|| '|' || SubType || '|' || OSDEndTime "
                                                      "|| '|' || SupportDisplayMode || '|' || Interval FROM "
                                                      "IPCLOCALALBUM"));
  EXPECT_EQ("6", db.Value("SELECT pk FROM pragma_table_info('IPCDEVICEGROUP') "
                          "WHERE name = 'User'"));
  EXPECT_EQ("0", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP WHERE User IS NOT ''"));
  EXPECT_EQ("<none>", db.Value("SELECT name FROM sqlite_master WHERE name IN "
                               "('IPCPRESET', 'IPCDEVICEORDER', "
                               "'IPCDEVICEGROUP_BACKUP')"));
}

TEST(devdb_Migrate, VersionZeroRunsEveryStep) {
  DevDb db;
  ASSERT_EQ(0, db.From("devdb_v0.db"));
  db.store.Close();
  expect_migrated(db);
  // 20 presets copied (their order and picture names kept).
  EXPECT_EQ("20", db.Value("SELECT COUNT(*) FROM IPCPRESETORDER"));
  EXPECT_EQ("19|p1.jpg||-1|0", db.Value("SELECT IDOrder || '|' || FileUrl || '|' || PresetName || '|' || "
                                        "DisplayMode || '|' || DisplayParamsSize FROM IPCPRESETORDER "
                                        "WHERE PresetID = 1"));
  // The old order table became group rows, groups and devices by IDOrder.
  EXPECT_EQ("G1,G2", db.Value("SELECT group_concat(GroupID, ',') FROM (SELECT GroupID FROM "
                              "IPCDEVICEGROUP "
                              "WHERE ParentGroupID = 'Root_Group_ID' ORDER BY IDOrder)"));
  EXPECT_EQ("D1:-2,D2:-2", db.Value("SELECT group_concat(DeviceID || ':' || ChannelID, ',') FROM "
                                    "(SELECT * FROM "
                                    "IPCDEVICEGROUP WHERE ParentGroupID = 'G1' ORDER BY IDOrder)"));
  // Widened once by the halves-of-32 step; the halves-of-64 step leaves the
  // wide form.
  EXPECT_EQ("4,512,512,512", db.Value("SELECT group_concat(length(ChannelsHidden), ',') FROM "
                                      "(SELECT ChannelsHidden FROM IPCDEVICE ORDER BY DeviceID)"));
  EXPECT_EQ(std::string(32, '1') + std::string(224, '0') + std::string(32, '2') + std::string(224, '0'),
            db.Value("SELECT ChannelsHidden FROM IPCDEVICE WHERE DeviceID = 4"));
}

TEST(devdb_Migrate, LaterVersionsRunTheirRemainingSteps) {
  struct Case {
    const char* fixture;
    const char* hidden_lengths;
  } cases[] = {
      {"devdb_v2.db", "4,512,512,512"},
      {"devdb_v6.db", "4,512,512,512"},  // already wide: the second widening leaves them
      {"devdb_v11.db", "4,512,512,512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    DevDb db;
    ASSERT_EQ(0, db.From(c.fixture));
    db.store.Close();
    expect_migrated(db);
    EXPECT_EQ(c.hidden_lengths, db.Value("SELECT group_concat(length(ChannelsHidden), ',') FROM "
                                         "(SELECT ChannelsHidden FROM IPCDEVICE ORDER BY DeviceID)"));
    EXPECT_EQ("1", db.Value("SELECT COUNT(*) FROM IPCPRESETORDER"));
  }
  // The group rows of the version-6 file survive the rebuild with the empty
  // User.
  DevDb db;
  ASSERT_EQ(0, db.From("devdb_v6.db"));
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP"));
  EXPECT_EQ("near door", db.Value("SELECT PresetName FROM IPCPRESETORDER"));
}

TEST(devdb_Migrate, FailingStepIsRolledBackAndRetried) {
  DevDb db;
  devdb_set_migration_fault("INSERT INTO IPCDEVICEGROUP SELECT");
  ASSERT_EQ(0, db.From("devdb_v11.db"));
  devdb_set_migration_fault(nullptr);
  EXPECT_EQ(12, db.store.GetSchemaVersion());  // step 11 done, step 12 not
  db.store.Close();
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP"));
  EXPECT_EQ("<none>", db.Value("SELECT name FROM pragma_table_info('IPCDEVICEGROUP') "
                               "WHERE name = 'User'"));
  EXPECT_EQ("<none>", db.Value("SELECT name FROM pragma_table_info('IPCMESSAGE') WHERE "
                               "name = 'VisitorCategory'"));
  // The next open retries and completes.
  ASSERT_EQ(0, db.Open());
  db.store.Close();
  expect_migrated(db);
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP"));
}

// A text whose every position is told apart from its neighbours and from '0'.
std::string hidden_text(size_t n) {
  std::string t;
  for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>('a' + i % 26));
  return t;
}

TEST(devdb_Migrate, ChannelsHiddenWideningTable) {
  // Both steps, every length class: shorter than a half, one half, between one
  // and two halves, two halves, longer, one short of and exactly the wide form.
  const size_t lengths[] = {0, 31, 32, 63, 64, 100, 128, 129, 200, 511, 512, 3000};
  for (int32_t h : {32, 64}) {
    for (size_t n : lengths) {
      const std::string text = hidden_text(n);
      std::string want = text;
      if (n >= static_cast<size_t>(h) && n != 512) {
        // The rule of the wide form, spelled out: T[0,h) at 0, T[h,2h) at 256.
        want.assign(512, '0');
        want.replace(0, h, text, 0, h);
        const size_t second = std::min(n - h, static_cast<size_t>(h));
        want.replace(256, second, text, h, second);
      }
      char out[513];
      DevDbMigration::WidenChannelsHidden(text.c_str(), h, out, sizeof out);
      EXPECT_EQ(want, out) << n << " characters, h=" << h;
    }
  }
  // The example of the rule: 64 characters with halves of 32.
  const std::string a32(32, 'a'), b32(32, 'b');
  char out[513];
  DevDbMigration::WidenChannelsHidden((a32 + b32).c_str(), 32, out, sizeof out);
  EXPECT_EQ(a32 + std::string(224, '0') + b32 + std::string(224, '0'), out);
  // The two steps of one run: the second leaves what the first widened.
  char twice[513];
  DevDbMigration::WidenChannelsHidden(out, 64, twice, sizeof twice);
  EXPECT_STREQ(out, twice);
}

}  // namespace

namespace {

// The owner's preset folder, as the context hands it over.
IPCSqlOwner PresetFolderOwner(const std::string& folder) {
  return IPCSqlOwner{[folder](char* out, size_t cap) {
    if (folder.size() + 1 > cap) return -1;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return 0;
  }};
}

bool file_exists(const std::string& p) { return std::filesystem::exists(p); }

void touch(const std::string& p) { std::ofstream(p) << "jpg"; }

TEST(devdb_Migrate, PresetPicturesRenamedOnlyInsideTheirFolder) {
  DevDb db;
  const std::string folder = db.dir.Sub("preset/");
  std::filesystem::create_directories(folder);
  const std::string outside = db.dir.Sub("elsewhere.jpg");
  touch(folder + "old1.jpg");
  touch(folder + "old0.jpg");
  touch(outside);
  ASSERT_EQ(0, devdbtest::sql_exec(db.path,
                                   "CREATE TABLE IPCPRESETORDER (DeviceID INTEGER, ChannelID INTEGER, PresetID "
                                   "INTEGER, IDOrder INTEGER, FileUrl Text, PRIMARY KEY (DeviceID, ChannelID, "
                                   "PresetID));"
                                   "INSERT INTO IPCPRESETORDER VALUES (9, -1, 1, 0, '" +
                                       folder + "old1.jpg');" + "INSERT INTO IPCPRESETORDER VALUES (9, -1, 0, 1, '" +
                                       folder + "old0.jpg');" + "INSERT INTO IPCPRESETORDER VALUES (9, -1, 2, 2, '" +
                                       outside + "');" + "INSERT INTO IPCPRESETORDER VALUES (9, -1, 3, 3, '" + folder +
                                       "../elsewhere.jpg');" + "PRAGMA user_version = 1;"));
  db.store.SetAppContext(PresetFolderOwner(folder));
  ASSERT_EQ(0, db.Open());
  EXPECT_TRUE(file_exists(folder + "9_-1_1.jpg"));
  EXPECT_FALSE(file_exists(folder + "old1.jpg"));
  EXPECT_TRUE(file_exists(folder + "old0.jpg"));  // preset id 0 is never renamed
  EXPECT_TRUE(file_exists(outside));              // outside the folder: left alone
  EXPECT_FALSE(file_exists(folder + "9_-1_2.jpg"));
  EXPECT_FALSE(file_exists(folder + "9_-1_3.jpg"));
  EXPECT_EQ(kDevDbVersion, db.store.GetSchemaVersion());
}

}  // namespace
