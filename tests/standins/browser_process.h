// A browser stand-in started for one test with no page (offscreen), pointed at a
// bridge port, with its frame log and its command channel. GUI-thread only.
#pragma once
#include <QLocalSocket>
#include <QProcessEnvironment>

#include "backend_fixture.h"

namespace standins_test {

class BrowserProcess {
 public:
  // key: the bridge key handed over in an owner-only file, as the program does; none when empty.
  BrowserProcess(quint16 bridge_port, const QString& name, const QString& key = QString()) {
    dir_ = QString::fromStdString(tmp_.path());
    control_ = dir_ + "/" + name;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QStringList args = {"--no-render", "--bridge",           QString("ws://127.0.0.1:%1/").arg(bridge_port),
                        "--frame-log", dir_ + "/frames.log", "--control",
                        control_};
    if (!key.isEmpty()) {
      QFile f(dir_ + "/bridge.key");
      f.open(QIODevice::WriteOnly);
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      f.write(key.toUtf8() + "\n");
      f.close();
      args << "--bridge-key-file" << dir_ + "/bridge.key";
    }
    proc_.Start(HV_BROWSER_EXE, args, env);
  }
  QStringList Log() const {
    return QString::fromUtf8(ReadFileText(dir_ + "/frames.log")).split('\n', Qt::SkipEmptyParts);
  }
  // The browser's own side of the handshake is done once it logs it.
  bool WaitConnected() {
    return Until([this]() { return Log().contains("connected"); });
  }
  bool Exited() { return proc_.process().state() == QProcess::NotRunning; }
  QProcess& process() { return proc_.process(); }
  // One command line; the browser's answer ("ok" or "error").
  QByteArray Command(const QByteArray& line) {
    QLocalSocket s;
    s.connectToServer(control_);
    if (!s.waitForConnected(5000)) return "unreachable";
    s.write(line + "\n");
    Until([&]() { return s.canReadLine(); });
    return s.readLine().trimmed();
  }

 private:
  testsupport::TempDir tmp_{"browser"};
  QString dir_;
  QString control_;
  StandinProcess proc_;
};

}  // namespace standins_test
