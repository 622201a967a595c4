// The accept queue of a listening socket on 127.0.0.1 as the system reports it
// (ss): the connects waiting to be accepted and the queue's length. Any thread.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

namespace standins_test {

struct ListenQueue {
  int waiting = -1;  // connects not yet accepted (the Recv-Q column of a listening socket)
  int limit = -1;    // the queue's length (its Send-Q column)
};

// Both -1 when no socket listens on the port (or ss gave no answer within timeout_ms).
inline ListenQueue ListenQueueOf(quint16 port, int timeout_ms = 10000) {
  QProcess ss;
  ss.start("ss", {"-ltnH", QString("sport = :%1").arg(port)});
  if (!ss.waitForFinished(timeout_ms)) return {};
  for (const QString& line : QString::fromLatin1(ss.readAllStandardOutput()).split('\n')) {
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (f.size() >= 4 && f[0] == "LISTEN" && f[3] == QString("127.0.0.1:%1").arg(port))
      return ListenQueue{f[1].toInt(), f[2].toInt()};
  }
  return {};
}

}  // namespace standins_test
