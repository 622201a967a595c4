#include "backend/listen_backlog_linux.h"

#include <sys/socket.h>

// On Linux, listen() on a socket that listens already sets its backlog anew.
bool WidenListenBacklog(qintptr fd, int backlog) { return ::listen(static_cast<int>(fd), backlog) == 0; }
