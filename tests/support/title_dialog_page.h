// Test support: a dialog of the widget kit's title style told by the page it
// holds. Qt widgets; GUI thread only.
#pragma once
#include <QWidget>

#include "widgets/HvTitleAbstractWidget.h"
#include "widgets/HvTitleStyleDialog.h"

namespace testsupport {

// w as a title-style dialog whose page is of class pageClass (or derives from
// it), or null.
inline HvTitleStyleDialog* TitleDialogWith(QWidget* w, const char* pageClass) {
  auto* d = qobject_cast<HvTitleStyleDialog*>(w);
  return d != nullptr && d->contentWidget() != nullptr && d->contentWidget()->inherits(pageClass) ? d : nullptr;
}

}  // namespace testsupport
