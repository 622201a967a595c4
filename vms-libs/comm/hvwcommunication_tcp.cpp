// Stream transports of the request engine: TCP with the engine's command client
// (0x10000), TCP without a client of its own (0x100000) and the system buffer
// (0x80000, two byte rings inside the process). They share the engine's request
// buffer, so one request at a time uses them. Runs on the comm executor thread
// under the engine lock (SetSysBuffer excepted). Lock order: engine lock, then a
// message queue's lock.
#include "comm/hvwcommunication.h"

#include <cstring>
#include <vector>

#include "net/tcp_client.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "util/hvwlog.h"
#include "util/log_redact.h"
#include "util/ringbuf.h"

namespace {

constexpr int32_t kSysIdBytes = 4;

// The reply is complete once it holds at least one "{" and as many "}" as "{".
bool BracesBalanced(const char* text, int32_t length) {
  int32_t open = 0, close = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == '{') ++open;
    else if (text[i] == '}') ++close;
  }
  return open > 0 && open == close;
}

}  // namespace

int HVWCOMMUNICATION::SetSysBuffer(int32_t timeoutMs, RingBuf* recvRing, RingBuf* sendRing) {
  SemGuard guard(&lock_);
  sysBufferTimeoutMs_ = timeoutMs;
  sysRecvRing_ = recvRing;
  sysSendRing_ = sendRing;
  sysBufferWaitStartMs_ = 0;
  return 0;
}

bool HVWCOMMUNICATION::IsStreamTransport() const {
  return (protocol_ & (HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_HTTPS)) == 0 &&
         (protocol_ & (HVWCOMM_PROTOCOL_TCP | HVWCOMM_PROTOCOL_TCP_NOCLIENT | HVWCOMM_PROTOCOL_SYSBUFFER)) != 0;
}

bool HVWCOMMUNICATION::StreamBusyLocked() {
  if (streamOwnerId_ < 0) return false;
  CommMethod* owner = FindSlotLocked(streamOwnerId_);
  if (owner == nullptr || comm_method_status(owner) != HVWCOMM_METHOD_STATUS_EXECUTING) {
    streamOwnerId_ = -1;  // finished or cancelled
    return false;
  }
  return true;
}

