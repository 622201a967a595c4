/*
 * Creates the progress controls and feeds them from a timer, but leaves placing them and starting
 * the timer to others. Between StartRefresh and StopRefresh each tick fetches value and text from
 * the install context and passes them to SetProgress.
 */
#include "SetupKit/CProgressDlg.h"

#include "SetupKit/InstallContext.h"

namespace setup {

CProgressDlg::CProgressDlg(QWidget* parent) : CMainDlg(parent) {
  m_progress = new CHvProgressCtrl(this);
  m_stepText = new CHvStatic(this);
  m_percent = new CHvStatic(this);
  m_btnFinish = new CHvButton(this);
  m_doneIcon = new CHvStatic(this);
  m_doneText = new CHvStatic(this);
  connect(m_btnFinish, &QAbstractButton::clicked, this, [this] { OnOK(); });
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &CProgressDlg::slotTimer);
}

void CProgressDlg::SetProgress(int32_t value, const QString& text) {
  m_progress->SetPos(value);
  m_stepText->SetStaticText(text);
  m_percent->SetStaticText(QStringLiteral("%1%").arg(value));
}

// The rooms are worked out from the current geometry, so controls moved later need another call.
void CProgressDlg::FitTexts() {
  const int bar = m_progress->y();
  const int page = width();
  m_percent->SetFitRoom(
      QRect(m_percent->geometry().center().x() - 200, m_percent->y() - 20, 400, m_percent->height() + 20));
  // With the text at y 400 and the bar at 440, the room starts at 392 and is 40 high, ending 8
  // pixels above the bar.
  m_stepText->SetFitRoom(QRect(40, m_stepText->y() - 8, page - 80, bar - m_stepText->y()));
  m_doneText->SetFitRoom(
      QRect(m_doneText->x(), m_doneText->y() - 8, page - 40 - m_doneText->x(), m_doneText->height() + 16));
}

void CProgressDlg::StartRefresh() { timer_.start(); }
void CProgressDlg::StopRefresh() { timer_.stop(); }

void CProgressDlg::slotTimer() {
  int32_t value = 0;
  QString text;
  GetInstallContext().GetInstallProgress(&value, &text);
  SetProgress(value, text);
}

}  // namespace setup
