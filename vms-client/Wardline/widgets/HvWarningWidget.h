#pragma once
// Page of the warning dialog: an icon, a main text and a minor text. The icon type picks
// the picture: 1 warning, 3 none, 4 success, anything else error. GUI thread only.
#include "widgets/HvTitleAbstractWidget.h"

class QLabel;

class HvWarningWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  HvWarningWidget(QWidget* parent, int iconType);

  void setTexts(const QString& mainText, const QString& minorText);
  // A non-empty text becomes its label's style sheet; an empty one changes nothing.
  void setTextStyleSheets(const QString& mainStyle, const QString& minorStyle);

  QLabel* imageLabel() const { return labelImage; }
  QLabel* mainLabel() const { return labelMainContent; }
  QLabel* minorLabel() const { return labelMinorContent; }

  // Resource path of an icon type's picture; empty for type 3 (no icon).
  static QString iconPath(int iconType);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();

  QLabel* labelImage = nullptr;
  QLabel* labelMainContent = nullptr;
  QLabel* labelMinorContent = nullptr;
};
