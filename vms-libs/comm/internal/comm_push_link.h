// CommPushLink: the connection side of an engine's push channel. One long-lived
// TLS connection, opened by a connect thread of its own, carrying frames of a
// 2-byte big-endian length followed by the text: the frame being sent, and the
// pushed frames read one at a time into a small buffer (a frame longer than the
// buffer is skipped as it arrives, so the stream stays in step).
// Thread-safety: the connect thread uses only the thread fields (its own lock
// guards the init out-queue), so the destructor may stop and join it after the
// engine's lock is gone. The TLS client belongs to the connect thread while the
// phase is kConnecting, to the comm executor thread (under the engine's lock)
// otherwise; every other call is made under the engine's lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/mutex.h"
#include "util/thread_record.h"

struct msgq;
class HV_SSLCLIENT;
class HvTransport;

enum {
  COMM_PUSH_BUFFER_LEN = 2048,
  COMM_PUSH_HOST_LEN = 288,
};

class CommPushLink {
 public:
  enum : int32_t { kIdle = 0, kConnecting = 1, kConnected = 2, kFailed = 3 };
  static constexpr int32_t kFrameHeader = 2;

  CommPushLink() = default;
  ~CommPushLink();
  CommPushLink(const CommPushLink&) = delete;
  CommPushLink& operator=(const CommPushLink&) = delete;

  // ---- the connect thread ----
  // Closes a held connection, empties the frame buffer and starts the connect
  // thread for host:port; its result reaches initQueue as {commId, result,
  // result}. 0, or -1 when the thread cannot be started (phase back to idle).
  int Start(const char* host, int32_t port, int32_t commId, msgq* initQueue, const void* owner);
  // Asks a running connect thread to stop and joins it; any thread but its own.
  void StopThread();
  void SetInitQueue(msgq* queue);
  int32_t Phase() const { return phase_.load(std::memory_order_acquire); }
  // Closes the connection unless the connect thread holds it; the phase goes idle.
  void Close();

  // ---- frames (executor thread, engine lock) ----
  HV_SSLCLIENT* Client() const { return client_; }
  // The client while connected (what a step waits on), else null.
  const HvTransport* WaitTransport() const;
  void ResetReceive();
  // Bytes of the whole frame held at the front of the buffer, 0 while incomplete.
  int32_t HeldFrameBytes() const;
  // One receive into the buffer, never past the end of the frame in hand; the
  // client's result (a count, or a transport result code).
  int Receive();
  // The held frame's text, terminated in place; the buffer starts over.
  const char* TakeFrame();
  // The frame to send (copied: the engine's request text is rebuilt by the next request).
  void SetSendFrame(const char* bytes, int32_t length);
  const std::string& SendFrame() const { return sendFrame_; }
  int32_t SentBytes() const { return sent_; }
  // Sends what is left of the frame: 1 all sent, 0 would block, -1 failed
  // (*result: the client's last result, -1 when not connected).
  int SendStep(int* result);

 private:
  static void* ConnectThread(void* argument);

  // Thread side.
  HV_SSLCLIENT* client_ = nullptr;  // owned
  HVTHREAD thread_;
  int32_t threadStarted_ = 0;  // touched by the enabling/disabling caller only
  std::atomic<int32_t> stop_{0};
  std::atomic<int32_t> phase_{kIdle};
  plat::Mutex lock_;  // guards initQueue_
  msgq* initQueue_ = nullptr;
  char host_[COMM_PUSH_HOST_LEN] = "";
  int32_t port_ = 0;
  int32_t commId_ = -1;
  const void* owner_ = nullptr;  // the engine, for log lines only

  // Frames.
  char* buffer_ = nullptr;  // COMM_PUSH_BUFFER_LEN, allocated on the first start
  int32_t received_ = 0;
  int32_t discard_ = 0;  // bytes still to skip of an over-long frame
  std::string sendFrame_;
  int32_t sent_ = 0;
};
