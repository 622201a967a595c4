// The uninstaller of Omnel Config Tool (installed as "Uninst").
#include <QApplication>

#include "Uninstall/CUninstallApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return setup::CUninstallApp().Run(app.arguments().mid(1));
}
