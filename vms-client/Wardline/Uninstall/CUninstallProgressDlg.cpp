/*
 * Removes the installation on a worker thread while the page shows how far it has come. The first
 * show event starts the worker, whose steps write a value and a text into the shared
 * InstallContext for the page to display. When they are done the worker posts one report and
 * waits; the page answers it on the GUI thread by showing the completion text and allowing the
 * close. The widgets belong to CProgressDlg and are only styled and placed here.
 */
#include "Uninstall/CUninstallProgressDlg.h"

#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/SetupStrings.h"
#include "Uninstall/UninstallSteps.h"
#include "Uninstall/UninstallTexts.h"
#include "platform/sleep.h"

namespace setup {

namespace {
constexpr uint32_t kClosingPauseMs = 500;
// Starts at 1, so a default-constructed Report, whose kind is 0, is never taken for the end of the
// work.
enum UninstallReport { kReportDone = 1 };
}  // namespace

int UninstallWorker() {
  InstallContext& c = GetInstallContext();
  // Each step moves the value on; the text stays what the steps last wrote.
  auto value = [&c](int32_t v) {
    QString text;
    c.GetInstallProgress(nullptr, &text);
    c.SetInstallProgress(v, text);
  };
  SetInstallProgress(0, QStringLiteral("Uninstallng"));
  value(1);
  KillProgramTree();
  value(5);
  RemoveShortcuts();
  value(20);
  // Has to run before RemoveUserDataFolder, because the index that names the recordings lies
  // inside that folder.
  RemoveRecordings();
  value(25);
  UnregisterProduct();
  value(30);
  DeleteFolderTree(c.InstallDir);
  value(60);
  RemoveUserDataFolder();
  value(90);
  // Keeps 90 on show for half a second; the second pause does the same for 100 and its text before
  // the page's own completion text replaces them.
  plat::sleep_ms(kClosingPauseMs);
  SetInstallProgress(100, QStringLiteral("Uninstallation complete."));
  plat::sleep_ms(kClosingPauseMs);
  return 1;
}

CUninstallProgressDlg::CUninstallProgressDlg(QWidget* parent) : CProgressDlg(parent) {
  const QString face = QStringLiteral("Microsoft YaHei");
  m_logo->SubclassDlgItemWithStyle(1000, this, {0, 0xFFFFFF, 16, face, 0x20, 0, 0, 103});
  m_logo->m_bFillBackground = false;
  m_logo->setGeometry(34, 40, 120, 16);
  m_progress->SubclassDlgItemWithStyle(1008, this, 0xD6CB4A, 0x50423E, 0xFFFFFF, 0xFFFFFF, false);
  m_progress->m_pParentBackground = &m_dcBackground;
  m_progress->setGeometry(82, 332, 656, 8);
  m_stepText->SubclassDlgItemWithStyle(1009, this, {kTextGrey, 0xFFFFFF, 20, face, 0x120});
  m_stepText->m_bFillBackground = false;
  m_stepText->m_pParentBackground = &m_dcBackground;
  m_stepText->setGeometry(160, 272, 500, 20);
  // White on the accent, as the installer shows it: white over the page's
  // white ground could not be read.
  m_percent->SubclassDlgItemWithStyle(1010, this, {0xFFFFFF, kAccent, 49, face, 0x120});
  m_percent->m_bFillBackground = true;
  m_percent->m_pParentBackground = &m_dcBackground;
  m_percent->setGeometry(355, 192, 110, 80);  // centred on the 820-pixel page, as the installer has it
  m_btnFinish->SubclassDlgItemWithStyle(1011, this,
                                        {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                         {0xECE7AC, kAccent, kAccentHover, kAccentHover},
                                         {0, 0, 0, 0},
                                         0xEBEBEA,
                                         0xFFFFFF,
                                         22,
                                         face,
                                         2,
                                         0});
  m_btnFinish->m_pParentBackground = &m_dcBackground;
  m_btnFinish->MoveButton(316, 372, 188, 42);
  m_btnFinish->hide();
  m_doneIcon->SubclassDlgItemWithStyle(1013, this, {0xFFFFFF, 0xFFFFFF, 20, face, 0x20, 0, 0, 149});
  m_doneIcon->setGeometry(188, 216, 24, 24);
  m_doneIcon->hide();
  m_doneText->SubclassDlgItemWithStyle(1012, this, {kTextGrey, 0xFFFFFF, 20, face, 0x120});
  m_doneText->setGeometry(220, 218, 65, 20);
  m_doneText->hide();
  FitTexts();
  setWindowTitle(LoadSetupString(135));
  // Queued because the signal is emitted on the worker's thread, while the slot changes widgets
  // and must run on the GUI thread.
  connect(&thread_, &SetupWorker::signalReport, this, &CUninstallProgressDlg::slotWorkerReport, Qt::QueuedConnection);
}

CUninstallProgressDlg::~CUninstallProgressDlg() {
  // The worker may be waiting for its last report to be handled, which this thread cannot do while
  // it joins, so the wait is lifted first.
  thread_.Close();
  thread_.Join();
  // Cleared only if it still points at this page's worker, so no dangling pointer stays behind and
  // another owner's entry is left alone.
  if (GetInstallContext().InstallWorkerThread == &thread_) GetInstallContext().InstallWorkerThread = nullptr;
}

void CUninstallProgressDlg::showEvent(QShowEvent* e) {
  CProgressDlg::showEvent(e);
  // A page can be shown more than once; the removal must not be started again.
  if (thread_.Started()) return;
  m_btnClose->setEnabled(false);  // no way out while files are removed
  StartRefresh();
  // Set before Start, so the pointer is in place when the first step runs; a failed start takes it
  // back below.
  GetInstallContext().InstallWorkerThread = &thread_;
  const bool started = thread_.Start([](SetupWorker& worker) {
    UninstallWorker();
    worker.PostAndWait(kReportDone, 1);
  });
  if (!started) {
    // Nothing was removed: the page may be closed, with no completion text.
    StopRefresh();
    finished_ = true;
    m_btnClose->setEnabled(true);
    GetInstallContext().InstallWorkerThread = nullptr;
  }
}

void CUninstallProgressDlg::slotWorkerReport() {
  SetupWorker::Report report;
  // Each report brings its own signal, but one call may empty the queue; the calls that follow
  // then find nothing and return.
  while (thread_.Take(&report)) {
    if (report.kind == kReportDone) slotUninstallDone();
    // Comes after the slot has finished, as it lets the worker leave PostAndWait and end.
    thread_.Handled();
  }
}

void CUninstallProgressDlg::slotUninstallDone() {
  // Refreshing stops first, so that a late update cannot put the worker's text back over the
  // translated one set below.
  StopRefresh();
  finished_ = true;
  const UninstallDoneText& t = DoneTextFor(GetInstallContext().CurrentLanguage);
  m_btnFinish->SetButtonText(QString::fromUtf8(t.close));
  SetProgress(100, QString::fromUtf8(t.done));
  m_btnFinish->show();
  m_btnClose->setEnabled(true);
  GetInstallContext().InstallWorkerThread = nullptr;
}

void CUninstallProgressDlg::OnCancel() {
  // finished_ is read and written on the GUI thread alone, so it needs no lock.
  if (!finished_) return;
  CProgressDlg::OnCancel();
}

}  // namespace setup
