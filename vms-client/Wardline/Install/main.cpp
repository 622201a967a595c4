// omnel-install: installs Omnel Config Tool.
#include <QApplication>

#include "Install/CInstallApp.h"
#include "SetupKit/SetupDisplay.h"

int main(int argc, char** argv) {
  setup::PrepareSetupDisplay();
  QApplication app(argc, argv);
  setup::CInstallApp installer;
  return installer.Run();
}
