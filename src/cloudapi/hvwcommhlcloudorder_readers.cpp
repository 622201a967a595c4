// The readers of the shop's replies: orders with their items and payment data,
// invoices, delivery addresses, products and the shop's display switch.
#include "cloudapi/hvwcommhlcloudorder.h"

#include <charconv>
#include <cstring>

#include "cloudapi/reply_reader.h"

namespace {

using cloudapi::ReplyReader;

constexpr char kOrder[] = "order";
constexpr char kItems[] = "items";

// A price the reply keeps as JSON text: a number, or a text holding one.
int ReadPrice(const ReplyReader& r, const char* key, double* out) {
  char text[80] = "";
  if (r.Text(key, text) != 0) return -1;
  const char* begin = text;
  size_t len = strlen(text);
  // Strips one pair of surrounding quotes, so the JSON text "12.50" with its quotes (7 characters)
  // is parsed as the 5 characters 12.50. The length test keeps a lone quote mark from counting as
  // both ends.
  if (len >= 2 && text[0] == '"' && text[len - 1] == '"') {
    ++begin;
    len -= 2;
  }
  double v = 0;
  const auto res = std::from_chars(begin, begin + len, v);
  // The number must use up the whole text: 12.5 passes, while 12.5x stops at the x and is refused
  // instead of being read as 12.5. An empty text fails on the error code.
  if (res.ec != std::errc() || res.ptr != begin + len) return -1;
  *out = v;
  return 0;
}

// Item reads of an order: its product, and the unit price and time windows of a
// live-view order or the amount of the others.
int ReadItem(const ReplyReader& item, HvWCloudServiceOrderItem_s* out, int32_t productType) {
  // The reads are joined with | and not ||, here and in the readers below, so a failed read never
  // stops the others: the result turns nonzero, yet every member that was found is still stored.
  int rc = item.Int("productId", &out->productId) | item.Text("productName", out->productName);
  if (productType == HvWCommHLCloudOrder::kVipPreview) {
    rc |= ReadPrice(item, "unitPrice", &out->unitPrice) | item.Int("windowNum", &out->windowNum);
  } else {
    rc |= item.Int("amount", &out->amount);
  }
  return rc;
}

// The members every order carries, and those of its product's kind.
int ReadOrderMembers(const ReplyReader& o, HvWCloudServiceOrderInfo_s* order, int32_t productType) {
  int rc = o.Int("payType", &order->payType) | o.Long("addTime", &order->addTime) |
           ReadPrice(o, "totalPrice", &order->totalPrice) | o.Text("orderId", order->orderId);
  // A live-view order has to leave before the device members: it carries no device, so asking for
  // them would make the result nonzero for a complete reply.
  if (productType == HvWCommHLCloudOrder::kVipPreview) return rc | o.Int("orderType", &order->orderType);
  return rc | o.Text("thumbnail", order->thumbnail) | o.Text("deviceId", order->deviceId) |
         o.Int("channelId", &order->channelId) | o.Text("deviceName", order->deviceName);
}

// The title and company members that the invoice readers and the company search share. The invoice
// type isn't read here because the search doesn't ask for it; the invoice readers fetch it
// themselves.
int ReadContent(const ReplyReader& c, HvWCloudServiceInvoice_s* in) {
  return c.Text("title", in->title) | c.Text("taxpayerId", in->taxpayerId) | c.Text("company", in->company) |
         c.Text("address", in->address) | c.Text("phone", in->phone) | c.Text("bankName", in->bankName) |
         c.Text("bankAccount", in->bankAccount);
}

// Expects a reader already placed on one address. The id stored here is also what OnAddInvoice and
// OnGetInvoices copy into the invoice's deliveryId.
int ReadDelivery(const ReplyReader& d, HvWCloudServiceDelivery_s* out) {
  return d.Int("id", &out->id) | d.Text("name", out->name) | d.Text("phone", out->phone) |
         d.Text("region", out->region) | d.Text("address", out->address);
}

// The delivery state of an invoice's paper copy.
int ReadInvoiceState(const ReplyReader& c, HvWCloudServiceInvoice_s* in) {
  return c.Int("state", &in->state) | c.Text("deliveryOrderId", in->deliveryOrderId) |
         c.Text("deliveryName", in->deliveryName);
}

}  // namespace

int HvWCommHLCloudOrder::ReadOrder(HvWCloudServiceOrderInfo_s* order, const char* comm, int32_t commId,
                                   int32_t productType) {
  // The comm name both selects the reply and decides its layout: orderState, isInvoiceRequested
  // and isPaid are read for "getById" alone, and after an add or an upgrade they keep the caller's
  // values.
  const bool byId = strcmp(comm, "getById") == 0;
  const ReplyReader r(engine_, commId, comm);
  const ReplyReader o = r.In(kOrder);
  int rc = byId ? o.Int("orderState", &order->orderState) : 0;
  rc |= ReadOrderMembers(o, order, productType);
  if (byId) rc |= o.Int("isInvoiceRequested", &order->isInvoiceRequested) | o.Int("isPaid", &order->isPaid);
  // The items are looked up from the comm's reader r, beside the "order" group and not inside it
  // through o.
  const cloudapi::ReplyList items = r.List(kItems, "productId", ORDER_ITEMS_MAX);
  // A reply without items is no failure, but itemCount then keeps what the caller had in it, so a
  // reused record needs it cleared beforehand.
  if (items.inReply <= 0) return rc;
  order->itemCount = items.toRead;
  for (int32_t k = 0; k < items.toRead; ++k) rc |= ReadItem(r.At(kItems, k), &order->items[k], productType);
  return rc;
}

