// CommMediaLink: the media transfer of a serial request engine. After a
// "getmediadata" reply the device streams the announced bytes on a second TCP
// connection (the media port) into the caller's byte ring; each step moves what
// arrived and says what the engine reports. Not thread-safe: the engine's lock
// guards every call. Owns its TCP client; the ring and the out-queue are the
// caller's.
#pragma once
#include <cstdint>

struct msgq;
struct RingBuf;
class HV_TCPCLIENT;

class CommMediaLink {
 public:
  enum : int32_t { kReceiving = 7, kIdle = 8 };

  explicit CommMediaLink(const void* owner) : owner_(owner) {}
  ~CommMediaLink();
  CommMediaLink(const CommMediaLink&) = delete;
  CommMediaLink& operator=(const CommMediaLink&) = delete;

  // The port on the engine's host; a held idle connection closes so that the
  // next transfer uses it.
  void SetPort(int32_t port);
  void SetRing(RingBuf* ring) { ring_ = ring; }
  int32_t State() const { return state_; }
  void Stop() { state_ = kIdle; }
  // Starts receiving remaining bytes for commId (reported to queue): the ring is
  // emptied and the client connects to host on the media port (defaultPort when
  // none was set); a connection still held from an earlier transfer is kept.
  void Start(int32_t commId, msgq* queue, int32_t remaining, const char* host, int32_t defaultPort, int32_t timeoutMs);
  // One receive step: 0, or -1 when the transfer failed. *report receives the
  // result code the engine posts as {CommId(), code, 0}: 1 complete, -4 once per
  // full ring (the transfer stays active), -2 receive failure; 0 for nothing.
  int Step(int32_t* report);
  int32_t CommId() const { return commId_; }
  // 1 when the next Step ends the transfer without touching the connection.
  int StepReady() const { return state_ == kReceiving && (client_ == nullptr || ring_ == nullptr || remaining_ <= 0); }
  // The connection a receiving transfer waits on; null when idle, or when a full
  // ring waits for its reader rather than for the socket.
  const HV_TCPCLIENT* WaitClient() const;
  msgq* OutQueue() const { return outQueue_; }

 private:
  const void* owner_;  // the engine, for log lines only
  int32_t state_ = kIdle;
  int32_t remaining_ = 0;
  int32_t commId_ = -1;
  msgq* outQueue_ = nullptr;
  RingBuf* ring_ = nullptr;
  HV_TCPCLIENT* client_ = nullptr;
  int32_t port_ = 0;
  int32_t fullReported_ = 0;  // -4 already reported for the current full ring
};
