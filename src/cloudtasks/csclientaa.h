// CSClientAA: the in-memory store of what the context learns from the value-added
// cloud services: service state and service lists per device channel and for the
// account, cloud-storage events and calendars, devices with events, transfer
// targets, company sharing and its valid devices, visitors, voices, ring history,
// orders, invoices and delivery addresses. The cloud-service tasks fill it; the
// context's request methods read it. One binary semaphore guards it all:
// operations that say "under the lock" take it themselves; those that return a
// pointer into the store expect the caller to hold it (Lock/Unlock) while the
// pointer is used. The store owns every record; copies out belong to the caller.
// It never holds its lock across a network wait: product names unknown to the
// message texts are asked with the lock released (see SetServiceList).
// Lock order: the store lock, then the product-name lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudapi/order_records.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

class TaskHost;

enum {
  CS_DATE_LEN = 16,
  CS_SERVICE_KIND_STORAGE = 0,
  CS_SERVICE_KIND_SHARING = 1,
  CS_SERVICE_KIND_ACCOUNT = 4,
  CS_ORDER_STATE_DELETED = 140,  // UpdateOrderState deletes instead of storing it
};

// One date of the visit-history calendar (at most 15 characters).
struct IPCVisitHistoryDate_s {
  char date[CS_DATE_LEN] = "";
};

// The visit-alarm configuration.
struct IPCVisitAlarmConfig_s {
  int32_t enabled = 0;
  int32_t comparisonType = 0;
};

// The payment details of an order, as the pay reply fills them.
using IPCOrderPayment_s = HvWCloudServiceOrderPayment_s;

// One calendar date ("YYYYMMDD"); the first six characters name its month.
struct IPCCloudDate_s {
  char date[CS_DATE_LEN] = "";
};

// The service state of one channel, or of the account for kind 4.
struct IPCCloudServiceState_s {
  int32_t probation = 0;
  int64_t serviceEndTime = 0;
  int64_t remainTime = 0;
  int32_t loadedCount = 0;  // service-list entries stored so far (next page start)
  int32_t serverTotal = 0;
  int32_t valid = 0;
  HvWCloudServiceInfo_s current;
  HvArrayList<HvWCloudServiceInfo_s> services;
};

struct IPCChannelCloudInfo_s : IPCCloudServiceState_s {
  int32_t channel = 0;
  int64_t timeRangeNext = 0;
  HvArrayList<HvWCloudStorageEvent_s> timeRangeEvents;  // one day's timeline
  int64_t pagedNext = 0;
  HvArrayList<HvWCloudStorageEvent_s> pagedEvents;
  HvArrayList<IPCCloudDate_s> calendar;
};

struct IPCDeviceCloudInfo_s {
  char deviceId[65] = "";
  int32_t probation = 0;
  HvArrayList<IPCChannelCloudInfo_s> channels;
};

// One device that has cloud-storage events.
struct HvWCloudStorageDevsWithEventRecord_s {
  char deviceId[CS_DEVICE_ID_LEN] = "";
  int32_t channel = 0;
  char deviceType[CS_TEXT_LEN] = "";  // "VOROZ.NVR", "VOROZ.IPCAM" or the share's text
  char alias[CS_DEVICE_ID_LEN] = "";
  int32_t shared = 0;
  int32_t eventCount = -1;  // -1 until counted
};

// One valid device of the company sharing service.
struct IPCCompanyShareDevice_s {
  char deviceId[CS_DEVICE_ID_LEN] = "";
  int32_t channelId = 0;
};

// The answer of getProductById: type 0 cloud storage, 1 sharing.
struct IPCCloudProduct_s {
  int32_t id = 0;
  char name[CS_ID_LEN] = "";
  int32_t type = 0;
};

class CSClientAA {
 public:
  // Asks the order service for a product: 0 with *out filled, -1 on failure.
  // The store calls it with its lock released.
  using ProductQuery = std::function<int(int32_t product_id, IPCCloudProduct_s* out)>;

