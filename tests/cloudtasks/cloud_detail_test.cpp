/*
 * Fills the visitor, ring-log, voice, delivery, order and invoice lists of a CSClientAA through
 * its Set and Add calls, then checks what the copy, find and direct list calls give back. The
 * fixture builds a new store for each test, so no list carries over between tests. It also plugs
 * in a product query that stands between the store and a server: adding an order can call it to
 * learn a product's type. Where a test looks into the store's own list objects it mostly holds the
 * store's lock; the copy calls work on a list the test owns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "cloudtasks/csclientaa.h"

namespace cloudtasks_test {
namespace detail_test {

// snprintf gets the size of each field, so an overlong argument is cut and the field still ends in
// a null.
HvWVisitor_s Visitor(const char* id, const char* comment) {
  HvWVisitor_s v;
  std::snprintf(v.visitorId, sizeof v.visitorId, "%s", id);
  std::snprintf(v.comment, sizeof v.comment, "%s", comment);
  return v;
}

HvWCloudServiceOrderInfo_s Order(const char* id, int32_t state) {
  HvWCloudServiceOrderInfo_s o;
  std::snprintf(o.orderId, sizeof o.orderId, "%s", id);
  o.orderState = state;
  return o;
}

HvWCloudServiceDelivery_s Delivery(int32_t id, const char* name) {
  HvWCloudServiceDelivery_s d;
  d.id = id;
  std::snprintf(d.name, sizeof d.name, "%s", name);
  return d;
}

// The cloud-service store's detail data on its own; product queries are
// answered (and counted) here.
class cloud_detail : public ::testing::Test {
 protected:
  // The query has to be in place before an order is added, because adding one may ask for product
  // types. Id 200 is answered with type 1; another id gets -1 and leaves out untouched.
  void SetUp() override {
    store_.SetProductQuery([this](int32_t id, IPCCloudProduct_s* out) {
      // Counted before the id is checked, so refused queries count as well.
      ++queries_;
      if (id != 200) return -1;
      out->id = id;
      out->type = 1;
      return 0;
    });
  }
  // Returns the ids in list order, so one comparison checks both which orders are present and
  // where they stand.
  std::vector<std::string> OrderIds() {
    HvArrayList<HvWCloudServiceOrderInfo_s> all;
    store_.CopyOrders(&all, 0);
    std::vector<std::string> ids;
    for (int i = 0; i < all.count(); ++i) ids.push_back(all.get(i)->orderId);
    return ids;
  }
  CSClientAA store_;
  std::atomic<int> queries_{0};
};

TEST_F(cloud_detail, VisitorsMergeByIdAndListsByTypeAppend) {
  // v1 comes twice. A list that merges by id ends with 2 entries, one that appends ends with 3.
  const HvWVisitor_s page[] = {Visitor("v1", "a"), Visitor("v2", "b"), Visitor("v1", "c")};
  ASSERT_EQ(store_.SetVisitorList(page, 3, 1), 0);
  ASSERT_EQ(store_.SetHistoryVisitors(page, 3, 1), 0);
  ASSERT_EQ(store_.SetVisitorListForType(1, page, 3, 1), 0);
  // Types 0 and 1 have a list. Types 2 and -1 are refused, and asking for the list of type 2 gives
  // null.
  EXPECT_EQ(store_.SetVisitorListForType(2, page, 3, 1), -1);
  EXPECT_EQ(store_.SetVisitorListForType(-1, page, 3, 1), -1);
  // The getters below hand out the store's own lists, so the lock is held while their entries are
  // read. It is released again before ModifyVisitorComment is called.
  store_.Lock();
  ASSERT_EQ(store_.GetVisitorList()->count(), 2);
  EXPECT_STREQ(store_.GetVisitorList()->get(0)->comment, "c");  // overwritten in place
  EXPECT_EQ(store_.GetHistoryVisitorList()->count(), 2);
  EXPECT_EQ(store_.GetVisitorListForType(1)->count(), 3);
  EXPECT_EQ(store_.GetVisitorListForType(0)->count(), 0);
  EXPECT_EQ(store_.GetVisitorListForType(2), nullptr);
  const char* watched[] = {"v2", "nobody"};
  // An id that matches no visitor may stand in the array; v2 is still marked.
  store_.SetVisitorsWatched(1, watched, 2);
  HvWVisitor_s found;
  ASSERT_EQ(store_.FindVisitor("v2", &found), 0);
  EXPECT_EQ(found.isWatched, 1);
  EXPECT_EQ(store_.FindVisitor("v3", &found), -1);
  store_.Unlock();
  EXPECT_EQ(store_.ModifyVisitorComment("v2", "porch"), 0);
  EXPECT_EQ(store_.ModifyVisitorComment("v9", "x"), -1);
  EXPECT_EQ(store_.ModifyVisitorComment(nullptr, "x"), -1);
  store_.Lock();
  EXPECT_STREQ(store_.GetVisitorList()->get(1)->comment, "porch");
  // The refused edits of v9 and of a null id must not have added an entry.
  EXPECT_EQ(store_.GetVisitorList()->count(), 2);
  store_.Unlock();
}

TEST_F(cloud_detail, DeleteRingLogsKeepsTheOrderOfTheRest) {
  std::vector<HvWRingLog_s> rings(5);
  for (int i = 0; i < 5; ++i) rings[i].timestamp = 100 + i;
  ASSERT_EQ(store_.SetRingLogs(rings.data(), 5, 1), 0);
  const int64_t doomed[] = {104, 101, 999, 102, 555, 777};  // more timestamps than rings
  // Of the six timestamps 104, 101 and 102 exist. The unknown ones are skipped without making the
  // call fail, which leaves 100 and 103.
  ASSERT_EQ(store_.DeleteRingLogs(doomed, 6), 0);
  store_.Lock();
  std::vector<int64_t> left;
  for (int i = 0; i < store_.GetRingLogList()->count(); ++i) left.push_back(store_.GetRingLogList()->get(i)->timestamp);
  store_.Unlock();
  EXPECT_EQ(left, (std::vector<int64_t>{100, 103}));
  EXPECT_EQ(store_.SetRingLogNote(103, std::string(100, 'n').c_str()), 0);
  // The 100 characters given are cut to 67. Ring 103 is now at index 1, since the deletion closed
  // the gaps.
  EXPECT_EQ(std::strlen(store_.GetRingLogList()->get(1)->note), 67u);
  // Ring 104 was deleted above, so there is nothing to attach the note to.
  EXPECT_EQ(store_.SetRingLogNote(104, "gone"), -1);
  ASSERT_EQ(store_.ClearRingLogs(), 0);
  EXPECT_EQ(store_.GetRingLogList()->count(), 0);
}

TEST_F(cloud_detail, VisitDatesAreCutTo15Characters) {
  ASSERT_EQ(store_.SetVisitHistoryDates({"20240301", "20240302123456789012"}), 0);
  store_.Lock();
  ASSERT_EQ(store_.GetVisitHistoryDateList()->count(), 2);
  EXPECT_STREQ(store_.GetVisitHistoryDateList()->get(1)->date, "202403021234567");
  EXPECT_EQ(store_.HasVisitHistoryDate("20240301"), 1);
  EXPECT_EQ(store_.HasVisitHistoryDate("202403021234567"), 1);
  // Dates are compared with the cut text that was stored. The 20-character original is not cut
  // before the lookup and so no longer matches.
  EXPECT_EQ(store_.HasVisitHistoryDate("20240302123456789012"), 0);
  EXPECT_EQ(store_.HasVisitHistoryDate(nullptr), 0);
  store_.Unlock();
  // The visit history is the second source of the event walk.
  HvWCloudStorageEvent_s history[2];
  history[0].timestamp = 10;
  history[0].duration = 5;
  history[1].timestamp = 30;
  history[1].duration = 5;
  ASSERT_EQ(store_.SetVisitHistory(history, 2, 1), 0);
  HvWCloudStorageEvent_s out;
  // Time 20 falls after the event at 10 with duration 5 and before the one at 30. The call returns
  // 1 and gives the later event.
  EXPECT_EQ(store_.FindEventAt("", 0, 20, &out, 1), 1);
  EXPECT_EQ(out.timestamp, 30);
}

TEST_F(cloud_detail, VoicesMergeByFileIdAndEntriesSplitByType) {
  HvWCloudVoice_s voices[3];
  std::snprintf(voices[0].fileId, sizeof voices[0].fileId, "f1");
  std::snprintf(voices[1].fileId, sizeof voices[1].fileId, "f2");
  // Copying the first voice repeats the id f1 with a new sample rate. The later record must win,
  // so the lookup below finds 8000.
  voices[2] = voices[0];
  voices[2].sampleRate = 8000;
  ASSERT_EQ(store_.SetCloudVoiceList(voices, 3, 1), 0);
  store_.Lock();
  HvWCloudVoice_s found;
  ASSERT_EQ(store_.FindCloudVoice("f1", &found), 0);
  EXPECT_EQ(found.sampleRate, 8000);
  EXPECT_EQ(store_.FindCloudVoice("f3", &found), -1);
  store_.Unlock();
  HvWCloudVoiceEntry_s entries[2];
  ASSERT_EQ(store_.SetVoiceEntries(0, entries, 2, 1), 0);
  ASSERT_EQ(store_.SetVoiceEntries(3, entries, 1, 1), 0);
  EXPECT_EQ(store_.GetVoiceEntryList(0)->count(), 2);
  // The entry stored under type 3 is read back under type 5: the two share a list, apart from that
  // of type 0.
  EXPECT_EQ(store_.GetVoiceEntryList(5)->count(), 1);
}

TEST_F(cloud_detail, DeliveriesMergeInPlaceOrReplaceByMode) {
  const HvWCloudServiceDelivery_s list[] = {Delivery(1, "home"), Delivery(2, "office"), Delivery(3, "shop")};
  ASSERT_EQ(store_.SetDeliveries(list, 3, 1), 0);
  // An edit of a known id stays in its place.
  const HvWCloudServiceDelivery_s edit = Delivery(2, "new office");
  // Mode 0 merges by id: a known id is overwritten where it stands and a new one, such as 9 below,
  // is added.
  ASSERT_EQ(store_.SetDeliveries(&edit, 1, 0), 0);
  HvArrayList<HvWCloudServiceDelivery_s> got;
  ASSERT_EQ(store_.CopyDeliveries(&got), 0);
  ASSERT_EQ(got.count(), 3);
  EXPECT_EQ(got.get(1)->id, 2);
  EXPECT_STREQ(got.get(1)->name, "new office");
  const HvWCloudServiceDelivery_s added = Delivery(9, "cabin");
  ASSERT_EQ(store_.SetDeliveries(&added, 1, 0), 0);
  HvWCloudServiceDelivery_s one;
  ASSERT_EQ(store_.FindDelivery(9, &one), 0);
  ASSERT_EQ(store_.DeleteDelivery(1), 0);
  EXPECT_EQ(store_.FindDelivery(1, &one), -1);
  // Null arrays: mode 0 keeps the list, mode 1 (a reply without entries) empties it.
  EXPECT_EQ(store_.SetDeliveries(nullptr, 0, 0), -1);
  store_.CopyDeliveries(&got);
  // Three deliveries, plus the cabin, less the deleted id 1, make 3 again.
  EXPECT_EQ(got.count(), 3);
  // The result is -1 here too, although the list is emptied, so the return value alone does not
  // tell whether the list changed.
  EXPECT_EQ(store_.SetDeliveries(nullptr, 0, 1), -1);
  store_.CopyDeliveries(&got);
  EXPECT_EQ(got.count(), 0);
}

TEST_F(cloud_detail, OrdersGoFirstWhenAddedAndLastWhenRefreshed) {
  const HvWCloudServiceOrderInfo_s first[] = {Order("o1", 1), Order("o2", 2), Order("o3", 1)};
  ASSERT_EQ(store_.SetOrders(first, 3), 0);
  const HvWCloudServiceOrderInfo_s created = Order("o4", 1);
  ASSERT_EQ(store_.AddOrder(&created), 0);
  EXPECT_EQ(OrderIds(), (std::vector<std::string>{"o4", "o1", "o2", "o3"}));
  const HvWCloudServiceOrderInfo_s refreshed = Order("o1", 3);
  // Storing a known order again moves it: o1 leaves its place and goes to the end with state 3.
  ASSERT_EQ(store_.SetOrders(&refreshed, 1), 0);
  EXPECT_EQ(OrderIds(), (std::vector<std::string>{"o4", "o2", "o3", "o1"}));
  // The buffer starts with text so that the empty string for state 7 proves it was written. For
  // state 1 the list holds o4 and then o3, so o3 is the last.
  char last[64] = "junk";
  ASSERT_EQ(store_.GetLastOrderIdOfState(last, 1), 0);
  EXPECT_STREQ(last, "o3");
  ASSERT_EQ(store_.GetLastOrderIdOfState(last, 7), 0);
  EXPECT_STREQ(last, "");
  HvWCloudServiceOrderInfo_s o;
  ASSERT_EQ(store_.GetFirstOrder(&o), 0);
  EXPECT_STREQ(o.orderId, "o4");
  // Upsert overwrites in place or appends.
  ASSERT_EQ(store_.UpsertOrder(&created), 0);
  const HvWCloudServiceOrderInfo_s other = Order("o5", 2);
  ASSERT_EQ(store_.UpsertOrder(&other), 0);
  // o4 was already present and o5 was not, so the four orders become five.
  EXPECT_EQ(OrderIds().size(), 5u);
  EXPECT_EQ(OrderIds().back(), "o5");
}

TEST_F(cloud_detail, OrderStatesAreStoredOrState140DeletesTheOrders) {
  const HvWCloudServiceOrderInfo_s orders[] = {Order("o1", 1), Order("o2", 1), Order("o3", 1)};
  ASSERT_EQ(store_.SetOrders(orders, 3), 0);
  const char* ids[] = {"o1", "o3"};
  ASSERT_EQ(store_.UpdateOrderState(5, ids, 2), 0);
  HvWCloudServiceOrderInfo_s o;
  ASSERT_EQ(store_.FindOrder("o3", &o), 0);
  EXPECT_EQ(o.orderState, 5);
  ASSERT_EQ(store_.FindOrder("o2", &o), 0);
  EXPECT_EQ(o.orderState, 1);
  // This state is not stored in the orders; the two named ones leave the list.
  ASSERT_EQ(store_.UpdateOrderState(CS_ORDER_STATE_DELETED, ids, 2), 0);
  EXPECT_EQ(OrderIds(), (std::vector<std::string>{"o2"}));
  // o2 is in state 1 and is still removed, so 0 does not mean orders whose state equals 0.
  ASSERT_EQ(store_.DeleteOrdersOfState(0), 0);
  EXPECT_TRUE(OrderIds().empty());
}

TEST_F(cloud_detail, KnownProductIdsGetTheirTypesWithoutAQuery) {
  HvWCloudServiceOrderInfo_s o = Order("o1", 1);
  // Each item starts with type 9, which is not a type the store or the query gives here. A 9 left
  // at the end shows that the type was not set.
  const int32_t products[] = {60, 65, 57, 74, 63, 68, 200, 300};
  const int32_t types[] = {0, 1, 0, 0, 1, 1, 1, 9};  // 300 cannot be asked: its type stays
  o.itemCount = 8;
  for (int i = 0; i < 8; ++i) {
    o.items[i].productId = products[i];
    o.items[i].productType = 9;
  }
  ASSERT_EQ(store_.AddOrder(&o), 0);
  // The first six ids are settled inside the store; a higher count would mean that one of them was
  // asked for.
  EXPECT_EQ(queries_.load(), 2);  // 200 and 300 only
  HvWCloudServiceOrderInfo_s got;
  ASSERT_EQ(store_.FindOrder("o1", &got), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got.items[i].productType, types[i]) << products[i];
}

TEST_F(cloud_detail, InvoicesAndPayments) {
  HvWCloudServiceInvoice_s inv[3];
  std::snprintf(inv[0].orderId, sizeof inv[0].orderId, "o1");
  std::snprintf(inv[1].orderId, sizeof inv[1].orderId, "o2");
  std::snprintf(inv[2].orderId, sizeof inv[2].orderId, "o1");
  inv[2].state = 4;
  ASSERT_EQ(store_.SetInvoices(inv, 3, 1), 0);
  EXPECT_EQ(store_.SetInvoices(nullptr, 1, 1), -1);
  const char* ids[] = {"o1", "o9", "o2"};
  HvArrayList<HvWCloudServiceInvoice_s> got;
  // o9 has no invoice and is skipped; the return value is the number copied, not the number asked
  // for.
  EXPECT_EQ(store_.CopyInvoicesOfOrders(ids, 3, &got), 2);
  EXPECT_EQ(got.get(0)->state, 0);  // the first invoice of o1
  HvWCloudServiceInvoice_s last;
  ASSERT_EQ(store_.GetLastInvoice(&last), 0);
  EXPECT_EQ(last.state, 4);
  // An empty list is reported as -1 rather than 0; the titles behave the same after being cleared.
  EXPECT_EQ(store_.CopyLatestInvoices(&got), -1);
  ASSERT_EQ(store_.SetLatestInvoices(inv, 2, 1), 0);
  EXPECT_EQ(store_.CopyLatestInvoices(&got), 2);
  ASSERT_EQ(store_.AddInvoiceTitles(inv, 1), 0);
  EXPECT_EQ(store_.CopyInvoiceTitles(&got), 1);
  store_.ClearInvoiceTitles();
  EXPECT_EQ(store_.CopyInvoiceTitles(&got), -1);

  const HvWCloudServiceOrderInfo_s order = Order("o1", 1);
  ASSERT_EQ(store_.SetOrders(&order, 1), 0);
  HvWCloudServiceOrderInfo_s paid = Order("o1", 1);
  paid.payType = 2;
  std::snprintf(paid.payment.prePayId, sizeof paid.payment.prePayId, "pre-1");
  // The stored order is found by its id and takes over both the pay type and the payment record,
  // which are read back by separate calls below.
  ASSERT_EQ(store_.ApplyPayment(&paid), 0);
  IPCOrderPayment_s payment;
  ASSERT_EQ(store_.GetOrderPayment("o1", &payment), 0);
  EXPECT_STREQ(payment.prePayId, "pre-1");
  // o2 has an invoice but no order in the store, and the payment is looked up through the order.
  EXPECT_EQ(store_.GetOrderPayment("o2", &payment), -1);
  HvWCloudServiceOrderInfo_s o;
  store_.FindOrder("o1", &o);
  EXPECT_EQ(o.payType, 2);
}

}  // namespace detail_test
}  // namespace cloudtasks_test
