// HvWCommHLCloudOrder: the request API of the maker's shop for the paid cloud
// services: orders (create, upgrade a running service, list, look up, pay,
// change state), invoices, delivery addresses for paper invoices, products and
// whether the shop is shown. One engine (protocol 0x40200: HTTPS pool, URLs
// "/<product>/order?timespan=..&signature=.." signed with the request time and
// the deployment's order salt) bound to the order schema. Without the salt
// (salt.order) every builder refuses with cloudapi::kRequestUnconfigured and
// nothing is sent. Builders and readers run on the caller's thread; the object
// owns its engine.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cloudapi/order_records.h"
#include "comm/hvwcommhl.h"

struct msgq;

constexpr uint32_t kOrderProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_ORDER;

class HvWCommHLCloudOrder : public HVWCOMMHL {
 public:
  // Product types and their path words; live-view orders (kVipPreview) carry no
  // device and count time windows instead of amounts.
  enum ProductType : int32_t { kCloudStorage = 0, kPaidShare = 1, kVipPreview = 4 };

  HvWCommHLCloudOrder(const CommConfig* schema, const char* host, int32_t port);
  ~HvWCommHLCloudOrder() override = default;
  int Reinit(const CommConfig* schema, const char* host, int32_t port);

  // "cloudstorage", "paidshare", "vippreview"; "" for any other type (the
  // request then goes without a path word).
  static const char* ProductPath(int32_t productType);

  // Builders: the comm id, cloudapi::kRequestUnconfigured without the order salt,
  // or the code of the first value the schema refuses (nothing is sent then).
  // Those that take a product type send the engine's token under "token" too
  // (refused with -7 before a login gives the object one). Lists are arrays of
  // count entries; -1 for a null array with a count.
  int AddOrder(const char* deviceId, int32_t channelId, const char* deviceName, int32_t payType,
               const HvWCloudServiceOrderItem_s* items, int32_t itemCount, int32_t productType, msgq* queue);
  int UpgradeService(const char* serviceId, const char* deviceId, int32_t channelId, const char* deviceName,
                     int32_t payType, const HvWCloudServiceOrderItem_s* items, int32_t itemCount, int32_t productType,
                     msgq* queue);
  int UpdateOrderState(int32_t orderState, const char* const* orderIds, int32_t count, int32_t productType,
                       msgq* queue);
  int GetOrders(int32_t orderState, const char* startOrderId, int32_t pageSize, int32_t productType, msgq* queue);
  int GetOrderById(const char* orderId, int32_t productType, msgq* queue);
  int PayOrder(const char* orderId, int32_t payType, int32_t productType, msgq* queue);
  // Always on the cloud-storage path.
  int BuildInMallDisplay(const char* version, msgq* queue);
  // Kind 1 sends the invoice type, and with type 2 the title; kind 2, and kind 1
  // with type 2, the taxpayer id; kind 2 the company's name, address, telephone,
  // bank and account. -1 for a null record.
  int AddInvoice(const HvWCloudServiceInvoice_s* invoice, int32_t productType, msgq* queue);
  int GetInvoices(const char* const* orderIds, int32_t count, int32_t productType, msgq* queue);
  int GetLatestInvoices(int32_t limit, int32_t productType, msgq* queue);
  // The delivery addresses ("deliveryManagement" with its action); -1 for a null record.
  int AddDelivery(const HvWCloudServiceDelivery_s* delivery, int32_t productType, msgq* queue);
  int EditDelivery(const HvWCloudServiceDelivery_s* delivery, int32_t productType, msgq* queue);
  int DeleteDelivery(int32_t deliveryId, int32_t productType, msgq* queue);
  int GetDelivery(int32_t productType, msgq* queue);
  // The product id goes as decimal text, always on the cloud-storage path.
  int GetProductById(int32_t productId, msgq* queue);
  int SearchInvoiceInfoByCompany(const char* keywords, int32_t productType, msgq* queue);

  // Readers, with the comm id of a finished request (and the product type where
  // the layout depends on it): 0 when every value read was found, else the OR
  // of the reads; fields not found keep their values, texts are cut to their
  // fields, an order keeps at most ORDER_ITEMS_MAX items. -1 for null outputs.
  int OnAddOrder(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType);
  int OnUpgradeService(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType);
  int OnGetOrderById(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType);
  int OnPayOrder(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType);
  // At most capacity orders; *count the number read.
  int OnGetOrders(int32_t commId, HvWCloudServiceOrderInfo_s* orders, int32_t capacity, int32_t* count,
                  int32_t productType);
  // The invoice's deliveryId becomes the delivery's id.
  int OnAddInvoice(int32_t commId, HvWCloudServiceInvoice_s* invoice, HvWCloudServiceDelivery_s* delivery);
  int OnGetInvoices(int32_t commId, HvWCloudServiceInvoice_s* invoices, HvWCloudServiceDelivery_s* deliveries,
                    int32_t capacity, int32_t* count);
  int OnGetLatestInvoices(int32_t commId, HvWCloudServiceInvoice_s* invoices, int32_t capacity, int32_t* count);
  int OnDeliveryManagement(int32_t commId, HvWCloudServiceDelivery_s* deliveries, int32_t capacity, int32_t* count);
  int OnSearchInvoiceInfoByCompany(int32_t commId, HvWCloudServiceInvoice_s* invoices, int32_t capacity,
                                   int32_t* count);
  int OnGetProductById(int32_t commId, HvWCloudServiceProduct_s* product);
  int OnBuildInMallDisplay(int32_t commId, int32_t* display);

  // The shop tasks' names of the requests and readers above: each is the one
  // it forwards to.
  int CreateOrder(const char* deviceId, int32_t channelId, const char* deviceName, int32_t payType,
                  const HvWCloudServiceOrderItem_s* items, int32_t itemCount, int32_t productType, msgq* queue) {
    return AddOrder(deviceId, channelId, deviceName, payType, items, itemCount, productType, queue);
  }
  int OnCreateOrder(int32_t commId, HvWCloudServiceOrderInfo_s* order, int32_t productType) {
    return OnAddOrder(commId, order, productType);
  }
  int GetDeliveries(int32_t productType, msgq* queue) { return GetDelivery(productType, queue); }
  int OnGetDeliveries(int32_t commId, HvWCloudServiceDelivery_s* deliveries, int32_t capacity, int32_t* count) {
    return OnDeliveryManagement(commId, deliveries, capacity, count);
  }

 private:
  // The order of group "order" of the comm; the payment data of the comm.
  int ReadOrder(HvWCloudServiceOrderInfo_s* order, const char* comm, int32_t commId, int32_t productType);
  int ReadPayMessage(HvWCloudServiceOrderInfo_s* order, const char* comm, int32_t commId, int32_t productType);
};
