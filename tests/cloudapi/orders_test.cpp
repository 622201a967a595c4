// The shop's order requests: the signed product URLs with a fixed clock, what
// each builder sends by product type and invoice kind, refusals that send
// nothing, and the readers of orders, payments, invoices, deliveries and
// products over replies fed into the value store.
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudapi/internal/request_values.h"
#include "cloudapi/service_schemas.h"
#include "comm/comm_config.h"
#include "comm/request_signature.h"
#include "platform/clock.h"
#include "reply_fixture.h"
#include "support/log_capture.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/sha1_hmac.h"
#include "wire_fixture.h"

namespace cloudtest {
namespace {

// A dummy order salt of the deployment's form (40 lower-case hex digits).
constexpr char kSalt[] = "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678";

// Fields not named here stay as the struct initialises them.
HvWCloudServiceOrderItem_s Item(int32_t productId, int32_t amount, int32_t windowNum, int32_t channelId) {
  HvWCloudServiceOrderItem_s item;
  item.productId = productId;
  item.amount = amount;
  item.windowNum = windowNum;
  item.channelId = channelId;
  return item;
}

class OrderWire : public WireTest<HvWCommHLCloudOrder> {
 protected:
  // The salt is set before Start, and a failed ASSERT returns from SetUp, so no server is started
  // for requests that could not be signed.
  void SetUp() override {
    ASSERT_EQ(set_order_signature_salt(kSalt), 0);
    Start([](int32_t port) {
      auto api = std::make_unique<HvWCommHLCloudOrder>(&LoadedSchema<cloudapi::LoadOrderSchema>(), "127.0.0.1", port);
      api->SetToken("T");
      return api;
    });
  }
  // The salt is set through a free function and not on the request object, so it would outlive the
  // test. It is cleared here to keep it from reaching the next one. The base's TearDown has to be
  // called by name because this override hides it.
  void TearDown() override {
    WireTest::TearDown();
    set_order_signature_salt(nullptr);
  }
  // The signed URL of a product path at the fixed clock's second.
  static std::string Signed(const std::string& path) {
    // The signed text is the timespan followed directly by the salt. The clock stands at
    // 1700000000456 ms, and the timespan is that time cut to the whole second, 1700000000000. URL
    // and signature must use the same cut value.
    const std::string text = std::string("1700000000000") + kSalt;
    char sig[kSha1HexSize];
    EXPECT_EQ(sha1_hex(sig, text.data(), text.size()), 0);
    // An empty path gives "//order?timespan=...", which is what the case with product type 7
    // expects.
    return "/" + path + "/order?timespan=1700000000000&signature=" + sig;
  }

