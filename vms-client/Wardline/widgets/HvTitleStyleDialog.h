#pragma once
// The kit's standard modal dialog: frameless, with its own title bar (return button, title,
// close button), one exchangeable page, an OK/Cancel row and an optional skip row. Button
// presses go to the page as codes (0 cancel/back, 1 confirm, 2 close); the page's answer
// ends the dialog and becomes exec()'s result. Pages it takes become its children.
// Escape (close) and Return/Enter act wherever the keyboard focus is in it: OK while
// OK shows, else the push button holding the focus, else nothing. Each showing puts the
// focus on OK, or where OK is hidden on the page's first control. GUI thread only.
#include <QPoint>
#include <memory>

#include "widgets/HvBaseDialog.h"
#include "widgets/HvWindowDragger.h"

class QLabel;
class QPushButton;
class HvTitleAbstractWidget;
class Ui_HvTitleStyleDialog;

class HvTitleStyleDialog : public HvBaseDialog {
  Q_OBJECT

 public:
  explicit HvTitleStyleDialog(QWidget* parent);
  ~HvTitleStyleDialog() override;

  // Exchanges the page; the previous one is hidden and kept (still a child of the dialog).
  void setContentWidget(HvTitleAbstractWidget* page);
  HvTitleAbstractWidget* contentWidget() const { return m_page; }
  void showContentWidget();

  void setTitle(const QString& text);
  void setTitleStyleSheet(const QString& styleSheet);
  void setTitleBarVisible(bool visible);
  void showTitleBar() { setTitleBarVisible(true); }
  void hideTitleBar() { setTitleBarVisible(false); }
  void setCloseButtonVisible(bool visible);
  void setCloseButtonStyle(const QString& styleSheet, const QSize& size);
  void setReturnButtonVisible(bool visible);
  void setReturnButtonText(const QString& text);
  void setReturnButtonStyleSheet(const QString& styleSheet);
  void setButtonsVisible(bool ok, bool cancel);
  void setButtonTexts(const QString& okText, const QString& cancelText);
  void setOKButtonText(const QString& text);
  // A non-empty text becomes its button's style sheet; an empty one changes nothing.
  void setButtonStyleSheets(const QString& okStyle, const QString& cancelStyle);
  void showSkipButton();
  void hideSkipButton();
  void setSkipButtonText(const QString& text);

  QSize sizeHint() const override;
  // OK while it shows; otherwise the page's own choice.
  QWidget* openingFocusWidget() const override;
  // While shown, the dialog takes its keys from every widget of its window first.
  void setVisible(bool visible) override;

  // The widgets by role, for pages and tests.
  QWidget* titleWidget() const;
  QLabel* titleLabel() const;
  QPushButton* okButton() const;
  QPushButton* cancelButton() const;
  QPushButton* closeButton() const;
  QPushButton* returnButton() const;
  QPushButton* skipButton() const;
  QWidget* actionWidget() const;

 signals:
  void signalSimulateClick(int iCode);

 public slots:
  virtual void slotSimulateDone(int iCode);
  virtual void slotButtonOKClick();
  virtual void slotButtonExitClick();
  virtual void slotButtonCancelClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Acts on Return, Enter and Escape as the dialog's keys, typed into target (the
  // widget holding the focus, or the dialog); false for any other key.
  bool actOnDialogKey(int key, QObject* target);

  // The frame is the form forms/HvTitleStyleDialog.ui.
  std::unique_ptr<Ui_HvTitleStyleDialog> ui;
  HvTitleAbstractWidget* m_page = nullptr;
  // Manual drag where the window system offers no interactive move.
  HvWindowDragger m_dragger{this};
};
