#pragma once
// The kit's message box: a title-style dialog whose page is a fixed warning page (icon,
// main and minor text) with OK and an optional Cancel. exec() gives 1 for OK/Return,
// 0 for Cancel, 2 for close/Escape. Owns its page as a member. GUI thread only.
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvWarningWidget.h"

class HvWarningDialog : public HvTitleStyleDialog {
 public:
  HvWarningDialog(QWidget* parent, int iconType, bool showCancel);
  ~HvWarningDialog() override;

  // Title into the title bar and the window title; texts into the page; sizes follow.
  void setTexts(const QString& title, const QString& mainText, const QString& minorText);
  int execWithTexts(const QString& title, const QString& mainText, const QString& minorText);
  void setTextStyleSheets(const QString& mainStyle, const QString& minorStyle);

  HvWarningWidget* page() { return &m_page; }

 private:
  HvWarningWidget m_page;
};