  // Members are built in this order and destroyed in reverse, so the clock exists for as long as
  // the source that holds its address. Both are in place before SetUp runs.
  plat::FakeClock clock_{1000, 1700000000456LL};
  plat::ScopedClockSource clockSource_{&clock_};
};

TEST_F(OrderWire, EveryBuilderSignsItsProductPath) {
  // Amount, window count and channel are non-zero in both items, so a field sent for the wrong
  // product type shows up in the body.
  const HvWCloudServiceOrderItem_s items[] = {Item(63, 2, 4, 1), Item(64, 1, 8, 2)};
  const char* const orderIds[] = {"1001", "1002"};
  HvWCloudServiceDelivery_s delivery;
  str_copy_field(delivery.name, "Ann");
  str_copy_field(delivery.phone, "13800138000");
  str_copy_field(delivery.region, "North");
  str_copy_field(delivery.address, "1 Main St");
  // The id is expected in the edit body and not in the add body, though both requests are built
  // from this one struct.
  delivery.id = 12;
  // Ends in a comma because it is put in front of further members. The bodies of
  // buildInMallDisplay, getProductById and searchInvoiceInfoByCompany are expected without it.
  const std::string token = R"("token":"T",)";
  struct Case {
    const char* name;
    Build build;
    const char* path;
    std::string body;
  };
  // The product type, the last argument before q, picks the path: 0 is cloudstorage, 1 paidshare
  // and 4 vippreview; requests that take no type go to cloudstorage. It also picks the fields. A
  // new order of type 0 sends the device and each item's amount, while type 4 drops both and sends
  // windowNum. An upgrade sends no channel in its items, and sends windowNum for type 4 but not
  // for type 1. An empty startOrderId is still sent, and a product id goes as text.
  const Case cases[] = {
      {"add", [&](auto* o, auto* q) { return o->AddOrder(kDev, 1, "Porch", 2, items, 2, 0, q); }, "cloudstorage",
       Envelope("add", token + R"("order":{"deviceId":")" + kDev +
                           R"(","channelId":1,"deviceName":"Porch","payType":2,"items":[)"
                           R"({"productId":63,"amount":2,"channelId":1},{"productId":64,"amount":1,"channelId":2}]})")},
      {"add of a live-view order", [&](auto* o, auto* q) { return o->AddOrder(kDev, 1, "Porch", 2, items, 1, 4, q); },
       "vippreview",
       Envelope("add", token + R"("order":{"payType":2,"items":[{"productId":63,"windowNum":4,"channelId":1}]})")},
      {"upgradeService",
       [&](auto* o, auto* q) { return o->UpgradeService("svc-1", kDev, 1, "Porch", 3, items, 1, 1, q); }, "paidshare",
       Envelope("upgradeService",
                token + R"("order":{"serviceId":"svc-1","deviceId":")" + kDev +
                    R"(","channelId":1,"deviceName":"Porch","payType":3,"items":[{"productId":63}]})")},
      {"upgradeService of a live-view order",
       [&](auto* o, auto* q) { return o->UpgradeService("svc-1", kDev, 1, "Porch", 3, items, 1, 4, q); }, "vippreview",
       Envelope("upgradeService",
                token + R"("order":{"serviceId":"svc-1","payType":3,"items":[{"productId":63,"windowNum":4}]})")},
      {"updateOrderState", [&](auto* o, auto* q) { return o->UpdateOrderState(3, orderIds, 2, 0, q); }, "cloudstorage",
       Envelope("updateOrderState", token + R"("orderState":3,"orderId":["1001","1002"])")},
      {"get", [](auto* o, auto* q) { return o->GetOrders(1, "", 20, 0, q); }, "cloudstorage",
       Envelope("get", token + R"("orderState":1,"startOrderId":"","pageSize":20)")},
      {"getById", [](auto* o, auto* q) { return o->GetOrderById("1001", 1, q); }, "paidshare",
       Envelope("getById", token + R"("orderId":"1001")")},
      {"pay", [](auto* o, auto* q) { return o->PayOrder("1001", 2, 4, q); }, "vippreview",
       Envelope("pay", token + R"("order":{"orderId":"1001","payType":2})")},
      {"buildInMallDisplay", [](auto* o, auto* q) { return o->BuildInMallDisplay("1.2.0", q); }, "cloudstorage",
       Envelope("buildInMallDisplay", R"("version":"1.2.0")")},
      {"getInvoices", [&](auto* o, auto* q) { return o->GetInvoices(orderIds, 2, 0, q); }, "cloudstorage",
       Envelope("getInvoices", token + R"("orderId":["1001","1002"])")},
      {"getLatestInvoices", [](auto* o, auto* q) { return o->GetLatestInvoices(5, 0, q); }, "cloudstorage",
       Envelope("getLatestInvoices", token + R"("limit":5)")},
      {"add a delivery address", [&](auto* o, auto* q) { return o->AddDelivery(&delivery, 0, q); }, "cloudstorage",
       Envelope("deliveryManagement",
                token + R"("action":"add","delivery":{"name":"Ann","phone":"13800138000","region":"North",)"
                        R"("address":"1 Main St"})")},
      {"edit a delivery address", [&](auto* o, auto* q) { return o->EditDelivery(&delivery, 0, q); }, "cloudstorage",
       Envelope("deliveryManagement",
                token + R"("action":"edit","delivery":{"id":12,"name":"Ann","phone":"13800138000","region":"North",)"
                        R"("address":"1 Main St"})")},
      {"delete a delivery address", [](auto* o, auto* q) { return o->DeleteDelivery(12, 0, q); }, "cloudstorage",
       Envelope("deliveryManagement", token + R"("action":"delete","delivery":{"id":12})")},
      {"get the delivery addresses", [](auto* o, auto* q) { return o->GetDelivery(0, q); }, "cloudstorage",
       Envelope("deliveryManagement", token + R"("action":"get")")},
      {"getProductById", [](auto* o, auto* q) { return o->GetProductById(63, q); }, "cloudstorage",
       Envelope("getProductById", R"("productId":"63")")},
      {"searchInvoiceInfoByCompany", [](auto* o, auto* q) { return o->SearchInvoiceInfoByCompany("Acme", 1, q); },
       "paidshare", Envelope("searchInvoiceInfoByCompany", R"("keywords":"Acme")")},
      // A product type without a path word still goes, without one.
      {"a product type of 7", [](auto* o, auto* q) { return o->GetLatestInvoices(5, 7, q); }, "",
       Envelope("getLatestInvoices", token + R"("limit":5)")},
  };
  // The capture has to be open before the loop, because the check after it looks for a message the
  // sends themselves would log.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 2);
  for (const Case& c : cases) EXPECT_EQ(Send(c.build), Post(Signed(c.path), c.body)) << c.name;
  EXPECT_EQ(log.Text().find("Gen tag failed"), std::string::npos);
  // An unknown type must give an empty string and not null: EXPECT_STREQ treats the two as
  // different.
  EXPECT_STREQ(HvWCommHLCloudOrder::ProductPath(7), "");
  EXPECT_STREQ(HvWCommHLCloudOrder::ProductPath(-1), "");
}

