// The share list, friend and bundle tasks against the loopback cloud: paging
// by the "seqId" cursor, the received list written and applied, friend pages
// of 64 sorted by display name, the friend synchronisation's row removal, and
// the two bundles' sub-tasks and combined results.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "share_rig.h"
#include "stores/sql_context.h"
#include "support/out_queues.h"

#include <sqlite3.h>

namespace cloudtasks_test {
namespace {

// Each test scripts the cloud's answers by method name, starts one task through the context, takes
// the result message by the task's id, and then compares the recorded requests with the lists or
// rows left behind. StartShares comes first, because devices and friends are added to a context
// that is already running. ListCount and FriendKeys hold the list's lock only while they copy, so
// the assertions run unlocked. Values that change after the start are atomics, since the answer
// callback reads them while serving requests. SharesAcrossRestarts swaps the context under the
// same rig to tell what is stored from what is only in memory.
class ShareLists : public ShareRig {
 protected:
  // The number is a snapshot, so read it after the task's result has arrived; a running task could
  // still change the list.
  int32_t ListCount(int32_t which) {
    Shares()->Lock();
    const int32_t n = Shares()->GetList(which)->count();
    Shares()->Unlock();
    return n;
  }
  // Keys are copied out while the lock is held and keep the list's own order, which the sorting
  // checks depend on.
  std::vector<std::string> FriendKeys() {
    std::vector<std::string> out;
    IPCFriendListContext* friends = Ctx().GetFriendListContext();
    friends->Lock();
    for (int32_t i = 0; i < friends->GetList()->count(); ++i) out.emplace_back(friends->GetList()->get(i)->Key());
    friends->Unlock();
    return out;
  }
};

// n shares of the prefix, their cursors "<prefix><i>".
std::string SharePage(const std::string& prefix, int n, const std::string& device) {
  // With n = 0 the text stays empty and the caller's brackets close an empty array. With prefix
  // "a" and n = 50 the last record is "a49", the cursor the next request has to carry.
  std::string list;
  for (int i = 0; i < n; ++i) {
    if (!list.empty()) list += ",";
    list += R"({"shareId":")" + prefix + std::to_string(i) + R"(","seqId":")" + prefix + std::to_string(i) +
            R"(","deviceId":")" + device + R"(","subDevice":"0","sharerUserName":"bob@x.com"})";
  }
  return list;
}

TEST_F(ShareLists, TheOwnedListPagesAccountSharesThenSocialSharesFromAFreshCursor) {
  StartShares([](const std::string& method, const QJsonObject& params) {
    const std::string cursor = params.value("seqId").toString().toStdString();
    // Any cursor but "-1" gets an empty page, so the paging comes to an end instead of reading the
    // same 50 records again.
    if (method == "getIntimateShareListForOwner") {
      // Exactly 50 first: one more page is asked for, and it is empty.
      return OkWith(R"("shareInfoList":[)" + (cursor == "-1" ? SharePage("a", 50, Cid("own")) : "") + "]");
    }
    if (method == "getShareInfoSocialListByPage")
      return OkWith(R"("shareInfoList":[)" + SharePage("s", 3, Cid("own")) + "]");
    // Methods a test does not script still get a success with an empty result, so a side request
    // cannot fail the task.
    return OkWith("");
  });
  AddCloudDevice(61, Cid("own"));
  int32_t id = 0;
  // A return of 0 only says that the task was started; its outcome comes later as a message under
  // this id.
  ASSERT_EQ(Ctx().GetShareListAsOwner(&id, 0), 0);
  const HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(478));
  const auto owner = Params("getIntimateShareListForOwner");
  ASSERT_EQ(owner.size(), 2u);
  EXPECT_EQ(owner[0].value("seqId").toString(), "-1");
  EXPECT_EQ(owner[1].value("seqId").toString(), "a49");
  const auto social = Params("getShareInfoSocialListByPage");
  // Three records are below the limit of 50, so the social list ends after one request. Its cursor
  // starts again at "-1" and does not go on from "a49".
  ASSERT_EQ(social.size(), 1u);
  EXPECT_EQ(social[0].value("seqId").toString(), "-1");
  EXPECT_EQ(social[0].value("limit").toInt(), 50);
  // 50 account shares and 3 social shares; the empty second page adds none.
  EXPECT_EQ(ListCount(kShareListOwned), 53);
  EXPECT_EQ(Shares()->IsOwnedListStale(), 0);
}

