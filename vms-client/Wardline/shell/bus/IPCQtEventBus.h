// The event bus: the context's event flinger thread drains the out-queues 0, 1,
// 2 and 9 through onAppEvent and every record leaves as two Qt signals. The bus
// lives on the GUI thread, so GUI receivers get them through queued connections
// (records copied). A ring keeps the last 128 forwarded records under its own
// lock; the source queue's lock is held while its records are emitted.
#pragma once
#include <QObject>

#include "util/msgq.h"

Q_DECLARE_METATYPE(HVMESSAGE)

class IPCQtEventBus : public QObject {
  Q_OBJECT

 public:
  enum { kRingRecords = 128, kRingPayload = 256 };

  IPCQtEventBus();
  ~IPCQtEventBus() override;

  // The context's event callback; user is the bus. Drains 0, 1, 2, 9; returns 0.
  static int onAppEvent(msgq_registry* registry, void* user);
  static int drainAppQueues(IPCQtEventBus* bus, msgq_registry* registry);
  static int drainQueue(IPCQtEventBus* bus, int queue_number, msgq_registry* registry);
  // Keeps one record in the ring and emits both signals; returns 1.
  static int forwardMessage(IPCQtEventBus* bus, const HVMESSAGE* msg);

  // Unique connections from the bus signals to a receiver's slot (SLOT() text).
  bool connectMessageResponse(const QObject* receiver, const char* slot);
  bool connectFullMessageResponse(const QObject* receiver, const char* slot);

  // The ring, for inspection: records held and a copy of the one at index.
  int ringCount();
  int ringAt(int index, HVMESSAGE* out);

 signals:
  void signalMessageResponse(int iID, int iParam0, int iParam1, long long llParam);
  void signalFullMessgaeResponse(HVMESSAGE msg);
  void signalNewCapturePicture();

 private:
  msgq ring_;
};
