// Test support: the one application object of a test executable whose tests
// each make sure there is one, made at the first call (offscreen unless
// QT_QPA_PLATFORM says otherwise) and kept until the process ends. Its start
// runs untracked by LeakSanitizer (UntrackedStart). One thread: the GUI one.
#pragma once
#include <QApplication>
#include <QByteArray>

#include <string>

#include "support/untracked_start.h"

namespace testsupport {

// program is the executable's name, as the application reads it from argv[0].
inline QApplication* EnsureTestApplication(const char* program) {
  static int argc = 1;
  static std::string name;
  static char* argv[] = {nullptr, nullptr};
  if (QApplication::instance() == nullptr) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    name = program;
    argv[0] = &name[0];
    UntrackedStart([] { return new QApplication(argc, argv); });
  }
  return static_cast<QApplication*>(QApplication::instance());
}

}  // namespace testsupport
