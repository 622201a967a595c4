#pragma once
// Base of the shell's dialogs: a QDialog with the busy/toast and time mix-ins that keeps
// itself centred on its parent (inside the screen) and its busy overlay the dialog's size.
// Every showing puts the keyboard focus on the same control: the one a person uses first.
// GUI thread only.
#include <QDialog>

#include "widgets/HvAbstractBaseImpl.h"
#include "widgets/HvAbstractTimeImpl.h"

class HvBaseDialog : public QDialog, public HvAbstractBaseImpl, public HvAbstractTimeImpl {
  Q_OBJECT

 public:
  explicit HvBaseDialog(QWidget* parent);
  // A top-level dialog is sized and centred on its parent before it is mapped.
  void setVisible(bool visible) override;
  // The control that holds the keyboard focus when the dialog shows, or null for none:
  // by default the first one Tab reaches that is shown and enabled.
  virtual QWidget* openingFocusWidget() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