// The cloud's answer shrinks from one share to none between two queries on the same context, which
// shows that an empty reply counts as a new list and not as no news.
TEST_F(ShareLists, TheReceivedListIsStoredAppliedAndAnnouncedEvenWhenEmpty) {
  std::atomic<int> shares{1};
  StartShares([&shares](const std::string& method, const QJsonObject&) {
    if (method == "getIntimateShareListForSharer") {
      return OkWith(R"("shareInfoList":[)" + SharePage("r", shares.load(), Cid("theirs")) + "]");
    }
    return OkWith("");
  });
  int32_t id = 0;
  ASSERT_EQ(Ctx().QueryShareInfo(&id, 1, 0, 0), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  EXPECT_TRUE(TakeBroadcast(2));
  EXPECT_EQ(ListCount(kShareListReceived), 1);
  HvArrayList<IPCShareInfo> stored;
  // StartShares set this same account as the user name, and the rows are stored under it; loading
  // with another name would not find them.
  ASSERT_EQ(Ctx().GetDeviceDatabase()->LoadSharerInfo(&stored, kShareAccount), 0);
  ASSERT_EQ(stored.count(), 1);
  EXPECT_STREQ(stored.get(0)->share_id, "r0");

  shares = 0;
  ASSERT_EQ(Ctx().QueryShareInfo(&id, 0, 0, 0), 0);
  const HVMESSAGE m = AppResult(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(478));
  EXPECT_TRUE(TakeBroadcast(2));
  // A merge by share id would have left "r0" in place, so zero proves that the reply replaced the
  // whole list.
  EXPECT_EQ(ListCount(kShareListReceived), 0);
  // The recorded requests are not cleared in between, so two means one page for each query, the
  // empty one included.
  EXPECT_EQ(Params("getIntimateShareListForSharer").size(), 2u);
}

// A restart is a new context on the same data folder: the account logs in
// again and the login reloads the received shares the store kept.
class SharesAcrossRestarts : public ShareLists {
 protected:
  // Stops the current context, brings up a fresh one and returns how many received shares it has
  // after the login. The checks are EXPECT because ASSERT returns without a value and cannot be
  // used in a function that returns a number.
  int32_t ReceivedAfterRestart() {
    Ctx().StopApp(nullptr, 1);
    // The vector keeps each new context alive until the fixture is destroyed, so the raw pointer
    // taken below stays valid through a second restart.
    restarted_.push_back(std::make_unique<IPCAppContext>());
    ctx_ptr_ = restarted_.back().get();
    // The path has to be set before StartApp, so that the new context starts on the folder the old
    // one wrote to.
    EXPECT_EQ(Ctx().SetDataPath(data_.path().c_str()), 0);
    testsupport::KeepOutQueues(&Ctx());
    EXPECT_EQ(Ctx().StartApp(nullptr, 1, 0), 0);
    Login();
    EXPECT_EQ(Shares()->ResetShares(), 0);
    return ListCount(kShareListReceived);
  }
  // A failed ASSERT leaves only this function; the caller goes on, and its own later checks fail
  // as well.
  void Login() {
    int32_t id = 0;
    ASSERT_EQ(Ctx().RequestCloudLogin(&id, kShareAccount, "Secret-pass-42", 0, 0, 0, 0), 0);
    ASSERT_EQ(AppResult(id).code, 0);
  }
  std::vector<std::unique_ptr<IPCAppContext>> restarted_;
};

TEST_F(SharesAcrossRestarts, ARemovedShareIsGoneAfterARestart) {
  std::atomic<int> shares{1};
  StartShares([&shares](const std::string& method, const QJsonObject& params) {
    // The login is recognised by a parameter and not by its method name, and it needs a token in
    // its result. The logins after each restart are answered here too.
    if (params.contains("idmLoginType")) return std::string(R"({"errorCode":0,"result":{"token":"tok-41"}})");
    if (method == "getIntimateShareListForSharer") {
      return OkWith(R"("shareInfoList":[)" + SharePage("r", shares.load(), Cid("theirs")) + "]");
    }
    return OkWith("");
  });
  Login();
  int32_t id = 0;
  ASSERT_EQ(Ctx().QueryShareInfo(&id, 0, 0, 0), 0);
  ASSERT_EQ(AppResult(id).code, 0);
  // The share is kept across a restart while the owner keeps it.
  ASSERT_EQ(ReceivedAfterRestart(), 1);

  shares = 0;  // the owner removes it
  ASSERT_EQ(Ctx().QueryShareInfo(&id, 0, 0, 0), 0);
  ASSERT_EQ(AppResult(id).code, 0);
  EXPECT_EQ(ListCount(kShareListReceived), 0);
  // The count above is the list in memory. This one is read from the store by a new context and
  // would still be 1 if the removal had not reached the database.
  EXPECT_EQ(ReceivedAfterRestart(), 0);
}

TEST_F(ShareLists, FriendsArriveInPagesOfSixtyFourAndEndSortedByDisplayName) {
  StartShares([](const std::string& method, const QJsonObject& params) {
    if (method != "getFriendListByPage") return OkWith("");
    const int start = params.value("start").toInt();
    // For start = 128 this gives 150 - 128 = 22, a short page that ends the paging; the pages are
    // 64, 64 and 22 friends.
    const int n = std::min(64, 150 - start);
    std::string list;
    for (int i = 0; i < n; ++i) {
      const int k = start + i;
      if (!list.empty()) list += ",";
      // Display names descend with k; every tenth friend has no alias.
      const std::string alias = k % 10 == 0 ? "" : "f" + std::to_string(1000 - k);
      list += R"({"mobile":"","mail":"m)" + std::to_string(1000 - k) + R"(@x.com","alias":")" + alias + R"("})";
    }
    return OkWith(R"("friendList":[)" + list + "]");
  });
  int32_t id = 0;
  ASSERT_EQ(Ctx().GetFriendList(&id, 0), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const auto pages = Params("getFriendListByPage");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].value("start").toInt(), 0);
  EXPECT_EQ(pages[1].value("start").toInt(), 64);
  EXPECT_EQ(pages[2].value("start").toInt(), 128);
  const auto keys = FriendKeys();
  ASSERT_EQ(keys.size(), 150u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // k = 149 has the lowest number, 1000 - 149 = 851, and has an alias because 149 is no multiple
  // of ten.
  EXPECT_EQ(keys.front(), "f851");
  // The order is by text: all "f" aliases come before the "m" names, and among those "m990" (k =
  // 10) sorts after "m1000" (k = 0) because '9' is greater than '1'.
  EXPECT_EQ(keys.back(), "m990@x.com");  // no alias: ordered by the user name
}

TEST_F(ShareLists, TheFriendSyncRemovesTheRowsTheCloudTookOrNoLongerKnows) {
  StartShares([](const std::string& method, const QJsonObject& params) {
    if (method != "synchronizeFriendList") return OkWith("");
    std::string list;
    for (const auto& v : params.value("friendList").toArray()) {
      const std::string user = v.toObject().value("cloudUserName").toString().toStdString();
      // The three users cover the three outcomes: rows answered with 0 or -82601 are removed, and
      // the row answered with -5 stays.
      const int code = user == "13800000000" ? 0 : user == "gone@x.com" ? -82601 : -5;
      if (!list.empty()) list += ",";
      list += R"({"errorCode":)" + std::to_string(code) + R"(,"cloudUserName":")" + user + R"("})";
    }
    return OkWith(R"("syncResults":[)" + list + "]");
  });
  // Replaces the account set by StartShares, so that it matches the owner of the first three rows
  // inserted below.
  Ctx().GetComm(kCommCloud)->SetUserName("me@x.com");
  sqlite3* db = nullptr;
  // The rows are written through a second connection to the same file. Nothing here creates the
  // table, so this has to follow StartShares, and the connection is closed before the task runs.
  ASSERT_EQ(sqlite3_open(data_.Sub("dev.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO IPCSHAREDID (OwnerHalvernID, SharerHalvernID, NickName) VALUES "
                         "('me@x.com','13800000000','Phone'),('me@x.com','gone@x.com','Gone'),"
                         "('me@x.com','kept@x.com','Kept'),('other@x.com','gone@x.com','Theirs')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  int32_t id = 0;
  ASSERT_EQ(Ctx().SyncFriendList(&id, 0), 0);
  EXPECT_EQ(AppResult(id).code, 0);
  const auto sent = Params("synchronizeFriendList");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("friendList").toArray().size(), 3);
  IPCFriendInfo rows[8] = {};
  int32_t count = 0;
  ASSERT_EQ(Ctx().GetDeviceDatabase()->LoadFriends(rows, 8, &count, "me@x.com"), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(rows[0].account, "kept@x.com");
  ASSERT_EQ(Ctx().GetDeviceDatabase()->LoadFriends(rows, 8, &count, "other@x.com"), 0);
  EXPECT_EQ(count, 1);  // another account's rows stay
}

// The bundles: sub-tasks on internal-appout, one result under the bundle's id.
TEST_F(ShareLists, TheShareAndFriendBundleAnswersAtOnceUnlessForcedAndRunsOnce) {
  std::atomic<int> friend_pages{0};
  StartShares([&friend_pages](const std::string& method, const QJsonObject&) {
    if (method == "getFriendListByPage") {
      ++friend_pages;
      return OkWith(R"("friendList":[{"mobile":"","mail":"zed@x.com","alias":""}])");
    }
    if (method == "getIntimateShareListForOwner")
      return OkWith(R"("shareInfoList":[)" + SharePage("a", 1, Cid("own")) + "]");
    if (method == "getShareInfoSocialListByPage") return OkWith(R"("shareInfoList":[])");
    return OkWith("");
  });
  AddCloudDevice(61, Cid("own"));
  int32_t quiet = 0;
  // With 0 as the last argument the bundle reports success without asking the cloud; the forced
  // calls below pass 1.
  ASSERT_EQ(Ctx().GetShareListAndFriendList(&quiet, 0), 0);
  HVMESSAGE m = AppResult(quiet);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(AppText(m), Text(537));
  EXPECT_EQ(friend_pages.load(), 0);  // nothing sent

  int32_t first = 0;
  int32_t second = 0;
  ASSERT_EQ(Ctx().GetShareListAndFriendList(&first, 1), 0);
  // This call comes before the first result is taken, so it has to join the bundle under way and
  // return its id instead of starting another.
  ASSERT_EQ(Ctx().GetShareListAndFriendList(&second, 1), 0);
  EXPECT_NE(first, quiet);
  EXPECT_EQ(second, first);
  m = AppResult(first);
  EXPECT_EQ(m.code, 0);
  HVMESSAGE again{};
  EXPECT_NE(msgq_fetch_by_id(static_cast<uint32_t>(first), &again, 1, Ctx().GetAppOutQueue(0)), 0);  // exactly one
  // One friend is a short page, so one run makes one request; a second bundle would have made it
  // 2.
  EXPECT_EQ(friend_pages.load(), 1);
  // The sharer of the owned share joined the friends read from the cloud.
  EXPECT_EQ(FriendKeys(), std::vector<std::string>({"bob@x.com", "zed@x.com"}));
  // Once ended, a forced call starts a new bundle.
  int32_t third = 0;
  ASSERT_EQ(Ctx().GetShareListAndFriendList(&third, 1), 0);
  EXPECT_NE(third, first);
  EXPECT_EQ(AppResult(third).code, 0);
}

TEST_F(ShareLists, DeletingAFriendWhoseSharesFailToCancelReportsTheCancelsFailure) {
  StartShares([](const std::string& method, const QJsonObject&) {
    // Only the cancel fails; deleteFriend falls through to the success below, so the reported
    // error can come from the cancel alone.
    if (method == "deleteIntimateShareListForOwner") return std::string(R"({"errorCode":-20001,"result":{}})");
    return OkWith("");
  });
  AddCloudDevice(71, Cid("del"));
  IPCFriendListContext* friends = Ctx().GetFriendListContext();
  friends->Lock();
  friends->AddFriend("bob@x.com", "Bob");
  friends->Unlock();
  CloudShareInfo_s owned;
  str_copy_field(owned.shareId, "given-1");
  str_copy_field(owned.deviceId, Cid("del").c_str());
  str_copy_field(owned.subDevice, "0");
  // The sharer's name ties this share to the friend being deleted, which gives the task one share
  // to cancel.
  str_copy_field(owned.sharerUserName, "bob@x.com");
  ASSERT_EQ(Shares()->SetShareList(&owned, 1, kShareListOwned), 0);
  int32_t id = 0;
  ASSERT_EQ(Ctx().DeleteFriendAndShareInfos(&id, "bob@x.com"), 0);
  const HVMESSAGE m = AppResult(id);
  // -10 says that the cloud answered with an error, and extra carries the cloud's own code.
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(static_cast<int32_t>(m.extra), -20001);
  // 537 is the text of a bundle that succeeded, so a failed one must not carry it.
  EXPECT_NE(AppText(m), Text(537));
  EXPECT_EQ(Params("deleteFriend").size(), 1u);
  const auto cancel = Params("deleteIntimateShareListForOwner");
  ASSERT_EQ(cancel.size(), 1u);
  EXPECT_EQ(cancel[0].value("shareList").toArray().size(), 1);
  EXPECT_TRUE(FriendKeys().empty());         // the friend is gone all the same
  EXPECT_EQ(ListCount(kShareListOwned), 1);  // the share the cloud kept stays
}

}  // namespace
}  // namespace cloudtasks_test