TEST_F(OrderWire, InvoiceContentFollowsKindAndType) {
  // One invoice with its text fields filled serves the three cases, so a field that does not
  // belong to a kind or type would appear in that case's body.
  HvWCloudServiceInvoice_s in;
  in.deliveryId = 12;
  str_copy_field(in.orderId, "1001");
  str_copy_field(in.title, "Ann Lee");
  str_copy_field(in.taxpayerId, "TX9");
  str_copy_field(in.company, "Acme");
  str_copy_field(in.address, "1 Main St");
  str_copy_field(in.phone, "010-5550100");
  str_copy_field(in.bankName, "First Bank");
  str_copy_field(in.bankAccount, "6222020200112233");
  struct Case {
    int32_t kind;
    int32_t invoiceType;
    std::string content;
  };
  // Kind 1 sends its invoiceType, and with type 2 the title and taxpayer id as well. Kind 2 sends
  // the company, its contact and its bank details, and leaves out both invoiceType and title.
  const Case cases[] = {
      {1, 1, R"({"invoiceType":1})"},
      {1, 2, R"({"invoiceType":2,"title":"Ann Lee","taxpayerId":"TX9"})"},
      {2, 0,
       R"({"taxpayerId":"TX9","company":"Acme","address":"1 Main St","phone":"010-5550100","bankName":"First Bank",)"
       R"("bankAccount":"6222020200112233"})"},
  };
  for (const Case& c : cases) {
    in.kind = c.kind;
    in.invoiceType = c.invoiceType;
    // The lambda captures the invoice by reference, so it builds from the kind and type set just
    // above for this round.
    const std::string r = Send([&](auto* o, auto* q) { return o->AddInvoice(&in, 0, q); });
    // The kind, delivery id and order id stand beside "content"; what depends on the kind is
    // nested inside it.
    EXPECT_EQ(BodyOf(r),
              Envelope("addInvoice", R"("token":"T","invoice":{"kind":)" + std::to_string(c.kind) +
                                         R"(,"deliveryId":12,"orderId":"1001","content":)" + c.content + "}"))
        << c.kind << "/" << c.invoiceType;
  }
}

