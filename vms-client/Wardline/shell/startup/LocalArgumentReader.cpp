#include "shell/startup/LocalArgumentReader.h"

#include <QLocalSocket>

LocalArgumentReader::LocalArgumentReader(QLocalSocket* socket, int waitMs, QObject* parent)
    : QObject(parent), socket_(socket) {
  socket_->setParent(this);
  connect(socket_, &QLocalSocket::readyRead, this, &LocalArgumentReader::slotReadyRead);
  connect(socket_, &QLocalSocket::disconnected, this, [this]() {
    slotReadyRead();
    finish(true);
  });
  // A silent sender holds nothing up: after the wait the exchange ends all the same.
  wait_.setSingleShot(true);
  connect(&wait_, &QTimer::timeout, this, [this]() { finish(true); });
  wait_.start(waitMs);
  // What came before the connections above, once the caller has connected signalDone.
  QMetaObject::invokeMethod(
      this,
      [this]() {
        slotReadyRead();
        if (socket_->state() != QLocalSocket::ConnectedState) finish(true);
      },
      Qt::QueuedConnection);
}

void LocalArgumentReader::slotReadyRead() {
  if (done_) return;
  const qint64 room = kMaxBytes - text_.size();
  if (socket_->bytesAvailable() > room) {
    finish(false);
    return;
  }
  text_ += socket_->readAll();
}

void LocalArgumentReader::finish(bool accepted) {
  if (done_) return;
  done_ = true;
  wait_.stop();
  disconnect(socket_, nullptr, this, nullptr);
  socket_->abort();
  emit signalDone(accepted, accepted ? text_ : QByteArray());
  deleteLater();
}
