/*
 * Puts a generated form to work as the dialog's page. The icon type is read once, in the
 * constructor, while texts and label styles can be replaced at any time. The labels themselves
 * hold the texts, and no second copy is kept.
 */
#include "widgets/HvWarningWidget.h"

#include <QEvent>
#include <QPixmap>

#include "ui_HvWarningWidget.h"

HvWarningWidget::HvWarningWidget(QWidget* parent, int iconType)
    : HvTitleAbstractWidget(parent), ui(new Ui_HvWarningWidget()) {
  ui->setupUi(this);
  const QString path = iconPath(iconType);
  // Type 3 yields an empty path, so no picture is loaded and the label is hidden instead.
  if (!path.isEmpty()) ui->labelImage->setPixmap(QPixmap(path));
  ui->labelImage->setHidden(iconType == 3);
}

HvWarningWidget::~HvWarningWidget() = default;

QLabel* HvWarningWidget::imageLabel() const { return ui->labelImage; }

QLabel* HvWarningWidget::mainLabel() const { return ui->labelMainContent; }

QLabel* HvWarningWidget::minorLabel() const { return ui->labelMinorContent; }

QString HvWarningWidget::iconPath(int iconType) {
  switch (iconType) {
    case 1:
      return QStringLiteral(":/Wardline/Resources/warning_max.png");
    case 3:
      return QString();
    case 4:
      return QStringLiteral(":/Wardline/Resources/success_max.png");
    default:
      return QStringLiteral(":/Wardline/Resources/error_max.png");
  }
}

void HvWarningWidget::setTexts(const QString& mainText, const QString& minorText) {
  ui->labelMainContent->setText(mainText);
  ui->labelMinorContent->setText(minorText);
  // Labels first, page last: the page's own adjustSize() should measure labels that already have
  // their new size.
  ui->labelMainContent->adjustSize();
  ui->labelMinorContent->adjustSize();
  adjustSize();
}

void HvWarningWidget::setTextStyleSheets(const QString& mainStyle, const QString& minorStyle) {
  if (!mainStyle.isEmpty()) ui->labelMainContent->setStyleSheet(mainStyle);
  if (!minorStyle.isEmpty()) ui->labelMinorContent->setStyleSheet(minorStyle);
}

void HvWarningWidget::changeEvent(QEvent* event) {
  // This renews only the strings of the form. Texts given to setTexts() are not stored, so the
  // caller has to pass them again in the new language.
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  HvTitleAbstractWidget::changeEvent(event);
}
