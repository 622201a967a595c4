// The back end keeps the requests it reads for tests only: they read them through
// its control endpoint, and a back end started without one (as the program
// folder starts it) keeps none.
#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include "backend_fixture.h"

namespace standins_test {
namespace {

// The resident memory of the process in KiB (0 when unreadable).
qint64 ResidentKib(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return 0;
}

// 100 MiB of requests leave no trace in the memory of a back end without a
// control endpoint; it used to keep the last 500 requests whole. The bound is
// a fault detector: what was kept is 100 MiB, the rest of the growth is the
// allocator's and the sanitizer's own.
TEST(StandinsBackendMemory, WithoutAControlEndpointNoRequestIsKept) {
  BackendFixture backend;
  backend.WithoutControl();
  ASSERT_TRUE(backend.Start());
  const QByteArray body(256 * 1024, 'x');
  const QByteArray request = "POST /api/v1/utility/abc/messageForward HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token: " +
                             QByteArray(BackendFixture::kToken) + "\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  const auto send = [&]() {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(backend.port()));
    if (!socket.waitForConnected(5000)) return QByteArray();
    socket.write(request);
    // The reply, then the close: the back end has read the whole request.
    QByteArray reply;
    while (socket.waitForReadyRead(5000)) reply += socket.readAll();
    return reply;
  };
  // One round first, so that what the first requests make once is counted out.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(send().startsWith("HTTP/1.1 200 ")) << i;
  const qint64 before = ResidentKib(backend.pid());
  ASSERT_GT(before, 0);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(send().startsWith("HTTP/1.1 200 ")) << i;
  const qint64 grown = ResidentKib(backend.pid()) - before;
  EXPECT_LT(grown, 48 * 1024) << grown << " KiB";
}

}  // namespace
}  // namespace standins_test
