// omnel-install: installs Omnel Config Tool.
#include "Install/CInstallApp.h"
#include "SetupKit/SetupDisplay.h"

int main(int argc, char** argv) {
  setup::SetupApplication display(argc, argv);
  setup::CInstallApp installer;
  return installer.Run();
}
