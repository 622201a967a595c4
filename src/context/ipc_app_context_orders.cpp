// The context's request methods of the shop's order, invoice and delivery
// tasks. They run on the caller's thread, copy what the task needs and post it
// to the handler thread.
#include <string>
#include <utility>
#include <vector>

#include "cloudtasks/cloud_order_tasks.h"
#include "context/ipc_app_context.h"

namespace {

// The ids as owned texts; false for a missing list or id.
bool CopyIds(const char* const* ids, int32_t count, std::vector<std::string>* out) {
  // A null list is refused even when the count is 0, while a real list with count 0 passes and
  // leaves out empty.
  if (ids == nullptr || count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    // A null id in the middle stops the copy with the earlier ids already appended: for three ids
    // with the third null, out holds two. Both callers drop the whole input on false, so a partial
    // list is not posted.
    if (ids[i] == nullptr) return false;
    out->emplace_back(ids[i]);
  }
  return true;
}

// Each request in this file starts from this input, so a method sets just the fields its operation
// needs and the others stay as CsOrderInput constructs them.
CsOrderInput Input(int32_t product) {
  CsOrderInput in;
  in.product = product;
  return in;
}

}  // namespace

// The record is checked before it is dereferenced. The -1 comes back before anything is posted,
// with id_out untouched; after that the result is whatever the post answers.
int IPCAppContext::CloudCreateOrder(int32_t* id_out, const HvWCloudServiceOrderInfo_s* order, int32_t product) {
  if (order == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.order = *order;
  // The input is moved into the post and must not be read afterwards.
  return PostCloudOrderTask(this, id_out, CsOrderOp::kCreate, std::move(in));
}

// Both pointers are checked before either is used, so a request with only one of them posts
// nothing. The order goes into its own field and the service id into the shared text field.
int IPCAppContext::CloudUpgradeService(int32_t* id_out, const HvWCloudServiceOrderInfo_s* order, const char* service_id,
                                       int32_t product) {
  if (order == nullptr || service_id == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.order = *order;
  in.text = service_id;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kUpgrade, std::move(in));
}

// The order id goes into text and the pay type into number. The pay type is passed on unchecked; a
// missing order id is the one argument refused here.
int IPCAppContext::CloudPayOrder(int32_t* id_out, const char* order_id, int32_t pay_type, int32_t product) {
  if (order_id == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.text = order_id;
  in.number = pay_type;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kPay, std::move(in));
}

// Uses the same text field as the pay request; the operation code is what tells the two apart.
int IPCAppContext::CloudInquireOrderById(int32_t* id_out, const char* order_id, int32_t product) {
  if (order_id == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.text = order_id;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kInquireById, std::move(in));
}

// There is no pointer to check, so state and restart are passed on as given. This is the one
// request here that sets restart.
int IPCAppContext::CloudInquireOrder(int32_t* id_out, int32_t state, int32_t restart, int32_t product) {
  CsOrderInput in = Input(product);
  in.number = state;
  in.restart = restart;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kInquire, std::move(in));
}

// Number carries the state for the whole list, so one request gives all the ids the same state. A
// bad list returns -1 before the post.
int IPCAppContext::CloudUpdateOrderState(int32_t* id_out, int32_t state, const char* const* order_ids, int32_t count,
                                         int32_t product) {
  CsOrderInput in = Input(product);
  if (!CopyIds(order_ids, count, &in.ids)) return -1;
  in.number = state;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kUpdateState, std::move(in));
}

// The caller gives no product, so the input is built with product 0.
int IPCAppContext::CloudInquireNeedDisplayMall(int32_t* id_out, const char* version) {
  if (version == nullptr) return -1;
  CsOrderInput in = Input(0);
  in.text = version;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kNeedDisplayMall, std::move(in));
}

// Adding and editing fill the input in the same way and differ only in the operation code, so a
// change to the copied fields belongs in both.
int IPCAppContext::CloudAddDelivery(int32_t* id_out, const HvWCloudServiceDelivery_s* delivery, int32_t product) {
  if (delivery == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.delivery = *delivery;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kAddDelivery, std::move(in));
}

int IPCAppContext::CloudEditDelivery(int32_t* id_out, const HvWCloudServiceDelivery_s* delivery, int32_t product) {
  if (delivery == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.delivery = *delivery;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kEditDelivery, std::move(in));
}

// The delivery id is a number here, not a text, and is posted without a range check.
int IPCAppContext::CloudDeleteDelivery(int32_t* id_out, int32_t delivery_id, int32_t product) {
  CsOrderInput in = Input(product);
  in.number = delivery_id;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kDeleteDelivery, std::move(in));
}

// Needs nothing beyond the product, so the fresh input is passed directly as a temporary and no
// std::move is needed.
int IPCAppContext::CloudGetDelivery(int32_t* id_out, int32_t product) {
  return PostCloudOrderTask(this, id_out, CsOrderOp::kGetDelivery, Input(product));
}

// The invoice is copied out of the caller's record before the post, which is why a null pointer
// has to be refused first.
int IPCAppContext::CloudAddInvoice(int32_t* id_out, const HvWCloudServiceInvoice_s* invoice, int32_t product) {
  if (invoice == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.invoice = *invoice;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kAddInvoice, std::move(in));
}

// Shares the list check with CloudUpdateOrderState: a null list, a null id or a negative count
// gives -1, while a count of 0 with a real list is still posted.
int IPCAppContext::CloudGetInvoices(int32_t* id_out, const char* const* order_ids, int32_t count, int32_t product) {
  CsOrderInput in = Input(product);
  if (!CopyIds(order_ids, count, &in.ids)) return -1;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kGetInvoices, std::move(in));
}

// The limit travels in number and is not bounded here, so zero and negative values reach the task
// as well.
int IPCAppContext::CloudGetLatestInvoices(int32_t* id_out, int32_t limit, int32_t product) {
  CsOrderInput in = Input(product);
  in.number = limit;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kGetLatestInvoices, std::move(in));
}

// Only a null pointer is refused; an empty text is posted like any other.
int IPCAppContext::CloudSearchInvoiceInfo(int32_t* id_out, const char* keywords, int32_t product) {
  if (keywords == nullptr) return -1;
  CsOrderInput in = Input(product);
  in.text = keywords;
  return PostCloudOrderTask(this, id_out, CsOrderOp::kSearchInvoiceInfo, std::move(in));
}
