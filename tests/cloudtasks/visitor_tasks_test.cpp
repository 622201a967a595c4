// The visitor, face-album and visit-history members against the real context
// and the business cloud scripted on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cloud_service_rig.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace visitor_tasks_test {

// Short enough to pass the length checks, so in the refusal test it is the other argument that
// causes the -1.
constexpr char kDev[] = "HV0A1B2C3D4E5F6071829304";

// count visitors named <prefix><i>, as a "visitorList" member.
std::string Visitors(const std::string& prefix, int count, int watched = 0) {
  // Gives a bare member without outer braces, so a caller can put the cursor in front of it.
  // Visitors("a", 20) yields a0 to a19.
  std::string out = R"("visitorList":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"visitorId":")" + prefix + std::to_string(i) + R"(","comment":"c","faceUrl":"https://f/)" +
           std::to_string(i) + R"(","secretKeyId":"k","isWatched":)" + (watched ? "true" : "false") + "}";
  }
  return out + "]";
}

// count history entries from ts on, as a "historyList" member.
std::string Entries(int64_t ts, int count) {
  // Both timestamps of an entry are equal and rise by one: Entries(3000, 5) runs from 3000 to
  // 3004. The file size is sent as text, the durations as numbers.
  std::string out = R"("historyList":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"videoTimestamp":)" + std::to_string(ts + i) + R"(,"timestamp":)" + std::to_string(ts + i) +
           R"(,"fileSize":"100","duration":5,"maxDuration":10,"baseUrl":"https://b","snapshotUrl":"https://s",)"
           R"("secretKeyId":"k"})";
  }
  return out + "]";
}

// Copies the ids out so the caller can release the store lock before checking them; the lock must
// be held during the call, as the list belongs to the store.
std::vector<std::string> VisitorIds(HvArrayList<HvWVisitor_s>* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list->count(); ++i) out.emplace_back(list->get(i)->visitorId);
  return out;
}

using cloud_visitors = CloudServiceRig;

// "0" has two meanings in this protocol: sent, it asks for the first page; received, it says that
// no page follows. The script picks its page by the cursor it gets, so a task that failed to pass
// it on would receive the first page again.
TEST_F(cloud_visitors, VisitorPagesFollowTheSequenceCursorAndReplaceTheList) {
  StartCloud([](const std::string& method, const QJsonObject& body) {
    // A request for another method gets an error, so the task cannot succeed through the wrong
    // call.
    if (method != "getVisitorListByPage") return ClosingReply(R"({"error_code":-1})");
    const std::string seq = body["sequenceId"].toString().toStdString();
    if (seq == "0") return CsOk(R"("nextSequenceId":"s-20",)" + Visitors("a", 20));
    if (seq == "s-20") return CsOk(R"("nextSequenceId":"s-40",)" + Visitors("b", 20));
    return CsOk(R"("nextSequenceId":"0",)" + Visitors("c", 5));
  });
  // Put into the store beforehand so that replacing and appending give different results.
  HvWVisitor_s stale;
  str_copy_field(stale.visitorId, "stale");
  store_->SetVisitorList(&stale, 1, 1);
  int32_t id = 0;
  // The channel is -3 and the watched value 2, which covers the clamp to 0 and the absent filter
  // in the same run.
  ASSERT_EQ(ctx_.CloudGetVisitorList(&id, kDev, -3, 2, 1, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const auto sent = Sent("getVisitorListByPage");
  // An ASSERT, since the loop below indexes a table of three cursors.
  ASSERT_EQ(sent.size(), 3u);
  const char* cursors[] = {"0", "s-20", "s-40"};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i]["sequenceId"].toString().toStdString(), cursors[i]);
    EXPECT_EQ(sent[i]["limit"].toInt(), 20);
    EXPECT_EQ(sent[i]["channelId"].toInt(), 0);  // a negative channel goes out as 0
    EXPECT_FALSE(sent[i].contains("filterAnd"));
  }
  store_->Lock();
  const std::vector<std::string> ids = VisitorIds(store_->GetVisitorList());
  store_->Unlock();
  // 20 + 20 + 5 visitors; had the old entry survived, there would be 46.
  ASSERT_EQ(ids.size(), 45u);
  EXPECT_EQ(ids.front(), "a0");
  EXPECT_EQ(ids.back(), "c4");
}

