// CSClientAA: lifecycle, addressing, service state and product names.
// Lock order: the store lock, then the product-name lock; no network wait under either.
#include "cloudtasks/csclientaa.h"

#include <algorithm>
#include <cstring>

#include "cloudapi/hvwcommhlcloudorder.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"

namespace {

// The limit for the wait in QueryProduct, and the reason why that call must not be made with the
// store locked.
constexpr int kProductWaitLooks = 15000;

// Null and the empty text are the same here, which matches FindOrAddDevice storing a null id as an
// empty one.
bool SameText(const char* a, const char* b) { return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0; }

// A null device simply yields null, so callers can pass on the result of FindDevice unchecked.
IPCChannelCloudInfo_s* ChannelOf(IPCDeviceCloudInfo_s* d, int32_t channel) {
  for (int32_t i = 0; d != nullptr && i < d->channels.count(); ++i) {
    IPCChannelCloudInfo_s* c = d->channels.get(i);
    if (c->channel == channel) return c;
  }
  return nullptr;
}

}  // namespace

CSClientAA::CSClientAA() {
  sem_create_mutex(&lock_);
  sem_create_mutex(&names_lock_);
}

CSClientAA::~CSClientAA() {
  sem_close(&names_lock_);
  sem_close(&lock_);
}

// ---------------------------------------------------------------- addressing

IPCDeviceCloudInfo_s* CSClientAA::FindDevice(const char* device_id, int32_t kind) {
  // Storage has its own list and the kinds other than storage share the second, so one device id
  // can have a record in each. The caller holds the store lock, and the pointer returned is good
  // only while it does.
  HvArrayList<IPCDeviceCloudInfo_s>& list = kind == CS_SERVICE_KIND_STORAGE ? storage_devices_ : other_devices_;
  for (int32_t i = 0; i < list.count(); ++i) {
    IPCDeviceCloudInfo_s* d = list.get(i);
    if (SameText(d->deviceId, device_id)) return d;
  }
  return nullptr;
}

// Looks without creating, which is what the readers need: asking about an unknown device leaves no
// empty record behind. For the account kind, device and channel are ignored.
IPCCloudServiceState_s* CSClientAA::FindServiceRecord(const char* device_id, int32_t channel, int32_t kind) {
  if (kind == CS_SERVICE_KIND_ACCOUNT) return &account_;
  return ChannelOf(FindDevice(device_id, kind), channel);
}

IPCDeviceCloudInfo_s* CSClientAA::FindOrAddDevice(const char* device_id, int32_t kind) {
  IPCDeviceCloudInfo_s* found = FindDevice(device_id, kind);
  if (found != nullptr) return found;
  HvArrayList<IPCDeviceCloudInfo_s>& list = kind == CS_SERVICE_KIND_STORAGE ? storage_devices_ : other_devices_;
  auto* d = new (std::nothrow) IPCDeviceCloudInfo_s();
  if (d == nullptr) return nullptr;
  str_copy_field(d->deviceId, device_id != nullptr ? device_id : "");
  // The list owns the record once add returns 0; until then it has to be deleted here.
  if (list.add(d) != 0) {
    delete d;
    return nullptr;
  }
  return d;
}

// May create the device, the channel or both. If the channel cannot be added, a device created
// just before stays in the list without it.
IPCChannelCloudInfo_s* CSClientAA::FindOrAddChannel(const char* device_id, int32_t channel, int32_t kind) {
  IPCDeviceCloudInfo_s* d = FindOrAddDevice(device_id, kind);
  if (d == nullptr) return nullptr;
  IPCChannelCloudInfo_s* found = ChannelOf(d, channel);
  if (found != nullptr) return found;
  auto* c = new (std::nothrow) IPCChannelCloudInfo_s();
  if (c == nullptr) return nullptr;
  c->channel = channel;
  if (d->channels.add(c) != 0) {
    delete c;
    return nullptr;
  }
  return c;
}

// The counterpart of FindServiceRecord for writers: a missing record is created, so null means
// that this failed and not that the device is unknown.
IPCCloudServiceState_s* CSClientAA::GetServiceRecord(const char* device_id, int32_t channel, int32_t kind) {
  if (kind == CS_SERVICE_KIND_ACCOUNT) return &account_;
  return FindOrAddChannel(device_id, channel, kind);
}

// ---------------------------------------------------------------- service state

int CSClientAA::SetServiceInfo(const char* device_id, int32_t channel, const HvWCloudServiceInfo_s* service,
                               int64_t service_end, int64_t remain, int32_t valid, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = GetServiceRecord(device_id, channel, kind);
  if (r == nullptr) return -1;
  // Without a service only the valid flag changes; the times and the service kept from before
  // remain.
  if (service != nullptr) {
    r->serviceEndTime = service_end;
    r->remainTime = remain;
    r->current = *service;
  }
  r->valid = valid;
  LookUpProductName(&r->current);
  return 0;
}

