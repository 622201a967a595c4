#pragma once
// Line edit with a trailing eye action that switches between hidden (password) and plain
// echo. Owns its action. GUI thread only.
#include <QIcon>
#include <QLineEdit>

class QAction;

class HvPasswordLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit HvPasswordLineEdit(QWidget* parent);

  void setToggleIcons(const QString& shownIconPath, const QString& hiddenIconPath);
  void removeToggleAction();
  QAction* toggleAction() const { return m_action; }

 private slots:
  void slotShowPwdActionTriggered();

 private:
  QIcon m_shownIcon;
  QIcon m_hiddenIcon;
  QAction* m_action = nullptr;
};