TEST_F(cloud_visitors, TheWatchedFilterGoesOutOnlyFor0And1) {
  // The reply ends the paging at once, so each case sends one request and the last one recorded
  // belongs to the current case.
  StartCloud([](const std::string&, const QJsonObject&) { return CsOk(R"("nextSequenceId":"0","visitorList":[])"); });
  struct Case {
    int32_t watched;
    const char* filter;  // "" none
    const char* path;
  } cases[] = {
      {1, "true", "/hcss/visitor/v1/getVisitorListByPage"},
      {0, "false", "/hcss/visitor/v1/getVisitorListByPage"},
      {2, "", "/hcss/visitor/v1/getVisitorListByPage"},
      {-1, "", "/hcss/visitor/v1/getVisitorListByPage"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.watched);
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudGetVisitorList(&id, kDev, 0, c.watched, 1, 0), 0);
    EXPECT_EQ(Result(id).code, 0);
    const QJsonObject body = Sent("getVisitorListByPage").back();
    // No filter means that the member is missing altogether, not that it is sent empty.
    if (c.filter[0] == '\0') {
      EXPECT_FALSE(body.contains("filterAnd"));
    } else {
      // The flag travels inside an array, which must hold exactly one value.
      const QJsonArray flags = body["filterAnd"].toObject()["isWatched"].toArray();
      ASSERT_EQ(flags.size(), 1);
      EXPECT_EQ(flags[0].toBool(), std::string(c.filter) == "true");
    }
  }
}

TEST_F(cloud_visitors, AnAlbumAddWithTwoRefusalsReportsTheSecondCode) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method != "addVisitorListIntoComparison") return ClosingReply(R"({"error_code":-1})");
    // The reply as a whole succeeds; the refusals are found in the results of the single visitors.
    // v1 is accepted, v2 and v3 are refused with different codes, so the reported one shows which
    // refusal wins.
    return CsOk(
        R"("maxAddedNum":30,"addResultList":[{"visitorId":"v1","errorCode":0},{"visitorId":"v2","errorCode":-20811},)"
        R"({"visitorId":"v3","errorCode":-20812}])");
  });
  const char* ids[] = {"v1", "v2", "v3"};
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudAddVisitorsToType(&id, ids, 3, 1, kDev, 0, 0), 0);
  const HVMESSAGE m = Result(id);
  // One refused visitor is enough to fail the task with -10, even though another was added. The
  // cloud's own code goes into extra, and the later refusal overwrites the earlier.
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(m.extra, -20812);
  const auto sent = Sent("addVisitorListIntoComparison");
  ASSERT_EQ(sent.size(), 1u);
  // Going through a variant accepts the type whether it was sent as a number or as text.
  EXPECT_EQ(sent[0]["comparisonType"].toVariant().toInt(), 1);
  EXPECT_EQ(sent[0]["visitorIdList"].toArray().size(), 3);
}

TEST_F(cloud_visitors, AlbumAddAndRemoveReportTheirCounts) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method == "addVisitorListIntoComparison") {
      return CsOk(R"("maxAddedNum":30,"addResultList":[{"visitorId":"v1","errorCode":0}])");
    }
    // More failed ids than were sent: only as many as were sent count.
    return CsOk(R"("failedVisitorIdList":["v1","v2","x","y"])");
  });
  const char* ids[] = {"v1", "v2"};
  int32_t id = 0;
  // The count 1 limits the call to v1 although the array holds two ids.
  ASSERT_EQ(ctx_.CloudAddVisitorsToType(&id, ids, 1, 0, kDev, 0, 1), 0);
  HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  // On success extra carries the cloud's maxAddedNum, whereas after a refusal the same field holds
  // an error code.
  EXPECT_EQ(m.extra, 30);
  ASSERT_EQ(ctx_.CloudDeleteVisitorsFromType(&id, ids, 2, 0, kDev, 0, 1), 0);
  m = Result(id);
  EXPECT_EQ(m.code, 0);
  // The reply names four failed ids for two sent, so the count is capped at 2. Failed removals
  // leave the code at 0, unlike refused adds.
  EXPECT_EQ(m.extra, 2);
}

