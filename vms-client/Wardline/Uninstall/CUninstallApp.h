// The uninstaller from start to end. Without an argument (stage 1) it starts a
// private copy of itself and ends; with one (stage 2) it checks the product
// and the running programs, asks, and removes the installation.
// GUI thread only.
#pragma once
#include <QStringList>

#include "Uninstall/UninstallSteps.h"

namespace setup {

class CUninstallApp {
 public:
  // args: the command-line arguments after the program name. launch starts
  // the stage-2 copy (a detached start when empty). The exit code.
  int Run(const QStringList& args, const Launcher& launch = Launcher());
};

}  // namespace setup
