// The plain message box of the setup programs (OK only), callable from any
// thread: a worker's call waits until the UI thread has shown and closed it.
// A sink installed by tests (or by a headless run) receives the text instead.
#pragma once
#include <QString>

#include <functional>

namespace setup {

void ShowPlainMessage(const QString& text);
// Replaces the box; an empty function restores it. Not for concurrent use
// with ShowPlainMessage.
void SetPlainMessageSink(std::function<void(const QString&)> sink);

}  // namespace setup
