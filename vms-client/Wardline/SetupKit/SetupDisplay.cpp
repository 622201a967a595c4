#include "SetupKit/SetupDisplay.h"

#include <QCoreApplication>

namespace setup {

void PrepareSetupDisplay() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
}

}  // namespace setup
