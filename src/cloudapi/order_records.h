// Records of the shop's order requests: delivery addresses, invoices, order
// items, orders with their payment data, and products. Plain values, copied
// freely; the readers cut every text to its field.
#pragma once
#include <cstdint>

enum {
  ORDER_ITEMS_MAX = 16,  // items an order record holds
};

struct HvWCloudServiceDelivery_s {
  char name[256] = "";
  char region[512] = "";
  char address[512] = "";
  char phone[32] = "";
  int32_t id = 0;
};

struct HvWCloudServiceInvoice_s {
  int32_t kind = 0;
  int32_t invoiceType = 0;  // of kind 1 invoices
  char orderId[64] = "";
  char title[256] = "";
  char taxpayerId[256] = "";
  char company[256] = "";
  char address[512] = "";
  char phone[32] = "";
  char bankName[128] = "";
  char bankAccount[128] = "";
  char deliveryOrderId[64] = "";
  char deliveryName[128] = "";
  int32_t deliveryId = 0;
  int32_t state = 0;
};

struct HvWCloudServiceOrderItem_s {
  int32_t productId = 0;
  int32_t amount = 0;
  char productName[65] = "";
  int32_t productType = 0;  // 0 cloud storage, 1 sharing; filled by the cloud-service data store
  double unitPrice = 0;
  int32_t windowNum = 0;  // time windows bought (live-view orders)
  int32_t channelId = 0;
};

// The payment data of an order: a mobile-payment request, or the live-view
// shop's forms.
struct HvWCloudServiceOrderPayment_s {
  char appId[64] = "";
  char mchId[64] = "";
  char prePayId[64] = "";
  char package[64] = "";
  char nonceStr[128] = "";
  char timeStamp[64] = "";
  char signType[64] = "";
  char sign[512] = "";
  char charset[64] = "";
  char bizContent[512] = "";
  char alipayForm[2048] = "";
  char wxpayCodeUrl[64] = "";
};

struct HvWCloudServiceOrderInfo_s {
  int32_t orderState = 0;
  int32_t orderType = 0;
  int32_t payType = 0;
  double totalPrice = 0;
  int64_t addTime = 0;
  char orderId[64] = "";
  char thumbnail[256] = "";
  char deviceId[65] = "";
  int32_t channelId = 0;
  char deviceName[65] = "";
  HvWCloudServiceOrderItem_s items[ORDER_ITEMS_MAX];
  int32_t itemCount = 0;
  int32_t isPaid = 0;
  int32_t isInvoiceRequested = 0;
  HvWCloudServiceOrderPayment_s payment;
};

struct HvWCloudServiceProduct_s {
  int32_t id = 0;
  char name[64] = "";
  int32_t type = 0;      // 0 cloud storage, 1 sharing
  bool typeIs2 = false;  // the product's type is 2
};
