#pragma once
// Frameless two-entry pop-up: a click on an entry emits signalButtonClicked (0 or 1) and
// closes it; losing activation closes it and emits signalHideWidget. The pop-up
// widens to its entries' texts (a translation longer than English shows whole);
// only a text past the widest pop-up is shortened, with its full text as
// tooltip. GUI thread only.
#include <QDialog>
#include <memory>

class QPushButton;
class Ui_LoginServiceChangeWidget;

class LoginServiceChangeWidget : public QDialog {
  Q_OBJECT

 public:
  explicit LoginServiceChangeWidget(QWidget* parent);
  ~LoginServiceChangeWidget() override;

  void setFirstButtonText(const QString& text);
  void setSecondButtonText(const QString& text);
  void setFirstButtonStyleSheet(const QString& styleSheet);
  void setSecondButtonStyleSheet(const QString& styleSheet);
  void setPanelStyleSheet(const QString& styleSheet);
  void setPopupWidth(int width);
  void setPopupHeight(int height);

  // How many pixels wider than its designed width the texts made the pop-up.
  int widening() const { return m_widening; }

  QPushButton* firstButton() const;
  QPushButton* secondButton() const;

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
  void setEntryText(QPushButton* button, const QString& text);
  // Widens the pop-up to what its entries' texts need and keeps the built-in
  // entry icons at their place left of the text.
  void fitWidthToTexts();
  // The built-in look of each entry that has no style of the caller's, for that pop-up width.
  void applyEntryStyles(int popupWidth);

  // The pop-up is the form forms/LoginServiceChangeWidget.ui.
  std::unique_ptr<Ui_LoginServiceChangeWidget> ui;
  int m_popupWidth = 180;
  int m_widening = 0;
  QString m_texts[2];
  bool m_ownStyle[2] = {true, true};  // false once a caller gave the entry its own style
};
