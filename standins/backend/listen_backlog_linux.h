// The listen backlog of the back end's port. Qt 5 listens with a backlog of 50:
// while a burst of connections fills it, the kernel drops the SYN of any other
// (the program's among them), which is sent again only a second later. A wider
// backlog keeps a burst waiting in the kernel's queue instead.
#pragma once
#include <QtGlobal>

constexpr int kListenBacklog = 4096;  // the kernel takes at most net.core.somaxconn

// Sets the backlog of the listening socket fd; false when the kernel refused.
bool WidenListenBacklog(qintptr fd, int backlog);
