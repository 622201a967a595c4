/*
 * A click on the trailing action swaps echo mode and icon together. setToggleIcons() has to be
 * called first, as there is no action until then.
 */
#include "widgets/HvPasswordLineEdit.h"

#include <QAction>

HvPasswordLineEdit::HvPasswordLineEdit(QWidget* parent) : QLineEdit(parent) {}

void HvPasswordLineEdit::setToggleIcons(const QString& shownIconPath, const QString& hiddenIconPath) {
  // Drops the previous action, so a second call does not leave two icons in the field.
  removeToggleAction();
  m_shownIcon.addFile(shownIconPath, QSize(), QIcon::Normal, QIcon::Off);
  m_hiddenIcon.addFile(hiddenIconPath, QSize(), QIcon::Normal, QIcon::Off);
  m_action = addAction(m_hiddenIcon, QLineEdit::TrailingPosition);
  connect(m_action, &QAction::triggered, this, &HvPasswordLineEdit::slotShowPwdActionTriggered);
}

void HvPasswordLineEdit::removeToggleAction() {
  delete m_action;
  m_action = nullptr;
}

void HvPasswordLineEdit::slotShowPwdActionTriggered() {
  // Echo modes other than Normal and Password are left as they are.
  if (echoMode() == QLineEdit::Normal) {
    setEchoMode(QLineEdit::Password);
    if (m_action != nullptr) m_action->setIcon(m_hiddenIcon);
  } else if (echoMode() == QLineEdit::Password) {
    setEchoMode(QLineEdit::Normal);
    if (m_action != nullptr) m_action->setIcon(m_shownIcon);
  }
}
