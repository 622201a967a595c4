/*
 * Builds the message box out of a title-style base and one warning page that lives inside the
 * object as a member. The constructor hands the page to the base as content and chooses buttons,
 * frame and button styles. Later calls pass texts and styles through to the page, and
 * execWithTexts() fills in the texts before it enters the modal loop.
 */
#include "widgets/HvWarningDialog.h"

#include <QLabel>

HvWarningDialog::HvWarningDialog(QWidget* parent, int iconType, bool showCancel)
    : HvTitleStyleDialog(parent), m_page(this, iconType) {
  setContentWidget(&m_page);
  setButtonsVisible(true, showCancel);
  setFramelessWindow();
  setButtonStyleSheets(
      QStringLiteral("QPushButton{     border: none;     color: #ffffff;     background-color: #036BAD;     font: 14px;"
                     "     padding: 5px; }     QPushButton:hover{     background-color: #035A91; }"),
      QStringLiteral("QPushButton{     border: 1px solid #8ACFFA;     background-color: #3d454e;     color: #8ACFFA;"
                     "     font: 15px; }     QPushButton:hover,QPushButton:pressed{     color: #8ACFFA;}"));
}

HvWarningDialog::~HvWarningDialog() {
  // The member page goes with this object, not with the QObject children of the base.
  m_page.setParent(nullptr);
}

void HvWarningDialog::setTexts(const QString& title, const QString& mainText, const QString& minorText) {
  setTitle(title);
  setWindowTitle(title);
  // The page takes the new texts and resizes before the dialog measures itself, so adjustSize()
  // has to stay last.
  m_page.setTexts(mainText, minorText);
  adjustSize();
}

int HvWarningDialog::execWithTexts(const QString& title, const QString& mainText, const QString& minorText) {
  setTexts(title, mainText, minorText);
  return exec();
}

void HvWarningDialog::setTextStyleSheets(const QString& mainStyle, const QString& minorStyle) {
  m_page.setTextStyleSheets(mainStyle, minorStyle);
}
