/*
 * Checks kinds against a fixed list and hands out queued bodies first in, first out; each is used
 * once, and an empty queue leaves *body untouched.
 */
#include "backend/reply_script.h"

bool ReplyScript::KnownKind(const QByteArray& kind) {
  static const QByteArray kKinds[] = {"health",        "connect", "subscribe", "getDiscoverConfig", "setDiscoverConfig",
                                      "messageForward"};
  for (const auto& k : kKinds) {
    if (k == kind) return true;
  }
  return false;
}

bool ReplyScript::Take(const QByteArray& kind, QByteArray* body) {
  auto it = queues_.find(kind);
  if (it == queues_.end() || it->isEmpty()) return false;
  *body = it->dequeue();
  return true;
}
