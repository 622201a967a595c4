// Media transfer of serial engines: after a "getmediadata" reply the device
// streams the announced bytes on a second TCP connection (the media port) into
// the caller's byte ring; the executor pass moves them and reports the end.
// Runs on the comm executor thread under the engine lock; only the setters come
// from caller threads. Lock order: engine lock, then a message queue's lock.
#include "comm/hvwcommunication.h"

#include "net/tcp_client.h"
#include "net/transport.h"
#include "util/hvwlog.h"
#include "util/ringbuf.h"

int HVWCOMMUNICATION::SetMediaPort(int32_t port) {
  SemGuard guard(&lock_);
  mediaPort_ = port;
  // A new port takes effect with the next connection.
  if (mediaClient_ != nullptr && mediaState_ != 7) mediaClient_->Close();
  return 0;
}

int HVWCOMMUNICATION::SetMediaRing(RingBuf* ring) {
  SemGuard guard(&lock_);
  mediaRing_ = ring;
  return 0;
}

int HVWCOMMUNICATION::GetMediaState() {
  SemGuard guard(&lock_);
  return mediaState_;
}

int HVWCOMMUNICATION::ReceiveMedia() {
  void* self = static_cast<void*>(this);
  SemGuard guard(&lock_);
  if (mediaState_ != 7) return 0;
  if (mediaClient_ == nullptr || mediaRing_ == nullptr) {
    mediaState_ = 8;
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Faild to recv tcp data client %d\n", self, -1);
    PostResult(mediaCommId_, mediaOutQueue_, COMM_RESULT_TIMEOUT, 0);
    return -1;
  }
  if (mediaRemaining_ <= 0) {
    mediaState_ = 8;
    PostResult(mediaCommId_, mediaOutQueue_, COMM_RESULT_TRANSFER_DONE, 0);
    return 0;
  }
  int rc = mediaClient_->RecvIntoRing(mediaRing_);
  if (rc > 0) {
    // Counted as received rather than as held in the ring: the caller may read
    // the ring while the transfer runs (and must, once it was told the ring is full).
    mediaFullPosted_ = 0;
    mediaRemaining_ -= rc;
    if (mediaRemaining_ <= 0) {
      mediaState_ = 8;
      PostResult(mediaCommId_, mediaOutQueue_, COMM_RESULT_TRANSFER_DONE, 0);
    }
    return 0;
  }
  if (rc == HV_NET_IN_PROGRESS) return 0;
  if (rc == HV_NET_NO_BUFFER) {
    // Reported once per full ring, so a slow reader does not flood its queue.
    if (!mediaFullPosted_) {
      hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): recv tcp data client buffer full, outside need to resume the data\n", self);
      PostResult(mediaCommId_, mediaOutQueue_, COMM_RESULT_RING_FULL, 0);
      mediaFullPosted_ = 1;
    }
    return 0;
  }
  mediaState_ = 8;
  mediaClient_->Close();
  hvwlog_print(HVLOG_MODULE_ENGINE, 2, "(0x%p): Faild to recv tcp data client %d\n", self, rc);
  PostResult(mediaCommId_, mediaOutQueue_, COMM_RESULT_TIMEOUT, 0);
  return -1;
}
