// The uninstaller's progress page: runs the removal steps on a worker thread,
// follows the progress pair and ends with the completion text and Close; the
// worker's end reaches the page as a report of its SetupWorker. The page
// cannot be closed while the worker runs; it joins the worker before it goes.
// GUI thread only.
#pragma once
#include "SetupKit/CProgressDlg.h"
#include "SetupKit/SetupWorker.h"

namespace setup {

// The worker thread's procedure: the removal steps in their order, with
// their progress values; always 1.
int UninstallWorker();

class CUninstallProgressDlg : public CProgressDlg {
  Q_OBJECT
 public:
  explicit CUninstallProgressDlg(QWidget* parent = nullptr);
  ~CUninstallProgressDlg() override;
  void OnCancel() override;
  bool Finished() const { return finished_; }

 public slots:
  void slotUninstallDone();
  void slotWorkerReport();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  SetupWorker thread_{"uninst-worker"};
  bool finished_ = false;
};

}  // namespace setup
