// The shop's order, invoice and delivery-address tasks: handler tasks on the
// order request object, each one request, its reply kept in the account's
// CSClientAA (read by the caller after the result message). A refusal shows
// the order table's text for the server's code. Product type 0 cloud storage,
// 1 sharing, 4 live-view windows (no device fields). Handler thread only.
#pragma once
#include <cstdint>
#include <string>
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
  // A reader that failed: -1 with its return as the error code.
  void ReadFailed(int reader_result);

  CsOrderOp op_;
  CsOrderInput input_;
};

// The request helper of the context's order methods: checks the texts (ids 63
// characters, version 127, keywords 47; -1 and no task otherwise), creates the
// task and posts it to the handler thread with its result on appout.
int PostCloudOrderTask(CloudTaskHost* host, int32_t* id_out, CsOrderOp op, CsOrderInput input);