TEST_F(OrderWire, BadInputAndMissingSettingsSendNothing) {
  // The three invoices are derived from one another so that each shows one bad field. This one has
  // a letter in its order id.
  HvWCloudServiceInvoice_s letters;
  letters.kind = 1;
  letters.invoiceType = 1;
  str_copy_field(letters.orderId, "10a1");
  // Takes kind 2, a digit-only order id and a plain phone number, which leaves the hyphen in the
  // bank account as the bad character. A hyphen is no fault in a phone number: the invoice content
  // test sends 010-5550100.
  HvWCloudServiceInvoice_s account = letters;
  account.kind = 2;
  str_copy_field(account.orderId, "1001");
  str_copy_field(account.phone, "13800138000");
  str_copy_field(account.bankAccount, "6222-0202");
  // Copies the previous invoice, replaces the account with digits and spoils the phone number
  // instead.
  HvWCloudServiceInvoice_s phone = account;
  str_copy_field(phone.bankAccount, "6222");
  str_copy_field(phone.phone, "call me");
  // The bad id comes second, so a check that stopped after the first would let the list through.
  // One bad id refuses the whole request.
  const char* const badIds[] = {"1001", "1002; x"};
  struct Case {
    const char* name;
    Build build;
    int code;
  };
  // Null input gives -1, and a value that is present but not allowed gives -2. A page size of 0
  // counts as a value not allowed.
  const Case cases[] = {
      {"a non-digit invoice order id", [&](auto* o, auto* q) { return o->AddInvoice(&letters, 0, q); }, -2},
      {"a non-digit order id in a list", [&](auto* o, auto* q) { return o->GetInvoices(badIds, 2, 0, q); }, -2},
      {"a non-digit bank account", [&](auto* o, auto* q) { return o->AddInvoice(&account, 0, q); }, -2},
      {"a telephone number that fails the check", [&](auto* o, auto* q) { return o->AddInvoice(&phone, 0, q); }, -2},
      {"a page of none", [](auto* o, auto* q) { return o->GetOrders(1, "", 0, 0, q); }, -2},
      {"null items with a count", [](auto* o, auto* q) { return o->AddOrder(kDev, 1, "P", 2, nullptr, 1, 0, q); }, -1},
      {"no invoice", [](auto* o, auto* q) { return o->AddInvoice(nullptr, 0, q); }, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Refused(c.build), c.code) << c.name;
  // Before a login gives the object its token.
  api_->SetToken("");
  // The salt is still set here, so this refusal comes from the empty token, which has a code of
  // its own.
  EXPECT_EQ(Refused([](auto* o, auto* q) { return o->GetOrderById("1001", 0, q); }), -7);
  // Without the deployment's salt nothing is signed or sent.
  api_->SetToken("T");
  // The token was put back first, so the refusals that follow come from the salt alone.
  set_order_signature_salt(nullptr);
  testsupport::LogCapture log(cloudapi::kLogModule, 2);
  EXPECT_EQ(Refused([](auto* o, auto* q) { return o->GetOrderById("1001", 0, q); }), cloudapi::kRequestUnconfigured);
  // This request carries no token in its body, but its URL is signed too, so it cannot go out
  // without the salt either.
  EXPECT_EQ(Refused([](auto* o, auto* q) { return o->GetProductById(63, q); }), cloudapi::kRequestUnconfigured);
  EXPECT_NE(log.Text().find("salt.order is not configured"), std::string::npos);
}

// Readers over replies stored as if they had arrived.
class OrderReaders : public ServiceReaderTest<HvWCommHLCloudOrder> {
 protected:
  // There is no Start and no server here: the readers work on replies already in the value store,
  // so the address and port are just constructor arguments.
  void SetUp() override {
    Make(std::make_unique<HvWCommHLCloudOrder>(&LoadedSchema<cloudapi::LoadOrderSchema>(), "127.0.0.1", 443),
         "errCode");
  }
};

// A bare member without outer braces, so that it can be placed among an order's other members. The
// prepay id and the sign have values easy to find, because a later test searches the log for them.
const char kPayMsg[] =
    R"("payMsg":{"appId":"wx1","mchId":"m1","prePayId":"pp-secret","package":"Sign=WXPay","nonceStr":"n1",)"
    R"("timeStamp":"1700000000","signType":"MD5","sign":"sig-secret","charset":"utf-8","bizContent":"b"})";

TEST_F(OrderReaders, NewOrderWithItemsAndPaymentByProduct) {
  // Each number is offset differently from the index, so a mixed-up field shows: item 15 has
  // product 15, amount 16 and window count 17.
  const std::string items = Entries(20, [](int k) {
    return R"({"productId":)" + std::to_string(k) + R"(,"productName":"p)" + std::to_string(k) + R"(","amount":)" +
           std::to_string(k + 1) + R"(,"windowNum":)" + std::to_string(k + 2) + R"(,"unitPrice":"1.5"})";
  });
  // The time and the prices are sent as text here and still have to arrive as numbers,
  // 1700000000123 and 30.25.
  const std::string order = R"("orderId":"1001","addTime":"1700000000123","totalPrice":"30.25","payType":2,)"
                            R"("orderType":1,"thumbnail":"t.jpg","deviceId":"d1","channelId":3,"deviceName":"Porch",)"
                            R"("alipayForm":"<form/>","wxpayCodeUrl":"weixin://x","items":[)" +
                            items + "]";
  struct Case {
    int32_t type;
    bool vip;
  };
  // The same reply is read once as each type, and the type decides which members are taken. Type 0
  // takes the amounts, the device name and the payMsg block. Type 4 takes the window counts, unit
  // prices, order type, payment form and code URL.
  for (const Case& c : {Case{0, false}, Case{4, true}}) {
    const int32_t id = Feed("add", R"("order":{)" + order + "," + kPayMsg + "}");
    // A fresh struct for each round, so a member this type does not read shows its initial 0 or
    // empty text and not the value of the round before.
    auto info = std::make_unique<HvWCloudServiceOrderInfo_s>();
    EXPECT_EQ(api_->OnAddOrder(id, info.get(), c.type), 0) << c.type;
    EXPECT_STREQ(info->orderId, "1001");
    EXPECT_EQ(info->addTime, 1700000000123LL);
    EXPECT_DOUBLE_EQ(info->totalPrice, 30.25);
    EXPECT_EQ(info->payType, 2);
    // Twenty items are sent and the array holds sixteen, so index 15 is the last one kept. Cutting
    // the list does not fail the read, which still returned 0.
    EXPECT_EQ(info->itemCount, ORDER_ITEMS_MAX);
    EXPECT_EQ(info->items[15].productId, 15);
    EXPECT_STREQ(info->items[15].productName, "p15");
    EXPECT_EQ(info->items[15].amount, c.vip ? 0 : 16);
    EXPECT_EQ(info->items[15].windowNum, c.vip ? 17 : 0);
    EXPECT_DOUBLE_EQ(info->items[15].unitPrice, c.vip ? 1.5 : 0);
    EXPECT_EQ(info->orderType, c.vip ? 1 : 0);
    EXPECT_STREQ(info->deviceName, c.vip ? "" : "Porch");
    EXPECT_STREQ(info->payment.alipayForm, c.vip ? "<form/>" : "");
    EXPECT_STREQ(info->payment.wxpayCodeUrl, c.vip ? "weixin://x" : "");
    EXPECT_STREQ(info->payment.prePayId, c.vip ? "" : "pp-secret");
    EXPECT_STREQ(info->payment.sign, c.vip ? "" : "sig-secret");
  }
}

TEST_F(OrderReaders, OrderLookupPaymentAndPrices) {
  // Numbers where the shop might send texts are read alike.
  const int32_t byId = Feed("getById", R"("order":{"orderId":"1001","orderState":3,"addTime":1700000000999,)"
                                       R"("totalPrice":12.5,"payType":1,"isInvoiceRequested":1,"isPaid":1,)"
                                       R"("deviceId":"d1","channelId":2,"thumbnail":"t","deviceName":"n",)"
                                       R"("items":[{"productId":7,"productName":"Cloud 7","amount":1}]})");
  HvWCloudServiceOrderInfo_s info;
  EXPECT_EQ(api_->OnGetOrderById(byId, &info, 0), 0);
  EXPECT_EQ(info.orderState, 3);
  EXPECT_EQ(info.addTime, 1700000000999LL);
  EXPECT_DOUBLE_EQ(info.totalPrice, 12.5);
  EXPECT_EQ(info.isPaid, 1);
  EXPECT_EQ(info.isInvoiceRequested, 1);
  EXPECT_EQ(info.itemCount, 1);
  EXPECT_STREQ(info.items[0].productName, "Cloud 7");

  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 5);
  // The capture and the log level must both be in place before the reply is fed, or what is logged
  // while it is stored would escape the search below.
  api_->GetComm()->SetLogLevel(5);
  // This reply is written out whole, with its errCode and its result wrapper, so it goes through
  // FeedReply and not through the fixture's Feed.
  const int32_t pay =
      FeedReply(api_->GetComm(), "pay",
                std::string(R"({"errCode":0,"result":{"order":{"orderId":"1001","payType":2,)") + kPayMsg + "}}}");
  HvWCloudServiceOrderInfo_s paid;
  paid.totalPrice = 9;
  EXPECT_EQ(api_->OnPayOrder(pay, &paid, 0), 0);
  EXPECT_STREQ(paid.orderId, "1001");
  EXPECT_STREQ(paid.payment.nonceStr, "n1");
  EXPECT_STREQ(paid.payment.bizContent, "b");
  EXPECT_DOUBLE_EQ(paid.totalPrice, 9);  // not in a payment reply
  const std::string text = log.Text();
  // The payment values are for the caller's struct. Neither the prepay id nor the sign may appear
  // in the log at level 5, whether the reply is being stored or read.
  EXPECT_EQ(text.find("pp-secret"), std::string::npos);
  EXPECT_EQ(text.find("sig-secret"), std::string::npos);

  // A price that is no number leaves the field and fails the read.
  const int32_t odd = Feed("getById", R"("order":{"orderId":"1","totalPrice":"12,5"})");
  HvWCloudServiceOrderInfo_s kept;
  kept.totalPrice = 4;
  // A parse that stopped at the comma would turn "12,5" into 12. The whole text has to be a
  // number, and the preset 4 shows that neither 12 nor 0 was stored.
  EXPECT_NE(api_->OnGetOrderById(odd, &kept, 0), 0);
  EXPECT_DOUBLE_EQ(kept.totalPrice, 4);
  EXPECT_EQ(api_->OnGetOrderById(odd, nullptr, 0), -1);
}

