/*
 * Sends a text to the sink when one is set, before it looks for an application object, so a run
 * with a sink needs no QApplication.
 */
#include "SetupKit/PlainMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace setup {

namespace {
std::function<void(const QString&)>& Sink() {
  static std::function<void(const QString&)> sink;
  return sink;
}
}  // namespace

void SetPlainMessageSink(std::function<void(const QString&)> sink) { Sink() = std::move(sink); }

void ShowPlainMessage(const QString& text) {
  if (Sink()) {
    Sink()(text);
    return;
  }
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Without a QApplication there is nothing to draw a box with, and the text is dropped.
  if (app == nullptr) return;
  auto show = [text] { QMessageBox::information(nullptr, QString(), text, QMessageBox::Ok); };
  // The UI thread must call directly: a blocking queued call to its own thread would deadlock.
  if (QThread::currentThread() == app->thread())
    show();
  else
    QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
}

}  // namespace setup
