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

void CProgressDlg::StartRefresh() { timer_.start(); }
void CProgressDlg::StopRefresh() { timer_.stop(); }

void CProgressDlg::slotTimer() {
  int32_t value = 0;
  QString text;
  GetInstallContext().GetInstallProgress(&value, &text);
  SetProgress(value, text);
}

}  // namespace setup
