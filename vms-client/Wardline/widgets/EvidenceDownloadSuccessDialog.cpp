#include "widgets/EvidenceDownloadSuccessDialog.h"

#include <QColor>
#include <QDate>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QUrl>

#include "resources/IPCStringConstant.h"
#include "ui_EvidenceDownloadSuccessDialog.h"
#include "widgets/HvComposition.h"

EvidenceDownloadSuccessDialog::EvidenceDownloadSuccessDialog(QWidget* parent)
    : HvBaseDialog(parent), ui(new Ui_EvidenceDownloadSuccessDialog()) {
  ui->setupUi(this);
  setFramelessWindow();
  hvUseTranslucentBackground(this, QColor(0x3D, 0x45, 0x4E));
  connect(ui->btnCancel, &QPushButton::clicked, this, &EvidenceDownloadSuccessDialog::slotCancelButtonClicked);
  connect(ui->btnClose, &QPushButton::clicked, this, &EvidenceDownloadSuccessDialog::slotCancelButtonClicked);
  connect(ui->btnOpenFile, &QPushButton::clicked, this, &EvidenceDownloadSuccessDialog::slotOpenFileButtonClick);
}

EvidenceDownloadSuccessDialog::~EvidenceDownloadSuccessDialog() = default;

QLabel* EvidenceDownloadSuccessDialog::pathLabel() const { return ui->labelPath; }

QPushButton* EvidenceDownloadSuccessDialog::openButton() const { return ui->btnOpenFile; }

QPushButton* EvidenceDownloadSuccessDialog::cancelButton() const { return ui->btnCancel; }

QPushButton* EvidenceDownloadSuccessDialog::closeButton() const { return ui->btnClose; }

void EvidenceDownloadSuccessDialog::setFilePath(const QString& path) {
  // A new download's folder: the line above it says again where the file went
  // (an earlier Open may have found the folder gone).
  ui->retranslateUi(this);
  QLabel* label = ui->labelPath;
  label->setToolTip(path);
  label->setText(QFontMetrics(label->font()).elidedText(path, Qt::ElideRight, label->width()));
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
    // No day folder yet (the day changed since the download, or nothing was saved
    // today): the storage folder, which shows every day's folder, is opened
    // instead. Nothing is made on a click: the folders are the downloads' to
    // make. Both gone since (removed after the download): the notice says so
    // and stays, and the desktop is handed nothing.
    QString folder = dayFolder(base, QDate::currentDate());
    if (!QFileInfo(folder).isDir()) folder = base;
    if (!QFileInfo(folder).isDir()) {
      ui->labelTitle_2->setText(IPCStringConstant::tr(IPCStringConstant::IPCAPP_DOWNLOAD_FOLDER_GONE));
      return;
    }
    // Handed over as a file URL, never spliced into a command: any folder name arrives whole.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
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
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  HvBaseDialog::changeEvent(event);
}
