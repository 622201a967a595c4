// Command line and environment of the back-end stand-in. Read once in main; plain
// data afterwards.
#pragma once
#include <QString>

// The limits on what anyone on the machine may hold open without the status
// token: how long a connection may take to send its first whole request head
// (a TLS handshake included) and a status socket its connect frame, and how
// many such connections and status sockets there may be at once (the oldest
// is shed for a newcomer). Far below the descriptors a process gets.
constexpr int kHeadDeadlineMs = 5000;
constexpr int kConnectDeadlineMs = 5000;
constexpr int kMaxWaitingConnections = 256;
constexpr int kMaxAwaitingStatusSockets = 256;

struct BackendOptions {
  QString dir;             // where app.pid, the CA, the discover range and port files live
  int port = 8100;         // 0: any free port, written to <dir>/port
  int control_port = -1;   // -1: no control endpoint; 0: any free port, written to <dir>/control.port
  QString token;           // the status token the shell passes privately
  bool init_only = false;  // --init: make the CA (if none) and exit, so a layout can trust it
  // --head-deadline-ms N, --connect-deadline-ms N: other deadlines, for tests.
  int head_deadline_ms = kHeadDeadlineMs;
  int connect_deadline_ms = kConnectDeadlineMs;
  QString error;  // non-empty when the arguments were refused
};

// Arguments: --dir DIR, --port N, --control-port N, --init, --head-deadline-ms N,
// --connect-deadline-ms N (1 ms to 10 min). The token comes from
// HV_STATUS_TOKEN, else from <dir>/status.token (a 0600 file the shell writes);
// HV_BACKEND_CONTROL_PORT gives the control port when no argument does.
BackendOptions ParseBackendOptions(const QStringList& args, const QString& default_dir);

// With no token handed over, the back end makes one and leaves it in
// <dir>/status.token (0600) for the program to read. Empty on failure.
QString MakeStatusTokenFile(const QString& dir);

// True when a peer shows the status token (compared in a time that does not
// tell where a wrong one differs); an empty token matches nothing.
bool IsStatusToken(const QByteArray& shown, const QString& token);
