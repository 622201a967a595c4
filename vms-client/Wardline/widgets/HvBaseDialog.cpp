#include "widgets/HvBaseDialog.h"

#include <QLayout>

#include "widgets/HvWindowPlacement.h"

HvBaseDialog::HvBaseDialog(QWidget* parent) : QDialog(parent), HvAbstractBaseImpl(this), HvAbstractTimeImpl(this) {}

void HvBaseDialog::resizeEvent(QResizeEvent* event) {
  resizeBusyOverlay();
  centreOnParent(this);
  QDialog::resizeEvent(event);
}

void HvBaseDialog::setVisible(bool visible) {
  // Sized and centred before it is mapped, so a window manager maps it there.
  if (visible && isWindow() && !isVisible()) {
    ensurePolished();
    if (layout() != nullptr) layout()->activate();
    if (!testAttribute(Qt::WA_Resized)) fitWindowToContents(this);
    centreOnParent(this);
  }
  QDialog::setVisible(visible);
}

void HvBaseDialog::showEvent(QShowEvent* event) {
  centreOnParent(this);
  setAttribute(Qt::WA_Mapped);
  QDialog::showEvent(event);
}
