/*
 * Moves records from a fixed set of message queues into a private ring and out as Qt signals. The
 * event callback walks the queues in order, and each record read goes through forwardMessage,
 * which stores it before emitting.
 */
#include "shell/bus/IPCQtEventBus.h"

#include <QMetaType>

#include <cstring>

namespace {
const int kDrainedQueues[] = {0, 1, 2, 9};
}

IPCQtEventBus::IPCQtEventBus() : QObject(nullptr) {
  // Queued connections copy their arguments by registered type name; without this the HVMESSAGE
  // signal could not cross threads.
  qRegisterMetaType<HVMESSAGE>("HVMESSAGE");
  msgq_init(1, 1, kRingRecords, kRingPayload, &ring_);
}

IPCQtEventBus::~IPCQtEventBus() { msgq_destroy(&ring_); }

int IPCQtEventBus::onAppEvent(msgq_registry* registry, void* user) {
  return drainAppQueues(static_cast<IPCQtEventBus*>(user), registry);
}

int IPCQtEventBus::drainAppQueues(IPCQtEventBus* bus, msgq_registry* registry) {
  for (int q : kDrainedQueues) drainQueue(bus, q, registry);
  return 0;
}

int IPCQtEventBus::drainQueue(IPCQtEventBus* bus, int queue_number, msgq_registry* registry) {
  // A missing bus, registry or queue also gives 0, so the result does not tell whether anything
  // was drained.
  if (bus == nullptr || registry == nullptr) return 0;
  msgq* queue = msgq_registry_get(queue_number, registry);
  if (queue == nullptr) return 0;
  msgq_cursor cursor{};
  if (msgq_cursor_begin(queue, &cursor) != MSGQ_OK) return 0;
  HVMESSAGE msg;
  while (msgq_cursor_has_more(&cursor)) {
    // A failed read leaves the loop before the take, yet the cursor is still ended below.
    if (msgq_cursor_read(&msg, &cursor) != MSGQ_OK) break;
    forwardMessage(bus, &msg);
    msgq_cursor_take_here(&cursor);
    msgq_cursor_next(&cursor);
  }
  msgq_cursor_end(&cursor);
  return 0;
}

int IPCQtEventBus::forwardMessage(IPCQtEventBus* bus, const HVMESSAGE* msg) {
  msgq_post(msg, &bus->ring_);  // refused (payload over 256 bytes) is still forwarded
  emit bus->signalMessageResponse(static_cast<int>(msg->id), msg->code, static_cast<int>(msg->value), msg->extra);
  HVMESSAGE copy;
  std::memcpy(&copy, msg, sizeof(copy));
  emit bus->signalFullMessgaeResponse(copy);
  return 1;
}

bool IPCQtEventBus::connectMessageResponse(const QObject* receiver, const char* slot) {
  // Repeating the same connection returns false and adds nothing, so false can also mean already
  // connected.
  return QObject::connect(this, SIGNAL(signalMessageResponse(int, int, int, long long)), receiver, slot,
                          Qt::UniqueConnection);
}

bool IPCQtEventBus::connectFullMessageResponse(const QObject* receiver, const char* slot) {
  return QObject::connect(this, SIGNAL(signalFullMessgaeResponse(HVMESSAGE)), receiver, slot, Qt::UniqueConnection);
}

int IPCQtEventBus::ringCount() {
  // Counts by fetching index 0, 1, 2 and so on until one fails; an empty ring gives 0.
  int n = 0;
  HVMESSAGE scratch;
  while (msgq_fetch_at(&scratch, n, 0, &ring_) == MSGQ_OK) ++n;
  return n;
}

int IPCQtEventBus::ringAt(int index, HVMESSAGE* out) { return msgq_fetch_at(out, index, 0, &ring_); }
