/*
 * Finds the first needed port that is taken by really listening on each, and turns the result back
 * into a port number.
 */
#include "shell/process/PortProbe.h"

#include <QHostAddress>
#include <QWebSocketServer>
#include <memory>

#include "shell/process/ProcessLog.h"
#include "util/hvwlog.h"

int probeLocalPorts() {
  struct Probe {
    const char* name;
    quint16 port;
    int result;
  };
  const Probe probes[] = {{"Check8100 Server", 8100, kPort8100Busy},
                          {"Check8101 Server", 8101, kPort8101Busy},
                          {"Check7568 Server", 7568, kPort7568Busy}};
  // All probes stay open until the end, as one listener would hold its port.
  std::unique_ptr<QWebSocketServer> servers[3];
  int n = 0;
  for (const Probe& p : probes) {
    servers[n].reset(new QWebSocketServer(p.name, QWebSocketServer::NonSecureMode));
    // n moves on even when listen fails; the early return destroys the array, which closes the
    // ports opened so far.
    if (!servers[n++]->listen(QHostAddress::Any, p.port)) {
      hvwlog_print(kHvProcessLogModule, HVLOG_ERROR, "PortProbe:: port %u is in use\n", p.port);
      return p.result;
    }
  }
  return kPortsFree;
}

// The codes do not follow the probing order: with 8101 and 7568 both busy, the probe stops at 8101
// and returns 3, which gives 8101 here.
int busyPortNumber(int result) {
  switch (result) {
    case kPort7568Busy:
      return 7568;
    case kPort8100Busy:
      return 8100;
    case kPort8101Busy:
      return 8101;
    default:
      return 0;
  }
}
