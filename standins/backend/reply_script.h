// Replies chosen by tests through the control endpoint: per kind of request
// ("health", "connect", "subscribe", "getDiscoverConfig", "setDiscoverConfig",
// "messageForward"), a queue of exact bodies used before the normal answer.
// GUI-thread only (the whole stand-in runs on one thread).
#pragma once
#include <QByteArray>
#include <QHash>
#include <QQueue>

class ReplyScript {
 public:
  static bool KnownKind(const QByteArray& kind);
  void Push(const QByteArray& kind, const QByteArray& body) { queues_[kind].enqueue(body); }
  // The next scripted body for kind; false when none is queued.
  bool Take(const QByteArray& kind, QByteArray* body);
  void Clear() { queues_.clear(); }

 private:
  QHash<QByteArray, QQueue<QByteArray>> queues_;
};
