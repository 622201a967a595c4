/*
 * Each task sends one shop request and files the answer in the account's store. SendRequest picks
 * the request by op_, OnResponse picks the matching reader, which fetches the reply by comm_id_,
 * and Report posts the outcome. The input is kept for the task's whole life because the reply is
 * handled with the ids, state and restart flag that were sent; only the delivery is overwritten,
 * with what the server returned. PostCloudOrderTask is the way in: it checks lengths, has the
 * table build the named task, sets the result queue and posts.
 */
#include "cloudtasks/cloud_order_tasks.h"

#include <cstring>
#include <utility>

#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudtasks/csclientaa.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Serves both as the page size asked for and as the capacity the page is read into, so the two
// cannot drift apart.
constexpr int32_t kOrderPage = 20;
// The most entries a listing reply is read into.
constexpr int32_t kListCapacity = 128;
// These limits count characters without the terminator and are inclusive: an id of 63 characters
// passes, one of 64 is refused.
constexpr size_t kIdMax = 63;
constexpr size_t kVersionMax = 127;
constexpr size_t kKeywordsMax = 47;

}  // namespace

IPCAppCloudOrderTask::IPCAppCloudOrderTask(int32_t* id_out, CloudTaskHost* host, CsOrderOp op, CsOrderInput input)
    : HostedTask(id_out, host), op_(op), input_(std::move(input)) {}

HvWCommHLCloudOrder* IPCAppCloudOrderTask::Orders() const { return host_->GetCloudOrderComm(); }

// Returns HV_RESULT_FAILED without sending when the host has no order request object.
int32_t IPCAppCloudOrderTask::SendRequest() {
  HvWCommHLCloudOrder* shop = Orders();
  if (shop == nullptr) return HV_RESULT_FAILED;
  msgq* q = host_->ReplyQueue();
  const int32_t p = input_.product;
  const HvWCloudServiceOrderInfo_s& o = input_.order;
  // A negative channel goes out as 0, so -1 and 0 make the same request.
  const int32_t channel = o.channelId < 0 ? 0 : o.channelId;
  // These pointers borrow the characters of input_.ids, and the array itself ends with this call.
  std::vector<const char*> ids;
  for (const std::string& id : input_.ids) ids.push_back(id.c_str());
  const auto count = static_cast<int32_t>(ids.size());
  switch (op_) {
    case CsOrderOp::kCreate:
      return shop->CreateOrder(o.deviceId, channel, o.deviceName, o.payType, o.items, o.itemCount, p, q);
    case CsOrderOp::kUpgrade:
      return shop->UpgradeService(input_.text.c_str(), o.deviceId, channel, o.deviceName, o.payType, o.items,
                                  o.itemCount, p, q);
    case CsOrderOp::kPay:
      return shop->PayOrder(input_.text.c_str(), input_.number, p, q);
    case CsOrderOp::kInquireById:
      return shop->GetOrderById(input_.text.c_str(), p, q);
    case CsOrderOp::kInquire: {
      // After the last kept order of the state, or from the first.
      char start[sizeof o.orderId] = {};
      // On a restart the old orders are still in the store, as ReadOrders clears them only after a
      // good reply. The lookup must therefore be skipped, or the new listing would continue after
      // the last old order. A missing store also leaves start zero-filled.
      auto store = host_->GetCloudServiceContext();
      if (!input_.restart && store != nullptr) store->GetLastOrderIdOfState(start, input_.number);
      return shop->GetOrders(input_.number, start, kOrderPage, p, q);
    }
    case CsOrderOp::kUpdateState:
      return shop->UpdateOrderState(input_.number, ids.data(), count, p, q);
    case CsOrderOp::kNeedDisplayMall:
      return shop->BuildInMallDisplay(input_.text.c_str(), q);
    case CsOrderOp::kAddDelivery:
      return shop->AddDelivery(&input_.delivery, p, q);
    case CsOrderOp::kEditDelivery:
      return shop->EditDelivery(&input_.delivery, p, q);
    case CsOrderOp::kDeleteDelivery:
      return shop->DeleteDelivery(input_.number, p, q);
    case CsOrderOp::kGetDelivery:
      return shop->GetDeliveries(p, q);
    case CsOrderOp::kAddInvoice:
      return shop->AddInvoice(&input_.invoice, p, q);
    case CsOrderOp::kGetInvoices:
      return shop->GetInvoices(ids.data(), count, p, q);
    case CsOrderOp::kGetLatestInvoices:
      return shop->GetLatestInvoices(input_.number, p, q);
    case CsOrderOp::kSearchInvoiceInfo:
      return shop->SearchInvoiceInfoByCompany(input_.text.c_str(), p, q);
  }
  // Reached only when op_ holds none of the listed operations, since every case returns.
  return HV_RESULT_FAILED;
}