int HVWCOMMUNICATION::StreamCreate(CommMethod* m) {
  void* self = static_cast<void*>(this);
  comm_method_set_status(m, HVWCOMM_METHOD_STATUS_EXECUTING);
  if (m->iType != HVWCOMM_METHOD_TYPE_COMMAND) {
    FinishLocked(m, COMM_RESULT_NETWORK, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  streamOwnerId_ = m->commId;
  if (requestBuffer_ == nullptr) requestBuffer_ = new char[COMM_REQUEST_BUFFER_LEN];
  if ((protocol_ & HVWCOMM_PROTOCOL_SYSBUFFER) == 0 && commandClient_ != nullptr) {
    if (logLevel_ >= 3)
      hvwlog_print(HVLOG_MODULE_ENGINE, 3,
                   "(0x%p): MethodExecuteStateMachine [TCP_PROTOCOL] iExecuteState: %d, iStatus: %d, pcIPDomain: %s, "
                   "iPort: %d \n",
                   self, m->iExecuteState, comm_method_status(m), host_, port_);
    int rc = commandClient_->Init(host_, port_);
    if (logLevel_ >= 3)
      hvwlog_print(HVLOG_MODULE_ENGINE, 3, "(0x%p): MethodExecuteStateMachine [TCP_PROTOCOL] iRetInitTcpClient= %d, IPVer: %d, Port: %d \n",
                   self, rc, 4, port_);
    if (rc != 0) {
      FinishLocked(m, COMM_RESULT_NETWORK, 0);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    if (m->timeoutMs >= 1) {
      commandClient_->SetConnectTimeout(m->timeoutMs);
      commandClient_->SetRecvTimeout(m->timeoutMs, 20000);
      commandClient_->SetSendTimeout(m->timeoutMs);
    } else {
      commandClient_->SetConnectTimeout(15000);
      commandClient_->SetRecvTimeout(20000, 20000);
      commandClient_->SetSendTimeout(10000);
    }
  }
  if (Create_JSON(m) != 0) {
    FinishLocked(m, COMM_RESULT_PARSE, 0);
    return HVWCOMM_EXECUTE_STATE_DONE;
  }
  sendCount_ = 0;
  sysBufferWaitStartMs_ = 0;
  return HVWCOMM_EXECUTE_STATE_SEND;
}

int HVWCOMMUNICATION::MethodExecuteSend(CommMethod* m) {
  void* self = static_cast<void*>(this);
  if ((protocol_ & HVWCOMM_PROTOCOL_SYSBUFFER) != 0) {
    if (sysSendRing_ == nullptr) {
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Faild in [Request][%d]: %s\n", self, m->commId, "no system buffer");
      FinishLocked(m, COMM_RESULT_NETWORK, 0);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    sysBufferTimeoutMs_ = m->timeoutMs;
    const int32_t need = kSysIdBytes + RequestLength() + 1;  // id, text, its zero
    if (ringbuf_free_space(sysSendRing_) >= need) {
      int32_t id = m->commId;
      ringbuf_write(&id, kSysIdBytes, sysSendRing_);
      ringbuf_write(RequestText(), RequestLength() + 1, sysSendRing_);
      sysBufferWaitStartMs_ = 0;
      recvCount_ = 0;
      return HVWCOMM_EXECUTE_STATE_RECEIVE;
    }
    const int64_t now = plat::monotonic_ms();
    if (sysBufferWaitStartMs_ == 0) {
      sysBufferWaitStartMs_ = now;
    } else if (sysBufferTimeoutMs_ > 0 && now - sysBufferWaitStartMs_ > sysBufferTimeoutMs_) {
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): SysbufferClient send timeout in [Request][%d]: %s\n", self, m->commId,
                   "(request not logged)");
      sysBufferWaitStartMs_ = 0;
      FinishLocked(m, COMM_RESULT_TIMEOUT, 0);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    return HVWCOMM_EXECUTE_STATE_SEND;
  }
  int rc = commandClient_ != nullptr ? commandClient_->Send(RequestText() + sendCount_, RequestLength() - sendCount_)
                                     : HV_NET_FAILED;
  if (rc == HV_NET_IN_PROGRESS) return HVWCOMM_EXECUTE_STATE_SEND;
  if (rc >= 0) {
    sendCount_ += rc;
    if (sendCount_ < RequestLength()) return HVWCOMM_EXECUTE_STATE_SEND;
    commandClient_->GetConnectedAddress(m->peerAddress, sizeof m->peerAddress);
    RecordPeerLocked(m);
    if (logLevel_ >= 3)
      hvwlog_print(HVLOG_MODULE_ENGINE, 3,
                   "(0x%p): MethodExecuteSend [TCP SEND Done, iExecuteState change to HVWCOMM_EXECUTE_STATE_RECEIVE "
                   "!]this: %p, iCommID: %d, ip: %s, iNumBytesSent: %d, iTotalLength: %d \n",
                   self, self, m->commId, m->peerAddress, sendCount_, RequestLength());
    recvCount_ = 0;
    return HVWCOMM_EXECUTE_STATE_RECEIVE;
  }
  // The request text is not logged here: it may carry credentials.
  hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Faild in [Request][%d]: %s\n", self, m->commId,
               commandClient_ != nullptr ? "send failed" : "no command client");
  if (commandClient_ != nullptr) commandClient_->GetConnectedAddress(m->peerAddress, sizeof m->peerAddress);
  RecordPeerLocked(m);
  FinishLocked(m, rc == HV_NET_TIMEOUT ? COMM_RESULT_TIMEOUT : COMM_RESULT_NETWORK, 0);
  return HVWCOMM_EXECUTE_STATE_DONE;
}

int HVWCOMMUNICATION::StreamRecv(CommMethod* m) {
  void* self = static_cast<void*>(this);
  if ((protocol_ & HVWCOMM_PROTOCOL_SYSBUFFER) != 0) {
    // One whole reply: a 4-byte id, the text and its terminating zero.
    const int32_t used = sysRecvRing_ != nullptr ? ringbuf_used(sysRecvRing_) : 0;
    int32_t end = -1;
    for (int32_t i = kSysIdBytes; i < used; ++i) {
      if (ringbuf_byte_at(i, sysRecvRing_) == 0) {
        end = i;
        break;
      }
    }
    if (end < 0) {
      const int64_t now = plat::monotonic_ms();
      if (sysBufferWaitStartMs_ == 0) {
        sysBufferWaitStartMs_ = now;
      } else if (sysBufferTimeoutMs_ > 0 && now - sysBufferWaitStartMs_ > sysBufferTimeoutMs_) {
        hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): SysbufferClient recv timeout in [Request][%d]\n", self, m->commId);
        sysBufferWaitStartMs_ = 0;
        FinishLocked(m, COMM_RESULT_TIMEOUT, 0);
        return HVWCOMM_EXECUTE_STATE_DONE;
      }
      return HVWCOMM_EXECUTE_STATE_RECEIVE;
    }
    sysBufferWaitStartMs_ = 0;
    const int32_t textBytes = end - kSysIdBytes;
    ringbuf_consume(kSysIdBytes, sysRecvRing_);
    if (textBytes >= COMM_REQUEST_BUFFER_LEN) {
      // Too long for the buffer: dropped whole, never cut into a wrong reply.
      ringbuf_consume(textBytes + 1, sysRecvRing_);
      FinishLocked(m, COMM_RESULT_PARSE, 0);
      return HVWCOMM_EXECUTE_STATE_DONE;
    }
    ringbuf_read(requestBuffer_, textBytes + 1, sysRecvRing_);
    requestBuffer_[textBytes] = '\0';
    m->response = requestBuffer_;
    return HVWCOMM_EXECUTE_STATE_PARSE;
  }
  const int32_t space = COMM_REQUEST_BUFFER_LEN - 1 - recvCount_;
  int rc = HV_NET_FAILED;
  if (commandClient_ != nullptr) rc = space > 0 ? commandClient_->Recv(requestBuffer_ + recvCount_, space) : HV_NET_NO_BUFFER;
  if (rc == HV_NET_IN_PROGRESS) return HVWCOMM_EXECUTE_STATE_RECEIVE;
  if (rc >= 0) {
    recvCount_ += rc;
    requestBuffer_[recvCount_] = '\0';
    if (!BracesBalanced(requestBuffer_, recvCount_)) return HVWCOMM_EXECUTE_STATE_RECEIVE;
    m->response = requestBuffer_;
    return HVWCOMM_EXECUTE_STATE_PARSE;
  }
  hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): TCP pCommandClient->Recv() return iRet = [%d] \n", self, rc);
  FinishLocked(m, rc == HV_NET_TIMEOUT ? COMM_RESULT_TIMEOUT : COMM_RESULT_NETWORK, 0);
  return HVWCOMM_EXECUTE_STATE_DONE;
}