TEST_F(cloud_visitors, TheFirstRefusedWatchEndsTheTaskWithTheEarlierIdsMarked) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method != "addWatchedVisitorList") return ClosingReply(R"({"error_code":-1})");
    // The results come in a different order from the request. The task works through its own ids,
    // w1, w2, w3, and looks each up here: w1 is marked, w2 stops it, and w3 stays unmarked despite
    // its code 0. Following the reply's order would have marked w3 first.
    return CsOk(R"("addResultList":[{"visitorId":"w3","errorCode":0},{"visitorId":"w1","errorCode":0},)"
                R"({"visitorId":"w2","errorCode":-20820}])");
  });
  HvWVisitor_s known[3];
  // The temporary string lives until the end of the statement, so its pointer is valid for the
  // copy.
  for (int i = 0; i < 3; ++i) str_copy_field(known[i].visitorId, ("w" + std::to_string(i + 1)).c_str());
  // The visitors have to be in the store already, because the marks are read back from its
  // entries.
  store_->SetVisitorList(known, 3, 1);
  const char* ids[] = {"w1", "w2", "w3"};
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudAddWatchedVisitors(&id, kDev, 0, ids, 3, 1), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(m.extra, -20820);
  HvWVisitor_s v;
  // The lookups are made under the store lock; FindVisitor fills the local v, which the next
  // lookup overwrites, so every flag is checked before moving on.
  store_->Lock();
  ASSERT_EQ(store_->FindVisitor("w1", &v), 0);
  EXPECT_EQ(v.isWatched, 1);
  ASSERT_EQ(store_->FindVisitor("w2", &v), 0);
  EXPECT_EQ(v.isWatched, 0);
  ASSERT_EQ(store_->FindVisitor("w3", &v), 0);
  EXPECT_EQ(v.isWatched, 0);  // after the refusal: never reached
  store_->Unlock();
}

TEST_F(cloud_visitors, ComparisonListsAreEmptiedThenAppendedPageByPage) {
  StartCloud([](const std::string& method, const QJsonObject& body) {
    if (method != "getVisitorListOfComparisonByPage") return ClosingReply(R"({"error_code":-1})");
    // The first page is a full one of 50, the page size for these lists, where the general visitor
    // list uses 20.
    if (body["sequenceId"].toString() == "0") return CsOk(R"("nextSequenceId":"p2",)" + Visitors("t", 50));
    return CsOk(R"("nextSequenceId":"0",)" + Visitors("u", 3));
  });
  HvWVisitor_s stale;
  str_copy_field(stale.visitorId, "stale");
  // Seeds the list of type 1, the type requested below, to show that it is emptied before the
  // first page is appended.
  store_->SetVisitorListForType(1, &stale, 1, 1);
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudGetVisitorListForType(&id, 1, kDev, 0, 0, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const auto sent = Sent("getVisitorListOfComparisonByPage");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["sequenceId"].toString(), "p2");
  EXPECT_EQ(sent[1]["limit"].toInt(), 50);
  store_->Lock();
  // 50 + 3; a surviving old entry would make it 54.
  EXPECT_EQ(store_->GetVisitorListForType(1)->count(), 53);
  store_->Unlock();
}