// A failed request returns at once, so what the store kept before stays as it was.
void IPCAppCloudOrderTask::OnResponse() {
  if (result_ != 0) return;
  HvWCommHLCloudOrder* shop = Orders();
  auto store = host_->GetCloudServiceContext();
  if (shop == nullptr || store == nullptr) return ReadFailed(HV_RESULT_FAILED);
  switch (op_) {
    case CsOrderOp::kCreate:
    case CsOrderOp::kUpgrade:
    case CsOrderOp::kPay:
    case CsOrderOp::kInquireById:
    case CsOrderOp::kInquire:
      return ReadOrders(shop);
    // Nothing is read from the reply here: success alone means that the ids and the state just
    // sent can be applied to the kept orders.
    case CsOrderOp::kUpdateState: {
      std::vector<const char*> ids;
      for (const std::string& id : input_.ids) ids.push_back(id.c_str());
      store->UpdateOrderStates(input_.number, ids.data(), static_cast<int32_t>(ids.size()));
      return;
    }
    case CsOrderOp::kNeedDisplayMall: {
      int32_t display = 0;
      const int r = shop->OnBuildInMallDisplay(comm_id_, &display);
      if (r != 0) return ReadFailed(r);
      store->SetDisplayMall(display);
      return;
    }
    case CsOrderOp::kAddDelivery:
    case CsOrderOp::kEditDelivery:
    case CsOrderOp::kGetDelivery:
      return ReadDeliveries(shop);
    // The kept address is removed by the id that was sent, and only after the server accepted the
    // deletion.
    case CsOrderOp::kDeleteDelivery:
      store->RemoveDelivery(input_.number);
      return;
    case CsOrderOp::kAddInvoice:
    case CsOrderOp::kGetInvoices:
    case CsOrderOp::kGetLatestInvoices:
    case CsOrderOp::kSearchInvoiceInfo:
      return ReadInvoices(shop);
  }
}

// An inquiry by state reads a page of orders; the other four operations read a single order.
void IPCAppCloudOrderTask::ReadOrders(HvWCommHLCloudOrder* shop) {
  auto store = host_->GetCloudServiceContext();
  const int32_t p = input_.product;
  if (op_ == CsOrderOp::kInquire) {
    std::vector<HvWCloudServiceOrderInfo_s> page(kOrderPage);
    int32_t count = 0;
    const int r = shop->OnGetOrders(comm_id_, page.data(), kOrderPage, &count, p);
    if (r != 0) return ReadFailed(r);
    // Clearing waits until the page has been read, so a failed refresh keeps the old list. A
    // restart answered with no orders leaves the state empty, while a later page with no orders
    // changes nothing.
    if (input_.restart) store->ClearOrdersOfState(input_.number);
    if (count > 0) store->AddOrders(page.data(), count);
    return;
  }
  HvWCloudServiceOrderInfo_s order;
  int r = -1;
  switch (op_) {
    case CsOrderOp::kCreate:
      r = shop->OnCreateOrder(comm_id_, &order, p);
      break;
    case CsOrderOp::kUpgrade:
      r = shop->OnUpgradeService(comm_id_, &order, p);
      break;
    case CsOrderOp::kPay:
      r = shop->OnPayOrder(comm_id_, &order, p);
      break;
    // Only kInquireById gets here: OnResponse passes five operations, kInquire has returned above
    // and the other three have their own cases.
    default:
      r = shop->OnGetOrderById(comm_id_, &order, p);
      break;
  }
  if (r != 0) return ReadFailed(r);
  if (op_ == CsOrderOp::kPay) {
    store->SetOrderPayment(&order);
  } else if (op_ == CsOrderOp::kInquireById) {
    store->PutOrder(&order);
  } else {
    store->InsertOrderFirst(&order);
  }
}

