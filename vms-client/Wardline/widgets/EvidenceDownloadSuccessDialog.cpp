#include "widgets/EvidenceDownloadSuccessDialog.h"
#include "widgets/HvComposition.h"

#include <QColor>
#include <QDate>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QHBoxLayout* paddedRow(QWidget* widget) {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(24, -1, 24, -1);
  row->addWidget(widget);
  return row;
}

QPushButton* actionButton(QWidget* parent, const char* name, int width) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(width, 32);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

EvidenceDownloadSuccessDialog::EvidenceDownloadSuccessDialog(QWidget* parent) : HvBaseDialog(parent) {
  setupUi();
  setFramelessWindow();
  hvUseTranslucentBackground(this, QColor(0x3D, 0x45, 0x4E));
  connect(btnCancel, &QPushButton::clicked, this, &EvidenceDownloadSuccessDialog::slotCancelButtonClicked);
  connect(btnClose, &QPushButton::clicked, this, &EvidenceDownloadSuccessDialog::slotCancelButtonClicked);
  connect(btnOpenFile, &QPushButton::clicked, this, &EvidenceDownloadSuccessDialog::slotOpenFileButtonClick);
}

void EvidenceDownloadSuccessDialog::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("EvidenceDownloadSuccessDialog"));
  resize(600, 249);
  setStyleSheet(QStringLiteral("\nQWidget\n{\n\tfont-family: MicroSoft YaHei;\n}\n"));
  const QFont yahei(QStringLiteral("MicroSoft YaHei"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  titleWidget = new QWidget(this);
  titleWidget->setObjectName(QStringLiteral("titleWidget"));
  titleWidget->setMinimumSize(552, 50);
  titleWidget->setMaximumSize(5520, 50);
  auto* titleRow = new QHBoxLayout(titleWidget);
  titleRow->setContentsMargins(24, 0, 24, 0);
  labelTitle = new QLabel(titleWidget);
  labelTitle->setObjectName(QStringLiteral("labelTitle"));
  labelTitle->setMinimumHeight(45);
  labelTitle->setFont(yahei);
  titleRow->addWidget(labelTitle);
  btnClose = new QPushButton(titleWidget);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  btnClose->setFixedSize(24, 24);
  btnClose->setCursor(Qt::PointingHandCursor);
  titleRow->addWidget(btnClose);
  column->addWidget(titleWidget);
  column->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));

  labelTitle_2 = new QLabel(this);
  labelTitle_2->setObjectName(QStringLiteral("labelTitle_2"));
  labelTitle_2->setFont(yahei);
  column->addLayout(paddedRow(labelTitle_2));
  labelPath = new QLabel(this);
  labelPath->setObjectName(QStringLiteral("labelPath"));
  labelPath->setMinimumWidth(552);
  labelPath->setFont(yahei);
  column->addLayout(paddedRow(labelPath));
  column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

  auto* actions = new QWidget(this);
  actions->setObjectName(QStringLiteral("horizontalWidget_3"));
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setSpacing(0);
  actionRow->setContentsMargins(24, 0, 24, 0);
  btnOpenFile = actionButton(actions, "btnOpenFile", 96);
  btnOpenFile->setFont(yahei);
  actionRow->addWidget(btnOpenFile);
  actionRow->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  btnCancel = actionButton(actions, "btnCancel", 97);
  actionRow->addWidget(btnCancel);
  actionRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  column->addWidget(actions);
  column->addItem(new QSpacerItem(20, 24, QSizePolicy::Minimum, QSizePolicy::Fixed));
  retranslateUi();
}

void EvidenceDownloadSuccessDialog::retranslateUi() {
  setWindowTitle(tr("Download Success"));
  labelTitle->setText(tr("Download Success"));
  btnClose->setToolTip(tr("close"));
  btnClose->setText(QString());
  labelTitle_2->setText(tr("The file has been saved to:"));
  btnOpenFile->setText(tr("Open"));
  btnCancel->setText(tr("Cancel"));
}

void EvidenceDownloadSuccessDialog::setFilePath(const QString& path) {
  labelPath->setToolTip(path);
  labelPath->setText(QFontMetrics(labelPath->font()).elidedText(path, Qt::ElideRight, labelPath->width()));
}

QString EvidenceDownloadSuccessDialog::dayFolder(const QString& base, const QDate& day) {
  const QString sep = QStringLiteral("/");
  return base + (base.endsWith(sep) ? QString() : sep) + day.toString(QStringLiteral("yyyyMMdd")) + sep;
}

void EvidenceDownloadSuccessDialog::slotCancelButtonClicked() { close(); }

void EvidenceDownloadSuccessDialog::slotOKButtonClicked() { close(); }

void EvidenceDownloadSuccessDialog::slotOpenFileButtonClick() {
  const QString base = m_dataPathSource ? m_dataPathSource() : QString();
  if (!base.isEmpty()) {
    // Handed over as a file URL, never spliced into a command: any folder name arrives whole.
    QDesktopServices::openUrl(QUrl::fromLocalFile(dayFolder(base, QDate::currentDate())));
  }
  close();
}

void EvidenceDownloadSuccessDialog::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

void EvidenceDownloadSuccessDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::transparent);
  painter.setBrush(QColor(0x3d, 0x45, 0x4e));
  painter.drawRoundedRect(rect(), 0, 0);
  painter.end();
  QWidget::paintEvent(event);
}

void EvidenceDownloadSuccessDialog::hideEvent(QHideEvent*) { emit signalHideWidget(); }

void EvidenceDownloadSuccessDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvBaseDialog::changeEvent(event);
}