  CSClientAA();
  ~CSClientAA();
  CSClientAA(const CSClientAA&) = delete;
  CSClientAA& operator=(const CSClientAA&) = delete;

  // The context whose order object names unknown products (QueryProduct).
  void SetAppContext(TaskHost* context) { context_ = context; }
  TaskHost* GetAppContext() const { return context_; }
  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }
  // 1 when the lock was free and is now the caller's, else 0.
  int TryLock() { return sem_try_wait(&lock_) == SEM_OBTAINED ? 1 : 0; }
  void SetAuxValue(int32_t v) { aux_value_ = v; }
  int32_t GetAuxValue() const { return aux_value_; }

  // ---- service state (kind 4: the account record; device and channel ignored)
  // Caller locks: the record, created when missing (null only on short memory).
  IPCDeviceCloudInfo_s* FindOrAddDevice(const char* device_id, int32_t kind);
  IPCChannelCloudInfo_s* FindOrAddChannel(const char* device_id, int32_t channel, int32_t kind);
  IPCCloudServiceState_s* GetServiceRecord(const char* device_id, int32_t channel, int32_t kind);
  IPCCloudServiceState_s* GetServiceRecord(int32_t kind) { return GetServiceRecord("", -1, kind); }
  // Caller locks: the record, or null when the store holds none. A look-up
  // never adds records: reads of unknown channels leave the store as it was.
  IPCDeviceCloudInfo_s* FindDevice(const char* device_id, int32_t kind);
  IPCCloudServiceState_s* FindServiceRecord(const char* device_id, int32_t channel, int32_t kind);
  // Under the lock. A null service only sets the valid flag. 0, -1 without record.
  int SetServiceInfo(const char* device_id, int32_t channel, const HvWCloudServiceInfo_s* service, int64_t service_end,
                     int64_t remain, int32_t valid, int32_t kind);
  // Under the lock; a channel below 0 is taken as 0. 0, or -1 without a record
  // (the outputs then read zeros and no record is made).
  int GetServiceInfo(HvWCloudServiceInfo_s* out, int64_t* service_end, int64_t* remain, int32_t* valid,
                     const char* device_id, int32_t channel, int32_t kind);
  // Under the lock (released while unknown products are asked for their names).
  // total -1 keeps the stored server total. 0, -1 without record.
  int SetServiceList(const char* device_id, int32_t channel, int32_t total, const HvWCloudServiceInfo_s* services,
                     int32_t count, int clear, int32_t kind);
  int CopyServiceList(HvArrayList<HvWCloudServiceInfo_s>* out, const char* device_id, int32_t channel, int32_t kind);
  int32_t GetAvailPackageNum(const char* device_id, int32_t channel, int32_t kind);
  int64_t GetRemainTime(const char* device_id, int32_t channel, int32_t kind);
  int64_t GetServiceEndTime(const char* device_id, int32_t channel, int32_t kind);
  int32_t GetLoadedServiceCount(const char* device_id, int32_t channel, int32_t kind);
  int32_t GetServiceTotal(const char* device_id, int32_t channel, int32_t kind);
  int SetDeviceProbation(const char* device_id, int32_t flag, int32_t kind);
  int32_t GetDeviceProbation(const char* device_id, int32_t kind);
  int SetKindProbation(int32_t flag, int32_t kind);
  int32_t GetKindProbation(int32_t kind);

  // ---- product names
  // The name part of the message text (627..650) numbered with the product id;
  // the name stays as it was when none is.
  static void LookUpProductName(HvWCloudServiceInfo_s* service);
  // Asks the order service (up to 15000 ms); never call it holding the lock.
  int QueryProduct(int32_t product_id, IPCCloudProduct_s* out);
  // One service record whose name is empty: its name from the order service.
  int FillProductName(HvWCloudServiceInfo_s* service);
  // Tests and embedders may answer product queries themselves.
  void SetProductQuery(ProductQuery query) { product_query_ = std::move(query); }

  // ---- cloud-storage events (time-range list unless said otherwise)
  int SetTimeRangeEvents(const char* device_id, int32_t channel, const HvWCloudStorageEvent_s* events, int32_t count,
                         int64_t next, int clear_all);
  int SetPagedEvents(const char* device_id, int32_t channel, const HvWCloudStorageEvent_s* events, int32_t count,
                     int64_t next, int clear_all);
  // Empty that list in every channel of every cloud-storage device; take_lock 0
  // when the caller holds the lock. 0.
  int ClearAllTimeRangeEvents(int take_lock);
  int ClearAllPagedEvents(int take_lock);
  HvArrayList<HvWCloudStorageEvent_s>* GetTimeRangeEventList(const char* device_id, int32_t channel);
  int CopyTimeRangeEvents(HvArrayList<HvWCloudStorageEvent_s>* out, const char* device_id, int32_t channel);
  int CopyPagedEvents(HvArrayList<HvWCloudStorageEvent_s>* out, const char* device_id, int32_t channel);
  int CopyEventsInRange(HvArrayList<HvWCloudStorageEvent_s>* out, const char* device_id, int32_t channel, int64_t from,
                        int64_t to);
  // source 0: the channel's time-range list, 1: the visit history.
  int FindEventAt(const char* device_id, int32_t channel, int64_t t, HvWCloudStorageEvent_s* out, int32_t source);
  int FindEventByTimestamp(HvWCloudStorageEvent_s* out, const char* device_id, int32_t channel, int64_t timestamp,
                           int paged);
  int GetNextEvent(const char* device_id, int32_t channel, int32_t index, HvWCloudStorageEvent_s* event, int32_t source,
                   const void* tag);
  int DeleteEvents(const char* device_id, int32_t channel, const int64_t* timestamps, int32_t count);
  // Caller locks: ascending timestamps over [low, high]; equal ones in no set order.
  static void SortEvents(HvArrayList<HvWCloudStorageEvent_s>* list, int32_t low, int32_t high);
  int64_t GetTimeRangeNextTimestamp(const char* device_id, int32_t channel);
  int64_t GetPagedNextTimestamp(const char* device_id, int32_t channel);

  // ---- calendar, devices with events, transfer targets, company sharing
  int SetEventCalendar(const char* device_id, int32_t channel, const char* const* dates, int32_t count);
  int CopyEventCalendar(HvArrayList<IPCCloudDate_s>* out, const char* device_id, int32_t channel);
  int HasEventDate(const char* device_id, int32_t channel, const char* date);
  int SetEventDevices(const HvWCloudStorageDevsWithEventRecord_s* devices, int32_t count, int keep);
  void SetEventDevicesLoaded(int32_t flag);
  int32_t IsEventDevicesLoaded() const { return event_devices_loaded_; }
  int SetEventDeviceRecordNum(const char* device_id, int32_t channel, int32_t count);
  HvArrayList<HvWCloudStorageDevsWithEventRecord_s>* GetEventDeviceList() { return &event_devices_; }
  int SetTransferDevices(const HvWCloudStorageDeviceForServiceTransfer_s* devices, int32_t count, int keep);
  HvArrayList<HvWCloudStorageDeviceForServiceTransfer_s>* GetTransferDeviceList() { return &transfer_devices_; }
  void SetTransferNextStart(int32_t start) { transfer_next_start_ = start; }
  int32_t GetTransferNextStart() const { return transfer_next_start_; }
  int SetCompanyServices(const HvWCompanyShareServiceInfo_s* services, int32_t count, int clear);
  int CopyCompanyServices(HvArrayList<HvWCompanyShareServiceInfo_s>* out);
  int32_t GetCompanyServiceCount();
  void SetCurrentCompanyService(const HvWCompanyShareServiceInfo_s* service);
  const HvWCompanyShareServiceInfo_s* GetCurrentCompanyService() const;
  int SetValidDevices(const IPCCompanyShareDevice_s* devices, int32_t count, int clear);
  int32_t FindValidDevice(const char* device_id, int32_t channel);
  int32_t GetValidDeviceCount() const { return static_cast<int32_t>(valid_devices_.size()); }

  // ---- visitors, visit history, voices, ring history
  // Under the lock; a record overwrites the visitor of equal id or is appended.
  int SetVisitorList(const HvWVisitor_s* visitors, int32_t count, int clear);
  // Types 0 and 1 only (-1 otherwise, nothing changed); appends, no merging.
  int SetVisitorListForType(int32_t type, const HvWVisitor_s* visitors, int32_t count, int clear);
  int SetHistoryVisitors(const HvWVisitor_s* visitors, int32_t count, int clear);
  // Caller locks.
  HvArrayList<HvWVisitor_s>* GetVisitorListForType(int32_t type);
  HvArrayList<HvWVisitor_s>* GetVisitorList() { return &visitors_; }
  HvArrayList<HvWVisitor_s>* GetHistoryVisitorList() { return &history_visitors_; }
  int FindVisitor(const char* visitor_id, HvWVisitor_s* out);
  void SetVisitorsWatched(int32_t watched, const char* const* visitor_ids, int32_t count);
  // Under the lock: 0, or -1 for an unknown visitor or a null argument.
  int ModifyVisitorComment(const char* visitor_id, const char* comment);
  void SetVisitorInfo(const HvWVisitor_s* visitor);
  const HvWVisitor_s* GetVisitorInfo() const { return &visitor_info_; }
  int SetVisitHistory(const HvWCloudStorageEvent_s* events, int32_t count, int clear);
  HvArrayList<HvWCloudStorageEvent_s>* GetVisitHistoryList() { return &visit_history_; }
  // Under the lock: the dates replaced, each cut to 15 characters.
  int SetVisitHistoryDates(const std::vector<std::string>& dates);
  int HasVisitHistoryDate(const char* date);
  HvArrayList<IPCVisitHistoryDate_s>* GetVisitHistoryDateList() { return &visit_dates_; }
  void SetVisitAlarmConfig(const IPCVisitAlarmConfig_s& config) { visit_alarm_ = config; }
  void SetVisitAlarmEnabled(int32_t enabled) { visit_alarm_.enabled = enabled; }
  void SetFaceAlbumState(int32_t type) { visit_alarm_.comparisonType = type; }
  const IPCVisitAlarmConfig_s* GetVisitAlarmConfig() const { return &visit_alarm_; }
  int SetCloudVoiceList(const HvWCloudVoice_s* voices, int32_t count, int clear);
  // Caller locks.
  void MergeCloudVoice(const HvWCloudVoice_s& voice);
  int FindCloudVoice(const char* file_id, HvWCloudVoice_s* out);
  int SetVoiceEntries(int32_t voice_type, const HvWCloudVoiceEntry_s* entries, int32_t count, int clear);
  HvArrayList<HvWCloudVoiceEntry_s>* GetVoiceEntryList(int32_t voice_type) {
    return voice_type == 0 ? &voice_entries_type0_ : &voice_entries_other_;
  }
  int SetRingLogs(const HvWRingLog_s* logs, int32_t count, int clear);
  int ClearRingLogs();
  // Deletes every ring of a listed timestamp; the others keep their order.
  int DeleteRingLogs(const int64_t* timestamps, int32_t count);
  int SetRingLogNote(int64_t timestamp, const char* text);
  HvArrayList<HvWRingLog_s>* GetRingLogList() { return &ring_logs_; }

  // ---- orders, invoices, delivery addresses (each under the lock; product
  // types are asked with the lock released)
  // mode 0 merges by id, any other mode replaces the list. 0; -1 for a null
  // array (mode 1 still empties the list) or a count below 1.
  int SetDeliveries(const HvWCloudServiceDelivery_s* deliveries, int32_t count, int32_t mode);
  int DeleteDelivery(int32_t id);
  int FindDelivery(int32_t id, HvWCloudServiceDelivery_s* out);
  int CopyDeliveries(HvArrayList<HvWCloudServiceDelivery_s>* out);
  int SetInvoices(const HvWCloudServiceInvoice_s* invoices, int32_t count, int clear);
  int SetLatestInvoices(const HvWCloudServiceInvoice_s* invoices, int32_t count, int clear);
  int AddInvoiceTitles(const HvWCloudServiceInvoice_s* titles, int32_t count);
  void ClearInvoiceTitles();
  // The number copied; -1 for null arguments or a count below 1.
  int CopyInvoicesOfOrders(const char* const* order_ids, int32_t count, HvArrayList<HvWCloudServiceInvoice_s>* out);
  int GetLastInvoice(HvWCloudServiceInvoice_s* out);
  // The count; -1 for null or an empty list.
  int CopyLatestInvoices(HvArrayList<HvWCloudServiceInvoice_s>* out);
  int CopyInvoiceTitles(HvArrayList<HvWCloudServiceInvoice_s>* out);
  // Each refreshed order replaces its stored copy and moves to the end.
  int SetOrders(const HvWCloudServiceOrderInfo_s* orders, int32_t count);
  // A new order goes first.
  int AddOrder(const HvWCloudServiceOrderInfo_s* order);
  int UpsertOrder(const HvWCloudServiceOrderInfo_s* order);
  int ApplyPayment(const HvWCloudServiceOrderInfo_s* order);
  int DeleteOrdersOfState(int32_t state);
  // State 140 deletes the listed orders; any other is stored as their state.
  int UpdateOrderState(int32_t state, const char* const* order_ids, int32_t count);
  int GetLastOrderIdOfState(char* out, int32_t state);
  int CopyOrders(HvArrayList<HvWCloudServiceOrderInfo_s>* out, int32_t state);
  int GetFirstOrder(HvWCloudServiceOrderInfo_s* out);
  int FindOrder(const char* order_id, HvWCloudServiceOrderInfo_s* out);
  int GetOrderPayment(const char* order_id, IPCOrderPayment_s* out);
  // Known product ids from their ranges, others from the order service (never
  // call it holding the lock); a failed query leaves the item's type.
  void FillProductTypes(HvWCloudServiceOrderInfo_s* order);
  void SetNeedDisplayMall(int32_t flag) { mall_display_ = flag; }
  int32_t GetNeedDisplayMall() const { return mall_display_; }

  // ---- the names the service and shop tasks give the operations above; each
  // is the operation it forwards to (with the argument the task always gives).
  int StoreServiceInfo(const char* device_id, int32_t channel, const HvWCloudServiceInfo_s* service, int32_t kind) {
    return SetServiceInfo(device_id, channel, service, 0, 0, 1, kind);
  }
  int32_t GetServiceListCount(const char* device_id, int32_t channel, int32_t kind) {
    return GetLoadedServiceCount(device_id, channel, kind);
  }
  int SetProbation(const char* device_id, int32_t flag, int32_t kind) {
    return SetDeviceProbation(device_id, flag, kind);
  }
  // The account-level service's trial flag.
  int SetAccountProbation(int32_t flag) { return SetKindProbation(flag, CS_SERVICE_KIND_ACCOUNT); }
  int SetEventDates(const char* device_id, int32_t channel, const char* const* dates, int32_t count) {
    return SetEventCalendar(device_id, channel, dates, count);
  }
  int SetEvents(const char* device_id, int32_t channel, const HvWCloudStorageEvent_s* events, int32_t count,
                int64_t next, int clear_all) {
    return SetPagedEvents(device_id, channel, events, count, next, clear_all);
  }
  int64_t GetNextEventTimestamp(const char* device_id, int32_t channel) {
    return GetPagedNextTimestamp(device_id, channel);
  }
  int SetTransferableDevices(const HvWCloudStorageDeviceForServiceTransfer_s* devices, int32_t count, int keep) {
    return SetTransferDevices(devices, count, keep);
  }
  void SetTransferableDeviceCount(int32_t count) { SetTransferNextStart(count); }
  int32_t GetTransferableDeviceCount() const { return GetTransferNextStart(); }
  int InsertOrderFirst(const HvWCloudServiceOrderInfo_s* order) { return AddOrder(order); }
  int PutOrder(const HvWCloudServiceOrderInfo_s* order) { return UpsertOrder(order); }
  int SetOrderPayment(const HvWCloudServiceOrderInfo_s* order) { return ApplyPayment(order); }
  int ClearOrdersOfState(int32_t state) { return DeleteOrdersOfState(state); }
  int AddOrders(const HvWCloudServiceOrderInfo_s* orders, int32_t count) { return SetOrders(orders, count); }
  int UpdateOrderStates(int32_t state, const char* const* order_ids, int32_t count) {
    return UpdateOrderState(state, order_ids, count);
  }
  void SetDisplayMall(int32_t flag) { SetNeedDisplayMall(flag); }
  // Merges the deliveries by id (a kept one of the same id is overwritten).
  int SetOrderRecords(const HvWCloudServiceDelivery_s* deliveries, int32_t count) {
    return SetDeliveries(deliveries, count, 0);
  }
  int RemoveDelivery(int32_t id) { return DeleteDelivery(id); }
  void ClearInvoiceInfos() { ClearInvoiceTitles(); }
  int AddInvoiceInfos(const HvWCloudServiceInvoice_s* titles, int32_t count) { return AddInvoiceTitles(titles, count); }

 private:
  // The map key: device id, one blank, the channel number in decimal.
  static std::string ValidDeviceKey(const char* device_id, int32_t channel);
  HvArrayList<HvWCloudStorageEvent_s>* EventSource(const char* device_id, int32_t channel, int32_t source);
  // Names the given products through QueryProduct (lock not held) and keeps them.
  void NameProducts(const std::vector<int32_t>& ids);
  // The kept name of a product, "" when none is known.
  std::string KnownProductName(int32_t product_id);

  TaskHost* context_ = nullptr;
  HVSEM lock_ = nullptr;
  int32_t aux_value_ = 0;
  HvArrayList<IPCDeviceCloudInfo_s> storage_devices_;  // kind 0
  int32_t event_devices_loaded_ = 0;
  HvArrayList<HvWCloudStorageDevsWithEventRecord_s> event_devices_;
  HvArrayList<HvWCloudStorageDeviceForServiceTransfer_s> transfer_devices_;
  int32_t transfer_next_start_ = 0;
  HvArrayList<IPCDeviceCloudInfo_s> other_devices_;  // every kind but 0 and 4
  HvWCompanyShareServiceInfo_s current_company_;
  HvArrayList<HvWCompanyShareServiceInfo_s> company_services_;
  std::map<std::string, int32_t> valid_devices_;
  IPCCloudServiceState_s account_;  // kind 4
  HvArrayList<HvWCloudStorageEvent_s> visit_history_;
  HvArrayList<HvWCloudServiceOrderInfo_s> orders_;  // newest created first
  HvArrayList<HvWCloudServiceInvoice_s> invoices_;
  HvArrayList<HvWCloudServiceInvoice_s> latest_invoices_;
  HvArrayList<HvWCloudServiceInvoice_s> invoice_titles_;
  HvArrayList<HvWCloudServiceDelivery_s> deliveries_;
  int32_t mall_display_ = 0;
  IPCVisitAlarmConfig_s visit_alarm_;
  HvArrayList<HvWVisitor_s> visitors_by_type_[2];
  HvArrayList<HvWVisitor_s> visitors_;
  HvArrayList<HvWRingLog_s> ring_logs_;
  HvArrayList<IPCVisitHistoryDate_s> visit_dates_;
  HvWVisitor_s visitor_info_;
  HvArrayList<HvWVisitor_s> history_visitors_;
  HvArrayList<HvWCloudVoice_s> voices_;
  HvArrayList<HvWCloudVoiceEntry_s> voice_entries_other_;
  HvArrayList<HvWCloudVoiceEntry_s> voice_entries_type0_;
  // Products the order service named; guarded by names_lock_, never held with lock_.
  HVSEM names_lock_ = nullptr;
  std::map<int32_t, IPCCloudProduct_s> products_;
  ProductQuery product_query_;
};