int CSClientAA::GetServiceInfo(HvWCloudServiceInfo_s* out, int64_t* service_end, int64_t* remain, int32_t* valid,
                               const char* device_id, int32_t channel, int32_t kind) {
  SemGuard guard(&lock_);
  // A default record stands in when nothing is found, so the caller's outputs are written in
  // either case and only the return value tells the two apart.
  const IPCCloudServiceState_s none;
  const IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel < 0 ? 0 : channel, kind);
  const IPCCloudServiceState_s& from = r != nullptr ? *r : none;
  if (out != nullptr) {
    *out = from.current;
    // Set on the caller's copy only, as this record is by definition the one in use; the stored
    // flag is not touched.
    out->current = 1;
  }
  if (service_end != nullptr) *service_end = from.serviceEndTime;
  if (remain != nullptr) *remain = from.remainTime;
  if (valid != nullptr) *valid = from.valid;
  return r != nullptr ? 0 : -1;
}

// Works in two passes. The first stores the entries under the lock, with the names known locally,
// and notes the products without one. The second runs only if there are such products: it asks for
// them with the lock released, then locks again and fills in the names. Readers can meanwhile see
// entries with an empty name.
int CSClientAA::SetServiceList(const char* device_id, int32_t channel, int32_t total,
                               const HvWCloudServiceInfo_s* services, int32_t count, int clear, int32_t kind) {
  std::vector<int32_t> unnamed;
  {
    SemGuard guard(&lock_);
    IPCCloudServiceState_s* r = GetServiceRecord(device_id, channel, kind);
    if (r == nullptr) return -1;
    // Clearing drops the entries and the loaded count together, so that the count starts again
    // with the first page.
    if (clear) {
      r->services.deleteAllItems();
      r->loadedCount = 0;
    }
    for (int32_t i = 0; services != nullptr && i < count; ++i) {
      HvWCloudServiceInfo_s copy = services[i];
      // Names are tried in order of cost: the local message texts, the products learned earlier,
      // then the order service.
      LookUpProductName(&copy);
      copy.serviceKind = kind;
      if (copy.productName[0] == '\0') {
        const std::string known = KnownProductName(copy.productId);
        if (!known.empty()) {
          str_copy_field(copy.productName, known.c_str());
        } else if (std::find(unnamed.begin(), unnamed.end(), copy.productId) == unnamed.end()) {
          unnamed.push_back(copy.productId);
        }
      }
      r->services.addCopy(copy);
    }
    if (services != nullptr && count > 0) r->loadedCount += count;
    // A total of -1 means that the caller has none, and the earlier total stays.
    if (total != -1) r->serverTotal = total;
  }
  if (unnamed.empty()) return 0;
  // The order service may take 15 s per product: ask with the store free, then
  // name whatever entries still lack a name.
  NameProducts(unnamed);
  SemGuard guard(&lock_);
  // The record and its entries are looked up afresh, because another call may have replaced the
  // list while the lock was free. Names are matched by product id, so they fit whatever entries
  // are there now.
  IPCCloudServiceState_s* r = GetServiceRecord(device_id, channel, kind);
  if (r == nullptr) return -1;
  for (int32_t i = 0; i < r->services.count(); ++i) {
    HvWCloudServiceInfo_s* s = r->services.get(i);
    if (s->productName[0] != '\0') continue;
    const std::string known = KnownProductName(s->productId);
    if (!known.empty()) str_copy_field(s->productName, known.c_str());
  }
  return 0;
}

int CSClientAA::CopyServiceList(HvArrayList<HvWCloudServiceInfo_s>* out, const char* device_id, int32_t channel,
                                int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel, kind);
  if (r == nullptr || out == nullptr) return -1;
  // Entries are appended to out, which is not emptied first. The current flag is worked out at
  // copy time by comparing service ids, so it follows a later SetServiceInfo without the list
  // being rewritten.
  for (int32_t i = 0; i < r->services.count(); ++i) {
    HvWCloudServiceInfo_s copy = *r->services.get(i);
    copy.current = std::strcmp(copy.serviceId, r->current.serviceId) == 0 ? 1 : 0;
    out->addCopy(copy);
  }
  return 0;
}

int32_t CSClientAA::GetAvailPackageNum(const char* device_id, int32_t channel, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel, kind);
  // 0 stands both for an unknown record and for a stored 0; the readers below do the same.
  return r != nullptr ? r->current.availPackageNum : 0;
}

int64_t CSClientAA::GetRemainTime(const char* device_id, int32_t channel, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel, kind);
  return r != nullptr ? r->remainTime : 0;
}

int64_t CSClientAA::GetServiceEndTime(const char* device_id, int32_t channel, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel, kind);
  return r != nullptr ? r->serviceEndTime : 0;
}

int32_t CSClientAA::GetLoadedServiceCount(const char* device_id, int32_t channel, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel, kind);
  // The sum of the counts passed to SetServiceList since the last clear, not a count of the list's
  // entries.
  return r != nullptr ? r->loadedCount : 0;
}

int32_t CSClientAA::GetServiceTotal(const char* device_id, int32_t channel, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = FindServiceRecord(device_id, channel, kind);
  return r != nullptr ? r->serverTotal : 0;
}

