/*
 * Runs two cloud requests side by side and joins their answers into one result. Each request keeps
 * its own id and state; the slots match bus messages by id, settle their state and let
 * checkFinished decide whether the pair is complete.
 */
#include "shell/cloud/IPCCloudServiceManager.h"

#include "shell/bus/IPCQtEventBus.h"
#include "shell/startup/AppGlobals.h"
#include "shell/startup/ShellContext.h"

int requestCloudProbation(ShellCloudServiceRequests* context, int32_t* request_id, int32_t service_type) {
  // Without a context this gives -1, which the manager treats like any other nonzero result: the
  // request failed.
  return context != nullptr ? context->CloudCheckProbation(request_id, "", service_type) : -1;
}

int requestCloudServiceInfo(ShellCloudServiceRequests* context, int32_t* request_id, int32_t service_type) {
  return context != nullptr ? context->CloudGetServiceInfo(request_id, "", -1, service_type) : -1;
}

IPCCloudServiceManager::IPCCloudServiceManager(ShellCloudServiceRequests* requests, IPCQtEventBus* bus)
    : QObject(nullptr), requests_(requests), bus_(bus) {}

void IPCCloudServiceManager::requestTrialAndServiceInfo(int32_t service_type) {
  ShellCloudServiceRequests* requests = requests_ != nullptr ? requests_ : AppGlobals::instance().context();
  IPCQtEventBus* bus = bus_ != nullptr ? bus_ : AppGlobals::instance().eventBus();
  // Connected before posting so that no answer is missed; the connections are unique, so repeated
  // requests do not make a slot run twice per message.
  bus->connectMessageResponse(this, SLOT(slotCheckTrialStatus(int, int, int, long long)));
  bus->connectMessageResponse(this, SLOT(slotGetServiceInfo(int, int, int, long long)));
  // A request that could not be posted never answers: it counts as failed at
  // once, so the cycle still ends (with false) when the other one answers.
  int32_t id = 0;
  const int trial = requestCloudProbation(requests, &id, service_type);
  // 0 means no answer is awaited. A new cycle overwrites both ids, so late answers to the former
  // one no longer match.
  trial_request_id_ = trial == 0 ? id : 0;
  trial_state_ = trial == 0 ? kPending : kFailed;
  id = 0;
  const int service = requestCloudServiceInfo(requests, &id, service_type);
  service_request_id_ = service == 0 ? id : 0;
  service_state_ = service == 0 ? kPending : kFailed;
  // With both refused no slot will ever run, so false is reported here.
  if (trial != 0 && service != 0) checkFinished();
}

void IPCCloudServiceManager::jumpByServiceType(int iType) { emit signalJumpByServiceType(iType); }

void IPCCloudServiceManager::slotCheckTrialStatus(int iID, int iParam0, int /*iParam1*/, long long /*llParam*/) {
  if (iID == 0 || iID != trial_request_id_) return;
  // Cleared so that a repeated message with this id cannot finish the cycle again.
  trial_request_id_ = 0;
  // iParam0 carries the message's code, where 0 is success.
  trial_state_ = iParam0 == 0 ? kSucceeded : kFailed;
  checkFinished();
}

void IPCCloudServiceManager::slotGetServiceInfo(int iID, int iParam0, int /*iParam1*/, long long /*llParam*/) {
  if (iID == 0 || iID != service_request_id_) return;
  service_request_id_ = 0;
  service_state_ = iParam0 == 0 ? kSucceeded : kFailed;
  checkFinished();
}

void IPCCloudServiceManager::checkFinished() {
  // One success with the other still pending matches neither branch, so nothing is emitted until
  // the second answer.
  if (trial_state_ == kSucceeded && service_state_ == kSucceeded) {
    emit signalGetTrialAndServiceFinished(true);
  } else if (trial_state_ != kPending && service_state_ != kPending &&
             (trial_state_ == kFailed || service_state_ == kFailed)) {
    emit signalGetTrialAndServiceFinished(false);
  }
}
