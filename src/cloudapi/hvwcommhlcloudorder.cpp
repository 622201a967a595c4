// The shop's order, payment, invoice, delivery and product requests.
#include "cloudapi/hvwcommhlcloudorder.h"

#include <string>

#include "cloudapi/internal/request_values.h"
#include "util/secret_wipe.h"
#include "comm/request_signature.h"

namespace {

using cloudapi::RequestScope;
using cloudapi::RequestValues;

// Submit passes this method for each request of the class.
constexpr int32_t kPostMethod = 5;
// These names are both the scopes the values are put into and words of the templates given to
// Submit, such as "order" and "items" in AddOrder. Renaming one means changing the templates with
// it.
constexpr char kOrder[] = "order";
constexpr char kItems[] = "items";
constexpr char kInvoice[] = "invoice";
constexpr char kContent[] = "content";
constexpr char kDelivery[] = "delivery";
// Adding, editing, deleting and getting a delivery share this one command; the "action" text tells
// them apart.
constexpr char kDeliveryComm[] = "deliveryManagement";

// 0 when the deployment gives the order salt, else the refusal (logged).
int WithoutSalt() {
  // Callers test the result in the condition of an if, so 0 lets the request go on and anything
  // else is returned at once. They do so before PutToken, so a refused request never copies the
  // token.
  return order_signature_salt()[0] != '\0' ? 0 : cloudapi::RefuseUnconfigured("HvWCommHLCloudOrder", "salt.order");
}

// The engine's token under "token": the shop takes it in the body too.
void PutToken(const HVWCOMMHL& api, RequestValues* v) {
  // The buffer starts as an empty string, so it is terminated even if GetToken writes nothing.
  char token[256] = "";
  api.GetToken(token, sizeof token);
  v->Text("token", token);
  // The wipe must follow the Text call, which still reads the buffer. It clears only this local
  // copy, so that the token does not stay behind on the stack.
  secret_wipe(token, sizeof token);
}

int Submit(RequestValues* v, int32_t productType, const char* tmpl, msgq* queue) {
  // The template lists the field names in order, with the members of a nested object in
  // parentheses after its name. A value put under a name should therefore have its word in the
  // template as well.
  return v->Path(kPostMethod, HvWCommHLCloudOrder::ProductPath(productType), tmpl, queue);
}

// The items of a new or upgraded order: their products, and the time windows of
// a live-view order or the amounts of the others.
void PutItems(RequestValues* v, const HvWCloudServiceOrderItem_s* items, int32_t count, int32_t productType,
              bool withChannel, bool withAmount) {
  // A count of zero or less adds no items, and the array is then never read, which is why callers
  // may pass null for it.
  for (int32_t i = 0; i < count; ++i) {
    RequestScope item = v->At(kItems, i);
    item.Int("productId", items[i].productId);
    if (withChannel) item.Int("channelId", items[i].channelId);
    // The window count of a live-view order is sent whatever withAmount says; that flag only
    // governs the other products. A new storage order gets productId, channelId and amount per
    // item, while an upgrade gets productId alone, or productId and windowNum for a live view.
    if (productType == HvWCommHLCloudOrder::kVipPreview)
      item.Int("windowNum", items[i].windowNum);
    else if (withAmount)
      item.Int("amount", items[i].amount);
  }
}

// The device of an order, except on a live-view order.
void PutDevice(RequestValues* v, const char* deviceId, int32_t channelId, const char* deviceName, int32_t productType) {
  // The templates name the device fields for every product type; for a live-view order they simply
  // get no values.
  if (productType == HvWCommHLCloudOrder::kVipPreview) return;
  v->In(kOrder).Text("deviceId", deviceId).Int("channelId", channelId).Text("deviceName", deviceName);
}

// Texts of the invoice's content by its kind and type.
void PutInvoiceContent(RequestValues* v, const HvWCloudServiceInvoice_s& in) {
  RequestScope content = v->In(kContent);
  // Kind 1 with invoice type 2 sends the type, title and taxpayer id. Kind 1 with another type
  // sends only the type. Kind 2 sends the taxpayer id with the company and bank details, and
  // neither type nor title. Any other kind adds no content fields.
  const bool typed = in.kind == 1 && in.invoiceType == 2;
  if (in.kind == 1) content.Int("invoiceType", in.invoiceType);
  if (typed) content.Text("title", in.title);
  if (in.kind == 2 || typed) content.Text("taxpayerId", in.taxpayerId);
  if (in.kind == 2) {
    content.Text("company", in.company).Text("address", in.address).Text("phone", in.phone);
    content.Text("bankName", in.bankName).Text("bankAccount", in.bankAccount);
  }
}

}  // namespace