int HvWCommHLCloudOrder::ReadPayMessage(HvWCloudServiceOrderInfo_s* order, const char* comm, int32_t commId,
                                        int32_t productType) {
  const ReplyReader r(engine_, commId, comm);
  // Live-view orders have their two payment texts in the "order" group itself; the other product
  // types use a separate "payMsg" group with its own set of members. The payment members of the
  // other layout are left as they were.
  if (productType == kVipPreview) {
    const ReplyReader o = r.In(kOrder);
    return o.Text("alipayForm", order->payment.alipayForm) | o.Text("wxpayCodeUrl", order->payment.wxpayCodeUrl);
  }
  const ReplyReader p = r.In("payMsg");
  return p.Text("appId", order->payment.appId) | p.Text("mchId", order->payment.mchId) |
         p.Text("prePayId", order->payment.prePayId) | p.Text("package", order->payment.package) |
         p.Text("nonceStr", order->payment.nonceStr) | p.Text("timeStamp", order->payment.timeStamp) |
         p.Text("signType", order->payment.signType) | p.Text("sign", order->payment.sign) |
         p.Text("charset", order->payment.charset) | p.Text("bizContent", order->payment.bizContent);
}

// Both halves are read whatever the other returns, so a nonzero result can mean that the order
// arrived complete and only a payment text was missing, or the reverse.
int HvWCommHLCloudOrder::OnAddOrder(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType) {
  if (order == nullptr) return -1;
  return ReadOrder(order, "add", commId, productType) | ReadPayMessage(order, "add", commId, productType);
}

int HvWCommHLCloudOrder::OnUpgradeService(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType) {
  if (order == nullptr) return -1;
  return ReadOrder(order, "upgradeService", commId, productType) |
         ReadPayMessage(order, "upgradeService", commId, productType);
}

// Reads no payment data: order->payment stays as the caller set it.
int HvWCommHLCloudOrder::OnGetOrderById(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType) {
  if (order == nullptr) return -1;
  return ReadOrder(order, "getById", commId, productType);
}

int HvWCommHLCloudOrder::OnPayOrder(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType) {
  if (order == nullptr) return -1;
  // Doesn't go through ReadOrder: of the order only the pay type and the id are read, then the
  // payment data. Price, items and device members keep the caller's values.
  const ReplyReader o = ReplyReader(engine_, commId, "pay").In(kOrder);
  const int rc = o.Int("payType", &order->payType) | o.Text("orderId", order->orderId);
  return rc | ReadPayMessage(order, "pay", commId, productType);
}

int HvWCommHLCloudOrder::OnGetOrders(int32_t commId, HvWCloudServiceOrderInfo_s* orders, int32_t capacity,
                                     int32_t* count, int32_t productType) {
  const ReplyReader r(engine_, commId, "get");
  int rc = 0;
  const int listed =
      cloudapi::ReadList(r, "orders", "orderId", orders, capacity, count,
                         [&](const ReplyReader& o, HvWCloudServiceOrderInfo_s* order, int32_t i) {
                           // Runs once for each order read and adds its failures to the one rc, so
                           // a single missing member in one order marks the whole page while the
                           // other orders are still filled. isPaid is not among the members read
                           // here.
                           rc |= o.Int("orderState", &order->orderState) | ReadOrderMembers(o, order, productType) |
                                 o.Int("isInvoiceRequested", &order->isInvoiceRequested);
                           // The items are nested per order, hence the order's index i here and
                           // the pair (i, k) below: i = 2, k = 0 is the first item of the order at
                           // index 2.
                           const cloudapi::ReplyList items = r.Rows(kItems, i, "productId", ORDER_ITEMS_MAX);
                           // Leaves this order's callback only; the listing goes on with the next
                           // order, and this one's itemCount is not written.
                           if (items.inReply <= 0) return;
                           order->itemCount = items.toRead;
                           for (int32_t k = 0; k < items.toRead; ++k)
                             rc |= ReadItem(r.Row(kItems, i, k), &order->items[k], productType);
                         });
  // A failure of the listing itself takes precedence; the gathered result of the member reads is
  // returned only when the list was read.
  return listed != 0 ? listed : rc;
}

int HvWCommHLCloudOrder::OnAddInvoice(int32_t commId, HvWCloudServiceInvoice_s* invoice,
                                      HvWCloudServiceDelivery_s* delivery) {
  if (invoice == nullptr || delivery == nullptr) return -1;
  const ReplyReader r(engine_, commId, "addInvoice");
  const ReplyReader in = r.In("invoice");
  const ReplyReader content = r.In("content");
  int rc = in.Int("kind", &invoice->kind) | in.Text("orderId", invoice->orderId) |
           content.Int("invoiceType", &invoice->invoiceType) | ReadContent(content, invoice) |
           ReadDelivery(r.In("delivery"), delivery);
  // Has to stay a statement of its own after the reads: the operands of | run in no fixed order,
  // so delivery->id is settled only once that expression ends. If the id wasn't found, the value
  // the caller had there is copied.
  invoice->deliveryId = delivery->id;
  return rc;
}

