// IPCAppVMSPushClientManager: the application-wide owner of the one secure
// WebSocket client to the local back end. Safe to build before the application
// object exists: the client does no network work until it is opened.
// GUI thread only.
#pragma once
#include <QObject>

#include "shell/bridge/IPCWebSocketClinet.h"

class IPCAppVMSPushClientManager : public QObject {
  Q_OBJECT
 public:
  explicit IPCAppVMSPushClientManager(QObject* parent = nullptr) : QObject(parent) {}
  IPCWebSocketClinet* client() { return &client_; }
  // The program's one manager, made on first use (after the application exists).
  static IPCAppVMSPushClientManager* instance();

 private:
  IPCWebSocketClinet client_;
};