HvWCommHLCloudOrder::HvWCommHLCloudOrder(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kOrderProtocolWord, 0);
}

// Repeats the constructor's call on an existing object, so host, port and schema can change
// without a new one. The return value is fixed at 0 and says nothing about the engine.
int HvWCommHLCloudOrder::Reinit(const CommConfig* schema, const char* host, int32_t port) {
  CreateEngine(schema, host, port, kOrderProtocolWord, 0);
  return 0;
}

// The words are string literals, so the caller must not free them. An unknown type gives an empty
// string and not null.
const char* HvWCommHLCloudOrder::ProductPath(int32_t productType) {
  switch (productType) {
    case kCloudStorage:
      return "cloudstorage";
    case kPaidShare:
      return "paidshare";
    case kVipPreview:
      return "vippreview";
    default:
      return "";
  }
}

int HvWCommHLCloudOrder::AddOrder(const char* deviceId, int32_t channelId, const char* deviceName, int32_t payType,
                                  const HvWCloudServiceOrderItem_s* items, int32_t itemCount, int32_t productType,
                                  msgq* queue) {
  // Null items are refused only when the count says there are some; a null array with a count of 0
  // is accepted.
  if (itemCount > 0 && items == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "add");
  PutToken(*this, &v);
  PutDevice(&v, deviceId, channelId, deviceName, productType);
  // The order scope is opened again here because PutDevice may have added nothing. On a live-view
  // order the pay type is then the only plain field beside the items.
  v.In(kOrder).Int("payType", payType);
  PutItems(&v, items, itemCount, productType, true, true);
  return Submit(&v, productType, "token order ( deviceId channelId deviceName payType items )", queue);
}

int HvWCommHLCloudOrder::UpgradeService(const char* serviceId, const char* deviceId, int32_t channelId,
                                        const char* deviceName, int32_t payType,
                                        const HvWCloudServiceOrderItem_s* items, int32_t itemCount, int32_t productType,
                                        msgq* queue) {
  if (itemCount > 0 && items == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "upgradeService");
  PutToken(*this, &v);
  // The service being upgraded is the one field that AddOrder does not have; it also leads the
  // order's members in the template.
  v.In(kOrder).Text("serviceId", serviceId);
  PutDevice(&v, deviceId, channelId, deviceName, productType);
  v.In(kOrder).Int("payType", payType);
  // Both flags are off, unlike in AddOrder: the items of an upgrade carry neither channel nor
  // amount.
  PutItems(&v, items, itemCount, productType, false, false);
  return Submit(&v, productType, "token order ( serviceId deviceId channelId deviceName payType items )", queue);
}

int HvWCommHLCloudOrder::UpdateOrderState(int32_t orderState, const char* const* orderIds, int32_t count,
                                          int32_t productType, msgq* queue) {
  if (count > 0 && orderIds == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "updateOrderState");
  PutToken(*this, &v);
  // The ids go as one list under "orderId" at the top level, not inside an order object, so one
  // call can change several orders to the same state.
  v.Int("orderState", orderState).TextList("orderId", orderIds, count);
  return Submit(&v, productType, "token orderState orderId", queue);
}

int HvWCommHLCloudOrder::GetOrders(int32_t orderState, const char* startOrderId, int32_t pageSize, int32_t productType,
                                   msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "get");
  PutToken(*this, &v);
  // The start id and the page size are passed on as given; no range is checked here.
  v.Int("orderState", orderState).Text("startOrderId", startOrderId).Int("pageSize", pageSize);
  return Submit(&v, productType, "token orderState startOrderId pageSize", queue);
}

int HvWCommHLCloudOrder::GetOrderById(const char* orderId, int32_t productType, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "getById");
  PutToken(*this, &v);
  v.Text("orderId", orderId);
  return Submit(&v, productType, "token orderId", queue);
}

int HvWCommHLCloudOrder::PayOrder(const char* orderId, int32_t payType, int32_t productType, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "pay");
  PutToken(*this, &v);
  // Here the order id sits inside the order object, whereas GetOrderById sends it at the top
  // level.
  v.In(kOrder).Text("orderId", orderId).Int("payType", payType);
  return Submit(&v, productType, "token order ( orderId payType )", queue);
}

