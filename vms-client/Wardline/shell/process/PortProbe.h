// The local ports the program needs, probed once before the back end starts:
// 8100 (back end), 8101 (back end), 7568 (WebSocket bridge), in that order,
// stopping at the first busy one. GUI thread only.
#pragma once

enum PortCheckResult {
  kPortsFree = 0,
  kPort7568Busy = 1,
  kPort8100Busy = 2,
  kPort8101Busy = 3,
};

// Listens on each port in turn and closes again; the first busy port's result.
int probeLocalPorts();
// The port number of a busy port's result; 0 for kPortsFree or an unknown value.
// The main window tells it with the translated IPCAPP_PORT_IN_USE_FMT.
int busyPortNumber(int result);
