/*
 * Turns clicks on a trailing action into alternating show and hide signals, starting with show.
 * The state changes only with those clicks, whatever happens to the tip itself.
 */
#include "widgets/HvResetPwdEmailLineEdit.h"

#include <QAction>

HvResetPwdEmailLineEdit::HvResetPwdEmailLineEdit(QWidget* parent) : QLineEdit(parent) {}

void HvResetPwdEmailLineEdit::setTipIcon(const QString& iconPath) {
  // A second call replaces the action instead of adding another one.
  removeTipAction();
  m_tipIcon.addFile(iconPath, QSize(), QIcon::Normal, QIcon::Off);
  m_action = addAction(m_tipIcon, QLineEdit::TrailingPosition);
  connect(m_action, &QAction::triggered, this, &HvResetPwdEmailLineEdit::slotShowTipActionTriggered);
}

void HvResetPwdEmailLineEdit::removeTipAction() {
  delete m_action;
  m_action = nullptr;
}

void HvResetPwdEmailLineEdit::slotShowTipActionTriggered() {
  m_tipShown = !m_tipShown;
  if (m_tipShown)
    emit signalShowResetPwdEmailInfoTip();
  else
    emit signalHideResetPwdEmailInfoTip();
}
