/*
 * Shows a small frameless page and starts the font work on a worker thread the first time it is
 * shown. The worker posts a single result, the queued signal brings it to the GUI thread, and
 * slotWorkerReport passes it to slotFontsInstalled, which stores it, announces it and ends the
 * page.
 */
#include "SetupKit/CWaitDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>

#include "SetupKit/SetupStrings.h"

namespace setup {

namespace {
constexpr int kWidth = 297;
constexpr int kHeight = 116;
constexpr int kCornerRadius = 16;
enum WaitReport { kFontsReport = 1 };
}  // namespace

CWaitDlg::CWaitDlg(const FontInstaller& fonts, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), fonts_(fonts) {
  SetupUi();
  RetranslateUi();
  // The queued connection makes the slot run in this page's thread, where widgets may be used, and
  // not in the worker's.
  connect(&worker_, &SetupWorker::signalReport, this, &CWaitDlg::slotWorkerReport, Qt::QueuedConnection);
}

CWaitDlg::~CWaitDlg() {
  // The thread has to be finished before the members it reports through are destroyed.
  worker_.Close();
  worker_.Join();
}

void CWaitDlg::SetupUi() {
  setObjectName(QStringLiteral("CWaitDlg"));
  setFixedSize(kWidth, kHeight);
  setStyleSheet(QStringLiteral("QDialog#CWaitDlg { background: #FFFFFF; }"));
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, kWidth, kHeight), kCornerRadius, kCornerRadius);
  // The mask cuts the window itself to the rounded shape, as a frameless window is otherwise a
  // plain rectangle.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  spinner_ = new QLabel(this);
  spinner_->setObjectName(QStringLiteral("m_spinner"));
  spinner_->setGeometry(133, 24, 30, 30);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("m_staticText"));
  text_->setGeometry(0, 78, kWidth, 38);
  text_->setAlignment(Qt::AlignCenter);
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPixelSize(20);
  text_->setFont(font);
  text_->setStyleSheet(QStringLiteral("color: rgb(77,77,77); background: #FFFFFF;"));
}

void CWaitDlg::RetranslateUi() { text_->setText(LoadSetupString(kSetupTextPreparing)); }

void CWaitDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A page can be shown more than once, but the fonts are to be installed only once.
  if (worker_.Started()) return;
  FontInstaller copy = fonts_;
  const bool started = worker_.Start([copy](SetupWorker& worker) mutable {
    int result = kReleaseFailed;
    if (copy.ReleaseFontsArchive()) {
      // InstallFonts is skipped when the extraction fails, and either failure gives kFontsFailed.
      // kReleaseFailed remains only if the archive could not be released.
      result = copy.ExtractFonts() && copy.InstallFonts() ? kFontsInstalled : kFontsFailed;
    }
    worker.Post(kFontsReport, result);
  });
  if (!started) slotFontsInstalled(kFontsFailed);
}

void CWaitDlg::slotWorkerReport() {
  SetupWorker::Report report;
  while (worker_.Take(&report)) {
    if (report.kind == kFontsReport) slotFontsInstalled(report.value);
    worker_.Handled();
  }
}

void CWaitDlg::slotFontsInstalled(int result) {
  // Stored before the signal goes out, so a receiver that calls FontsResult already gets the new
  // value.
  result_ = result;
  emit signalFontsInstalled(result);
  accept();
}

void CWaitDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace setup