// Listing, adding and editing all read their reply as an address list; they differ in what is kept
// of it.
void IPCAppCloudOrderTask::ReadDeliveries(HvWCommHLCloudOrder* shop) {
  auto store = host_->GetCloudServiceContext();
  std::vector<HvWCloudServiceDelivery_s> list(kListCapacity);
  int32_t count = 0;
  const int r = shop->OnGetDeliveries(comm_id_, list.data(), kListCapacity, &count);
  if (r != 0) return ReadFailed(r);
  if (op_ == CsOrderOp::kGetDelivery) {
    // An empty reply empties the kept addresses.
    store->SetDeliveries(count > 0 ? list.data() : nullptr, count, 1);
    return;
  }
  // Add and edit: the reply's first address is the one kept and reported.
  input_.delivery = HvWCloudServiceDelivery_s();
  // The address that was sent has just been replaced by a default one, so after an empty reply
  // Report posts the default record's id and the store is not touched.
  if (count < 1) return;
  input_.delivery = list[0];
  store->SetOrderRecords(&input_.delivery, 1);
}

void IPCAppCloudOrderTask::ReadInvoices(HvWCommHLCloudOrder* shop) {
  auto store = host_->GetCloudServiceContext();
  if (op_ == CsOrderOp::kAddInvoice) {
    HvWCloudServiceInvoice_s invoice;
    HvWCloudServiceDelivery_s delivery;
    const int r = shop->OnAddInvoice(comm_id_, &invoice, &delivery);
    if (r != 0) return ReadFailed(r);
    store->SetInvoices(&invoice, 1, 1);
    store->SetOrderRecords(&delivery, 1);
    return;
  }
  std::vector<HvWCloudServiceInvoice_s> invoices(kListCapacity);
  int32_t count = 0;
  int r = -1;
  if (op_ == CsOrderOp::kGetInvoices) {
    // One count covers both arrays, so as many delivery records as invoices are handed to the
    // store.
    std::vector<HvWCloudServiceDelivery_s> deliveries(kListCapacity);
    r = shop->OnGetInvoices(comm_id_, invoices.data(), deliveries.data(), kListCapacity, &count);
    if (r != 0) return ReadFailed(r);
    // An empty reply leaves the kept invoices alone, unlike the address listing, where it empties
    // them.
    if (count > 0) {
      store->SetInvoices(invoices.data(), count, 1);
      store->SetOrderRecords(deliveries.data(), count);
    }
    return;
  }
  if (op_ == CsOrderOp::kGetLatestInvoices) {
    r = shop->OnGetLatestInvoices(comm_id_, invoices.data(), kListCapacity, &count);
    if (r != 0) return ReadFailed(r);
    if (count > 0) store->SetLatestInvoices(invoices.data(), count, 1);
    return;
  }
  // Only the company search is left here. The earlier matches go before the reply is read, so
  // neither a failed read nor an empty reply leaves them behind.
  store->ClearInvoiceInfos();
  r = shop->OnSearchInvoiceInfoByCompany(comm_id_, invoices.data(), kListCapacity, &count);
  if (r != 0) return ReadFailed(r);
  if (count > 0) store->AddInvoiceInfos(invoices.data(), count);
}

// Add and edit carry the delivery id as the payload, so an address with id 12 is posted as
// kResultKindValue with 12. Every other operation posts the usual kind with 0xFFFFFFFF. If the
// reply was never read, the id is still the one the caller passed in.
void IPCAppCloudOrderTask::Report() {
  const bool delivery = op_ == CsOrderOp::kAddDelivery || op_ == CsOrderOp::kEditDelivery;
  PostResultMessage(ok_text_, fail_text_, timeout_text_, delivery ? kResultKindValue : kResultKindUsual,
                    delivery ? static_cast<uint32_t>(input_.delivery.id) : 0xFFFFFFFFu, -1, nullptr);
}

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Gives each named class a plain function of one common signature, which a constructor cannot
// offer, so that they fit in one table.
template <class Task>
IPCAppCloudOrderTask* MakeOrderTask(int32_t* id_out, CloudTaskHost* host, CsOrderInput input) {
  return new Task(id_out, host, std::move(input));
}

