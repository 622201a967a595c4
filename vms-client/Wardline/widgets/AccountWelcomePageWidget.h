#pragma once
// Frameless welcome dialog inviting the user to log in with the cloud account: "Log In"
// emits signalLoginNow and ends with 1, "Not Now" and the close button end with 0. Dragged
// by its top band. GUI thread only.
#include <memory>

#include "widgets/HvBaseDialog.h"
#include "widgets/HvWindowDragger.h"

class QPushButton;
class Ui_AccountWelcomePageWidget;

class AccountWelcomePageWidget : public HvBaseDialog {
  Q_OBJECT

 public:
  explicit AccountWelcomePageWidget(QWidget* parent);
  ~AccountWelcomePageWidget() override;

  QPushButton* loginButton() const;
  QPushButton* notNowButton() const;
  QPushButton* exitButton() const;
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
  // The window is the form forms/AccountWelcomePageWidget.ui.
  std::unique_ptr<Ui_AccountWelcomePageWidget> ui;
  HvWindowDragger m_dragger{this};
};
