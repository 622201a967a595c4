#include "display/DesktopScale.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/desktop_dpi.h"

namespace display {

void prepareDesktopScale() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
  // A density the display only reports (a screen's 100 or 108 DPI) is no
  // scale anyone chose: that one keeps the toolkit's rounding.
  if (plat::desktop_dpi() > 0)
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QProcessEnvironment scaledChildEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!environment.contains(kScaleRoundingVariable) &&
      QGuiApplication::highDpiScaleFactorRoundingPolicy() == Qt::HighDpiScaleFactorRoundingPolicy::PassThrough)
    environment.insert(kScaleRoundingVariable, QStringLiteral("PassThrough"));
  return environment;
}

}  // namespace display
