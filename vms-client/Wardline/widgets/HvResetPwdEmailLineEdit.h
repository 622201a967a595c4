#pragma once
// Line edit with a trailing information action that alternately asks for a tip to be
// shown and hidden (the owner shows the tip). Owns its action. GUI thread only.
#include <QIcon>
#include <QLineEdit>

class QAction;

class HvResetPwdEmailLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit HvResetPwdEmailLineEdit(QWidget* parent);

  void setTipIcon(const QString& iconPath);
  void removeTipAction();
  QAction* tipAction() const { return m_action; }

 signals:
  void signalShowResetPwdEmailInfoTip();
  void signalHideResetPwdEmailInfoTip();

 private slots:
  void slotShowTipActionTriggered();

 private:
  QIcon m_tipIcon;
  QAction* m_action = nullptr;
  bool m_tipShown = false;
};