TEST_F(OrderReaders, OrderListKeepsEachOrdersOwnItems) {
  // The orders have 1, 2 and 20 items. A product id is 100 times the order's index plus the
  // item's, so it tells where it came from: 101 is the second item of order 1, and 215 the
  // sixteenth of order 2.
  const std::string orders = Entries(3, [](int i) {
    return R"({"orderId":"o)" + std::to_string(i) + R"(","orderState":)" + std::to_string(i) +
           R"(,"orderType":2,"isInvoiceRequested":1,"items":[)" +
           Entries(i == 2 ? 20 : i + 1,
                   [i](int k) {
                     return R"({"productId":)" + std::to_string(100 * i + k) + R"(,"windowNum":)" + std::to_string(k) +
                            "}";
                   }) +
           "]}";
  });
  const int32_t id = Feed("get", R"("startOrderId":"o3","orders":[)" + orders + "]");
  // Room for two of the three orders: the count must report the rows filled, not the orders in the
  // reply.
  std::vector<HvWCloudServiceOrderInfo_s> rows(2);
  int32_t count = 0;
  api_->OnGetOrders(id, rows.data(), 2, &count, HvWCommHLCloudOrder::kVipPreview);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(rows[1].orderId, "o1");
  EXPECT_EQ(rows[1].orderState, 1);
  EXPECT_EQ(rows[1].orderType, 2);
  EXPECT_EQ(rows[0].itemCount, 1);
  // One item and then two: the counts start afresh for each order, and the second order's items
  // start at index 0 of its own array.
  EXPECT_EQ(rows[1].itemCount, 2);
  EXPECT_EQ(rows[1].items[1].productId, 101);
  EXPECT_EQ(rows[1].items[1].windowNum, 1);
  // The third order's twenty items: read when there is room, cut to sixteen.
  const int32_t again = Feed("get", R"("orders":[)" + orders + "]");
  std::vector<HvWCloudServiceOrderInfo_s> all(3);
  api_->OnGetOrders(again, all.data(), 3, &count, HvWCommHLCloudOrder::kVipPreview);
  EXPECT_EQ(all[2].itemCount, ORDER_ITEMS_MAX);
  // The cut to sixteen applies within a single order, so the last kept item is number 15 of order
  // 2, product 215.
  EXPECT_EQ(all[2].items[15].productId, 215);
  EXPECT_EQ(api_->OnGetOrders(again, nullptr, 3, &count, 0), -1);
}

