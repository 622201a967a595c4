// The installer's progress page: starts the install worker on its own thread,
// follows the progress pair, shows a failure's message and, at the end, the
// result text and the Finish or Close button. The worker's failure and end
// reach the page as reports of its SetupWorker, which the worker waits on. The
// page cannot be closed while the worker runs; it joins the worker before it
// goes. GUI thread only.
#pragma once
#include <memory>

#include "Install/InstallWorker.h"
#include "SetupKit/CProgressDlg.h"
#include "SetupKit/SetupWorker.h"

namespace setup {

class CInstallProgressDlg : public CProgressDlg {
  Q_OBJECT
 public:
  explicit CInstallProgressDlg(const OsVersionInfo& os, QWidget* parent = nullptr);
  ~CInstallProgressDlg() override;
  void OnCancel() override;
  bool WorkerRunning() const;
  bool Succeeded() const { return succeeded_; }

 public slots:
  void slotInstallError(int code);
  void slotInstallFinished(bool ok);
  void slotWorkerReport();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetupUi();
  OsVersionInfo os_;
  std::unique_ptr<InstallWorker> worker_;
  SetupWorker thread_{"install-worker"};  // declared after worker_: joined before worker_ goes
  bool succeeded_ = false;
  bool finished_ = false;
};

}  // namespace setup