// In the order of CsOrderOp.
IPCAppCloudOrderTask* (*const kOrderTaskMakers[])(int32_t*, CloudTaskHost*, CsOrderInput) = {
    MakeOrderTask<IPCAppCloudCreateOrderTask>,
    MakeOrderTask<IPCAppCloudUpgradeServiceTask>,
    MakeOrderTask<IPCAppCloudPayOrderTask>,
    MakeOrderTask<IPCAppCloudInquireOrderByIdTask>,
    MakeOrderTask<IPCAppCloudInquireOrderTask>,
    MakeOrderTask<IPCAppCloudUpdateOrderStateTask>,
    MakeOrderTask<IPCAppCloudInquireNeedDisplayMallTask>,
    MakeOrderTask<IPCAppCloudAddDeliveryTask>,
    MakeOrderTask<IPCAppCloudEditDeliveryTask>,
    MakeOrderTask<IPCAppCloudDeleteDeliveryTask>,
    MakeOrderTask<IPCAppCloudGetDeliveryTask>,
    MakeOrderTask<IPCAppCloudAddInvoiceTask>,
    MakeOrderTask<IPCAppCloudGetInvoicesTask>,
    MakeOrderTask<IPCAppCloudGetLatestInvoicesTask>,
    MakeOrderTask<IPCAppCloudSearchInvoiceInfoTask>,
};
// This checks the number of entries, not their order: the last operation has value 14, so 15
// makers are needed. A new operation must go before kSearchInvoiceInfo, or this line must name the
// new last one. Two swapped makers would still build and run each other's operation, because the
// class fixes it.
static_assert(sizeof kOrderTaskMakers / sizeof kOrderTaskMakers[0] ==
                  static_cast<size_t>(CsOrderOp::kSearchInvoiceInfo) + 1,
              "one named task per operation");

}  // namespace

IPCAppCloudOrderTask* NewCloudOrderTask(int32_t* id_out, CloudTaskHost* host, CsOrderOp op, CsOrderInput input) {
  const auto index = static_cast<size_t>(op);
  // The unsigned cast turns a negative value into a huge index, so this one comparison refuses
  // values on both sides of the table.
  if (index >= sizeof kOrderTaskMakers / sizeof kOrderTaskMakers[0]) return nullptr;
  return kOrderTaskMakers[index](id_out, host, std::move(input));
}

int PostCloudOrderTask(CloudTaskHost* host, int32_t* id_out, CsOrderOp op, CsOrderInput input) {
  if (host == nullptr) return HV_RESULT_FAILED;
  size_t max = kIdMax;
  bool needs_text = true;
  switch (op) {
    case CsOrderOp::kUpgrade:
    case CsOrderOp::kPay:
    case CsOrderOp::kInquireById:
      break;
    case CsOrderOp::kNeedDisplayMall:
      max = kVersionMax;
      break;
    case CsOrderOp::kSearchInvoiceInfo:
      max = kKeywordsMax;
      break;
    default:
      needs_text = false;
      break;
  }
  // The length matters only for operations that send the text; the others ignore it. An empty text
  // passes.
  if (needs_text && input.text.size() > max) return HV_RESULT_FAILED;
  for (const std::string& id : input.ids) {
    if (id.size() > kIdMax) return HV_RESULT_FAILED;
  }
  // The count goes out together with the items array, so it has to stay within ORDER_ITEMS_MAX. It
  // is checked for every operation, not just create and upgrade.
  if (input.order.itemCount < 0 || input.order.itemCount > ORDER_ITEMS_MAX) return HV_RESULT_FAILED;
  // The input is moved away here, so all checks that read it must come before.
  IPCAppCloudOrderTask* task = NewCloudOrderTask(id_out, host, op, std::move(input));
  if (task == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppCloudOrderTask:: unknown shop operation %d\n", static_cast<int>(op));
    return HV_RESULT_FAILED;
  }
  // The queue is set before posting because the handler thread may already be running the task
  // when PostTask returns; the task is not touched after that.
  task->SetResultQueue(host->GetAppOutQueue(0));
  return host->PostTask(task, 0);
}
