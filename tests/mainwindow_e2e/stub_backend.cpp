// Stand-in of the local back end for the main window's tests: writes its
// process id to app.pid beside itself, as the back end does, and waits.
#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QFile pid(QCoreApplication::applicationDirPath() + "/app.pid");
  if (!pid.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  pid.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n");
  pid.close();
  return app.exec();
}
