#include "widgets/HvWarningWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

HvWarningWidget::HvWarningWidget(QWidget* parent, int iconType) : HvTitleAbstractWidget(parent) {
  setupUi();
  const QString path = iconPath(iconType);
  if (!path.isEmpty()) labelImage->setPixmap(QPixmap(path));
  labelImage->setHidden(iconType == 3);
}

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

void HvWarningWidget::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("HvWarningWidget"));
  resize(430, 100);
  setMinimumSize(430, 100);
  setMaximumSize(430, 16777215);
  auto* outer = new QVBoxLayout(this);
  outer->setObjectName(QStringLiteral("verticalLayout_3"));
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout();
  row->setObjectName(QStringLiteral("horizontalLayout"));
  row->setSpacing(12);
  row->setContentsMargins(16, 16, 16, 6);
  auto* iconColumn = new QVBoxLayout();
  iconColumn->setObjectName(QStringLiteral("verticalLayout_2"));
  iconColumn->setSpacing(6);
  iconColumn->setContentsMargins(-1, 8, -1, -1);
  labelImage = new QLabel(this);
  labelImage->setObjectName(QStringLiteral("labelImage"));
  labelImage->setFixedSize(48, 48);
  iconColumn->addWidget(labelImage);
  iconColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* textColumn = new QVBoxLayout();
  textColumn->setObjectName(QStringLiteral("verticalLayout"));
  textColumn->setSpacing(0);
  labelMainContent = new QLabel(this);
  labelMainContent->setObjectName(QStringLiteral("labelMainContent"));
  labelMainContent->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  labelMainContent->setStyleSheet(QStringLiteral("QLabel {\n\tmargin-top: 8px;\n}"));
  labelMainContent->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  labelMainContent->setWordWrap(true);
  textColumn->addWidget(labelMainContent, 0, Qt::AlignTop);
  textColumn->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed));
  labelMinorContent = new QLabel(this);
  labelMinorContent->setObjectName(QStringLiteral("labelMinorContent"));
  labelMinorContent->setStyleSheet(QStringLiteral("padding-left:1px;"));
  labelMinorContent->setWordWrap(true);
  textColumn->addWidget(labelMinorContent);
  textColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  row->addLayout(iconColumn);
  row->addLayout(textColumn);
  outer->addLayout(row);
  retranslateUi();
}

void HvWarningWidget::retranslateUi() {
  setWindowTitle(tr("HvWarningDialog"));
  labelImage->setText(QString());
  labelMainContent->setText(tr("<html><head/><body><p>Question</p></body></html>"));
  labelMinorContent->setText(tr("<html><head/><body><p>Possible Solutions</p></body></html>"));
}

void HvWarningWidget::setTexts(const QString& mainText, const QString& minorText) {
  labelMainContent->setText(mainText);
  labelMinorContent->setText(minorText);
  labelMainContent->adjustSize();
  labelMinorContent->adjustSize();
  adjustSize();
}

void HvWarningWidget::setTextStyleSheets(const QString& mainStyle, const QString& minorStyle) {
  if (!mainStyle.isEmpty()) labelMainContent->setStyleSheet(mainStyle);
  if (!minorStyle.isEmpty()) labelMinorContent->setStyleSheet(minorStyle);
}

void HvWarningWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvTitleAbstractWidget::changeEvent(event);
}
