/*
 * Holds the process-wide state of event tracking and owns the record cache, the upload service and
 * the strategy that decides when to upload. Init stores texts and keys, then makes the cache and
 * last the strategy; from then on TakeRecord puts records into the cache and tells the strategy.
 * texts_lock_ guards the descriptive data, cache_lock_ the cache pointer, upload_lock_ the service
 * and the strategy; where two are held, upload_lock_ is taken before cache_lock_. The upload
 * threads call back for texts and cache but must not take upload_lock_, which can be held while
 * they are joined.
 */
#include "statistics/internal/hv_data_statistics_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/tls_context.h"
#include "statistics/internal/hv_crash_file_upload.h"
#include "statistics/internal/hv_data_statistics_cache.h"
#include "statistics/internal/hv_data_upload_strategy.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/sem.h"
#include "util/time_util.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_STATISTICS;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

void AddIfSet(cJSON* object, const char* name, const std::string& value) {
  if (!value.empty()) cJSON_AddStringToObject(object, name, value.c_str());
}
}  // namespace

HvDataStatisticsModule* HvDataStatisticsModule::Instance() {
  // Made once, also when threads ask together; its threads end at process
  // exit (Teardown), the object itself stays for callers that come later.
  static HvDataStatisticsModule* const module = new HvDataStatisticsModule();
  return module;
}

namespace {
void TeardownAtExit() { HvDataStatisticsModule::Instance()->Teardown(); }
}  // namespace

HvDataStatisticsModule::HvDataStatisticsModule() {
  net_ = std::make_unique<HvDataStatisticsNetService>(kStatisticsPathBase, endpoints_.host.c_str(), endpoints_.port);
  net_->SetCrashEndpoint(endpoints_.crash_host, endpoints_.crash_port);
  // Exit handlers run in the reverse order of their registration: made first,
  // the TLS library and its contexts are cleaned up after the teardown, so no
  // upload thread is inside them then.
  SSLCtxManager::Instance();
  if (std::atexit(&TeardownAtExit) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HvDataStatisticsModule:: no teardown at exit: atexit failed\n");
  }
}

HvDataStatisticsModule::~HvDataStatisticsModule() { Teardown(); }

// Runs its body once, whether the exit handler or the destructor comes first. The objects are
// moved out under their lock and ended outside it, so other callers find null instead of waiting
// for the threads to be joined.
void HvDataStatisticsModule::Teardown() {
  if (torn_down_.exchange(true)) return;
  std::unique_ptr<HvDataUploadStrategy> strategy;
  std::unique_ptr<HvDataStatisticsNetService> net;
  {
    SemGuard guard(&upload_lock_);
    strategy = std::move(strategy_);
    net = std::move(net_);
  }
  // The timer asks the service, and the service's worker starts crash-file
  // uploads until it has ended; all of them use the cache.
  strategy.reset();
  net.reset();
  HvCrashFileUploadNetService::StopAll();
  std::unique_ptr<HvDataStatisticsCacheSql> cache;
  {
    SemGuard guard(&cache_lock_);
    cache = std::move(cache_);
  }
  cache.reset();
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: torn down\n");
}

// Passes the current filter back in, so one set earlier through SetEventFilter survives.
int HvDataStatisticsModule::Init(const HvDataStatisticsBasicData& basic, const char* uvi, const char* folder,
                                 int32_t no_strategy, int32_t enabled, const char* access_key, const char* secret) {
  return InitWithEventFilter(basic, uvi, folder, no_strategy, enabled, access_key, secret, GetFilterCopy());
}

// The locks are taken one after another, not nested. The strategy comes last because its timer
// thread starts at once and may ask for an upload, which needs the keys and the cache.
int HvDataStatisticsModule::InitWithEventFilter(const HvDataStatisticsBasicData& basic, const char* uvi,
                                                const char* folder, int32_t no_strategy, int32_t enabled,
                                                const char* access_key, const char* secret,
                                                const std::set<std::string>& filter) {
  {
    SemGuard guard(&texts_lock_);
    basic_ = basic;
    uvi_ = Text(uvi);
    // Longer keys are cut, as the upload service takes them.
    str_copy_field(access_key_, access_key != nullptr ? access_key : "");
    str_copy_field(secret_, secret != nullptr ? secret : "");
    filter_ = filter;
  }
  enabled_ = enabled != 0;
  {
    SemGuard guard(&upload_lock_);
    // None after the teardown.
    if (net_ != nullptr) {
      net_->SetKeys(access_key, secret);
      net_->Resume();
    }
  }
  CreateCache(folder);
  return CreateStrategy(no_strategy);
}

