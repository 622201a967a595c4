// The uninstaller of Omnel Config Tool (installed as "Uninst").
#include <QApplication>

#include "SetupKit/SetupDisplay.h"
#include "Uninstall/CUninstallApp.h"

int main(int argc, char** argv) {
  setup::PrepareSetupDisplay();
  QApplication app(argc, argv);
  return setup::CUninstallApp().Run(app.arguments().mid(1));
}
