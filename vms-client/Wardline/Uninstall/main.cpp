// The uninstaller of Omnel Config Tool (installed as "Uninst").
#include <QApplication>

#include "SetupKit/SetupDisplay.h"
#include "Uninstall/CUninstallApp.h"

int main(int argc, char** argv) {
  setup::SetupApplication display(argc, argv);
  return setup::CUninstallApp().Run(display.app().arguments().mid(1));
}
