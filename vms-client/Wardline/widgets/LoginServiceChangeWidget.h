#pragma once
// Frameless two-entry pop-up: a click on an entry emits signalButtonClicked (0 or 1) and
// closes it; losing activation closes it and emits signalHideWidget. Entry texts are
// shortened to the pop-up width with their full text as tooltip. GUI thread only.
#include <QDialog>

class QPushButton;

class LoginServiceChangeWidget : public QDialog {
  Q_OBJECT

 public:
  explicit LoginServiceChangeWidget(QWidget* parent);

  void setFirstButtonText(const QString& text);
  void setSecondButtonText(const QString& text);
  void setFirstButtonStyleSheet(const QString& styleSheet);
  void setSecondButtonStyleSheet(const QString& styleSheet);
  void setPanelStyleSheet(const QString& styleSheet);
  void setPopupWidth(int width);
  void setPopupHeight(int height);

  QPushButton* firstButton() const { return btnCloudService; }
  QPushButton* secondButton() const { return btnLocalService; }

 signals:
  void signalButtonClicked(int index);
  void signalHideWidget();

 public slots:
  void slotFirstButtonClicked();
  void slotSecondButtonClicked();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();
  void setEntryText(QPushButton* button, const QString& text);

  QWidget* mainLayout = nullptr;
  QPushButton* btnCloudService = nullptr;
  QPushButton* btnLocalService = nullptr;
  int m_popupWidth = 180;
};