int HvWCommHLCloudOrder::OnGetInvoices(int32_t commId, HvWCloudServiceInvoice_s* invoices,
                                       HvWCloudServiceDelivery_s* deliveries, int32_t capacity, int32_t* count) {
  // ReadList is handed only the invoices array, so the second array is checked here. It must have
  // room for capacity entries as well, since deliveries[i] is written for each invoice read.
  if (deliveries == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getInvoices");
  int rc = 0;
  const int listed = cloudapi::ReadList(r, "invoice", "kind", invoices, capacity, count,
                                        [&](const ReplyReader& in, HvWCloudServiceInvoice_s* invoice, int32_t i) {
                                          // Invoice, content and delivery are parallel lists in
                                          // the reply: the entries at the same index i belong
                                          // together.
                                          const ReplyReader content = r.At("content", i);
                                          rc |= in.Int("kind", &invoice->kind) | in.Text("orderId", invoice->orderId) |
                                                content.Int("invoiceType", &invoice->invoiceType) |
                                                ReadContent(content, invoice) | ReadInvoiceState(content, invoice) |
                                                ReadDelivery(r.At("delivery", i), &deliveries[i]);
                                          invoice->deliveryId = deliveries[i].id;
                                        });
  return listed != 0 ? listed : rc;
}

// Unlike OnGetInvoices, reads neither the order id nor a delivery address, so orderId and
// deliveryId keep the caller's values.
int HvWCommHLCloudOrder::OnGetLatestInvoices(int32_t commId, HvWCloudServiceInvoice_s* invoices, int32_t capacity,
                                             int32_t* count) {
  const ReplyReader r(engine_, commId, "getLatestInvoices");
  int rc = 0;
  const int listed = cloudapi::ReadList(r, "invoice", "kind", invoices, capacity, count,
                                        [&](const ReplyReader& in, HvWCloudServiceInvoice_s* invoice, int32_t i) {
                                          const ReplyReader content = r.At("content", i);
                                          rc |= in.Int("kind", &invoice->kind) |
                                                content.Int("invoiceType", &invoice->invoiceType) |
                                                ReadContent(content, invoice) | ReadInvoiceState(content, invoice);
                                        });
  return listed != 0 ? listed : rc;
}

// Serves the one comm name that the add, edit, delete and get requests for addresses share, so the
// request's action plays no part in how the list is read.
int HvWCommHLCloudOrder::OnDeliveryManagement(int32_t commId, HvWCloudServiceDelivery_s* deliveries, int32_t capacity,
                                              int32_t* count) {
  int rc = 0;
  const int listed = cloudapi::ReadList(
      ReplyReader(engine_, commId, "deliveryManagement"), "deliveryList", "id", deliveries, capacity, count,
      [&](const ReplyReader& d, HvWCloudServiceDelivery_s* delivery, int32_t) { rc |= ReadDelivery(d, delivery); });
  return listed != 0 ? listed : rc;
}

// Fills only what ReadContent covers; kind, invoiceType, state and the order and delivery ids of
// each record stay as the caller left them.
int HvWCommHLCloudOrder::OnSearchInvoiceInfoByCompany(int32_t commId, HvWCloudServiceInvoice_s* invoices,
                                                      int32_t capacity, int32_t* count) {
  int rc = 0;
  const int listed = cloudapi::ReadList(
      ReplyReader(engine_, commId, "searchInvoiceInfoByCompany"), "invoiceInfoes", "company", invoices, capacity, count,
      [&](const ReplyReader& c, HvWCloudServiceInvoice_s* invoice, int32_t) { rc |= ReadContent(c, invoice); });
  return listed != 0 ? listed : rc;
}

int HvWCommHLCloudOrder::OnGetProductById(int32_t commId, HvWCloudServiceProduct_s* product) {
  if (product == nullptr) return -1;
  const ReplyReader p = ReplyReader(engine_, commId, "getProductById").In("product");
  // The type goes through a local so that type and typeIs2 change together or not at all. A type
  // of 2 sets the flag, a type of 0 clears it, and a reply without a type leaves both as they were
  // instead of storing the initial 0.
  int32_t type = 0;
  const int typeRead = p.Int("type", &type);
  const int rc = p.Int("id", &product->id) | p.Text("name", product->name) | typeRead;
  if (typeRead == 0) {
    product->type = type;
    product->typeIs2 = type == 2;
  }
  return rc;
}

int HvWCommHLCloudOrder::OnBuildInMallDisplay(int32_t commId, int32_t* display) {
  if (display == nullptr) return -1;
  // The switch sits directly under the comm, with no group to enter first.
  return ReplyReader(engine_, commId, "buildInMallDisplay").Int("display", display);
}
