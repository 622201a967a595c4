/*
 * Gives the service tasks one common ending and their request functions one common way in. A reply
 * that is refused or unreadable sets step -1, which ends the task, and OnStop then posts the
 * outcome with the kind and value the derived task left. The text helpers check and copy a
 * caller's lists before a task is built from them.
 */
#include "cloudtasks/cloud_service_member.h"

#include <cstring>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "platform/result.h"

CloudServiceMemberTask::CloudServiceMemberTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                               int32_t channel)
    : HostedTask(id_out, host, device_id, channel < 0 ? 0 : channel) {}

HvWCommHLCloudService* CloudServiceMemberTask::Service() const { return host_->GetCloudServiceComm(); }

int CloudServiceMemberTask::EndedByReply() {
  if (result_ == 0) return 0;
  SetNextStep(-1);
  return 1;
}

void CloudServiceMemberTask::ReadFailed(int reader_result) {
  IPCThreadTask::ReadFailed(reader_result);
  SetNextStep(-1);
}

void CloudServiceMemberTask::OnStop() {
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kind_, 0xFFFFFFFFu, value64_, nullptr);
}

int PostCloudServiceMember(CloudTaskHost* host, CloudServiceMemberTask* task, int internal) {
  if (host == nullptr || task == nullptr) {
    // Ownership passes in with the call, so callers can hand over a new task directly without
    // freeing it on this failure.
    delete task;
    return HV_RESULT_FAILED;
  }
  task->SetResultQueue(host->GetAppOutQueue(internal ? 1 : 0));
  return host->PostTask(task, 1);
}

int CsTextFits(const char* text, size_t max) { return text != nullptr && std::strlen(text) <= max ? 1 : 0; }

int CsCopyTexts(const char* const* texts, int32_t count, size_t max, std::vector<std::string>* out) {
  if (texts == nullptr || count < 0 || out == nullptr) return -1;
  // On a failure the list keeps the texts copied before the bad one.
  out->clear();
  for (int32_t i = 0; i < count; ++i) {
    if (!CsTextFits(texts[i], max)) return -1;
    out->emplace_back(texts[i]);
  }
  return 0;
}

std::vector<const char*> CsTextPointers(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  out.reserve(texts.size());
  // The pointers hold only while the source list lives unchanged.
  for (const std::string& t : texts) out.push_back(t.c_str());
  return out;
}