TEST_F(cloud_visitors, VisitAlarmSettingsAreStoredOnlyAfterSuccess) {
  // Captured by reference so the test can turn the cloud's answer to a refusal between two
  // requests. It is tested before the method, so it then applies to all of them.
  int refuse = 0;
  StartCloud([&refuse](const std::string& method, const QJsonObject&) {
    if (refuse) return ClosingReply(R"({"error_code":-20001,"result":{}})");
    if (method == "getAlarmConfig") return CsOk(R"("isEnabled":true,"activeComparisonType":1)");
    return CsOk("");
  });
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudFetchVisitAlarmConfig(&id, kDev, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(store_->GetVisitAlarmConfig()->enabled, 1);
  EXPECT_EQ(store_->GetVisitAlarmConfig()->comparisonType, 1);
  ASSERT_EQ(ctx_.CloudSetVisitAlarmComparisonType(&id, 0, kDev, 0, 1), 0);
  EXPECT_EQ(Result(id).code, 0);
  // The fetch had stored 1, so 0 can only have come from the accepted change.
  EXPECT_EQ(store_->GetVisitAlarmConfig()->comparisonType, 0);
  refuse = 1;
  ASSERT_EQ(ctx_.CloudSetVisitAlarmEnabled(&id, 0, kDev, 0), 0);
  EXPECT_EQ(Result(id).code, -10);
  // The refused call asked for 0. The 1 from the fetch must remain, since the store would
  // otherwise disagree with the cloud.
  EXPECT_EQ(store_->GetVisitAlarmConfig()->enabled, 1);
}

TEST_F(cloud_visitors, OverLongTextsAreRefusedWithoutATask) {
  // The cloud would accept anything, so each -1 comes from the call's own checks, and the zero
  // request count confirms that nothing went out.
  StartCloud([](const std::string&, const QJsonObject&) { return CsOk(""); });
  // These three lengths are over the limits for an id, a comment and a date. The other arguments
  // of each call are acceptable, so one cause is tested at a time.
  const std::string id65(65, 'v');
  const std::string comment288(288, 'c');
  const std::string date16(16, '2');
  const char* too_long[] = {id65.c_str()};
  int32_t id = 0;
  EXPECT_EQ(ctx_.CloudGetVisitorList(&id, id65.c_str(), 0, 2, 1, 0), -1);
  EXPECT_EQ(ctx_.CloudGetVisitorInfo(&id, kDev, 0, id65.c_str(), 1), -1);
  EXPECT_EQ(ctx_.CloudModifyVisitorComment(&id, kDev, 0, "v", comment288.c_str(), 1), -1);
  EXPECT_EQ(ctx_.CloudAddWatchedVisitors(&id, kDev, 0, too_long, 1, 1), -1);
  // A null list with a count of 1 is refused just like a text that is too long.
  EXPECT_EQ(ctx_.CloudAddVisitorsToType(&id, nullptr, 1, 0, kDev, 0, 1), -1);
  EXPECT_EQ(ctx_.CloudGetHistoryCalendar(&id, date16.c_str(), "20260101", kDev, 0, 1), -1);
  // An empty visitor id is refused too: this query needs a particular visitor.
  EXPECT_EQ(ctx_.CloudGetVisitHistoryCountForSingler(&id, "", kDev, 0), -1);
  // Types 0 and 1 are used elsewhere in these tests; 2 is outside the range.
  EXPECT_EQ(ctx_.CloudGetVisitorListForType(&id, 2, kDev, 0, 1, 0), -1);
  EXPECT_EQ(SentCount(), 0u);
}

// ---------------------------------------------------------------- history

TEST_F(cloud_visitors, HistoryPagesFollowTheTimeCursor) {
  StartCloud([](const std::string& method, const QJsonObject& body) {
    if (method != "getHistoryByPage") return ClosingReply(R"({"error_code":-1})");
    const int64_t start = static_cast<int64_t>(body["startTimestamp"].toDouble());
    // Here the cursor is a time: nextTimestamp becomes the next request's startTimestamp, and 0
    // ends the paging.
    if (start == 1000) return CsOk(R"("nextTimestamp":2000,)" + Entries(1000, 20));
    if (start == 2000) return CsOk(R"("nextTimestamp":3000,)" + Entries(2000, 20));
    return CsOk(R"("nextTimestamp":0,)" + Entries(3000, 5));
  });
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudGetVisitHistoryByPage(&id, kDev, 0, 1000, 9000, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  const auto sent = Sent("getHistoryByPage");
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& b : sent) {
    EXPECT_EQ(b["limit"].toInt(), 20);
    // The end of the range stays the same on every page while the start moves forward.
    EXPECT_EQ(b["endTimestamp"].toDouble(), 9000);
  }
  store_->Lock();
  HvArrayList<HvWCloudStorageEvent_s>* list = store_->GetVisitHistoryList();
  ASSERT_EQ(list->count(), 45);
  // Index 44 is the last of 20 + 20 + 5 entries, the fifth on the page starting at 3000, hence
  // 3004. This also shows that the pages were appended in order.
  EXPECT_EQ(list->get(44)->timestamp, 3004);
  store_->Unlock();
}

TEST_F(cloud_visitors, HistoryVisitorsStopOnceTenAreCollected) {
  StartCloud([](const std::string& method, const QJsonObject& body) {
    if (method != "getVisitorListFromHistoryByPage") return ClosingReply(R"({"error_code":-1})");
    const std::string seq = body["sequenceId"].toString().toStdString();
    // The next cursor grows from "0" to "n0" to "nn0" and never becomes the end mark, so the
    // paging can stop only because enough visitors were collected.
    return CsOk(R"("nextSequenceId":"n)" + seq + R"(",)" + Visitors("h" + seq + "-", 6));
  });
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudGetVisitorsFromHistoryByPage(&id, kDev, 0, 1), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(Sent("getVisitorListFromHistoryByPage").size(), 2u);  // 6, then 12: enough
  store_->Lock();
  // The second page is kept whole: the limit of ten decides whether to ask again and does not trim
  // the list.
  EXPECT_EQ(store_->GetHistoryVisitorList()->count(), 12);
  store_->Unlock();
}

TEST_F(cloud_visitors, ASingleVisitorsCalendarReplacesTheDates) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method == "getHistoryCalendar") return CsOk(R"("dateList":["20260101","20260102","20260103"])");
    return CsOk(R"("dateList":["20260207"])");
  });
  int32_t id = 0;
  // Fills the list with three dates first, so the single date fetched afterwards can show a
  // replacement.
  ASSERT_EQ(ctx_.CloudGetHistoryCalendar(&id, "20260101", "20260131", kDev, 0, 1), 0);
  EXPECT_EQ(Result(id).code, 0);
  store_->Lock();
  EXPECT_EQ(store_->GetVisitHistoryDateList()->count(), 3);
  store_->Unlock();
  ASSERT_EQ(ctx_.CloudGetVisitDatesForSingler(&id, "v9", "20260201", "20260228", kDev, 0, 1), 0);
  EXPECT_EQ(Result(id).code, 0);
  store_->Lock();
  // Both calendars share one date list: one date means it was replaced, four would mean it was
  // appended to.
  ASSERT_EQ(store_->GetVisitHistoryDateList()->count(), 1);
  EXPECT_STREQ(store_->GetVisitHistoryDateList()->get(0)->date, "20260207");
  store_->Unlock();
  EXPECT_EQ(Sent("getSingleVisitorHistoryCalendar").at(0)["visitorId"].toString(), "v9");
}

