// Stand-in of the embedded browser for the main window's tests: a top-level
// window of class "CEFCLIENT" titled "cefclientbasic" painted in one colour.
// With --no-window it runs without ever showing a window.
#include <QApplication>
#include <QLabel>

#include "shell/QtLeakSuppressions.h"

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName("CEFCLIENT");
  QApplication app(argc, argv);
  if (app.arguments().contains("--no-window")) return app.exec();
  QLabel page("stub front end");
  page.setWindowTitle("cefclientbasic");
  page.setAlignment(Qt::AlignCenter);
  page.setStyleSheet("QLabel{background:#20507a;color:white;font:28px;}");
  page.resize(1264, 606);
  page.show();
  return app.exec();
}
