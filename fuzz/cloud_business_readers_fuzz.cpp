// Replies of the cloud's smaller request classes as they read them: the shop's
// orders and invoices, device groups and authority data, account recovery by
// telephone, alarm-message binding, the device message centre and the log
// server. The input picks the class, the reader and its parameter (an index, a
// product type), the rest is the reply to its request's comm (see
// cloud_reply.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud_reply.h"
#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "cloudapi/internal/ipcappcommhlmessage.h"
#include "cloudapi/service_schemas.h"
#include "cloudapi/zevuzevidoradoz.h"

namespace {

using fuzz::CheckCount;
using fuzz::kRows;
using fuzz::LoadedSchema;
using fuzz::TextOut;
using O = HvWCommHLCloudOrder;

// The product types whose replies differ in layout.
int32_t Product(uint8_t p) {
  // A static table, so the three constants are set up once and not on each call. A product type
  // added here must also raise the modulus below, or the new entry is never picked.
  static const int32_t kTypes[] = {O::kCloudStorage, O::kPaidShare, O::kVipPreview};
  // Any byte maps to a valid entry: 7 % 3 = 1 gives kPaidShare, 255 % 3 = 0 gives kCloudStorage.
  return kTypes[p % 3];
}

// A row names the reader, then the comm whose reply it reads, then a call that builds fresh
// outputs and runs the reader on the request id. Two rows may share one comm, so the comm alone
// does not tell which reader runs. The byte p reaches only readers with a parameter of their own;
// the other rows leave it unnamed.
const fuzz::ReaderRow<O> kOrderReaders[] = {
    {"OnAddOrder", "add",
     [](O* o, int32_t id, uint8_t p) {
       auto order = std::make_unique<HvWCloudServiceOrderInfo_s>();
       o->OnAddOrder(id, order.get(), Product(p));
     }},
    {"OnCreateOrder", "add",
     [](O* o, int32_t id, uint8_t p) {
       // Reads the same comm, "add", as OnAddOrder above: a change to that reply's layout concerns
       // both readers.
       auto order = std::make_unique<HvWCloudServiceOrderInfo_s>();
       o->OnCreateOrder(id, order.get(), Product(p));
     }},
    {"OnUpgradeService", "upgradeService",
     [](O* o, int32_t id, uint8_t p) {
       auto order = std::make_unique<HvWCloudServiceOrderInfo_s>();
       o->OnUpgradeService(id, order.get(), Product(p));
     }},
    {"OnGetOrderById", "getById",
     [](O* o, int32_t id, uint8_t p) {
       auto order = std::make_unique<HvWCloudServiceOrderInfo_s>();
       o->OnGetOrderById(id, order.get(), Product(p));
     }},
    {"OnPayOrder", "pay",
     [](O* o, int32_t id, uint8_t p) {
       auto order = std::make_unique<HvWCloudServiceOrderInfo_s>();
       o->OnPayOrder(id, order.get(), Product(p));
     }},
    {"OnGetOrders", "get",
     [](O* o, int32_t id, uint8_t p) {
       // The reader sees only a raw pointer, so the capacity passed with it must be the vector's
       // own length. Both come from kRows; change one and the other has to follow.
       std::vector<HvWCloudServiceOrderInfo_s> orders(kRows);
       // Starts at zero, so a reader that gives up on a bad reply without writing the count still
       // leaves a value that fits the capacity.
       int32_t count = 0;
       o->OnGetOrders(id, orders.data(), kRows, &count, Product(p));
       CheckCount(count, kRows);
     }},
    {"OnAddInvoice", "addInvoice",
     [](O* o, int32_t id, uint8_t) {
       HvWCloudServiceInvoice_s invoice;
       HvWCloudServiceDelivery_s delivery;
       o->OnAddInvoice(id, &invoice, &delivery);
     }},
    {"OnGetInvoices", "getInvoices",
     [](O* o, int32_t id, uint8_t) {
       // Two arrays filled side by side under one capacity and one count. Both must hold kRows
       // entries, since nothing in the call could tell the reader that one is shorter.
       std::vector<HvWCloudServiceInvoice_s> invoices(kRows);
       std::vector<HvWCloudServiceDelivery_s> deliveries(kRows);
       int32_t count = 0;
       o->OnGetInvoices(id, invoices.data(), deliveries.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetLatestInvoices", "getLatestInvoices",
     [](O* o, int32_t id, uint8_t) {
       std::vector<HvWCloudServiceInvoice_s> invoices(kRows);
       int32_t count = 0;
       o->OnGetLatestInvoices(id, invoices.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnDeliveryManagement", "deliveryManagement",
     [](O* o, int32_t id, uint8_t) {
       std::vector<HvWCloudServiceDelivery_s> deliveries(kRows);
       int32_t count = 0;
       o->OnDeliveryManagement(id, deliveries.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetDeliveries", "deliveryManagement",
     [](O* o, int32_t id, uint8_t) {
       // The second reader of "deliveryManagement", with the same arguments as
       // OnDeliveryManagement, so one reply layout serves both rows.
       std::vector<HvWCloudServiceDelivery_s> deliveries(kRows);
       int32_t count = 0;
       o->OnGetDeliveries(id, deliveries.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnSearchInvoiceInfoByCompany", "searchInvoiceInfoByCompany",
     [](O* o, int32_t id, uint8_t) {
       std::vector<HvWCloudServiceInvoice_s> invoices(kRows);
       int32_t count = 0;
       o->OnSearchInvoiceInfoByCompany(id, invoices.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetProductById", "getProductById",
     [](O* o, int32_t id, uint8_t) {
       HvWCloudServiceProduct_s product;
       o->OnGetProductById(id, &product);
     }},
    {"OnBuildInMallDisplay", "buildInMallDisplay",
     [](O* o, int32_t id, uint8_t) {
       int32_t display = 0;
       o->OnBuildInMallDisplay(id, &display);
     }},
};

const fuzz::ReaderRow<HVWCOMMHLIPCDM> kGroupReaders[] = {
    {"OnAddDeviceGroup", "addDeviceGroup",
     [](HVWCOMMHLIPCDM* d, int32_t id, uint8_t) {
       // The pointer and the size come from the same TextOut, so the bound given to the reader is
       // that of the buffer it writes. At 16 a reply's text is easily longer than the room for it,
       // which puts the size argument to work.
       TextOut group(16);
       d->OnAddDeviceGroup(group.data(), group.size(), id);
     }},
    {"OnGetDeviceGroupListItem", "getDeviceGroupList",
     [](HVWCOMMHLIPCDM* d, int32_t id, uint8_t p) {
       HvWDeviceGroup_s group;
       // The index runs from 0 to 3 (p = 6 gives 2), small enough to hit items of a short list and
       // still able to ask for one past its end.
       d->OnGetDeviceGroupListItem(&group, p % 4, id);
     }},
    {"OnGetDeviceListInDeviceGroupByPage", "getDeviceListInDeviceGroupByPage",
     [](HVWCOMMHLIPCDM* d, int32_t id, uint8_t) {
       std::vector<HvWDeviceGroupMember_s> members(kRows);
       // Text output beside the rows, with its own bound of 8 that has nothing to do with kRows:
       // the call carries two separate limits.
       TextOut last(8);
       int32_t count = 0;
       d->OnGetDeviceListInDeviceGroupByPage(members.data(), kRows, &count, last.data(), last.size(), id);
       CheckCount(count, kRows);
     }},
    {"OnGetDeviceAlarmConfigByPage", "getDeviceAlarmConfigByPage",
     [](HVWCOMMHLIPCDM* d, int32_t id, uint8_t) {
       std::vector<HvWDeviceGroupMember_s> members(kRows);
       TextOut last(8);
       int32_t count = 0;
       d->OnGetDeviceAlarmConfigByPage(members.data(), kRows, &count, last.data(), last.size(), id);
       CheckCount(count, kRows);
     }},
    {"OnGetAuthorityData", "getAuthorityData",
     [](HVWCOMMHLIPCDM* d, int32_t id, uint8_t) {
       auto data = std::make_unique<HvWAuthorityData_s>();
       d->OnGetAuthorityData(data.get(), id);
     }},
};

const fuzz::ReaderRow<HVWCOMMHLIPCFINDPWD> kRecoveryReaders[] = {
    {"OnResetPass", "resetPass",
     [](HVWCOMMHLIPCFINDPWD* f, int32_t id, uint8_t) {
       TextOut password(8);
       f->OnResetPass(password.data(), password.size(), id);
     }},
    // Any of the requests may answer "Request expired." with the service's time.
    {"OnGetTimespan", "requestReset",
     [](HVWCOMMHLIPCFINDPWD* f, int32_t id, uint8_t) {
       // Sized by the class's own constant, not by a number chosen here, so the buffer follows if
       // the class changes its length.
       TextOut timespan(HVWCOMMHLIPCFINDPWD::kTimespanLen);
       f->OnGetTimespan(timespan.data(), timespan.size(), id);
     }},
};

const fuzz::ReaderRow<HvWCommHLIPCMsgAlarm> kBindingReaders[] = {
    {"OnGetBindStatus", "getBindStatus",
     [](HvWCommHLIPCMsgAlarm* a, int32_t id, uint8_t) {
       TextOut unionId(8);
       int32_t auth = 0, follower = 0, push = 0;
       a->OnGetBindStatus(unionId.data(), unionId.size(), &auth, &follower, &push, id);
     }},
    {"OnBindWechat", "bindWechat",
     [](HvWCommHLIPCMsgAlarm* a, int32_t id, uint8_t) {
       int32_t follower = 0;
       a->OnBindWechat(&follower, id);
     }},
    {"OnGetPublicAccountInfo", "getPublicAccountInfo",
     [](HvWCommHLIPCMsgAlarm* a, int32_t id, uint8_t) {
       // Three texts of two sizes go into one call, each pointer followed by its own size. Mixing
       // up the pairs would still compile, and giving name the size of qr would allow 16
       // characters into room for 8.
       TextOut name(8), qr(16), head(16);
       a->OnGetPublicAccountInfo(name.data(), name.size(), qr.data(), qr.size(), head.data(), head.size(), id);
     }},
    {"OnGetWechatUserInfo", "getWechatUserInfo",
     [](HvWCommHLIPCMsgAlarm* a, int32_t id, uint8_t) {
       TextOut nickname(8), head(16);
       a->OnGetWechatUserInfo(nickname.data(), nickname.size(), head.data(), head.size(), id);
     }},
};

const fuzz::ReaderRow<IPCAPPCOMMHLMESSAGE> kCenterReaders[] = {
    {"OnGetMsg", "getMsg",
     [](IPCAPPCOMMHLMESSAGE* m, int32_t id, uint8_t) {
       std::vector<IPCAppCenterMessage_s> msgs(kRows);
       int32_t count = 0;
       // The count comes before the array here, and the capacity last, unlike the order readers.
       // kRows still bounds what may be written to msgs, even where the count is larger.
       m->OnGetMsg(id, &count, msgs.data(), kRows);
       if (count < 0) __builtin_trap();  // the reply's count, which may pass the capacity
     }},
    {"OnPushMsg", "pushMsg",
     [](IPCAPPCOMMHLMESSAGE* m, int32_t id, uint8_t) {
       auto msg = std::make_unique<IPCAppCenterMessage_s>();
       m->OnPushMsg(id, msg.get());
     }},
};

const fuzz::ReaderRow<ZEVUZEVIDORADOZ> kLogReaders[] = {
    {"OnQuerySwitch", "query_switch",
     [](ZEVUZEVIDORADOZ* z, int32_t id, uint8_t) {
       LogServiceSwitches switches;
       z->OnQuerySwitch(id, &switches);
     }},
    {"OnQueryMobileInfo", "query_mobileInfo",
     [](ZEVUZEVIDORADOZ* z, int32_t id, uint8_t) {
       LogMobileInfo info;
       z->OnQueryMobileInfo(id, &info);
     }},
};

// The schema loader is a template argument, so each instance is a plain function without arguments
// or state and can be handed on as a factory. Each call builds a new object, owned by whoever
// receives the pointer.
template <class Api, int (*Load)(CommConfig*)>
std::unique_ptr<Api> Make() {
  // LoadedSchema must return a reference to a lasting object, as its address is what the class
  // gets. The host is the loopback address, so a connection to it would not leave the machine.
  return std::make_unique<Api>(&LoadedSchema<Load>(), "127.0.0.1", 443);
}

// Pairs each request class with the schema of its own comms. The loaders all have the same type,
// so a class paired with the wrong schema would still compile; CheckTables below runs each table
// with its factory.
constexpr auto MakeOrder = Make<O, cloudapi::LoadOrderSchema>;
constexpr auto MakeGroups = Make<HVWCOMMHLIPCDM, cloudapi::LoadDeviceManageSchema>;
constexpr auto MakeRecovery = Make<HVWCOMMHLIPCFINDPWD, cloudapi::LoadFindPasswordSchema>;
constexpr auto MakeBinding = Make<HvWCommHLIPCMsgAlarm, cloudapi::LoadMessageAlarmSchema>;
constexpr auto MakeCenter = Make<IPCAPPCOMMHLMESSAGE, cloudapi::LoadMessageCenterSchema>;
constexpr auto MakeLog = Make<ZEVUZEVIDORADOZ, cloudapi::LoadLogServerSchema>;

// Returns a value only so that the call can initialise a static. A new table needs a line here as
// well as a case in the switch below.
bool CheckTables() {
  fuzz::CheckTable(kOrderReaders, MakeOrder);
  fuzz::CheckTable(kGroupReaders, MakeGroups);
  fuzz::CheckTable(kRecoveryReaders, MakeRecovery);
  fuzz::CheckTable(kBindingReaders, MakeBinding);
  fuzz::CheckTable(kCenterReaders, MakeCenter);
  fuzz::CheckTable(kLogReaders, MakeLog);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initialiser of a local static runs once, on the first input and before any of its bytes
  // are read; later inputs skip the table checks.
  static const bool checked = CheckTables();
  (void)checked;
  fuzz::Input in(data, size);
  // The first byte picks the class: 8 % 6 = 2 takes the recovery readers, and a remainder of 5
  // falls to default. A seventh class needs the modulus raised too, or its case is never reached.
  switch (in.Byte() % 6) {
    case 0:
      // The input goes on by pointer, so RunClass continues after the byte already taken, with the
      // reader, its parameter and the reply.
      fuzz::RunClass(kOrderReaders, MakeOrder, &in);
      break;
    case 1:
      fuzz::RunClass(kGroupReaders, MakeGroups, &in);
      break;
    case 2:
      fuzz::RunClass(kRecoveryReaders, MakeRecovery, &in);
      break;
    case 3:
      fuzz::RunClass(kBindingReaders, MakeBinding, &in);
      break;
    case 4:
      fuzz::RunClass(kCenterReaders, MakeCenter, &in);
      break;
    default:
      fuzz::RunClass(kLogReaders, MakeLog, &in);
      break;
  }
  return 0;
}
