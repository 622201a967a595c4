// The shared frame of the business-cloud service members (visitors, visit
// history, ring history, voices ...): the request object and the data store of
// the host, the one way a member ends on a refused reply or a failed read, and
// the report with the member's result kind and 64-bit value. A member runs on
// the executor thread only; the store locks itself (see CSClientAA).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

class CSClientAA;
class HvWCommHLCloudService;

enum {
  kCsDeviceIdMax = 64,   // characters of a cloud device id
  kCsVisitorIdMax = 64,  // characters of a visitor id
  kCsDateMax = 15,       // characters of a calendar date
  kCsCursorLen = 65,     // a sequence cursor ("0" starts and ends)
};

class CloudServiceMemberTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  // A negative channel is taken as 0.
  CloudServiceMemberTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel);

 protected:
  HvWCommHLCloudService* Service() const;
  // The signed-in account's store; null before a login.
  std::shared_ptr<CSClientAA> Store() const { return host_->GetCloudServiceContext(); }
  // 1 (and the task ends) when the reply was not a success: nothing is read.
  int EndedByReply();
  // The task base's reader failure, and the task ends.
  void ReadFailed(int reader_result);
  // Posts with 537/538/540, the member's kind and 64-bit value.
  void OnStop() override;

  int32_t kind_ = kResultKindUsual;
  int64_t value64_ = -1;
};

// Posts the member to the executor (internal 1: its result to internal-appout).
int PostCloudServiceMember(CloudTaskHost* host, CloudServiceMemberTask* task, int internal);
// 1 when text is given and has at most max characters.
int CsTextFits(const char* text, size_t max);
// Copies count texts of at most max characters each into out: 0, or -1 for a
// missing list, a negative count or a text that is missing or too long.
int CsCopyTexts(const char* const* texts, int32_t count, size_t max, std::vector<std::string>* out);
// Pointers to the copies, for the request builders.
std::vector<const char*> CsTextPointers(const std::vector<std::string>& texts);
