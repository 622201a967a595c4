// The engine's side of its stream transports (CommStreamLink): which request
// owns the link, and what each step of the link means for the request (its
// state, its peer, its result). Runs on the comm executor thread under the
// engine lock (SetSysBuffer excepted). Lock order: engine lock, then a message
// queue's lock.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include "util/hvwlog.h"

// Takes the engine lock itself because, unlike the steps below, it is called from outside the
// executor's pass; calling it with the lock already held is not intended.
int HVWCOMMUNICATION::SetSysBuffer(int32_t timeoutMs, RingBuf* recvRing, RingBuf* sendRing) {
  SemGuard guard(&lock_);
  stream_.SetSysBuffer(timeoutMs, recvRing, sendRing);
  return 0;
}

bool HVWCOMMUNICATION::IsStreamTransport() const { return CommStreamLink::IsStream(protocol_) != 0; }

// Ownership is given up lazily: nobody has to release the link when a request ends, because the
// next question finds an owner that is gone or no longer EXECUTING and frees it. A negative owner
// id means the link is free, and it must not reach FindSlotLocked.
bool HVWCOMMUNICATION::StreamBusyLocked() {
  const int32_t ownerId = stream_.OwnerId();
  if (ownerId < 0) return false;
  CommMethod* owner = FindSlotLocked(ownerId);
  if (owner == nullptr || comm_method_status(owner) != HVWCOMM_METHOD_STATUS_EXECUTING) {
    stream_.Release();  // finished or cancelled
    return false;
  }
  return true;
}

int HVWCOMMUNICATION::StreamCreate(CommMethod* m) {
  void* self = static_cast<void*>(this);
  // Set before the link is opened: StreamBusyLocked takes the link away from any owner that is not
  // EXECUTING.
  comm_method_set_status(m, HVWCOMM_METHOD_STATUS_EXECUTING);
  if (m->iType != HVWCOMM_METHOD_TYPE_COMMAND) {
    FinishLocked(m, HV_COMM_NETWORK, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  // Worked out once, before Open, so that the two log lines around it appear together or not at
  // all.
  const bool tcp = stream_.IsSysBuffer() == 0 && stream_.WaitTransport() != nullptr;
  if (tcp && LogOn(3))
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                 "(0x%p): MethodExecuteStateMachine [TCP_PROTOCOL] iExecuteState: %d, iStatus: %d, pcIPDomain: %s, "
                 "iPort: %d \n",
                 self, m->iExecuteState, comm_method_status(m), host_, port_);
  int initResult = 0;
  int rc = stream_.Open(m->commId, host_, port_, m->timeoutMs, &initResult);
  if (tcp && LogOn(3))
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                 "(0x%p): MethodExecuteStateMachine [TCP_PROTOCOL] iRetInitTcpClient= %d, IPVer: %d, Port: %d \n", self,
                 initResult, 4, port_);
  if (rc != 0) {
    FinishLocked(m, HV_COMM_NETWORK, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  // Builds the text that MethodExecuteSend reads through RequestText, so SEND may only be entered
  // after this has succeeded. A failure here is reported as a parse error, not a network one.
  if (Create_JSON(m) != 0) {
    FinishLocked(m, HV_COMM_PARSE, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  return HVWCOMM_EXECUTE_STATE_SEND;
}

// One step of sending, called again for as long as it returns SEND. The whole text and length are
// passed each time, so the request text must not change between steps.
int HVWCOMMUNICATION::MethodExecuteSend(CommMethod* m) {
  void* self = static_cast<void*>(this);
  int32_t code = HV_COMM_NETWORK;
  const char* reason = "";
  int outcome = stream_.Send(RequestText(), RequestLength(), m->commId, m->timeoutMs, &code, &reason);
  if (outcome == CommStreamLink::kStay) return HVWCOMM_EXECUTE_STATE_SEND;
  const bool sys = stream_.IsSysBuffer() != 0;
  if (outcome == CommStreamLink::kNext) {
    // The system buffer has no remote peer, so no address is read or recorded for it.
    if (sys) return HVWCOMM_EXECUTE_STATE_RECEIVE;
    stream_.PeerAddress(m->peerAddress, sizeof m->peerAddress);
    RecordPeerLocked(m);
    if (LogOn(3))
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_INFO,
                   "(0x%p): MethodExecuteSend [TCP SEND Done, iExecuteState change to HVWCOMM_EXECUTE_STATE_RECEIVE "
                   "!]this: %p, iCommID: %d, ip: %s, iNumBytesSent: %d, iTotalLength: %d \n",
                   self, self, m->commId, m->peerAddress, stream_.SentBytes(), RequestLength());
    return HVWCOMM_EXECUTE_STATE_RECEIVE;
  }
  // The request text is not logged: it may carry credentials.
  if (sys && code == HV_COMM_TIMEOUT)
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): SysbufferClient send timeout in [Request][%d]: %s\n", self,
                 m->commId, "(request not logged)");
  else
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Faild in [Request][%d]: %s\n", self, m->commId, reason);
  // The peer is recorded on failure too, and before FinishLocked ends the request, while m still
  // belongs to it.
  if (!sys) {
    stream_.PeerAddress(m->peerAddress, sizeof m->peerAddress);
    RecordPeerLocked(m);
  }
  FinishLocked(m, code, 0);
  return HVWCOMM_EXECUTE_STATE_DONE;
}

// One step of receiving: stays in RECEIVE until the link reports a whole outcome, then hands the
// reply to the parse step or ends the request with the code Recv filled in. That code starts as a
// network error, which stands if Recv sets nothing.
int HVWCOMMUNICATION::StreamRecv(CommMethod* m) {
  void* self = static_cast<void*>(this);
  int32_t code = HV_COMM_NETWORK;
  int detail = 0;
  int outcome = stream_.Recv(&code, &detail);
  if (outcome == CommStreamLink::kStay) return HVWCOMM_EXECUTE_STATE_RECEIVE;
  if (outcome == CommStreamLink::kNext) {
    m->response = stream_.Reply();
    return HVWCOMM_EXECUTE_STATE_PARSE;
  }
  if (stream_.IsSysBuffer() != 0) {
    // For the system buffer only a time-out is logged; other failures show up solely in the result
    // code posted for the request.
    if (code == HV_COMM_TIMEOUT)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): SysbufferClient recv timeout in [Request][%d]\n", self,
                   m->commId);
  } else {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): TCP pCommandClient->Recv() return iRet = [%d] \n", self,
                 detail);
  }
  FinishLocked(m, code, 0);
  return HVWCOMM_EXECUTE_STATE_DONE;
}