int HvWCommHLCloudOrder::BuildInMallDisplay(const char* version, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "buildInMallDisplay");
  // No token is put into this body, and the product word is fixed to that of cloud storage.
  v.Text("version", version);
  return Submit(&v, kCloudStorage, "version", queue);
}

int HvWCommHLCloudOrder::AddInvoice(const HvWCloudServiceInvoice_s* invoice, int32_t productType, msgq* queue) {
  // The pointer is tested first because the fields are read from it directly below.
  if (invoice == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "addInvoice");
  PutToken(*this, &v);
  v.In(kInvoice).Int("kind", invoice->kind).Int("deliveryId", invoice->deliveryId).Text("orderId", invoice->orderId);
  // The content goes in after the plain invoice fields, and which of its texts are sent depends on
  // the kind.
  PutInvoiceContent(&v, *invoice);
  return Submit(&v, productType, "token invoice ( kind deliveryId orderId content )", queue);
}

int HvWCommHLCloudOrder::GetInvoices(const char* const* orderIds, int32_t count, int32_t productType, msgq* queue) {
  if (count > 0 && orderIds == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "getInvoices");
  PutToken(*this, &v);
  // A count of 0 with a null array passes the test above, so the list helper can be called with
  // null.
  v.TextList("orderId", orderIds, count);
  return Submit(&v, productType, "token orderId", queue);
}

int HvWCommHLCloudOrder::GetLatestInvoices(int32_t limit, int32_t productType, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "getLatestInvoices");
  PutToken(*this, &v);
  v.Int("limit", limit);
  return Submit(&v, productType, "token limit", queue);
}

int HvWCommHLCloudOrder::AddDelivery(const HvWCloudServiceDelivery_s* delivery, int32_t productType, msgq* queue) {
  if (delivery == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, kDeliveryComm);
  PutToken(*this, &v);
  v.Text("action", "add");
  // The id of the delivery is not sent when adding, whatever the structure holds; EditDelivery
  // does send it.
  v.In(kDelivery)
      .Text("name", delivery->name)
      .Text("phone", delivery->phone)
      .Text("region", delivery->region)
      .Text("address", delivery->address);
  return Submit(&v, productType, "token action delivery ( name phone region address )", queue);
}

int HvWCommHLCloudOrder::EditDelivery(const HvWCloudServiceDelivery_s* delivery, int32_t productType, msgq* queue) {
  if (delivery == nullptr) return -1;
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, kDeliveryComm);
  PutToken(*this, &v);
  v.Text("action", "edit");
  v.In(kDelivery)
      .Int("id", delivery->id)
      .Text("name", delivery->name)
      .Text("phone", delivery->phone)
      .Text("region", delivery->region)
      .Text("address", delivery->address);
  return Submit(&v, productType, "token action delivery ( id name phone region address )", queue);
}

int HvWCommHLCloudOrder::DeleteDelivery(int32_t deliveryId, int32_t productType, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, kDeliveryComm);
  PutToken(*this, &v);
  v.Text("action", "delete");
  // The id alone is enough to delete, so no delivery structure is needed.
  v.In(kDelivery).Int("id", deliveryId);
  return Submit(&v, productType, "token action delivery ( id )", queue);
}

int HvWCommHLCloudOrder::GetDelivery(int32_t productType, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, kDeliveryComm);
  PutToken(*this, &v);
  // No delivery object is sent: the request names no single entry.
  v.Text("action", "get");
  return Submit(&v, productType, "token action", queue);
}

int HvWCommHLCloudOrder::GetProductById(int32_t productId, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "getProductById");
  // The id is sent as text, so 42 becomes "42", while the order items send theirs as a number. The
  // temporary string lives until the end of the statement, which covers the Text call that reads
  // it.
  v.Text("productId", std::to_string(productId).c_str());
  return Submit(&v, kCloudStorage, "productId", queue);
}

int HvWCommHLCloudOrder::SearchInvoiceInfoByCompany(const char* keywords, int32_t productType, msgq* queue) {
  if (const int refused = WithoutSalt()) return refused;
  RequestValues v(engine_, "searchInvoiceInfoByCompany");
  // Like the product lookup this sends no token in the body, but here the caller's product type
  // still chooses the path.
  v.Text("keywords", keywords);
  return Submit(&v, productType, "keywords", queue);
}
