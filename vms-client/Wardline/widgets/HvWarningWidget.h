#pragma once
// Page of the warning dialog: an icon, a main text and a minor text. The icon type picks
// the picture: 1 warning, 3 none, 4 success, anything else error. GUI thread only.
#include <memory>

#include "widgets/HvTitleAbstractWidget.h"

class QLabel;
class Ui_HvWarningWidget;

class HvWarningWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  HvWarningWidget(QWidget* parent, int iconType);
  ~HvWarningWidget() override;

  void setTexts(const QString& mainText, const QString& minorText);
  // A non-empty text becomes its label's style sheet; an empty one changes nothing.
  void setTextStyleSheets(const QString& mainStyle, const QString& minorStyle);

  QLabel* imageLabel() const;
  QLabel* mainLabel() const;
  QLabel* minorLabel() const;

  // Resource path of an icon type's picture; empty for type 3 (no icon).
  static QString iconPath(int iconType);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The page is the form forms/HvWarningWidget.ui.
  std::unique_ptr<Ui_HvWarningWidget> ui;
};
