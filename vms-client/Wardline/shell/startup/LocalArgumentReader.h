// Reads what a later start of the program forwards over the local socket,
// without blocking the GUI thread: the bytes are taken as they arrive, up to a
// cap, and the exchange ends when the sender closes, after a time-out, or (with
// the connection dropped) when the sender goes over the cap. Owns its socket;
// deletes itself after signalDone. GUI thread only.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QTimer>

class QLocalSocket;

class LocalArgumentReader : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxBytes = 4096;
  static constexpr int kReadWaitMs = 1000;

  LocalArgumentReader(QLocalSocket* socket, int waitMs = kReadWaitMs, QObject* parent = nullptr);

 signals:
  // accepted: false when the sender went over the cap (its text is dropped).
  void signalDone(bool accepted, const QByteArray& text);

 private:
  void slotReadyRead();
  void finish(bool accepted);

  QLocalSocket* socket_;
  QByteArray text_;
  QTimer wait_;
  bool done_ = false;
};
