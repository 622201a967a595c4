#include "widgets/HvBaseDialog.h"

#include <QLayout>

#include "widgets/HvWidgetHelpers.h"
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
  // A dialog shown again would keep the focus where the last showing left it
  // (or where hiding moved it), so a key at opening would act on another
  // control each time.
  if (QWidget* first = openingFocusWidget()) {
    first->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* last = focusWidget()) {
    last->clearFocus();
  }
}

QWidget* HvBaseDialog::openingFocusWidget() const { return firstTabStop(this); }
