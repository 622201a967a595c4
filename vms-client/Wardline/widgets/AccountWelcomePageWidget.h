#pragma once
// Frameless welcome dialog inviting the user to log in with the cloud account: "Log In"
// emits signalLoginNow and ends with 1, "Not Now" and the close button end with 0. Dragged
// by its top band. GUI thread only.
#include "widgets/HvBaseDialog.h"
#include "widgets/HvWindowDragger.h"

class QLabel;
class QPushButton;
class QStackedWidget;

class AccountWelcomePageWidget : public HvBaseDialog {
  Q_OBJECT

 public:
  explicit AccountWelcomePageWidget(QWidget* parent);

  QPushButton* loginButton() const { return btnWelcome; }
  QPushButton* notNowButton() const { return btnCancle; }
  QPushButton* exitButton() const { return btnExit; }
  QRect dragArea() const { return m_dragger.area(); }

 signals:
  void signalLoginNow();

 public slots:
  void slotBtnExit();
  void slotLoginNow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();

  QStackedWidget* stackedWidget = nullptr;
  QWidget* titleWidget = nullptr;
  QPushButton* btnExit = nullptr;
  QLabel* label_5 = nullptr;
  QLabel* label_6 = nullptr;
  QPushButton* btnWelcome = nullptr;
  QPushButton* btnCancle = nullptr;
  HvWindowDragger m_dragger{this};
};
