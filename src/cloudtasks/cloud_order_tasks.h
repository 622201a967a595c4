// The shop's order, invoice and delivery-address tasks: handler tasks on the
// order request object, each one request, its reply kept in the account's
// CSClientAA (read by the caller after the result message). A refusal shows
// the order table's text for the server's code. Product type 0 cloud storage,
// 1 sharing, 4 live-view windows (no device fields). Handler thread only.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloudapi/order_records.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

class HvWCommHLCloudOrder;

enum class CsOrderOp {
  kCreate,
  kUpgrade,
  kPay,
  kInquireById,
  kInquire,
  kUpdateState,
  kNeedDisplayMall,
  kAddDelivery,
  kEditDelivery,
  kDeleteDelivery,
  kGetDelivery,
  kAddInvoice,
  kGetInvoices,
  kGetLatestInvoices,
  kSearchInvoiceInfo,
};

// What an order task is given; each operation reads its own fields.
struct CsOrderInput {
  int32_t product = 0;
  HvWCloudServiceOrderInfo_s order;  // create, upgrade
  std::string text;                  // service id, order id, version or keywords
  int32_t number = 0;                // pay type, order state, delivery id or limit
  int32_t restart = 0;               // inquire: from the first order of the state
  std::vector<std::string> ids;      // order ids
  HvWCloudServiceDelivery_s delivery;
  HvWCloudServiceInvoice_s invoice;
};

class IPCAppCloudOrderTask : public CloudTask<IPCBaseCloudOrderCommandTask> {
 public:
  IPCAppCloudOrderTask(int32_t* id_out, CloudTaskHost* host, CsOrderOp op, CsOrderInput input);
  // The delivery an add or edit read back.
  const HvWCloudServiceDelivery_s& GetDelivery() const { return input_.delivery; }

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
  void Report() override;

 private:
  HvWCommHLCloudOrder* Orders() const;
  void ReadOrders(HvWCommHLCloudOrder* shop);
  void ReadDeliveries(HvWCommHLCloudOrder* shop);
  void ReadInvoices(HvWCommHLCloudOrder* shop);

  CsOrderOp op_;
  CsOrderInput input_;
};

// Each shop task by its own name: the frame above with its operation fixed.
template <CsOrderOp kOp>
class IPCAppCloudOrderTaskOf : public IPCAppCloudOrderTask {
 public:
  IPCAppCloudOrderTaskOf(int32_t* id_out, CloudTaskHost* host, CsOrderInput input)
      : IPCAppCloudOrderTask(id_out, host, kOp, std::move(input)) {}
};

// clang-format off
class IPCAppCloudCreateOrderTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kCreate> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudUpgradeServiceTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kUpgrade> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudPayOrderTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kPay> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudInquireOrderByIdTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kInquireById> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudInquireOrderTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kInquire> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudUpdateOrderStateTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kUpdateState> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudInquireNeedDisplayMallTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kNeedDisplayMall> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudAddDeliveryTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kAddDelivery> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudEditDeliveryTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kEditDelivery> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudDeleteDeliveryTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kDeleteDelivery> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudGetDeliveryTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kGetDelivery> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudAddInvoiceTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kAddInvoice> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudGetInvoicesTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kGetInvoices> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudGetLatestInvoicesTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kGetLatestInvoices> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
class IPCAppCloudSearchInvoiceInfoTask final : public IPCAppCloudOrderTaskOf<CsOrderOp::kSearchInvoiceInfo> { using IPCAppCloudOrderTaskOf::IPCAppCloudOrderTaskOf; };
// clang-format on

// The named task of an operation; null for a value outside the operations.
IPCAppCloudOrderTask* NewCloudOrderTask(int32_t* id_out, CloudTaskHost* host, CsOrderOp op, CsOrderInput input);

// The request helper of the context's order methods: checks the texts (ids 63
// characters, version 127, keywords 47; -1 and no task otherwise), creates the
// task and posts it to the handler thread with its result on appout.
int PostCloudOrderTask(CloudTaskHost* host, int32_t* id_out, CsOrderOp op, CsOrderInput input);
