// The application object of the main-window tests: the program's own,
// holding the single-instance lock and socket in a runtime folder of the
// test's own, made at the first call and removed as the test process ends.
// GUI thread only.
#pragma once
#include <QApplication>
#include <QByteArray>

#include "shell/startup/HvSingleApplication.h"
#include "support/temp_dir.h"

namespace mainwindow_test {

inline HvSingleApplication* EnsureApp() {
  static int argc = 1;
  static char name[] = "shell_mainwindow_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static testsupport::TempDir runtime("runtime");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    new HvSingleApplication(argc, argv);
  }
  return qobject_cast<HvSingleApplication*>(QApplication::instance());
}

}  // namespace mainwindow_test
