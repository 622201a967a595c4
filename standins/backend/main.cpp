// The local back-end stand-in. Started through server/start.sh; writes app.pid once
// it listens; ended by a signal.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include "backend/backend_identity.h"
#include "backend/backend_options.h"
#include "backend/backend_server.h"
#include "backend/control_server.h"
#include "backend/discover_store.h"
#include "backend/listen_backlog_linux.h"
#include "backend/reply_script.h"
#include "backend/status_hub.h"

namespace {

constexpr int kExitUsage = 2;
// Returned for any failed listen, on the main port or the control port.
constexpr int kExitPortBusy = 3;
constexpr int kExitSetup = 4;

// The line appears under path only at commit, so a reader that polls for the file does not find it
// half written.
bool WriteLine(const QString& path, const QByteArray& line) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(line + "\n");
  return f.commit();
}

// Hands the code back so that main can report and leave in one return statement.
int Fail(int code, const QString& why) {
  QTextStream(stderr) << "wardline-backend: " << why << "\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BackendOptions opt = ParseBackendOptions(app.arguments(), app.applicationDirPath());
  if (!opt.error.isEmpty()) return Fail(kExitUsage, opt.error);
  if (!QDir().mkpath(opt.dir)) return Fail(kExitSetup, "cannot create " + opt.dir);
  // Only makes sure the identity exists: no token is written and no port opened.
  if (opt.init_only) {
    const BackendIdentity identity = LoadOrCreateIdentity(opt.dir);
    return identity.error.isEmpty() ? 0 : Fail(kExitSetup, identity.error);
  }

  const BackendIdentity identity = LoadOrCreateIdentity(opt.dir);
  if (!identity.error.isEmpty()) return Fail(kExitSetup, identity.error);
  // A token from the options wins; otherwise one is made in opt.dir, and an empty result means
  // that failed.
  if (opt.token.isEmpty()) opt.token = MakeStatusTokenFile(opt.dir);
  if (opt.token.isEmpty()) return Fail(kExitSetup, "cannot write the status token");

  // The objects from here on live on the stack in order of use: store and script come before the
  // hub and server that hold pointers to them, so they are destroyed later. Those parented to app
  // also go before it and leave its child list, so app does not delete them again.
  DiscoverStore store(opt.dir + "/discover.json");
  store.Load();
  ReplyScript script;
  StatusHub hub(opt.token, opt.connect_deadline_ms, &script, &app);
  BackendServer server(identity.cert, identity.key, opt.token, opt.head_deadline_ms, &store, &hub, &script, &app);
  server.SetForwardRecord(opt.dir + "/forwards.log");
  // The request archive is what the control endpoint hands to tests.
  if (opt.control_port >= 0) server.KeepRequests();
  if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(opt.port))) {
    return Fail(kExitPortBusy, "cannot listen on 127.0.0.1:" + QString::number(opt.port) + ": " + server.errorString());
  }
  // Needs the descriptor that listen has just made. A refusal is only reported, since the server
  // works with the smaller backlog too.
  if (!WidenListenBacklog(server.socketDescriptor(), kListenBacklog)) {
    QTextStream(stderr) << "wardline-backend: the listen backlog stays Qt's\n";
  }
  // Takes the port from the server, not the options: with port 0 the system picks one.
  if (!WriteLine(opt.dir + "/port", QByteArray::number(server.serverPort()))) {
    return Fail(kExitSetup, "cannot write the port file");
  }
  ControlServer control(&server, &hub, &script, &app);
  // A negative control port means no control endpoint; the object then exists but does not listen.
  if (opt.control_port >= 0) {
    if (!control.listen(QHostAddress::LocalHost, static_cast<quint16>(opt.control_port))) {
      return Fail(kExitPortBusy, "cannot listen for control: " + control.errorString());
    }
    if (!WriteLine(opt.dir + "/control.port", QByteArray::number(control.serverPort()))) {
      return Fail(kExitSetup, "cannot write the control port file");
    }
  }
  // Written last: its presence tells a starter that the ports are open.
  if (!WriteLine(opt.dir + "/app.pid", QByteArray::number(QCoreApplication::applicationPid()))) {
    return Fail(kExitSetup, "cannot write app.pid");
  }
  // Connections made since listen wait in the kernel until this event loop runs.
  return app.exec();
}