TEST_F(OrderReaders, InvoicesDeliveriesProductsAndDisplay) {
  // This block and the delivery block are shared by the single invoice and both invoice lists
  // below, so the three readers are checked against the same nested shape.
  const std::string content = R"("content":{"invoiceType":2,"title":"Ann","taxpayerId":"TX9","company":"Acme",)"
                              R"("address":"1 Main St","phone":"010-5550100","bankName":"First","bankAccount":"62",)"
                              R"("state":1,"deliveryOrderId":"77","deliveryName":"Post"})";
  const std::string delivery =
      R"("delivery":{"id":12,"name":"Ann","phone":"13800138000","region":"North","address":"1 Main St"})";
  HvWCloudServiceInvoice_s in;
  HvWCloudServiceDelivery_s d;
  EXPECT_EQ(
      api_->OnAddInvoice(
          Feed("addInvoice", R"("invoice":{"kind":1,"orderId":"1001",)" + content + "," + delivery + "}"), &in, &d),
      0);
  EXPECT_EQ(in.kind, 1);
  EXPECT_EQ(in.invoiceType, 2);
  EXPECT_STREQ(in.taxpayerId, "TX9");
  // The invoice has no delivery id of its own in the reply. The id of the nested delivery block,
  // 12, fills this field, while the block's other members go to the separate delivery struct.
  EXPECT_EQ(in.deliveryId, 12);
  EXPECT_STREQ(d.region, "North");

  // Order ids are "10" followed by the index, so the entry at index 1 is "101".
  const std::string list = Entries(3, [&](int i) {
    return R"({"kind":)" + std::to_string(i + 1) + R"(,"orderId":"10)" + std::to_string(i) + R"(",)" + content + "," +
           delivery + "}";
  });
  // Two arrays filled side by side: one capacity and one count serve both, and the same index in
  // each belongs to the same invoice. Both must therefore have room for the capacity passed.
  std::vector<HvWCloudServiceInvoice_s> invoices(2);
  std::vector<HvWCloudServiceDelivery_s> deliveries(2);
  int32_t count = 0;
  EXPECT_EQ(api_->OnGetInvoices(Feed("getInvoices", R"("invoice":[)" + list + "]"), invoices.data(), deliveries.data(),
                                2, &count),
            0);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(invoices[1].orderId, "101");
  EXPECT_EQ(invoices[1].state, 1);
  EXPECT_STREQ(invoices[1].deliveryOrderId, "77");
  EXPECT_EQ(invoices[1].deliveryId, 12);
  EXPECT_STREQ(deliveries[1].address, "1 Main St");

  // Here there is more room than entries, so the count must be the 3 that were read and not the
  // capacity of 4. This reader takes no delivery array.
  std::vector<HvWCloudServiceInvoice_s> latest(4);
  EXPECT_EQ(
      api_->OnGetLatestInvoices(Feed("getLatestInvoices", R"("invoice":[)" + list + "]"), latest.data(), 4, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(latest[2].deliveryName, "Post");

  // Entry 1 has an address of 700 characters, meant to be longer than the field; the others have
  // three.
  const std::string addresses = Entries(5, [](int i) {
    return R"({"id":)" + std::to_string(i) + R"(,"name":"N","phone":"1","region":"R","address":")" +
           std::string(i == 1 ? 700 : 3, 'a') + R"("})";
  });
  std::vector<HvWCloudServiceDelivery_s> book(3);
  EXPECT_EQ(api_->OnDeliveryManagement(Feed("deliveryManagement", R"("deliveryList":[)" + addresses + "]"), book.data(),
                                       3, &count),
            0);
  EXPECT_EQ(count, 3);
  // The long address is cut to the field's size less one, which leaves room for the closing zero.
  // The cut is no error, and the id of the next entry shows that reading went on normally after
  // it.
  EXPECT_EQ(std::string(book[1].address), std::string(sizeof book[1].address - 1, 'a'));
  EXPECT_EQ(book[2].id, 2);

  // Room for one entry. The second, which has nothing but a company, is not reached, so the read
  // returns 0; the same entry on its own makes the next read return non-zero.
  std::vector<HvWCloudServiceInvoice_s> found(1);
  EXPECT_EQ(api_->OnSearchInvoiceInfoByCompany(
                Feed("searchInvoiceInfoByCompany",
                     R"("invoiceInfoes":[{"company":"Acme","title":"Acme Ltd","taxpayerId":"TX9","address":"a",)"
                     R"("phone":"1","bankName":"b","bankAccount":"62"},{"company":"Acme Two"}])"),
                found.data(), 1, &count),
            0);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(found[0].title, "Acme Ltd");
  // An entry without some of the members: read as far as it goes, the OR tells.
  EXPECT_NE(
      api_->OnSearchInvoiceInfoByCompany(
          Feed("searchInvoiceInfoByCompany", R"("invoiceInfoes":[{"company":"Acme Two"}])"), found.data(), 1, &count),
      0);
  // The slot was filled by the read before, so the new company name shows that the entry was
  // stored although the result was not 0.
  EXPECT_STREQ(found[0].company, "Acme Two");

  struct Product {
    const char* reply;
    bool typeIs2;
  };
  for (const Product& p : {Product{R"("product":{"id":63,"name":"Cloud 30","type":2})", true},
                           Product{R"("product":{"id":64,"name":"Cloud 7","type":1})", false}}) {
    HvWCloudServiceProduct_s product;
    // Starts as the opposite of what is expected, so a reader that left the flag alone would fail
    // for either product.
    product.typeIs2 = !p.typeIs2;
    EXPECT_EQ(api_->OnGetProductById(Feed("getProductById", p.reply), &product), 0);
    EXPECT_EQ(product.typeIs2, p.typeIs2);
  }
  // Starts at -1, so a display value that was not read cannot pass for the 1 in the reply.
  int32_t display = -1;
  EXPECT_EQ(api_->OnBuildInMallDisplay(Feed("buildInMallDisplay", R"("display":1)"), &display), 0);
  EXPECT_EQ(display, 1);
}

}  // namespace
}  // namespace cloudtest
