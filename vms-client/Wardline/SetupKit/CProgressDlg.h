// Base of the two progress pages: a bar, the step text and the percentage
// follow the shared progress pair, read every 10 ms on the GUI thread while
// a worker writes it; the Finish/Close button ends the page with OK.
#pragma once
#include <QTimer>

#include "SetupKit/CHvButton.h"
#include "SetupKit/CHvProgressCtrl.h"
#include "SetupKit/CHvStatic.h"
#include "SetupKit/CMainDlg.h"

namespace setup {

class CProgressDlg : public CMainDlg {
  Q_OBJECT
 public:
  explicit CProgressDlg(QWidget* parent = nullptr);
  void SetProgress(int32_t value, const QString& text);
  void StartRefresh();
  // Lets the step, percentage and done texts grow over the page above the bar
  // (keeping their anchors) instead of being cut; called once placed.
  void FitTexts();
  void StopRefresh();

  CHvProgressCtrl* m_progress = nullptr;
  CHvStatic* m_stepText = nullptr;
  CHvStatic* m_percent = nullptr;
  CHvButton* m_btnFinish = nullptr;  // control 1011, Finish or Close (not the caption button)
  CHvStatic* m_doneIcon = nullptr;
  CHvStatic* m_doneText = nullptr;

 public slots:
  void slotTimer();

 private:
  QTimer timer_;
};

}  // namespace setup
