// IPCCloudGetMultiVersionConfigTask: asks the cloud which of the program's
// configuration files have newer versions (sending the name and version of the
// router configuration it holds), fetches each offered file over verified
// HTTPS into "<data>/<type>_temp", checks its MD5 when one is given, renames it
// to "<data>/<type>.json" and then rewrites the index "multiVersionConfig.json"
// (written whole, then renamed into place) and broadcasts 17. A configuration
// type that is not a plain file name, a plain-http address, a failed fetch or
// a digest mismatch ends the task with a failure and leaves the index as it
// was. Runs on the task executor thread only; owns its entries and client.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

class HV_HTTPCLIENT;

enum {
  kMultiVersionStepAsk = 10,
  kMultiVersionStepFetch = 11,
  kMultiVersionEntriesMax = 16,
  kBroadcastMultiVersionConfig = 17,
};

class IPCCloudGetMultiVersionConfigTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCCloudGetMultiVersionConfigTask(int32_t* id_out, CloudTaskHost* host);
  ~IPCCloudGetMultiVersionConfigTask() override;

  // 1 when a configuration type can name a file in the data folder:
  // [A-Za-z0-9._-], not starting with '.', at most 64 characters, and not
  // "multiVersionConfig" (whose file is the index itself).
  static int IsPlainType(const char* type);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // Moves to the next entry with an address, or writes the index and ends.
  void NextEntry();
  // One tick of the current entry's fetch: 0 while it runs, 1 when it ended
  // (result_ set on failure).
  int StepFetch();
  int StartFetch(const MultiVersionConfig_s& entry);
  int FinishFetch(const MultiVersionConfig_s& entry);
  int WriteIndex();
  // "<data folder>/<type><suffix>" in the host's data folder as taken; empty
  // when there is none.
  std::string DataFile(const char* type, const char* suffix) const;

  std::vector<MultiVersionConfig_s> entries_;
  int32_t entry_count_ = 0;  // as the reply gave it
  int32_t current_ = 0;
  std::unique_ptr<HV_HTTPCLIENT> client_;
};
