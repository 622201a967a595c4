#include "SetupKit/SetupDisplay.h"

#include <QApplication>
#include <QByteArray>
#include <QScreen>

#include "SetupKit/CMainDlg.h"
#include "display/DesktopScale.h"

namespace setup {

namespace {
// Qt's global factor, multiplied into the scale it takes from the display.
constexpr char kScaleFactorVariable[] = "QT_SCALE_FACTOR";
}  // namespace

qreal FittingScale(QSize page, qreal scale, QSize area) {
  if (page.isEmpty() || area.isEmpty()) return scale;
  const qreal fits =
      qMin(static_cast<qreal>(area.width()) / page.width(), static_cast<qreal>(area.height()) / page.height());
  if (fits >= scale) return scale;
  return qMax(fits, qMin(scale, qreal(1)));
}

SetupApplication::SetupApplication(int argc, char** argv) : given_(argv, argv + argc) {
  display::prepareDesktopScale();
  Open();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const qreal shown = screen->devicePixelRatio();
  const QSize area = screen->availableGeometry().size() * shown;
  const qreal fitting = FittingScale(QSize(CMainDlg::kWidth, CMainDlg::kHeight), shown, area);
  if (fitting >= shown) return;
  // Qt takes its scale once, as the application object starts: a second one
  // starts with the global factor that brings the display's scale down to the
  // fitting one. What the user set is restored after it, so the programs
  // started from here take their own scale.
  const bool had = qEnvironmentVariableIsSet(kScaleFactorVariable);
  const QByteArray before = qgetenv(kScaleFactorVariable);
  bool ok = false;
  const qreal global = before.toDouble(&ok);
  app_.reset();
  qputenv(kScaleFactorVariable, QByteArray::number((ok && global > 0 ? global : 1) * fitting / shown, 'g', 17));
  Open();
  if (had)
    qputenv(kScaleFactorVariable, before);
  else
    qunsetenv(kScaleFactorVariable);
}

SetupApplication::~SetupApplication() = default;

void SetupApplication::Open() {
  argv_ = given_;
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(given_.size());
  app_ = std::make_unique<QApplication>(argc_, argv_.data());
}

}  // namespace setup
