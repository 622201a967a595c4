/*
 * Exercises the store's row methods against a real database, one area per test: accounts, system
 * users, service URLs, friends, shares, messages and downloads. Each of those tests opens a DevDb
 * of its own, writes through db.store, and checks the outcome either by loading it back or by
 * reading the raw columns as text with db.Value. Where a state has to exist without the store's
 * help, sql_exec plants it directly. Steps inside a test build on the rows left by earlier ones,
 * so their order matters. The last test needs no database and checks folder creation in a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>
#include <string>

#include "devdb_test_support.h"
#include "stores/file_cache_context.h"
#include "util/bounded_copy.h"

namespace {

using devdbtest::DevDb;

// Password and Token are filled on purpose, so a test can tell a store that drops them from one
// that had nothing to write.
IPCUserAccount_s account(const char* name, int32_t local, int64_t last_login) {
  IPCUserAccount_s a{};
  str_copy_field(a.Account, name);
  str_copy_field(a.Password, "pw");
  str_copy_field(a.Token, "tok");
  a.Local = local;
  a.LastLoginTime = last_login;
  a.LoginOrder = 7;
  return a;
}

// Three rows build up here: o'brien@x (Local 0, time 100), vms-admin (Local 1, time 50) and second
// (Local 0, time 300). The quote in the first name goes through insert, update and delete, where
// an unescaped name would end the SQL literal early.
TEST(store_rows_misc_Accounts, AddUpdateReadAndDelete) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCUserAccount_s a = account("o'brien@x", 0, 100);
  ASSERT_EQ(0, db.store.AddAccount(&a));
  // Local and the login time differ from the first record, so an insert that replaced the row
  // would show up as 1|999.
  IPCUserAccount_s again = account("o'brien@x", 1, 999);
  ASSERT_EQ(0, db.store.AddAccount(&again));  // the first row stays
  // The text ends in two bare separators because Password and Token are stored empty, although
  // account() set "pw" and "tok". In SQL a NULL operand makes the whole || expression NULL, so the
  // match also shows that none of these columns is NULL.
  EXPECT_EQ("0|100|7||", db.Value("SELECT Local || '|' || LastLoginTime || '|' || LoginOrder || '|' || Password || "
                                  "'|' || Token FROM IPCUSERACCOUNT"));
  a.SavePassword = 1;
  a.LoginOrder = 3;
  a.State = 2;
  ASSERT_EQ(0, db.store.UpdateAccount(&a));  // the added columns make the update work
  EXPECT_EQ("1|3|2", db.Value("SELECT SavePassword || '|' || LoginOrder || '|' || State FROM IPCUSERACCOUNT"));

  IPCUserAccount_s local = account("vms-admin", 1, 50);
  IPCUserAccount_s cloud2 = account("second", 0, 300);
  HvArrayList<IPCUserAccount_s> add, remove, update;
  add.addCopy(local);
  add.addCopy(cloud2);
  // The three lists are rows to add, remove and update; a null list means no work of that kind.
  ASSERT_EQ(0, db.store.SyncAccounts(&add, nullptr, nullptr));
  // Puts text into the columns of each row, so the empty fields checked below must come from the
  // load and not from empty columns.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "UPDATE IPCUSERACCOUNT SET Password = 'leak', Token = 'leak'"));

  HvArrayList<IPCUserAccount_s> all;
  ASSERT_EQ(0, db.store.LoadAccounts(&all));
  ASSERT_EQ(3, all.count());
  EXPECT_STREQ("second", all.get(0)->Account);  // most recent first
  EXPECT_STREQ("", all.get(0)->Password);
  EXPECT_STREQ("", all.get(0)->Token);
  // By login time the order is 300, 100, 50, so index 1 is o'brien@x, the row whose SavePassword
  // the update set to 1.
  EXPECT_EQ(1, all.get(1)->SavePassword);
  HvArrayList<IPCUserAccount_s> last_cloud, last_local;
  // Both cloud rows qualify (300 and 100), yet one record comes back: the later login.
  ASSERT_EQ(0, db.store.LoadLastCloudAccount(&last_cloud));
  ASSERT_EQ(1, last_cloud.count());
  EXPECT_STREQ("second", last_cloud.get(0)->Account);
  ASSERT_EQ(0, db.store.LoadLastLocalAccount(&last_local));
  EXPECT_STREQ("vms-admin", last_local.get(0)->Account);

  str_copy_field(a.VmsName, "site");
  str_copy_field(a.VmsID, "v1");
  ASSERT_EQ(0, db.store.SetAccountVms(&a));
  EXPECT_EQ("site", db.Value("SELECT VmsName FROM IPCUSERACCOUNT WHERE Account = 'o''brien@x'"));
  // Removing vms-admin and then o'brien@x takes the table from three rows to one, "second".
  remove.addCopy(local);
  ASSERT_EQ(0, db.store.SyncAccounts(nullptr, &remove, nullptr));
  ASSERT_EQ(0, db.store.DeleteAccount("o'brien@x"));
  // Starts at -1 so that a call which returned 0 without writing the count would fail the check.
  int32_t count = -1;
  ASSERT_EQ(0, db.store.CountAccounts(&count));
  EXPECT_EQ(1, count);
  HvArrayList<IPCUserAccount_s> none;
  // The remaining row has Local 0, so there is no local account to find. That is a success with an
  // empty list, not an error.
  EXPECT_EQ(0, db.store.LoadLastLocalAccount(&none));
  EXPECT_EQ(0, none.count());
}

TEST(store_rows_misc_Accounts, SystemUsersKeepNamesOnly) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  ASSERT_EQ(0, db.store.AddSystemUser("root's"));
  // Plants a password in the column, and the record below starts with a stale one. The load has to
  // ignore the first and overwrite the second for the field to read empty.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "UPDATE SYSTEMUSERACCOUNT SET UserPassword = 'x'"));
  IPCSystemUser_s u{};
  str_copy_field(u.UserPassword, "stale");
  ASSERT_EQ(0, db.store.LoadSystemUser(&u));
  EXPECT_STREQ("root's", u.SystemUsername);
  EXPECT_STREQ("", u.UserPassword);
  // Clearing empties the planted 'x' but keeps the row; the row goes with DeleteSystemUser.
  ASSERT_EQ(0, db.store.ClearSystemUserPassword("root's"));
  EXPECT_EQ("", db.Value("SELECT UserPassword FROM SYSTEMUSERACCOUNT"));
  ASSERT_EQ(0, db.store.DeleteSystemUser("root's"));
  EXPECT_EQ("0", db.Value("SELECT COUNT(*) FROM SYSTEMUSERACCOUNT"));
}

TEST(store_rows_misc_ServiceUrls, WriteOnlyFilledAndSplitOnRead) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCServiceUrls_s urls{};
  EXPECT_EQ(-1, db.store.LoadServiceUrls(&urls));  // empty table
  str_copy_field(urls.stun, "stun.old");
  str_copy_field(urls.hls, "hls.old");
  ASSERT_EQ(0, db.store.WriteServiceUrls(&urls));
  // hls stays empty in this record. The second write must skip it, or it would wipe the "hls.old"
  // stored by the first.
  IPCServiceUrls_s next{};
  str_copy_field(next.stun, "stun.example");
  str_copy_field(next.relay, "relay.example");
  str_copy_field(next.deviceManager.url, "https://dm.example:8443/api");
  str_copy_field(next.wifi.url, "ssl://wifi.example:7000");
  ASSERT_EQ(0, db.store.WriteServiceUrls(&next));
  // The first write left stun and hls. The second updates stun in place and adds relay,
  // deviceManager and wifi: 2 + 3 = 5 rows.
  EXPECT_EQ("5", db.Value("SELECT COUNT(*) FROM ServiceURL"));
  EXPECT_EQ("hls.old", db.Value("SELECT URL FROM ServiceURL WHERE Service = 'hls'"));

  IPCServiceUrls_s read{};
  ASSERT_EQ(0, db.store.LoadServiceUrls(&read));
  EXPECT_STREQ("stun.example", read.stun);
  EXPECT_STREQ("hls.old", read.hls);
  EXPECT_STREQ("https://dm.example:8443/api", read.deviceManager.url);
  EXPECT_STREQ("https://dm.example", read.deviceManager.host);  // the split keeps a domain's scheme
  // The port is taken out of the text between host and path; "/api" remains in url alone.
  EXPECT_EQ(8443, read.deviceManager.port);
  EXPECT_STREQ("ssl://wifi.example:7000", read.wifi.url);
  // wifi is split in the secure form ("ssl://" prefix).
  EXPECT_STREQ("wifi.example", read.wifi.host);
  EXPECT_EQ(7000, read.wifi.port);
}

TEST(store_rows_misc_Friends, CountLoadBoundedAndDelete) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  // f1 exists under both owners, so a delete that matched the friend's ID without the owner would
  // also take the row of 'other'. The inserts name no columns, so their values must follow the
  // table's own column order.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path,
                                   "INSERT INTO IPCSHAREDID VALUES ('me', 'f1', 'Ann', 0, 0);"
                                   "INSERT INTO IPCSHAREDID VALUES ('me', 'f2', 'Bo''s', 0, 0);"
                                   "INSERT INTO IPCSHAREDID VALUES ('me', 'f3', 'Cy', 0, 0);"
                                   "INSERT INTO IPCSHAREDID VALUES ('other', 'f1', 'X', 0, 0)"));
  int32_t count = -1;
  ASSERT_EQ(0, db.store.CountFriends(&count, "me"));
  EXPECT_EQ(3, count);
  IPCFriendInfo entries[3] = {};
  // Marks the entry just past the capacity of 2 passed below; a load that ignored the limit would
  // write the third row over it.
  str_copy_field(entries[2].alias, "guard");
  int32_t n = -1;
  ASSERT_EQ(0, db.store.LoadFriends(entries, 2, &n, "me"));  // more rows than room
  EXPECT_EQ(2, n);
  EXPECT_STREQ("guard", entries[2].alias);
  // An owner without friends is a success: n must drop from 2 to 0 and the marker must survive.
  ASSERT_EQ(0, db.store.LoadFriends(entries, 3, &n, "nobody"));
  EXPECT_EQ(0, n);
  EXPECT_STREQ("guard", entries[2].alias);
  ASSERT_EQ(0, db.store.LoadFriends(entries, 3, &n, "me"));
  ASSERT_EQ(3, n);
  // Which two friends go depends on the load order, so the check counts rows, 3 - 2 = 1, instead
  // of naming one.
  ASSERT_EQ(0, db.store.DeleteFriends(entries, 2, "me"));
  EXPECT_EQ("1", db.Value("SELECT COUNT(*) FROM IPCSHAREDID WHERE OwnerHalvernID = 'me'"));
  EXPECT_EQ("1", db.Value("SELECT COUNT(*) FROM IPCSHAREDID WHERE OwnerHalvernID = 'other'"));
}

TEST(store_rows_misc_Sharers, PeriodTextsRoundTrip) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  HvArrayList<IPCShareInfo> shares;
  IPCShareInfo none = IPCShareInfo::Make();
  str_copy_field(none.share_id, "s0");
  IPCShareInfo two = IPCShareInfo::Make();
  str_copy_field(two.share_id, "s'2");
  str_copy_field(two.device_id, "CLOUD");
  str_copy_field(two.other_party, "owner");
  // Larger than 32 bits can hold (4294967295), so a column or conversion that narrowed the ID
  // would change it on the way back.
  two.DeviceID = 5000000000LL;
  two.channel = 3;
  two.permission = 19;
  two.period_count = 2;
  // Field order is weekdays, start hour, start minute, end hour, end minute; the weekdays come
  // first here but last in the stored text.
  two.periods[0] = IPCSharePeriod{127, 8, 30, 18, 0};
  two.periods[1] = IPCSharePeriod{31, 0, 0, 23, 59};
  shares.addCopy(none);
  shares.addCopy(two);
  ASSERT_EQ(0, db.store.WriteSharerInfo(&shares, "me@example.test"));
  EXPECT_EQ("", db.Value("SELECT Period FROM IPCSharerInfo WHERE ShareID = 's0'"));
  // Each period is eleven digits: two each for start hour, start minute, end hour and end minute,
  // then three for the weekdays. So 8:30 to 18:00 with 127 gives 08 30 18 00 127, and 0:00 to
  // 23:59 with 31 gives 00 00 23 59 031. A '#' joins them, with none at the end.
  EXPECT_EQ("08301800127#00002359031", db.Value("SELECT Period FROM IPCSharerInfo WHERE ShareID = 's''2'"));

  HvArrayList<IPCShareInfo> received;
  ASSERT_EQ(0, db.store.LoadSharerInfo(&received, "me@example.test"));
  ASSERT_EQ(2, received.count());
  // The load's row order is not assumed: the record is found by its ID, and with two records
  // asserted the other one must be s'2.
  const IPCShareInfo* r0 = strcmp(received.get(0)->share_id, "s0") == 0 ? received.get(0) : received.get(1);
  const IPCShareInfo* r2 = r0 == received.get(0) ? received.get(1) : received.get(0);
  EXPECT_EQ(0, r0->period_count);
  ASSERT_EQ(2, r2->period_count);
  const IPCSharePeriod& p = r2->periods[0];
  EXPECT_EQ(127, p.weekdays);
  EXPECT_EQ(8, p.start_hour);
  EXPECT_EQ(30, p.start_minute);
  EXPECT_EQ(18, p.end_hour);
  EXPECT_EQ(0, p.end_minute);
  EXPECT_EQ(59, r2->periods[1].end_minute);
  EXPECT_EQ(5000000000LL, r2->DeviceID);
  EXPECT_STREQ("owner", r2->other_party);
  EXPECT_EQ(1, r2->online);

  // More than four stored periods: the entry keeps four.
  ASSERT_EQ(
      0, devdbtest::sql_exec(db.path, "UPDATE IPCSharerInfo SET Period = '" +
                                          std::string("08301800127#08301800127#08301800127#08301800127#08301800127") +
                                          "' WHERE ShareID = 's0'"));
  HvArrayList<IPCShareInfo> clamped;
  ASSERT_EQ(0, db.store.LoadSharerInfo(&clamped, "me@example.test"));
  const IPCShareInfo* c0 = strcmp(clamped.get(0)->share_id, "s0") == 0 ? clamped.get(0) : clamped.get(1);
  EXPECT_EQ(kSharePeriodMax, c0->period_count);

  // An empty share ID returns 1, distinct from both 0 and -1, and deletes nothing.
  EXPECT_EQ(1, db.store.DeleteSharerInfo(""));
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCSharerInfo"));
}

// A write replaces the whole set of its account: shares absent from the new list disappear, while
// those of another account stay.
TEST(store_rows_misc_Sharers, EachAccountKeepsItsOwnSharesAndARemovedOneIsGone) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  auto list = [](std::initializer_list<const char*> ids) {
    auto* out = new HvArrayList<IPCShareInfo>();
    for (const char* id : ids) {
      IPCShareInfo e = IPCShareInfo::Make();
      str_copy_field(e.share_id, id);
      out->addCopy(e);
    }
    // The temporary unique_ptr lives until the end of the full expression, so list({...}).get()
    // stays valid for the duration of the call it is passed to.
    return std::unique_ptr<HvArrayList<IPCShareInfo>>(out);
  };
  // Sorts the IDs so the comparison does not depend on row order. It uses EXPECT because gtest's
  // ASSERT macros need a function returning void.
  auto loaded = [&db](const char* user) {
    HvArrayList<IPCShareInfo> got;
    EXPECT_EQ(0, db.store.LoadSharerInfo(&got, user));
    std::vector<std::string> ids;
    for (int32_t i = 0; i < got.count(); ++i) ids.emplace_back(got.get(i)->share_id);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  // A row an earlier version wrote for no account.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "INSERT INTO IPCSharerInfo (ShareID, User) VALUES ('old', '')"));
  ASSERT_EQ(0, db.store.WriteSharerInfo(list({"a1", "a2"}).get(), "a@example.test"));
  ASSERT_EQ(0, db.store.WriteSharerInfo(list({"b1"}).get(), "b@example.test"));
  EXPECT_EQ((std::vector<std::string>{"a1", "a2"}), loaded("a@example.test"));
  EXPECT_EQ((std::vector<std::string>{"b1"}), loaded("b@example.test"));
  // The row planted with an empty User is gone after the writes for real accounts.
  EXPECT_EQ("0", db.Value("SELECT COUNT(*) FROM IPCSharerInfo WHERE User = ''"));

  ASSERT_EQ(0, db.store.WriteSharerInfo(list({"a2"}).get(), "a@example.test"));
  EXPECT_EQ((std::vector<std::string>{"a2"}), loaded("a@example.test"));
  EXPECT_EQ((std::vector<std::string>{"b1"}), loaded("b@example.test"));

  // Without an account nothing is written or read.
  HvArrayList<IPCShareInfo> none;
  // The cast gives both elements the type const char*; with a bare nullptr the list's element type
  // could not be deduced.
  for (const char* user : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(-1, db.store.WriteSharerInfo(list({"x"}).get(), user));
    EXPECT_EQ(-1, db.store.LoadSharerInfo(&none, user));
  }
  EXPECT_EQ(0, none.count());
  // The two rows are a2 and b1, so the refused writes left no "x" behind.
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCSharerInfo"));
}

TEST(store_rows_misc_Messages, ReaderGroupsRowsAndImagePath) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  ASSERT_EQ(0, devdbtest::sql_exec(db.path,
                                   "INSERT INTO IPCMESSAGE (ID, DeviceID, ChannelNum, DevTime, Resources) VALUES "
                                   "(1, 'A', '0', 10, 'a#'), (2, 'A', '0', 11, 'b#'), (3, 'B', '1', 12, ''), "
                                   "(4, 'A', '0', 13, 'c#d#')"));
  IPCMessageCacheList list;
  // Grouping works on neighbouring rows, so ORDER BY decides the result. Rows 1 and 2 share device
  // A and channel 0 and form one group, row 3 opens another, and row 4 opens a third although it
  // is device A again.
  ASSERT_EQ(0, db.store.Query(&list, nullptr, "SELECT * FROM IPCMESSAGE ORDER BY ID", IPCSqlContext::MessageRowReader,
                              nullptr));
  ASSERT_EQ(3, list.count());
  EXPECT_EQ(2, list.get(0)->messages.count());
  EXPECT_STREQ("B", list.get(1)->DeviceID);
  // Each resource ends in '#', so 'c#d#' counts as two, not three.
  EXPECT_EQ(2, list.get(2)->messages.get(0)->GetResourceCount());
  ASSERT_EQ(0, db.store.SetMessageImagePath(3, "/pics/it's.jpg"));
  EXPECT_EQ("/pics/it's.jpg", db.Value("SELECT ImagePath FROM IPCMESSAGE WHERE ID = 3"));

  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "INSERT INTO IPCLOCALALBUM (Name) VALUES ('x''y'), ('z')"));
  EXPECT_EQ(0, db.store.LoadLocalAlbums());
  HvArrayList<IPCLocalAlbum_s> albums;
  IPCLocalAlbum_s al{};
  str_copy_field(al.Name, "x'y");
  albums.addCopy(al);
  ASSERT_EQ(0, db.store.DeleteLocalAlbums(&albums));
  // group_concat joins the names of the remaining rows, so "z" alone shows that the quoted name,
  // and nothing else, was deleted.
  EXPECT_EQ("z", db.Value("SELECT group_concat(Name) FROM IPCLOCALALBUM"));
}

TEST(store_rows_misc_Downloads, TasksAndPages) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCVideoDownloadTaskInfo v1, v2;
  v1.SetAccount("me").SetFileName("it's.mp4").SetSize(1.5f);
  v1.SetFormat(3).SetDeviceID(77).SetChannel(2);
  v2.SetAccount("me").SetFileName("two.mp4");
  ASSERT_EQ(0, db.store.AddVideoDownloadTask(&v1));
  ASSERT_EQ(0, db.store.AddVideoDownloadTask(&v2));
  // Adding a task writes its new ID back into the record, and the next task takes the following
  // number.
  EXPECT_EQ(v1.ID + 1, v2.ID);
  IPCEvidenceDownloadTaskInfo e;
  e.SetAccount("me").SetFileName("ev");
  e.SetEvidenceID(5000000000LL).SetVmsID("vms");
  ASSERT_EQ(0, db.store.AddEvidenceDownloadTask(&e));

  IPCVideoDownloadTaskInfo rv;
  ASSERT_EQ(0, db.store.LoadVideoDownloadTask(&rv, v1.ID));
  EXPECT_EQ(3, rv.Format);
  EXPECT_EQ("it's.mp4", rv.FileName);
  EXPECT_FLOAT_EQ(1.5f, rv.Size);
  IPCEvidenceDownloadTaskInfo re;
  ASSERT_EQ(0, db.store.LoadEvidenceDownloadTask(&re, e.ID));
  EXPECT_EQ(5000000000LL, re.EvidenceID);
  // Video and evidence tasks draw on one ID sequence, but an ID loads only as its own kind.
  EXPECT_EQ(-1, db.store.LoadEvidenceDownloadTask(&re, v1.ID));

  ASSERT_EQ(0, db.store.DeleteDownloadTask(v1.ID));
  EXPECT_EQ(-1, db.store.LoadVideoDownloadTask(&rv, v1.ID));
  ASSERT_EQ(0, db.store.LoadVideoDownloadTask(&rv, v2.ID));
  IPCDownloadTaskList tasks;
  ASSERT_EQ(0, db.store.LoadDownloadTasks(&tasks, "me"));
  // v1 is deleted, which leaves v2 and the evidence task.
  EXPECT_EQ(2u, tasks.size());
  IPCDownloadTaskList none;
  // Unlike the friends and account loads, an account without tasks gives -1.
  EXPECT_EQ(-1, db.store.LoadDownloadTasks(&none, "other"));

  // An orphan common row is never left: a failing second insert rolls both back.
  ASSERT_EQ(0, devdbtest::sql_exec(
                   db.path, "INSERT INTO IPCVIDEODOWNLOADTASKINFO (ID) VALUES (" + std::to_string(v2.ID + 2) + ")"));
  // The evidence task took v2.ID + 1, so this one is due v2.ID + 2, the ID just planted in the
  // video table. The common row can be inserted; the video row then hits the duplicate.
  IPCVideoDownloadTaskInfo clash;
  clash.SetAccount("me");
  EXPECT_EQ(-1, db.store.AddVideoDownloadTask(&clash));
  // The record must not keep the ID of a row that was rolled back.
  EXPECT_EQ(0, clash.ID);
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCDOWNLOADTASKINFO"));

  // The download time equals the number in the name, so the expected order of the pages can be
  // read from the names.
  for (int i = 1; i <= 15; ++i) {
    IPCDownloadedFileInfo f;
    f.SetAccount("me").SetFileName("f" + std::to_string(i)).SetDownloadTime(i);
    ASSERT_EQ(0, db.store.AddDownloadedFile(&f));
    EXPECT_GT(f.ID, 0);
  }
  struct Case {
    int newest_first;
    const char* first;
    const char* last;
  } cases[] = {{1, "f5", "f1"}, {0, "f11", "f15"}};
  // Pages count from 1 and hold 10 here. Newest first, page 1 is f15 to f6 and page 2 is f5 to f1;
  // oldest first, page 2 is f11 to f15.
  for (const Case& c : cases) {
    IPCDownloadedFileList page;
    ASSERT_EQ(0, db.store.LoadDownloadedFilesPage(&page, "me", 2, 10, c.newest_first));
    ASSERT_EQ(5u, page.size());
    EXPECT_EQ(c.first, page.front().FileName);
    EXPECT_EQ(c.last, page.back().FileName);
  }
  IPCDownloadedFileList past;
  // Page 3 would start at row 21 of 15; a page without rows returns -1 and leaves the list empty.
  EXPECT_EQ(-1, db.store.LoadDownloadedFilesPage(&past, "me", 3, 10, 1));
  EXPECT_TRUE(past.empty());
  int32_t count = -1;
  ASSERT_EQ(0, db.store.CountDownloadedFiles(&count, "me"));
  EXPECT_EQ(15, count);
  ASSERT_EQ(0, db.store.DeleteDownloadedFilesOfAccount("me"));
  ASSERT_EQ(0, db.store.CountDownloadedFiles(&count, "me"));
  EXPECT_EQ(0, count);
}

TEST(store_rows_misc_FileCache, SetupMakesTheFolder) {
  testsupport::TempDir dir("fcache");
  IPCFileCacheContext cache;
  int owner = 0;
  // Neither a nor a/b exists yet, so the setup has to create the parents too. The context pointer
  // is simply handed back by GetContext.
  ASSERT_EQ(0, cache.SetupForContext(dir.Sub("a/b/cache").c_str(), &owner));
  EXPECT_EQ(&owner, cache.GetContext());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Sub("a/b/cache")));
  // An ordinary file stands where a parent folder would be needed, so the directory cannot be
  // created and the setup reports -1.
  const std::string file = dir.Sub("plain");
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  IPCFileCacheContext bad;
  EXPECT_EQ(-1, bad.SetupForContext((file + "/sub").c_str(), nullptr));
}

}  // namespace