int CSClientAA::SetDeviceProbation(const char* device_id, int32_t flag, int32_t kind) {
  SemGuard guard(&lock_);
  // Creates the device if needed, even when no channel of it is known yet.
  IPCDeviceCloudInfo_s* d = FindOrAddDevice(device_id, kind);
  if (d == nullptr) return -1;
  d->probation = flag;
  return 0;
}

int32_t CSClientAA::GetDeviceProbation(const char* device_id, int32_t kind) {
  SemGuard guard(&lock_);
  IPCDeviceCloudInfo_s* d = FindDevice(device_id, kind);
  return d != nullptr ? d->probation : 0;
}

int CSClientAA::SetKindProbation(int32_t flag, int32_t kind) {
  SemGuard guard(&lock_);
  IPCCloudServiceState_s* r = GetServiceRecord(kind);
  if (r == nullptr) return -1;
  r->probation = flag;
  return 0;
}

int32_t CSClientAA::GetKindProbation(int32_t kind) {
  SemGuard guard(&lock_);
  // The empty id and channel -1 stand for no particular device; the account kind ignores both.
  IPCCloudServiceState_s* r = FindServiceRecord("", -1, kind);
  return r != nullptr ? r->probation : 0;
}

// ---------------------------------------------------------------- product names

void CSClientAA::LookUpProductName(HvWCloudServiceInfo_s* service) {
  if (service == nullptr) return;
  // Walks a closed range of message ids, so the plan texts must stay together between these two. A
  // text has the form name, underscore, product id: for product 12, "Plan_12" gives the name
  // "Plan". Texts with no underscore, or with nothing before it, are passed over.
  for (int id = kMsgPlan7DayYear; id <= kMsgPlan30DayTwoYears; ++id) {
    const char* text = IPCUtils::MessageText(id);
    const char* sep = std::strchr(text, '_');
    if (sep == nullptr || sep == text) continue;
    int32_t number = 0;
    if (num_parse_i32_text(sep + 1, INT32_MIN, INT32_MAX, &number) != 0 || number != service->productId) continue;
    const size_t len = static_cast<size_t>(sep - text);
    // A name that is too long is cut to leave room for the terminator. Without a matching text the
    // service keeps the name it came with.
    const size_t keep = len < sizeof service->productName - 1 ? len : sizeof service->productName - 1;
    std::memcpy(service->productName, text, keep);
    service->productName[keep] = '\0';
    return;
  }
}

int CSClientAA::QueryProduct(int32_t product_id, IPCCloudProduct_s* out) {
  if (out == nullptr) return -1;
  // A query function that has been set takes the place of the order service entirely, and its
  // return value is passed on.
  if (product_query_) return product_query_(product_id, out);
  if (context_ == nullptr) return -1;
  auto* order = static_cast<HvWCommHLCloudOrder*>(context_->GetComm(kCommOrder));
  msgq* queue = context_->ReplyQueue();
  if (order == nullptr || queue == nullptr) return -1;
  // Ids of sent requests start at 1; anything lower means there is no reply to wait for.
  const int32_t id = order->GetProductById(product_id, queue);
  if (id < 1) return -1;
  int32_t error = 0;
  // Blocks the calling thread until the reply arrives or the looks run out, so callers must hold
  // neither lock.
  if (IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), kProductWaitLooks, nullptr, queue) != 0) {
    return -1;
  }
  HvWCloudServiceProduct_s product;
  if (order->OnGetProductById(id, &product) != 0) return -1;
  out->id = product.id;
  str_copy_field(out->name, product.name);
  out->type = product.type;
  return 0;
}

// Works on the caller's own record and takes no lock. A name already present costs no query;
// otherwise the call can block, and the answer is not added to products_.
int CSClientAA::FillProductName(HvWCloudServiceInfo_s* service) {
  if (service == nullptr) return -1;
  if (service->productName[0] != '\0') return 0;
  IPCCloudProduct_s product;
  if (QueryProduct(service->productId, &product) != 0) return -1;
  str_copy_field(service->productName, product.name);
  return 0;
}

void CSClientAA::NameProducts(const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    if (!KnownProductName(id).empty()) continue;
    IPCCloudProduct_s product;
    // A failed query or an empty name is not kept, so a later call asks again, and the remaining
    // ids are still tried.
    if (QueryProduct(id, &product) != 0 || product.name[0] == '\0') continue;
    // Locked only for the insertion, after the query has finished. If two threads ask for the same
    // product, the later answer overwrites the earlier one.
    SemGuard guard(&names_lock_);
    products_[id] = product;
  }
}

std::string CSClientAA::KnownProductName(int32_t product_id) {
  SemGuard guard(&names_lock_);
  auto it = products_.find(product_id);
  // Returns a copy, since the map may change once the lock is released. Empty means unknown, which
  // is unambiguous because NameProducts stores no empty names.
  return it != products_.end() ? std::string(it->second.name) : std::string();
}
