// Test support: main() body for GoogleTest executables that need a QApplication.
// Defaults QT_QPA_PLATFORM to "offscreen" so the tests run without a display. Include it
// from exactly one file of an executable (it defines the sanitizer hook below).
#pragma once
#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>

#include "support/untracked_start.h"

// The offscreen platform plugin keeps its screen objects until the process ends; LeakSanitizer
// would report them at every exit. The application's start runs untracked (UntrackedStart); what
// the plugin may make later is suppressed by its name only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

namespace testsupport {

inline int RunQtTests(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<QApplication> app =
      UntrackedStart([&] { return std::make_unique<QApplication>(argc, argv); });
  return RUN_ALL_TESTS();
}

}  // namespace testsupport
