// HvDataStatisticsModule: the one owner of usage statistics: its settings, the
// installation's basic data, the PVI new records carry, the event cache and
// the upload service, whose worker runs from the module's making (idle until
// asked). Made on first use (Instance), it lives to the end of the process;
// Init gives it a cache and keys. Until then a finished record is only logged.
// At process exit, before the TLS library's clean-up, Teardown stops every
// thread of the module and waits for it.
// Thread-safety: every member may be called from any thread. The texts and
// maps are guarded by texts_lock_, the cache's lifetime by cache_lock_ (taken
// before the cache's own lock; the cache asks AcceptsEvent under it), the
// upload service and strategy by upload_lock_ (taken before cache_lock_).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/mutex.h"
#include "statistics/internal/hv_data_event.h"
#include "statistics/internal/hv_data_statistics_net_service.h"
#include "util/thread_record.h"

class HvDataStatisticsCacheSql;
class HvDataUploadStrategy;

// Descriptive texts of the installation; sr goes at the top of an upload body,
// the other nine form its "srp" object.
struct HvDataStatisticsBasicData {
  std::string apn, apv, sr, sv, plv, reso, dpi, cpu, rom, ram;
};

class HvDataStatisticsModule {
 public:
  static HvDataStatisticsModule* Instance();
  ~HvDataStatisticsModule();

  // Stops the strategy's timer, the upload worker and every crash-file upload
  // from whatever wait they are in and waits for them, then frees them and
  // the cache. From then on records are only logged and nothing makes them
  // again. Registered as an exit handler when the module is made; later
  // calls do nothing.
  void Teardown();

  // Takes the settings, makes the cache in folder (hvds.db), gives the upload
  // service the keys and, for no_strategy 0, makes the upload strategy. Empty
  // keys or no service address: records are cached, nothing is uploaded (one
  // log line when an upload is asked for). 0.
  int Init(const HvDataStatisticsBasicData& basic, const char* uvi, const char* folder, int32_t no_strategy,
           int32_t enabled, const char* access_key, const char* secret);
  int InitWithEventFilter(const HvDataStatisticsBasicData& basic, const char* uvi, const char* folder,
                          int32_t no_strategy, int32_t enabled, const char* access_key, const char* secret,
                          const std::set<std::string>& filter);
  // Replaces the cache by a new one in folder.
  void CreateCache(const char* folder);
  // Drops the strategy; flag 0 makes a new one on the upload service (whose
  // timer asks for an upload at once). 0.
  int CreateStrategy(int32_t no_strategy);
  // Where uploads go; the upload service is replaced (the strategy too,
  // when there is one). Set before Init in the program.
  void SetServiceEndpoints(const HvDataServiceEndpoints& endpoints);
  // The program's crash-dump folder: the only folder whose files a crash-file
  // upload reads or deletes ("": none is uploaded). The desktop program sets
  // none: it never initialises this module (so no upload runs) and tracks no
  // "exception" events; whoever does both sets the folder the dumps go to.
  void SetCrashFolder(const char* folder);
  std::string GetCrashFolder();
  // The upload service: valid until the next SetServiceEndpoints or the
  // teardown (null after it). The strategy: null before Init or without one;
  // valid until the next Init, CreateStrategy or SetServiceEndpoints.
  HvDataStatisticsNetService* GetNetService();
  HvDataUploadStrategy* GetStrategy();
  void PauseUpload();
  void ResumeUpload();

  // A finished record: logged, then cached when there is a cache (copied).
  void TakeRecord(const HvDataEventRecord& record);
  // With a cache: its memory records go to its database; waits for the writer.
  void FlushCache();

  void SetBasicData(const HvDataStatisticsBasicData& basic);
  // "srp": apn, apv, plv, sv always, then reso, dpi, cpu, rom, ram when set.
  cJSON* BasicDataToJson();
  std::string GetSr();
  std::string GetUvi();
  std::string GetPvi();
  // pvi = "p" + five digits of a value drawn after seeding with the local
  // time t in ms + t right-aligned in 13 characters.
  void UpdatePvi();
  void SetExtraParam(const char* key, const char* value);
  bool HasExtraParams();
  cJSON* ExtraParamsToJson();
  void SetEventFilter(const std::set<std::string>& filter);
  // The filter is empty or holds the record's eid.
  bool AcceptsEvent(const HvDataEventRecord& record);
  void SetLanguage(const char* language);
  std::string GetLanguage();
  void SetTimeZone(int32_t zone);
  // 0 while none was set, else 1 with *zone.
  int GetTimeZone(int32_t* zone);

  void SetRetries(int32_t n) { retries_ = n; }
  int32_t GetRetries() const { return retries_; }
  // A cache in use gets a new, empty memory ring (its records are dropped).
  void SetMemoryLimit(int32_t n);
  int32_t GetMemoryLimit() const { return memory_limit_; }
  void SetBatchThreshold(int32_t n) { batch_threshold_ = n; }
  int32_t GetBatchThreshold() const { return batch_threshold_; }
  void SetIntervalMinutes(int32_t n) { interval_minutes_ = n; }
  int32_t GetIntervalMinutes() const { return interval_minutes_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  // Valid until the next CreateCache or Init; null before the first.
  HvDataStatisticsCacheSql* GetCache();

 private:
  // Makes the upload service (its worker starts) and registers Teardown for
  // the process's exit.
  HvDataStatisticsModule();
  std::set<std::string> GetFilterCopy();

  std::atomic<int32_t> retries_{3};
  std::atomic<int32_t> memory_limit_{100};
  std::atomic<int32_t> batch_threshold_{50};
  std::atomic<int32_t> interval_minutes_{180};
  std::atomic<bool> enabled_{false};
  std::atomic<bool> torn_down_{false};

  plat::Mutex texts_lock_;
  HvDataStatisticsBasicData basic_;  // guarded by texts_lock_
  HvDataParams extra_;               // guarded by texts_lock_
  std::set<std::string> filter_;     // guarded by texts_lock_
  std::string uvi_;                  // guarded by texts_lock_
  std::string pvi_;                  // guarded by texts_lock_
  std::string language_;             // guarded by texts_lock_
  bool has_time_zone_ = false;       // guarded by texts_lock_
  int32_t time_zone_ = 0;            // guarded by texts_lock_
  char access_key_[128] = {};        // guarded by texts_lock_; for the upload service
  char secret_[128] = {};            // guarded by texts_lock_; for the upload service
  std::string crash_folder_;         // guarded by texts_lock_

  plat::Mutex cache_lock_;
  std::unique_ptr<HvDataStatisticsCacheSql> cache_;  // guarded by cache_lock_

  // Taken before cache_lock_ (a record added asks the strategy, which reads the cache).
  plat::Mutex upload_lock_;
  HvDataServiceEndpoints endpoints_;                 // guarded by upload_lock_
  std::unique_ptr<HvDataStatisticsNetService> net_;  // guarded by upload_lock_
  std::unique_ptr<HvDataUploadStrategy> strategy_;   // guarded by upload_lock_; uses net_
};

// Starts entry(argument) on a new thread: detached (its record frees itself),
// or joinable through *record. 0, or the non-zero error with a log line.
int HvDataStatistics_StartThread(HVTHREADENTRY entry, void* argument, HVTHREAD* record, int detached);
