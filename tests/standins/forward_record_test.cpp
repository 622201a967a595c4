// The back end's record of the window notices it took (forwards.log): only its
// owner may read it, each line is bounded, and the file never grows without end.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "backend/forward_record.h"
#include "backend_fixture.h"

namespace standins_test {
namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

bool OwnerOnly(const QString& path) {
  return QFile::exists(path) && (QFile::permissions(path) & kOthers) == QFileDevice::Permissions();
}

QList<QByteArray> Lines(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
}

TEST(StandinsForwardRecord, LinesAreBoundedAndCutAtACharactersStart) {
  const int mark = static_cast<int>(sizeof(ForwardRecord::kCutMark) - 1);
  const int room = ForwardRecord::kMaxLineBytes - 1;  // the line end takes one
  struct Case {
    const char* what;
    QByteArray line;
    QByteArray want;
  };
  const QByteArray fits(room, 'a');
  const QByteArray two_byte = QString(room, QChar(0xE9)).toUtf8();  // "é", 2 bytes each
  const int kept_two = (room - mark) / 2 * 2;                       // whole characters only
  const Case cases[] = {
      {"short", "{\"a\":1}", "{\"a\":1}\n"},
      {"exactly the room", fits, fits + "\n"},
      {"a byte over", fits + "b", fits.left(room - mark) + ForwardRecord::kCutMark + "\n"},
      {"two-byte characters", two_byte, two_byte.left(kept_two) + ForwardRecord::kCutMark + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray out = ForwardRecord::Bounded(c.line);
    EXPECT_EQ(out, c.want);
    EXPECT_LE(out.size(), ForwardRecord::kMaxLineBytes);
    EXPECT_EQ(QString::fromUtf8(out).toUtf8(), out);  // no half character
  }
}

// Through the running back end: a record left readable by others is narrowed at
// the start, a long notice is cut, and a flood of notices moves the record to
// forwards.log.1 instead of growing it.
TEST(StandinsForwardRecord, TheBackEndsRecordIsPrivateBoundedAndCapped) {
  BackendFixture backend;
  const QString record = backend.dir() + "/forwards.log";
  for (const QString& path : {record, record + ".1"}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"left\":\"from an older run\"}\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther));
  }
  ASSERT_TRUE(backend.Start());
  EXPECT_TRUE(OwnerOnly(record));
  EXPECT_TRUE(OwnerOnly(record + ".1"));

  const QByteArray token = BackendFixture::kToken;
  const QByteArray path = QByteArray("/api/v1/utility/") + kBackendVmsId + "/messageForward";
  auto notice = [](int n, int length) {
    return R"({"message":{"openModal":true},"messageTo":")" + QByteArray::number(n) + QByteArray(length, 'w') +
           R"(","messageType":"windowMode"})";
  };
  ASSERT_EQ(BackendFixture::BodyOf(backend.Call("POST", path, token, notice(0, 8192))), R"({"errorCode":0})");
  const QList<QByteArray> first = Lines(record);
  ASSERT_GE(first.size(), 3);  // the old line, the cut one, the empty rest
  EXPECT_EQ(first[first.size() - 2].size(), ForwardRecord::kMaxLineBytes - 1);
  EXPECT_TRUE(first[first.size() - 2].endsWith(ForwardRecord::kCutMark));

  // More than the cap in cut lines.
  const int count = static_cast<int>(ForwardRecord::kMaxFileBytes / ForwardRecord::kMaxLineBytes) + 20;
  for (int n = 1; n <= count; ++n) {
    ASSERT_EQ(BackendFixture::BodyOf(backend.Call("POST", path, token, notice(n, 8192))), R"({"errorCode":0})") << n;
  }
  for (const QString& p : {record, record + ".1"}) {
    SCOPED_TRACE(p.toStdString());
    EXPECT_LE(QFileInfo(p).size(), ForwardRecord::kMaxFileBytes);
    EXPECT_TRUE(OwnerOnly(p));
  }
  // The newest notice is the last line of the record.
  const QList<QByteArray> now = Lines(record);
  ASSERT_GE(now.size(), 2);
  EXPECT_TRUE(now[now.size() - 2].contains("\"messageTo\":\"" + QByteArray::number(count) + "www"));
  const QList<QByteArray> moved = Lines(record + ".1");
  ASSERT_GE(moved.size(), 2);
  EXPECT_TRUE(moved[moved.size() - 2].contains("\"messageTo\":\""));
}

}  // namespace
}  // namespace standins_test
