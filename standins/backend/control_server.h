// Loopback-only control endpoint for tests (plain HTTP, 127.0.0.1):
//   POST /publish            body = exact frame sent to every connected status client
//   POST /script/<kind>      body = next reply for that kind (see ReplyScript)
//   POST /drop               closes every status socket
//   GET  /state              the back end's state as JSON
//   GET  /requests[?clear=1] every request read on the main port, as a JSON array of texts
//   GET  /frames[?clear=1]   every frame the status clients sent, likewise
// GUI-thread only.
#pragma once
#include <QTcpServer>

class BackendServer;
class ReplyScript;
class StatusHub;

class ControlServer : public QTcpServer {
  Q_OBJECT
 public:
  ControlServer(BackendServer* backend, StatusHub* hub, ReplyScript* script, QObject* parent);

 private:
  void OnConnection();
  QByteArray Handle(const QByteArray& method, const QByteArray& target, const QByteArray& body, int* status);

  BackendServer* backend_;
  StatusHub* hub_;
  ReplyScript* script_;
};
