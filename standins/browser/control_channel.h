// Test commands for the browser stand-in over a local socket, one per line, each
// answered "ok" or "error":
//   downloadFile <json>   sends {"message":"downloadFile","data":<json>}
//   send <text>           sends the text as one frame
//   disconnect            drops the bridge connection without "close"
//   quit                  ends the process
//   environment <name>    "ok <value>" of the process's environment, "error" where unset
//                         (what it was started with: its own environment is read
//                         back from /proc no more once the engine has retitled it)
// GUI-thread only.
#pragma once
#include <QLocalServer>

class BridgeClient;

class ControlChannel : public QObject {
  Q_OBJECT
 public:
  ControlChannel(BridgeClient* bridge, QObject* parent);
  bool Listen(const QString& name);

 private:
  void OnConnection();
  QByteArray Run(const QByteArray& line);

  BridgeClient* bridge_;
  QLocalServer server_;
};
