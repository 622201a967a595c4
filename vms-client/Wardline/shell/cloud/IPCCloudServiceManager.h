// IPCCloudServiceManager: asks the context for the probation status and the
// service information of one kind of cloud value-added service at once, and
// tells its listeners once, when both answers are in: true when both requests
// succeeded, false when both ended and one failed. It also relays a jump to the
// page of a service type. AppGlobals holds the one manager. GUI thread only:
// its slots receive the event bus's result messages there.
#pragma once
#include <QObject>
#include <cstdint>

class IPCQtEventBus;
class ShellCloudServiceRequests;

class IPCCloudServiceManager : public QObject {
  Q_OBJECT

 public:
  // requests and bus: null takes the application's context and event bus when
  // a request is made.
  explicit IPCCloudServiceManager(ShellCloudServiceRequests* requests = nullptr, IPCQtEventBus* bus = nullptr);

  void requestTrialAndServiceInfo(int32_t service_type);
  void jumpByServiceType(int iType);

  int trialRequestId() const { return trial_request_id_; }
  int serviceRequestId() const { return service_request_id_; }

 signals:
  void signalGetTrialAndServiceFinished(bool bSuccess);
  void signalJumpByServiceType(int iType);

 private slots:
  void slotCheckTrialStatus(int iID, int iParam0, int iParam1, long long llParam);
  void slotGetServiceInfo(int iID, int iParam0, int iParam1, long long llParam);

 private:
  enum State { kPending = 0, kSucceeded = 1, kFailed = 2 };
  void checkFinished();

  int trial_request_id_ = 0;
  int service_request_id_ = 0;
  int trial_state_ = kPending;
  int service_state_ = kPending;
  ShellCloudServiceRequests* requests_ = nullptr;
  IPCQtEventBus* bus_ = nullptr;
};

// The two requests of the manager for a caller's context and out id: the
// probation check for no device, and the service information for no device
// and channel -1. The context call's result.
int requestCloudProbation(ShellCloudServiceRequests* context, int32_t* request_id, int32_t service_type);
int requestCloudServiceInfo(ShellCloudServiceRequests* context, int32_t* request_id, int32_t service_type);