TEST_F(cloud_visitors, DeletingEntriesReportsTheRefusedCount) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method != "deleteHistoryList") return ClosingReply(R"({"error_code":-1})");
    return CsOk(R"("failedTimestampList":[11,12,13])");
  });
  const int64_t stamps[] = {10, 11, 12, 13, 14};
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudDeleteHistory(&id, stamps, 5, kDev, 0), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  // Three of the five timestamps were refused. The task still ends with code 0, so a caller has to
  // read extra to notice.
  EXPECT_EQ(m.extra, 3);
  EXPECT_EQ(Sent("deleteHistoryList").at(0)["timestampList"].toArray().size(), 5);
}

TEST_F(cloud_visitors, CountsAreTheResultValue) {
  StartCloud([](const std::string& method, const QJsonObject&) {
    if (method == "getHistoryCountOfDate") return CsOk(R"("count":7)");
    if (method == "getVisitorCountOfDate") return CsOk(R"("count":4)");
    if (method == "getSingleVisitorHistoryCount") return CsOk(R"("count":9)");
    // Serves the fourth case: a successful reply lacking the count gives 0 and not an error.
    return CsOk(R"("nothing":1)");  // a reply without its count
  });
  struct Case {
    const char* what;
    // Wraps calls with different parameters behind one signature, so a single loop can post them
    // all. The lambdas capture by reference and are run before the test body ends.
    std::function<int(int32_t*)> post;
    int64_t count;
  } cases[] = {
      {"of a date", [&](int32_t* id) { return ctx_.CloudGetHistoryCountForDate(id, "20260101", kDev, 0); }, 7},
      {"visitors", [&](int32_t* id) { return ctx_.CloudGetVisitorCountOfDate(id, "20260101", kDev, 0, 0); }, 4},
      {"one visitor", [&](int32_t* id) { return ctx_.CloudGetVisitHistoryCountForSingler(id, "v1", kDev, 0); }, 9},
      {"unread",
       [&](int32_t* id) { return ctx_.CloudGetVisitHistoryCountForSinglerAtDate(id, "v1", "20260101", kDev, 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t id = 0;
    ASSERT_EQ(c.post(&id), 0);
    const HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0);
    // The count is delivered in the message's extra field, so no list in the store has to be read
    // for it.
    EXPECT_EQ(m.extra, c.count);
  }
}

}  // namespace visitor_tasks_test
}  // namespace cloudtasks_test
