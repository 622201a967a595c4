#pragma once
// Base of the pages a title-style dialog shows. The dialog reports each button press as a
// code (0 cancel/back, 1 confirm, 2 close); the page answers with the code the dialog ends
// with. Starts without a parent; the dialog that takes it becomes its parent. GUI thread only.
#include "widgets/HvBaseWidget.h"

class HvTitleStyleDialog;

class HvTitleAbstractWidget : public HvBaseWidget {
  Q_OBJECT

 public:
  // The argument is not used: the page is re-parented by the dialog that takes it.
  explicit HvTitleAbstractWidget(QWidget* parent = nullptr);

  HvTitleStyleDialog* titleDialog() const { return m_dialog; }
  void setTitleDialog(HvTitleStyleDialog* dialog) { m_dialog = dialog; }

  // Ends the dialog with the code.
  virtual void simulateDone(int iCode);
  // The control that holds the keyboard focus when a dialog without OK shows the
  // page, or null for none: by default the first one Tab reaches that is shown and
  // enabled. A page whose first stop is not what a person uses first names its own.
  virtual QWidget* openingFocusWidget() const;

 signals:
  void signalSimulateDone(int iCode);

 public slots:
  // Default answer: codes 0 to 2 end the dialog with themselves; others are ignored.
  virtual void slotSimulateClick(int iCode);

 private:
  HvTitleStyleDialog* m_dialog = nullptr;
};
