// The shop's order, invoice and delivery tasks against the real context and the
// shop scripted on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cloud_service_rig.h"
#include "cloudtasks/cloud_order_tasks.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace order_tasks_test {

constexpr char kDev[] = "HV0A1B2C3D4E5F6071829304";

// Wraps bare members in the shop's success envelope, so "a":1 becomes
// {"errCode":0,"result":{"a":1}}. The argument has no braces of its own, and an empty one gives an
// empty result object.
std::string ShopOk(const std::string& members) { return ClosingReply(R"({"errCode":0,"result":{)" + members + "}}"); }

// The method and params of a shop request's body.
std::string ShopMethod(const QJsonObject& body) { return body["method"].toString().toStdString(); }
QJsonObject Params(const QJsonObject& body) { return body["params"].toObject(); }

HvWCloudServiceOrderInfo_s Order(const char* id, int32_t state) {
  HvWCloudServiceOrderInfo_s o;
  str_copy_field(o.orderId, id);
  o.orderState = state;
  return o;
}

// Reduces the store to its order ids, in the store's own sequence, so a test can compare content
// and position in one expectation.
std::vector<std::string> KeptOrders(CSClientAA* store) {
  HvArrayList<HvWCloudServiceOrderInfo_s> all;
  store->CopyOrders(&all, 0);  // 0: every state
  std::vector<std::string> out;
  for (int32_t i = 0; i < all.count(); ++i) out.push_back(all.get(i)->orderId);
  return out;
}

class cloud_orders : public CloudServiceRig {
 protected:
  using Shop = std::function<std::string(const std::string& method, const QJsonObject& params)>;
  // Drops the method name the rig passes, because the shop names its operation inside the body.
  // The script is captured by value, so it stays valid for the cloud after this call has returned.
  void StartShop(Shop shop) {
    StartCloud([shop](const std::string&, const QJsonObject& body) { return shop(ShopMethod(body), Params(body)); });
  }
  // Shop requests are all recorded under "order", so they are told apart here by the method in the
  // body. The params come back in sending order: back() is the latest request and needs at least
  // one match.
  std::vector<QJsonObject> ShopSent(const std::string& method) {
    std::vector<QJsonObject> out;
    for (const QJsonObject& b : Sent("order")) {
      if (ShopMethod(b) == method) out.push_back(Params(b));
    }
    return out;
  }
};

TEST_F(cloud_orders, EachShopOperationIsATaskOfItsOwnName) {
  StartShop([](const std::string&, const QJsonObject&) { return ShopOk(""); });
  struct Case {
    CsOrderOp op;
    // The cast yields null unless the task is of the named class or derived from it, so a factory
    // branch that builds the wrong class fails its own case.
    std::function<bool(IPCAppCloudOrderTask*)> named;
  } cases[] = {
#define HV_NAMED(op, cls) {CsOrderOp::op, [](IPCAppCloudOrderTask* t) { return dynamic_cast<cls*>(t) != nullptr; }}
      HV_NAMED(kCreate, IPCAppCloudCreateOrderTask),
      HV_NAMED(kUpgrade, IPCAppCloudUpgradeServiceTask),
      HV_NAMED(kPay, IPCAppCloudPayOrderTask),
      HV_NAMED(kInquireById, IPCAppCloudInquireOrderByIdTask),
      HV_NAMED(kInquire, IPCAppCloudInquireOrderTask),
      HV_NAMED(kUpdateState, IPCAppCloudUpdateOrderStateTask),
      HV_NAMED(kNeedDisplayMall, IPCAppCloudInquireNeedDisplayMallTask),
      HV_NAMED(kAddDelivery, IPCAppCloudAddDeliveryTask),
      HV_NAMED(kEditDelivery, IPCAppCloudEditDeliveryTask),
      HV_NAMED(kDeleteDelivery, IPCAppCloudDeleteDeliveryTask),
      HV_NAMED(kGetDelivery, IPCAppCloudGetDeliveryTask),
      HV_NAMED(kAddInvoice, IPCAppCloudAddInvoiceTask),
      HV_NAMED(kGetInvoices, IPCAppCloudGetInvoicesTask),
      HV_NAMED(kGetLatestInvoices, IPCAppCloudGetLatestInvoicesTask),
      HV_NAMED(kSearchInvoiceInfo, IPCAppCloudSearchInvoiceInfoTask),
#undef HV_NAMED
  };
  for (const Case& c : cases) {
    int32_t id = 0;
    // The factory is called directly and the task is never run. The test therefore owns it and
    // deletes it, and an empty input is enough.
    IPCAppCloudOrderTask* task = NewCloudOrderTask(&id, &ctx_, c.op, CsOrderInput{});
    ASSERT_NE(task, nullptr) << static_cast<int>(c.op);
    EXPECT_TRUE(c.named(task)) << static_cast<int>(c.op);
    delete task;
  }
  int32_t id = 0;
  // A value outside the enumeration yields null and not some default task.
  EXPECT_EQ(NewCloudOrderTask(&id, &ctx_, static_cast<CsOrderOp>(99), CsOrderInput{}), nullptr);
}