std::set<std::string> HvDataStatisticsModule::GetFilterCopy() {
  SemGuard guard(&texts_lock_);
  return filter_;
}

void HvDataStatisticsModule::CreateCache(const char* folder) {
  SemGuard guard(&cache_lock_);
  cache_.reset();
  // Teardown sets torn_down_ before it takes cache_lock_: either the flag is seen here, or
  // Teardown still finds the new cache and ends it. No cache made here outlives the teardown.
  if (torn_down_) return;
  cache_ = std::make_unique<HvDataStatisticsCacheSql>(memory_limit_, folder != nullptr ? folder : "");
}

int HvDataStatisticsModule::CreateStrategy(int32_t no_strategy) {
  SemGuard guard(&upload_lock_);
  strategy_.reset();
  // A nonzero no_strategy leaves events cached with no timer or threshold to start an upload.
  // Teardown takes service and strategy together under this lock, so once net_ is null no strategy
  // can be made.
  if (no_strategy == 0 && net_ != nullptr) strategy_ = std::make_unique<HvDataUploadStrategyCustom>(net_.get());
  return 0;
}

void HvDataStatisticsModule::SetServiceEndpoints(const HvDataServiceEndpoints& endpoints) {
  SemGuard guard(&upload_lock_);
  endpoints_ = endpoints;
  if (net_ == nullptr) return;  // torn down
  // The strategy's timer uses the service: both are made again, the service
  // keeping its keys.
  const bool had_strategy = strategy_ != nullptr;
  strategy_.reset();
  char key[kStatisticsKeyLen];
  char secret[kStatisticsKeyLen];
  net_->CopyKeysOut(key, secret);
  // Ended before the next one is made: assigning straight away would run two workers on the same
  // cache until the old one was joined.
  net_.reset();
  net_ = std::make_unique<HvDataStatisticsNetService>(kStatisticsPathBase, endpoints_.host.c_str(), endpoints_.port);
  net_->SetCrashEndpoint(endpoints_.crash_host, endpoints_.crash_port);
  net_->SetKeys(key, secret);
  std::memset(secret, 0, sizeof secret);
  if (had_strategy) strategy_ = std::make_unique<HvDataUploadStrategyCustom>(net_.get());
}

void HvDataStatisticsModule::SetCrashFolder(const char* folder) {
  SemGuard guard(&texts_lock_);
  crash_folder_ = Text(folder);
}

std::string HvDataStatisticsModule::GetCrashFolder() {
  SemGuard guard(&texts_lock_);
  return crash_folder_;
}

// The module stays the owner and the lock covers just the read. SetServiceEndpoints and Teardown
// end the object, so the pointer must not be kept across them.
HvDataStatisticsNetService* HvDataStatisticsModule::GetNetService() {
  SemGuard guard(&upload_lock_);
  return net_.get();
}

HvDataUploadStrategy* HvDataStatisticsModule::GetStrategy() {
  SemGuard guard(&upload_lock_);
  return strategy_.get();
}

// The worker does not stop at once: it goes on for a set number of passes before it blocks
// (AfterPass).
void HvDataStatisticsModule::PauseUpload() {
  SemGuard guard(&upload_lock_);
  if (net_ != nullptr) net_->Pause();
}

void HvDataStatisticsModule::ResumeUpload() {
  SemGuard guard(&upload_lock_);
  if (net_ != nullptr) net_->Resume();
}

void HvDataStatisticsModule::TakeRecord(const HvDataEventRecord& record) {
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Track an Event(%s) at %s\n", record.GetEid().c_str(),
               record.GetPath().c_str());
  // Held to the end, so the strategy cannot be destroyed while it is told of the event. The cache
  // lock is released before that, since OnEventAdded takes it again through GetCache.
  SemGuard upload(&upload_lock_);
  {
    SemGuard guard(&cache_lock_);
    if (cache_ == nullptr) return;
    cache_->Add(record);
  }
  if (strategy_ != nullptr) strategy_->OnEventAdded();
}

void HvDataStatisticsModule::FlushCache() {
  SemGuard guard(&cache_lock_);
  if (cache_ != nullptr) cache_->Flush(1);
}

void HvDataStatisticsModule::SetBasicData(const HvDataStatisticsBasicData& basic) {
  SemGuard guard(&texts_lock_);
  basic_ = basic;
}

