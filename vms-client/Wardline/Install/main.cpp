// omnel-install: installs Omnel Config Tool.
#include <QApplication>

#include "Install/CInstallApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  setup::CInstallApp installer;
  return installer.Run();
}