// One order is sent under two product numbers, and the request body shows which fields each lets
// through. Product 0 sends the device fields and the item's amount; product 4 leaves those out and
// sends windowNum instead.
TEST_F(cloud_orders, ANewOrderSendsItsDeviceUnlessItIsALiveViewOrder) {
  StartShop([](const std::string&, const QJsonObject&) { return ShopOk(R"("order":{"orderId":"new-1"})"); });
  HvWCloudServiceOrderInfo_s order;
  str_copy_field(order.deviceId, kDev);
  str_copy_field(order.deviceName, "Porch");
  order.channelId = -1;
  order.payType = 2;
  order.itemCount = 1;
  order.items[0].productId = 63;
  // Both quantities are filled in, so a field missing from the request was left out by choice and
  // not because it was unset.
  order.items[0].amount = 2;
  order.items[0].windowNum = 4;
  const HvWCloudServiceOrderInfo_s kept = Order("old", 1);
  store_->SetOrders(&kept, 1);
  struct Case {
    int32_t product;
    bool device;
  } cases[] = {{0, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    int32_t id = 0;
    ASSERT_EQ(ctx_.CloudCreateOrder(&id, &order, c.product), 0);
    Result(id);  // the reply is short of order fields: only the request is looked at
    // Both passes send "add", so the last one recorded belongs to the current case.
    const QJsonObject sent = ShopSent("add").back()["order"].toObject();
    EXPECT_EQ(sent.contains("deviceId"), c.device);
    EXPECT_EQ(sent.contains("deviceName"), c.device);
    EXPECT_EQ(sent.contains("channelId"), c.device);
    if (c.device) {
      EXPECT_EQ(sent["channelId"].toInt(), 0);  // -1 goes out as 0
    }
    const QJsonObject item = sent["items"].toArray()[0].toObject();
    EXPECT_EQ(item.contains("windowNum"), !c.device);
    EXPECT_EQ(item.contains("amount"), c.device);
  }
}

// State 140 acts as a removal in the local store, while another state is written into the kept
// order. Starting from a, b and c, the first request leaves b, and the second turns b's state from
// 1 to 3.
TEST_F(cloud_orders, OrderStatesAreSetOrState140RemovesTheOrders) {
  StartShop([](const std::string&, const QJsonObject&) { return ShopOk(""); });
  const HvWCloudServiceOrderInfo_s kept[] = {Order("a", 1), Order("b", 1), Order("c", 1)};
  store_->SetOrders(kept, 3);
  const char* two[] = {"a", "c"};
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudUpdateOrderState(&id, 140, two, 2, 0), 0);
  // Waiting for the result comes before reading the store, since the task changes the store on its
  // way to that result.
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(KeptOrders(store_.get()), (std::vector<std::string>{"b"}));
  const char* one[] = {"b"};
  ASSERT_EQ(ctx_.CloudUpdateOrderState(&id, 3, one, 1, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  HvWCloudServiceOrderInfo_s b;
  ASSERT_EQ(store_->FindOrder("b", &b), 0);
  EXPECT_EQ(b.orderState, 3);
  // Both ids travel in a single request, not in one request per order.
  EXPECT_EQ(ShopSent("updateOrderState").at(0)["orderId"].toArray().size(), 2);
}

// The third argument decides between the two modes. With 0 the inquiry carries on from what is
// kept; with 1 it first drops the kept orders of that state and asks from the beginning.
TEST_F(cloud_orders, ARestartedInquiryDropsTheStatesOrdersFirst) {
  StartShop([](const std::string&, const QJsonObject&) {
    return ShopOk(
        R"("orders":[{"orderId":"fresh","orderState":1,"payType":1,"addTime":5,"totalPrice":2,"thumbnail":"t",)"
        R"("deviceId":"d","channelId":0,"deviceName":"n","isInvoiceRequested":0}])");
  });
  // The order of state 2 sits between the two of state 1. The continuation point must be "s1-b",
  // the last of the asked state, and the restart must leave "s2" alone.
  const HvWCloudServiceOrderInfo_s kept[] = {Order("s1-a", 1), Order("s2", 2), Order("s1-b", 1)};
  store_->SetOrders(kept, 3);
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudInquireOrder(&id, 1, 0, 0), 0);  // continues after the last order of state 1
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(ShopSent("get").back()["startOrderId"].toString(), "s1-b");
  EXPECT_EQ(ShopSent("get").back()["pageSize"].toInt(), 20);
  ASSERT_EQ(ctx_.CloudInquireOrder(&id, 1, 1, 0), 0);
  EXPECT_EQ(Result(id).code, 0);
  EXPECT_EQ(ShopSent("get").back()["startOrderId"].toString(), "");
  // The restart removed s1-a, s1-b and the "fresh" left by the first inquiry, then added "fresh"
  // from the new reply. Without the drop the older state 1 orders would still be listed.
  EXPECT_EQ(KeptOrders(store_.get()), (std::vector<std::string>{"s2", "fresh"}));
}

// The caller's record has no id. The server's reply supplies 41, which reaches the caller as the
// message value and is also the key under which the store keeps the address.
TEST_F(cloud_orders, AnAddedDeliveryReportsItsIdAndIsKept) {
  StartShop([](const std::string&, const QJsonObject&) {
    return ShopOk(R"("deliveryList":[{"id":41,"name":"Ann","phone":"1","region":"R","address":"A"}])");
  });
  HvWCloudServiceDelivery_s d;
  str_copy_field(d.name, "Ann");
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudAddDelivery(&id, &d, 0), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(m.value, 41u);
  HvWCloudServiceDelivery_s kept;
  EXPECT_EQ(store_->FindDelivery(41, &kept), 0);
  // The shop method is a general one for addresses, and the action inside the params says that
  // this request adds.
  EXPECT_EQ(ShopSent("deliveryManagement").at(0)["action"].toString(), "add");
}

TEST_F(cloud_orders, ARefusalReportsTheServersCodeThroughTheOrderTable) {
  StartShop([](const std::string&, const QJsonObject&) { return ClosingReply(R"({"errCode":-602,"result":{}})"); });
  int32_t id = 0;
  ASSERT_EQ(ctx_.CloudDeleteDelivery(&id, 7, 0), 0);
  const HVMESSAGE m = Result(id);
  // The server's -602 is translated into the application code -10, and the original number is kept
  // in extra, so a caller can still tell refusals apart that share a code.
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(m.extra, -602);
  // The order schema's own text explains the code (not the general failure text).
  EXPECT_EQ(TextOf(m), "其他错误：配送地址不存在");
}

// These methods check lengths before creating a task: an order id of 64 characters and keywords of
// 48 return -1. The texts are not cut to fit, as a shortened id could name a different order.
TEST_F(cloud_orders, OverLongTextsAreRefusedWithoutATask) {
  StartShop([](const std::string&, const QJsonObject&) { return ShopOk(""); });
  const std::string id64(64, 'o');
  const std::string keywords48(48, 'k');
  // Holds a pointer into id64, which must outlive the call that reads it.
  const char* ids[] = {id64.c_str()};
  int32_t id = 0;
  EXPECT_EQ(ctx_.CloudPayOrder(&id, id64.c_str(), 1, 0), -1);
  EXPECT_EQ(ctx_.CloudUpdateOrderState(&id, 3, ids, 1, 0), -1);
  EXPECT_EQ(ctx_.CloudSearchInvoiceInfo(&id, keywords48.c_str(), 0), -1);
  EXPECT_EQ(ctx_.CloudCreateOrder(&id, nullptr, 0), -1);
  // Checked after all four refusals, so a single request from any of them would fail here.
  EXPECT_EQ(SentCount(), 0u);
}

}  // namespace order_tasks_test
}  // namespace cloudtasks_test
