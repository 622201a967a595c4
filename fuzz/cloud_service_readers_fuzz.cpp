// Replies of the value-added services (cloud storage, service packages, the
// sharing service and friends, visitor and face albums, doorbell rings, custom
// voices, the app configuration and the business token) as
// HvWCommHLCloudService reads them: the input picks the reader and its
// parameter (an index, a service kind), the rest is the reply its request's
// comm receives (see cloud_reply.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud_reply.h"
#include "cloudapi/cloud_service_schema.h"
#include "cloudapi/hvwcommhlcloudservice.h"

namespace {

using fuzz::CheckCount;
using fuzz::kRows;
using fuzz::TextOut;
using fuzz::TextOuts;
using S = HvWCommHLCloudService;

// The service kinds the package readers tell apart: cloud storage, video
// share, two other sharing services, the account-level service.
int32_t Kind(uint8_t p) { return p % 5; }

// Value-initialized elements in a heap block of exactly kRows, so a reader that fills nothing
// leaves zeroed plain fields and a write to a fourth element leaves the block.
template <class T>
std::vector<T> Array() {
  return std::vector<T>(kRows);
}

// The position of a row is part of the input format: with pick byte 6 and parameter byte 5,
// OnDeleteEvents runs with entry index 1. A row put in the middle shifts the rows after it and
// changes what stored inputs exercise. The lambdas must capture nothing, since ReaderRow holds
// plain function pointers; whatever a reader needs comes in through id and the parameter.
const fuzz::ReaderRow<S> kServiceReaders[] = {
    // Business token and app configuration.
    {"OnGetBizToken", "getBizToken",
     [](S* s, int32_t id, uint8_t) {
       // Each text has room for 15 characters and the NUL. The check for the NUL runs in the
       // TextOut destructor, after the reader has returned, so the lambda needs no check of its
       // own.
       TextOut token(16), url(16);
       int32_t expire = 0;
       s->OnGetBizToken(token.data(), token.size(), &expire, url.data(), url.size(), id);
     }},
    {"OnGetConfig", "getConfig",
     [](S* s, int32_t id, uint8_t) {
       int32_t show = 0;
       s->OnGetConfig(&show, id);
     }},
    // Cloud storage.
    {"OnGetEventListByPage", "getEventListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto events = Array<HvWCloudStorageEvent_s>();
       int64_t next = 0;
       // This reader hands back no count through its arguments, so there is nothing for
       // CheckCount; only the exact size of the array bounds what it writes.
       s->OnGetEventListByPage(events.data(), kRows, &next, id);
     }},
    {"OnGetEventCalendar", "getEventCalendar",
     [](S* s, int32_t id, uint8_t) {
       // Three texts of 16 bytes, each in its own heap block. The reader gets one width for all of
       // them and kRows as the number of pointers, so a text that is too long cannot spill
       // unnoticed into the next one.
       TextOuts dates;
       s->OnGetEventCalendar(dates.data(), dates.width(), kRows, id);
     }},
    {"OnGetFileAuths", "getFileAuths",
     [](S* s, int32_t id, uint8_t) {
       TextOuts auths;
       s->OnGetFileAuths(auths.data(), auths.width(), kRows, id);
     }},
    {"OnGetEventCountOfDate", "getEventCountOfDate",
     [](S* s, int32_t id, uint8_t) {
       int32_t count = 0;
       s->OnGetEventCountOfDate(&count, id);
     }},
    {"OnDeleteEvents", "deleteEvents",
     [](S* s, int32_t id, uint8_t p) {
       TextOut timestamp(8);
       // The index runs from 0 to 3 whatever the reply holds, so it also falls past the end of
       // short lists: p = 7 asks for entry 3 of a reply that may have only two. The 8-byte buffer
       // leaves 7 characters for the timestamp.
       s->OnDeleteEvents(timestamp.data(), timestamp.size(), p % 4, id);
     }},
    {"OnGetAlarmImages", "getAlarmImages",
     [](S* s, int32_t id, uint8_t) {
       TextOut snapshot(16), live(16);
       s->OnGetAlarmImages(id, snapshot.data(), snapshot.size(), live.data(), live.size());
     }},
    {"OnGetAlarmIndexesByPage", "getAlarmIndexesByPage",
     [](S* s, int32_t id, uint8_t) {
       HvWCloudStorageEvent_s event;
       s->OnGetAlarmIndexesByPage(&event, id);
     }},
    {"OnGetAlarmIndexesNextIndex", "getAlarmIndexesByPage",
     [](S* s, int32_t id, uint8_t) {
       // Several readers take different parts of the getAlarmIndexesByPage reply. Each runs in a
       // row of its own over a fresh capture, so none depends on what another has already taken.
       int32_t next = 0;
       s->OnGetAlarmIndexesNextIndex(&next, id);
     }},
    {"OnGetAlarmIndexEntry", "getAlarmIndexesByPage",
     [](S* s, int32_t id, uint8_t p) {
       HvWMediaIndexEntry_s entry;
       // Index 0 to 3 again: p = 6 reads entry 2, and an index with no entry behind it must be
       // handled by the reader.
       s->OnGetAlarmIndexEntry(&entry, p % 4, id);
     }},
    {"OnGetEventIndexesNextIndex", "getEventIndexesByPage",
     [](S* s, int32_t id, uint8_t) {
       int32_t next = 0;
       s->OnGetEventIndexesNextIndex(&next, id);
     }},
    {"OnGetEventIndexEntry", "getEventIndexesByPage",
     [](S* s, int32_t id, uint8_t p) {
       HvWMediaIndexEntry_s entry;
       // Same index rule as for the alarm entries, over the getEventIndexesByPage reply.
       s->OnGetEventIndexEntry(&entry, p % 4, id);
     }},
    {"OnGetDecryptKey", "getDecryptKey",
     [](S* s, int32_t id, uint8_t) {
       // Zeroed and placed in its own heap block, so a key text written past the end of the struct
       // leaves the allocation.
       auto key = std::make_unique<HvWDecryptKey_s>();
       s->OnGetDecryptKey(key.get(), id);
     }},
    // Service packages, devices of the sharing service, enterprise service.
    {"OnCheckProbation", "checkProbation",
     [](S* s, int32_t id, uint8_t) {
       int32_t probation = 0;
       s->OnCheckProbation(&probation, id);
     }},
    {"OnGetServiceInfo", "getServiceInfo",
     [](S* s, int32_t id, uint8_t p) {
       HvWCloudServiceInfo_s info;
       int64_t remain = 0, end = 0;
       // Kind maps the parameter to 0 to 4, for example p = 7 to 2, so the same reply text can be
       // read once for each kind.
       s->OnGetServiceInfo(&info, &remain, &end, id, Kind(p));
     }},
    {"OnGetServiceListByPage", "getServiceListByPage",
     [](S* s, int32_t id, uint8_t p) {
       auto services = Array<HvWCloudServiceInfo_s>();
       int32_t total = 0;
       // The kind goes last, after id. Both are int32_t, as is kRows, so the compiler does not
       // notice when these arguments change places.
       s->OnGetServiceListByPage(&total, services.data(), kRows, id, Kind(p));
     }},
    {"OnGetLatestPackageInfo", "getLatestPackageInfo",
     [](S* s, int32_t id, uint8_t) {
       HvWCloudServiceInfo_s info;
       s->OnGetLatestPackageInfo(&info, id);
     }},
    {"OnGetPredictServiceEndTime", "getPredictServiceEndTime",
     [](S* s, int32_t id, uint8_t) {
       int64_t end = 0;
       s->OnGetPredictServiceEndTime(&end, id);
     }},
    {"OnGetServiceTransferableDeviceListByPage", "getServiceTransferableDeviceListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto devices = Array<HvWCloudStorageDeviceForServiceTransfer_s>();
       int32_t total = 0;
       s->OnGetServiceTransferableDeviceListByPage(&total, devices.data(), kRows, id);
     }},
    {"OnGetUnbindDeviceListByPage", "getUnbindDeviceListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto devices = Array<HvWCloudStorageUnbindDevice_s>();
       int32_t total = 0, count = 0;
       // Two numbers come back: count is held to the capacity of the array, while total is not
       // compared with kRows.
       s->OnGetUnbindDeviceListByPage(&total, devices.data(), kRows, &count, id);
       // Passes 0 to 3 and traps on a negative number or on 4. Since count starts at 0, a reader
       // that gives up early without setting it passes too.
       CheckCount(count, kRows);
     }},
    {"OnGetCompanyServiceInfo", "getCompanyServiceInfo",
     [](S* s, int32_t id, uint8_t) {
       HvWCompanyShareServiceInfo_s info;
       s->OnGetCompanyServiceInfo(&info, id);
     }},
    {"OnGetCompanyServiceListByPage", "getCompanyServiceListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto services = Array<HvWCompanyShareServiceInfo_s>();
       int32_t total = 0, count = 0;
       s->OnGetCompanyServiceListByPage(&total, services.data(), kRows, &count, id);
       CheckCount(count, kRows);
     }},
    {"OnIsDeviceInCompanyService", "isDeviceInCompanyService",
     [](S* s, int32_t id, uint8_t) {
       int32_t in = 0;
       s->OnIsDeviceInCompanyService(&in, id);
     }},
    {"OnAddDevice", "addDevice",
     [](S* s, int32_t id, uint8_t) {
       auto results = Array<HvWSimpleDeviceResult_s>();
       // Capacity first, then the comm id. Swapping them still compiles and would tell the reader
       // that the array has as many rows as the id's value.
       s->OnAddDevice(results.data(), kRows, id);
     }},
    {"OnDeleteDevice", "deleteDevice",
     [](S* s, int32_t id, uint8_t) {
       auto results = Array<HvWSimpleDeviceResult_s>();
       s->OnDeleteDevice(results.data(), kRows, id);
     }},
    {"OnGetDeviceListByPage", "getDeviceListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto devices = Array<HvWSimpleDeviceResult_s>();
       int32_t total = 0, count = 0;
       s->OnGetDeviceListByPage(&total, devices.data(), kRows, &count, id);
       CheckCount(count, kRows);
     }},
    // Friends and sharing.
    {"OnGetFriendListByPage", "getFriendListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto friends = Array<HvWFriendEntry_s>();
       int32_t count = 0;
       s->OnGetFriendListByPage(friends.data(), kRows, &count, id);
       CheckCount(count, kRows);
     }},
    {"OnSynchronizeFriendList", "synchronizeFriendList",
     [](S* s, int32_t id, uint8_t) {
       auto results = Array<HvWShareResult_s>();
       int32_t count = 0;
       // From here on many readers take id first instead of last. The order differs from reader to
       // reader, so a new row should be written from the reader's declaration and not copied from
       // its neighbour.
       s->OnSynchronizeFriendList(id, results.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnShareDeviceListByGroup", "shareDeviceListByGroup",
     [](S* s, int32_t id, uint8_t) {
       auto results = Array<HvWShareResult_s>();
       int32_t count = 0;
       s->OnShareDeviceListByGroup(id, results.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnChangeIntimateShareEnableStatus", "changeIntimateShareEnableStatus",
     [](S* s, int32_t id, uint8_t) {
       auto disabled = Array<HvWShareResult_s>();
       auto enabled = Array<HvWShareResult_s>();
       int32_t disabledCount = 0, enabledCount = 0;
       // One reply fills two lists, each with its own array, capacity and count. Both counts are
       // checked, since one list staying within its rows says nothing about the other.
       s->OnChangeIntimateShareEnableStatus(id, disabled.data(), kRows, &disabledCount, enabled.data(), kRows,
                                            &enabledCount);
       CheckCount(disabledCount, kRows);
       CheckCount(enabledCount, kRows);
     }},
    // Visitor and face albums, visit history, doorbell rings.
    {"OnAddVisitorListIntoComparison", "addVisitorListIntoComparison",
     [](S* s, int32_t id, uint8_t) {
       // One contiguous zeroed block of kRows ids, CS_ID_LEN bytes each, as the reader's array
       // type demands; TextOuts would not fit here because it passes a list of separate pointers.
       // codes runs parallel to it with the same capacity, so a single kRows covers both.
       auto ids = std::make_unique<char[][CS_ID_LEN]>(kRows);
       std::vector<int32_t> codes(kRows);
       int32_t count = 0, max = 0;
       // Only count is limited by kRows; max is read to exercise its path and is not checked.
       s->OnAddVisitorListIntoComparison(id, ids.get(), codes.data(), kRows, &count, &max);
       CheckCount(count, kRows);
     }},
    {"OnDeleteVisitorListFromComparison", "deleteVisitorListFromComparison",
     [](S* s, int32_t id, uint8_t) {
       TextOuts texts;
       int32_t count = 0;
       s->OnDeleteVisitorListFromComparison(id, texts.data(), texts.width(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnAddWatchedVisitorList", "addWatchedVisitorList",
     [](S* s, int32_t id, uint8_t) {
       auto ids = std::make_unique<char[][CS_ID_LEN]>(kRows);
       // The codes are 64-bit here, while the comparison reader above takes 32-bit ones. The
       // element type has to follow the reader, as the pointer types do not convert.
       std::vector<int64_t> codes(kRows);
       s->OnAddWatchedVisitorList(id, ids.get(), codes.data(), kRows);
     }},
    {"OnCancelWatchedVisitorList", "cancelWatchedVisitorList",
     [](S* s, int32_t id, uint8_t) {
       auto ids = std::make_unique<char[][CS_ID_LEN]>(kRows);
       std::vector<int64_t> codes(kRows);
       s->OnCancelWatchedVisitorList(id, ids.get(), codes.data(), kRows);
     }},
    {"OnGetComparisonType", "getComparisonType",
     [](S* s, int32_t id, uint8_t) {
       int32_t type = 0;
       s->OnGetComparisonType(id, &type);
     }},
    {"OnGetAlarmConfig", "getAlarmConfig",
     [](S* s, int32_t id, uint8_t) {
       // No capacity is passed, so the two elements are a fixed agreement with the reader. The
       // vector has exactly that size, which makes a third write leave the block.
       std::vector<int32_t> pair(2);
       s->OnGetAlarmConfig(id, pair.data());
     }},
    {"OnGetRingAlarmConfig", "getAlarmConfig",
     [](S* s, int32_t id, uint8_t) {
       // Reads the same getAlarmConfig reply as the row above, but into a single number.
       int32_t enabled = 0;
       s->OnGetRingAlarmConfig(id, &enabled);
     }},
    {"OnGetHistoryCountOfDate", "getHistoryCountOfDate",
     [](S* s, int32_t id, uint8_t) {
       int32_t count = 0;
       s->OnGetHistoryCountOfDate(id, &count);
     }},
    {"OnGetRingHistoryCountOfDate", "getHistoryCountOfDate",
     [](S* s, int32_t id, uint8_t) {
       // Shares the comm of the row above, so one reply text can be tried on both readers by
       // changing only the pick byte.
       int32_t count = 0;
       s->OnGetRingHistoryCountOfDate(id, &count);
     }},
    {"OnGetVisitorCountOfDate", "getVisitorCountOfDate",
     [](S* s, int32_t id, uint8_t) {
       int32_t count = 0;
       s->OnGetVisitorCountOfDate(id, &count);
     }},
    {"OnGetSingleVisitorHistoryCount", "getSingleVisitorHistoryCount",
     [](S* s, int32_t id, uint8_t) {
       int32_t count = 0;
       s->OnGetSingleVisitorHistoryCount(id, &count);
     }},
    {"OnGetSingleVisitorHistoryCountOfDate", "getSingleVisitorHistoryCountOfDate",
     [](S* s, int32_t id, uint8_t) {
       int32_t count = 0;
       s->OnGetSingleVisitorHistoryCountOfDate(id, &count);
     }},
    {"OnGetHistoryCalendar", "getHistoryCalendar",
     [](S* s, int32_t id, uint8_t) {
       // The list grows with the reply instead of being bounded by the caller, so there is no
       // capacity to pass and no count to check.
       std::vector<std::string> dates;
       s->OnGetHistoryCalendar(id, &dates);
     }},
    {"OnGetSingleVisitorHistoryCalendar", "getSingleVisitorHistoryCalendar",
     [](S* s, int32_t id, uint8_t) {
       std::vector<std::string> dates;
       s->OnGetSingleVisitorHistoryCalendar(id, &dates);
     }},
    {"OnGetHistoryByPage", "getHistoryByPage",
     [](S* s, int32_t id, uint8_t) {
       auto events = Array<HvWCloudStorageEvent_s>();
       int32_t count = 0;
       int64_t next = 0;
       // next is the 64-bit position for the following page and may take any value; only count is
       // tied to the array.
       s->OnGetHistoryByPage(id, events.data(), kRows, &count, &next);
       CheckCount(count, kRows);
     }},
    {"OnGetSingleVisitorHistoryByPage", "getSingleVisitorHistoryByPage",
     [](S* s, int32_t id, uint8_t) {
       auto events = Array<HvWCloudStorageEvent_s>();
       int32_t count = 0;
       int64_t next = 0;
       s->OnGetSingleVisitorHistoryByPage(id, events.data(), kRows, &count, &next);
       CheckCount(count, kRows);
     }},
    {"OnDeleteHistoryList", "deleteHistoryList",
     [](S* s, int32_t id, uint8_t) {
       std::vector<int64_t> timestamps(kRows);
       int32_t count = 0;
       // A list of plain numbers: the reader gets the capacity in elements, not bytes, so kRows
       // stands for 24 bytes here.
       s->OnDeleteHistoryList(id, timestamps.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetHistoryListByPage", "getHistoryListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto logs = Array<HvWRingLog_s>();
       int32_t count = 0;
       int64_t next = 0;
       // next and count come before the array here, unlike in the other history pages. Their
       // pointer types differ, so swapping these two would not compile.
       s->OnGetHistoryListByPage(id, &next, &count, logs.data(), kRows);
       CheckCount(count, kRows);
     }},
    {"OnGetVisitorInfo", "getVisitorInfo",
     [](S* s, int32_t id, uint8_t) {
       HvWVisitor_s visitor;
       s->OnGetVisitorInfo(id, &visitor);
     }},
    {"OnGetVisitorListByPage", "getVisitorListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto visitors = Array<HvWVisitor_s>();
       // For visitor lists the position of the next page is text, not a number as in the history
       // pages. With 8 bytes, anything over 7 characters tests how the reader deals with a value
       // that does not fit.
       TextOut next(8);
       int32_t count = 0;
       s->OnGetVisitorListByPage(id, &count, visitors.data(), kRows, next.data(), next.size());
       CheckCount(count, kRows);
     }},
    {"OnGetVisitorListFromHistoryByPage", "getVisitorListFromHistoryByPage",
     [](S* s, int32_t id, uint8_t) {
       auto visitors = Array<HvWVisitor_s>();
       TextOut next(8);
       int32_t count = 0;
       // Takes the next-page text first and the count last, the reverse of OnGetVisitorListByPage.
       // kRows belongs to visitors and next.size() to the text; exchanging them would give the
       // text a capacity of 3 and the array one of 8.
       s->OnGetVisitorListFromHistoryByPage(id, next.data(), next.size(), visitors.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetVisitorListOfComparisonByPage", "getVisitorListOfComparisonByPage",
     [](S* s, int32_t id, uint8_t) {
       auto visitors = Array<HvWVisitor_s>();
       TextOut next(8);
       int32_t count = 0;
       s->OnGetVisitorListOfComparisonByPage(id, next.data(), next.size(), visitors.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetVisitorListFromHistoryOfDateByPage", "getVisitorListFromHistoryOfDateByPage",
     [](S* s, int32_t id, uint8_t) {
       auto visitors = Array<HvWVisitor_s>();
       TextOut next(8);
       int32_t count = 0;
       s->OnGetVisitorListFromHistoryOfDateByPage(id, next.data(), next.size(), visitors.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    // Custom voices.
    {"OnWords2voice", "words2voice",
     [](S* s, int32_t id, uint8_t) {
       TextOut file(16);
       s->OnWords2voice(id, file.data(), file.size());
     }},
    {"OnDeleteVoices", "deleteVoices",
     [](S* s, int32_t id, uint8_t) {
       // Uses the default width of 16, and count is checked as well: the widths guard each text,
       // the count guards the number of texts reported.
       TextOuts texts;
       int32_t count = 0;
       s->OnDeleteVoices(id, texts.data(), texts.width(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetUploadToken", "getUploadToken",
     [](S* s, int32_t id, uint8_t) {
       TextOut token(16);
       int32_t expire = 0;
       s->OnGetUploadToken(id, token.data(), token.size(), &expire);
     }},
    {"OnGetTransResult", "getTransResult",
     [](S* s, int32_t id, uint8_t) {
       // The sizes differ on purpose of the check: a reader that applied the url's 16 bytes to
       // file would write past its 8.
       TextOut url(16), file(8);
       int32_t expire = 0, retries = 0;
       s->OnGetTransResult(id, url.data(), url.size(), &expire, file.data(), file.size(), &retries);
     }},
    {"OnUploadVoice", "uploadVoice",
     [](S* s, int32_t id, uint8_t) {
       TextOut file(8), url(16);
       int32_t expire = 0;
       // Here file comes before url, the reverse of OnGetTransResult, so each size has to stay
       // next to its own buffer.
       s->OnUploadVoice(id, file.data(), file.size(), url.data(), url.size(), &expire);
     }},
    {"OnGetVoiceLocations", "getVoiceLocations",
     [](S* s, int32_t id, uint8_t) {
       auto voices = Array<HvWCloudVoice_s>();
       int32_t count = 0;
       s->OnGetVoiceLocations(id, voices.data(), kRows, &count);
       CheckCount(count, kRows);
     }},
    {"OnGetVoiceListByPage", "getVoiceListByPage",
     [](S* s, int32_t id, uint8_t) {
       auto entries = Array<HvWCloudVoiceEntry_s>();
       int32_t total = 0, count = 0;
       // total and count are neighbours of the same type. Exchanging them compiles, and CheckCount
       // would then test the total of the reply instead of the rows filled.
       s->OnGetVoiceListByPage(id, &total, &count, entries.data(), kRows);
       CheckCount(count, kRows);
     }},
};

// Gives each input a new service object, so what one reply left in it does not reach the next,
// while the costly schema is shared. CheckTable and RunClass both use it, so the table is checked
// against the schema the readers run with.
std::unique_ptr<S> MakeService() {
  static const CommConfig* schema = [] {
    // Never freed: the services only receive a pointer to it, so it has to stay valid for the
    // whole process. Init must succeed before the schema is loaded, and a failure of either traps.
    auto* loaded = new CommConfig();
    if (loaded->Init() != 0 || cloudapi::LoadCloudServiceSchema(loaded, 0) != 0) __builtin_trap();
    return loaded;
  }();
  // The loopback host only completes the constructor's arguments; RunClass puts the reply into the
  // engine directly and sends no request.
  return std::make_unique<S>(schema, "https://127.0.0.1", 443);
}

}  // namespace

// The table is checked once, on the first call and before any input byte is read. Without that, a
// row with a misspelled comm would go unnoticed, because WithReply skips the reader when
// ParseMethod fails. The comma expression is there because CheckTable returns nothing and the
// static needs a value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool checked = (fuzz::CheckTable(kServiceReaders, MakeService), true);
  (void)checked;
  fuzz::Input in(data, size);
  // One byte picks the row modulo the table's size, so the table can hold at most 256 rows before
  // some become unreachable.
  fuzz::RunClass(kServiceReaders, MakeService, &in);
  return 0;
}
