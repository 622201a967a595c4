// The small modal page shown while the fonts are installed: a spinner and the
// text "Preparing for installation... Please wait.". Its worker runs the three
// font steps on a copy of the installer's FontInstaller and reports back through
// its SetupWorker; the page then ends itself. Enter and Escape never
// close it. GUI thread only; the page joins its worker before it goes.
#pragma once
#include <QDialog>

#include "SetupKit/FontInstaller.h"
#include "SetupKit/SetupWorker.h"

class QLabel;

namespace setup {

class CWaitDlg : public QDialog {
  Q_OBJECT
 public:
  // Worker results: 1 every step succeeded, 0 a step failed, -1 the archive
  // could not be written (the installer then ends).
  enum { kFontsFailed = 0, kFontsInstalled = 1, kReleaseFailed = -1 };

  CWaitDlg(const FontInstaller& fonts, QWidget* parent = nullptr);
  ~CWaitDlg() override;

  int FontsResult() const { return result_; }

 signals:
  void signalFontsInstalled(int result);

 public slots:
  void slotFontsInstalled(int result);
  void slotWorkerReport();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override {}

 private:
  void SetupUi();
  void RetranslateUi();

  FontInstaller fonts_;
  QLabel* text_ = nullptr;
  QLabel* spinner_ = nullptr;
  SetupWorker worker_{"font-worker"};
  int result_ = kFontsFailed;
};

}  // namespace setup
