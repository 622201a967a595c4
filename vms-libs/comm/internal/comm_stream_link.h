// CommStreamLink: the stream transports of a request engine. TCP through the
// engine's command client (0x10000; with 0x100000 the connection closes after
// every request) and the system buffer (0x80000: two byte rings inside the
// process; a request goes out as a 4-byte comm id, the text and its zero, a reply
// comes back whole in the same form). One request at a time owns the link; each
// step says where the request goes next and the engine finishes it.
// Not thread-safe: the engine's lock guards every call. Owns its TCP client and
// its reply text; the rings are the caller's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct RingBuf;
class HV_TCPCLIENT;
class HvTransport;

class CommStreamLink {
 public:
  // Where a step leaves the request.
  enum Outcome : int { kStay = 0, kNext = 1, kFailed = 2 };

  CommStreamLink() = default;
  ~CommStreamLink();
  CommStreamLink(const CommStreamLink&) = delete;
  CommStreamLink& operator=(const CommStreamLink&) = delete;

  // 1 when the protocol word selects a stream transport (and no HTTP one).
  static int IsStream(uint32_t protocol);
  // Follows a protocol word: the system buffer, closing after each request.
  void SetProtocol(uint32_t protocol);
  // A new command client for plain TCP (the old one closed), none otherwise.
  void ReplaceClient(uint32_t protocol);
  void SetSysBuffer(int32_t timeoutMs, RingBuf* recvRing, RingBuf* sendRing);
  int IsSysBuffer() const { return sysBuffer_; }

  // The request using the link, -1 none.
  int32_t OwnerId() const { return ownerId_; }
  void Release() { ownerId_ = -1; }
  // Takes the link for commId; TCP points the command client at host:port with
  // the request's time-outs (defaults when timeoutMs is below 1). 0, or -1 when
  // the client cannot be set up (*initResult: its result).
  int Open(int32_t commId, const char* host, int32_t port, int32_t timeoutMs, int* initResult);
  // One send step of length bytes of text (the system buffer also sends its
  // zero). kNext once all is out, kStay, or kFailed with *code the engine's
  // result code and *reason a short text for the log.
  int Send(const char* text, int32_t length, int32_t commId, int32_t timeoutMs, int32_t* code, const char** reason);
  int32_t SentBytes() const { return sent_; }
  // One receive step: kNext when a whole reply is held (Reply()), kStay, or
  // kFailed with *code (and *detail the transport's result for the log).
  int Recv(int32_t* code, int* detail);
  const char* Reply() const { return reply_.c_str(); }
  // A request ending: TCP without a client of its own closes its connection.
  void RequestEnded();
  // The transport the current step waits on; null for the system buffer or
  // without a command client.
  const HvTransport* WaitTransport() const;
  // The command client's peer ("" without one).
  void PeerAddress(char* text, size_t size) const;

 private:
  int SysSend(const char* text, int32_t length, int32_t commId, int32_t timeoutMs, int32_t* code, const char** reason);
  int SysRecv(int32_t* code);
  // 1 once the system buffer has waited past its time-out (the wait starts on
  // the first call).
  int SysWaitedTooLong();

  HV_TCPCLIENT* client_ = nullptr;  // plain TCP only
  int closeAfterRequest_ = 0;
  int sysBuffer_ = 0;
  int32_t ownerId_ = -1;
  int32_t sent_ = 0;
  std::string reply_;  // grows as bytes arrive, up to the request buffer limit
  int32_t sysTimeoutMs_ = 0;
  int64_t sysWaitStartMs_ = 0;
  RingBuf* sysRecvRing_ = nullptr;
  RingBuf* sysSendRing_ = nullptr;
};
