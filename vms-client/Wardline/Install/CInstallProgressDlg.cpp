/*
 * Runs the install worker behind a page and turns its reports into a message box and a final
 * state. The first showEvent creates the worker and starts its thread; reports then arrive through
 * a queued signal in slotWorkerReport, which acts on each and calls Handled to let the worker go
 * on. finished_ is the gate for closing: OnCancel does nothing until slotInstallFinished sets it.
 * The destructor joins the thread before the members go, since the worker's callbacks use the page
 * and thread_.
 */
#include "Install/CInstallProgressDlg.h"

#include "Install/InstallerTexts.h"
#include "SetupKit/CMsgDlg.h"
#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"

namespace setup {

namespace {
// kReportError carries the failure code as its value; kReportFinished carries 1 for success and 0
// for failure.
enum InstallReport { kReportError = 1, kReportFinished = 2 };
}

CInstallProgressDlg::CInstallProgressDlg(const OsVersionInfo& os, QWidget* parent) : CProgressDlg(parent), os_(os) {
  SetupUi();
  connect(&thread_, &SetupWorker::signalReport, this, &CInstallProgressDlg::slotWorkerReport, Qt::QueuedConnection);
}

CInstallProgressDlg::~CInstallProgressDlg() {
  // Asked first, so that Run can leave at its next Stopped test instead of working through the
  // remaining steps while Join waits.
  if (worker_) worker_->RequestStop();
  thread_.Close();
  thread_.Join();
  if (GetInstallContext().InstallWorkerThread == &thread_) GetInstallContext().InstallWorkerThread = nullptr;
}

void CInstallProgressDlg::SetupUi() {
  const QString face = QStringLiteral("Microsoft YaHei");
  m_logo->SubclassDlgItemWithStyle(1000, this, {0xFFFFFF, 0xFFFFFF, 12, face, 0, 0, 0, 103});
  m_logo->setGeometry(34, 40, 120, 16);
  m_logo->m_bFillBackground = false;  // the picture over the page's band
  m_progress->SubclassDlgItemWithStyle(1008, this, Hex(0x4ACBD6), Hex(0x3E4250), Hex(0xFFFFFF), Hex(0xFFFFFF), false);
  // The bar, the texts above it and the button share the centre line x = 410: 82 + 656 / 2 here,
  // 355 + 110 / 2 for the percentage and 316 + 188 / 2 for the button.
  m_progress->setGeometry(82, 332, 656, 8);
  m_progress->m_pParentBackground = &m_dcBackground;
  m_stepText->SubclassDlgItemWithStyle(1009, this, {kTextGrey, Hex(0xFFFFFF), 20, face, 0x20});
  m_stepText->setGeometry(160, 272, 500, 20);
  m_percent->SubclassDlgItemWithStyle(1010, this, {Hex(0xFFFFFF), kAccent, 49, face, 0x20});
  m_percent->setGeometry(355, 192, 110, 80);
  m_btnFinish->SubclassDlgItemWithStyle(1011, this,
                                        {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                         {Hex(0xACE7EC), kAccent, kAccentHover, kAccentHover},
                                         {0, 0, 0, 0},
                                         0,
                                         0xFFFFFF,
                                         22,
                                         face,
                                         2,
                                         0});
  m_btnFinish->MoveButton(316, 362, 188, 42);
  m_btnFinish->hide();
  m_doneIcon->SubclassDlgItemWithStyle(1015, this, {0, 0xFFFFFF, 12, face, 0, 0, 0, 149});
  m_doneIcon->setGeometry(188, 216, 24, 24);
  m_doneIcon->hide();
  m_doneText->SubclassDlgItemWithStyle(1014, this, {kTextGrey, 0xFFFFFF, 20, face, 0});
  m_doneText->setGeometry(220, 218, 65, 20);
  m_doneText->hide();
  FitTexts();
  m_stepText->SetStaticText(QString::fromUtf8(ProgressTextsFor(GetInstallContext().CurrentLanguage).opening));
}

void CInstallProgressDlg::showEvent(QShowEvent* e) {
  CProgressDlg::showEvent(e);
  // A widget can be shown more than once; only the first show may start an installation.
  if (thread_.Started()) return;
  // No way out while the worker changes the system.
  m_btnClose->setEnabled(false);
  StartRefresh();
  // The worker waits on each report until the page has acted on it: the
  // failure's message is read before the rollback begins.
  worker_ = std::make_unique<InstallWorker>(
      os_, [this](int code) { thread_.PostAndWait(kReportError, code); },
      [this](bool ok) { thread_.PostAndWait(kReportFinished, ok ? 1 : 0); });
  GetInstallContext().InstallWorkerThread = &thread_;
  // The plain pointer stays valid for as long as the thread runs, because the destructor joins the
  // thread before worker_ is released.
  InstallWorker* worker = worker_.get();
  // If the thread does not start, no report will come, so the failed end state is set directly and
  // the page can be closed.
  if (!thread_.Start([worker](SetupWorker&) { worker->Run(); })) slotInstallFinished(false);
}

bool CInstallProgressDlg::WorkerRunning() const { return thread_.Running(); }

void CInstallProgressDlg::slotWorkerReport() {
  SetupWorker::Report report;
  while (thread_.Take(&report)) {
    if (report.kind == kReportError) slotInstallError(report.value);
    if (report.kind == kReportFinished) slotInstallFinished(report.value != 0);
    thread_.Handled();
  }
}

void CInstallProgressDlg::slotInstallError(int code) { RunMessage(FailureStringId(code), 1); }

void CInstallProgressDlg::slotInstallFinished(bool ok) {
  // Refreshing stops first, so that it cannot replace the final value and text set below.
  StopRefresh();
  finished_ = true;
  succeeded_ = ok;
  const ProgressTexts& t = ProgressTextsFor(GetInstallContext().CurrentLanguage);
  const int value = ok ? 100 : 0;
  SetProgress(value, QString::fromUtf8(ok ? t.success : t.failure));
  m_btnFinish->SetButtonText(QString::fromUtf8(ok ? t.success_button : t.failure_button));
  m_btnFinish->show();
  m_btnClose->setEnabled(true);
  GetInstallContext().InstallWorkerThread = nullptr;
}

void CInstallProgressDlg::OnCancel() {
  // The end message re-enables closing; until then a close request is refused.
  if (!finished_) return;
  CProgressDlg::OnCancel();
}

}  // namespace setup