// The first four fields are sent even when empty, the rest only when set. sr is not among them:
// BuildBody puts it at the top level. The caller owns the result.
cJSON* HvDataStatisticsModule::BasicDataToJson() {
  SemGuard guard(&texts_lock_);
  cJSON* object = cJSON_CreateObject();
  cJSON_AddStringToObject(object, "apn", basic_.apn.c_str());
  cJSON_AddStringToObject(object, "apv", basic_.apv.c_str());
  cJSON_AddStringToObject(object, "plv", basic_.plv.c_str());
  cJSON_AddStringToObject(object, "sv", basic_.sv.c_str());
  AddIfSet(object, "reso", basic_.reso);
  AddIfSet(object, "dpi", basic_.dpi);
  AddIfSet(object, "cpu", basic_.cpu);
  AddIfSet(object, "rom", basic_.rom);
  AddIfSet(object, "ram", basic_.ram);
  return object;
}

std::string HvDataStatisticsModule::GetSr() {
  SemGuard guard(&texts_lock_);
  return basic_.sr;
}

std::string HvDataStatisticsModule::GetUvi() {
  SemGuard guard(&texts_lock_);
  return uvi_;
}

std::string HvDataStatisticsModule::GetPvi() {
  SemGuard guard(&texts_lock_);
  return pvi_;
}

void HvDataStatisticsModule::UpdatePvi() {
  int64_t t = time_local_ms();
  char pvi[48];
  {
    SemGuard guard(&texts_lock_);  // also keeps the seed and the draw together
    std::srand(static_cast<unsigned>(t));
    int r = std::abs(std::rand());
    // The draw is cut to five digits and the time follows, at least 13 wide: a draw of 123456 at
    // 1700000000000 ms gives p234561700000000000. The longest result has 26 characters, so it fits
    // the buffer.
    std::snprintf(pvi, sizeof(pvi), "p%05d%13llu", r % 100000, static_cast<unsigned long long>(t));
    pvi_ = pvi;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: Update Pvi: %s \n", pvi);
}

void HvDataStatisticsModule::SetExtraParam(const char* key, const char* value) {
  SemGuard guard(&texts_lock_);
  // Setting a key again replaces its value; a null value is stored as empty text and does not
  // remove the key.
  extra_[Text(key)] = Text(value);
}

bool HvDataStatisticsModule::HasExtraParams() {
  SemGuard guard(&texts_lock_);
  return !extra_.empty();
}

cJSON* HvDataStatisticsModule::ExtraParamsToJson() {
  SemGuard guard(&texts_lock_);
  return HvDataParamsToJson(extra_);
}

void HvDataStatisticsModule::SetEventFilter(const std::set<std::string>& filter) {
  SemGuard guard(&texts_lock_);
  filter_ = filter;
}

bool HvDataStatisticsModule::AcceptsEvent(const HvDataEventRecord& record) {
  SemGuard guard(&texts_lock_);
  // An empty filter accepts every event; otherwise it lists the ids that are let through.
  return filter_.empty() || filter_.count(record.GetEid()) != 0;
}

void HvDataStatisticsModule::SetLanguage(const char* language) {
  SemGuard guard(&texts_lock_);
  language_ = Text(language);
}

std::string HvDataStatisticsModule::GetLanguage() {
  SemGuard guard(&texts_lock_);
  return language_;
}

void HvDataStatisticsModule::SetTimeZone(int32_t zone) {
  SemGuard guard(&texts_lock_);
  has_time_zone_ = true;
  time_zone_ = zone;
}

// Returns 1 if a zone was set, else 0 with *zone untouched; the flag is needed because 0 is a zone
// of its own.
int HvDataStatisticsModule::GetTimeZone(int32_t* zone) {
  SemGuard guard(&texts_lock_);
  if (!has_time_zone_) return 0;
  if (zone != nullptr) *zone = time_zone_;
  return 1;
}

void HvDataStatisticsModule::SetMemoryLimit(int32_t n) {
  memory_limit_ = n;
  SemGuard guard(&cache_lock_);
  if (cache_ != nullptr) cache_->ResizeMemory(n);
}

// Null before Init and after Teardown, so callers must test it.
HvDataStatisticsCacheSql* HvDataStatisticsModule::GetCache() {
  SemGuard guard(&cache_lock_);
  return cache_.get();
}

int HvDataStatistics_StartThread(HVTHREADENTRY entry, void* argument, HVTHREAD* record, int detached) {
  // A detached thread gets a record made here, a joinable one uses the caller's. Without a record
  // nothing is started and the result is -1. After a failed start only the record made here is
  // deleted; the caller's stays with the caller.
  HVTHREAD* used = detached ? thread_record_new() : record;
  int r = used != nullptr ? thread_start(entry, argument, detached ? 1 : 0, used) : -1;
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "HvDataStatisticsModule:: HvDataStatistics Anonymous Thread create failed\n");
    if (detached) delete used;
  }
  return r;
}
