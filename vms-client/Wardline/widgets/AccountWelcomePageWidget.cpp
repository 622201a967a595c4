/*
 * Runs the login invitation as a dialog whose result code carries the answer. The constructor
 * builds the form, wires the buttons to two slots and hands the title band to the dragger, which
 * then receives the mouse events. Either slot finishes the dialog through done().
 */
#include "widgets/AccountWelcomePageWidget.h"

#include <QEvent>

#include "ui_AccountWelcomePageWidget.h"

AccountWelcomePageWidget::AccountWelcomePageWidget(QWidget* parent)
    : HvBaseDialog(parent), ui(new Ui_AccountWelcomePageWidget()) {
  ui->setupUi(this);
  setFramelessWindow();
  connect(ui->btnExit, &QPushButton::clicked, this, &AccountWelcomePageWidget::slotBtnExit);
  connect(ui->btnCancle, &QPushButton::clicked, this, &AccountWelcomePageWidget::slotBtnExit);
  connect(ui->btnWelcome, &QPushButton::clicked, this, &AccountWelcomePageWidget::slotLoginNow);
  // The band is measured once, after setupUi has sized the form; it does not follow later size
  // changes of the title widget.
  m_dragger.setArea(QRect(QPoint(0, 0), ui->titleWidget->size()));
}

// Defaulted here because the unique_ptr needs the complete form class to delete it.
AccountWelcomePageWidget::~AccountWelcomePageWidget() = default;

QPushButton* AccountWelcomePageWidget::loginButton() const { return ui->btnWelcome; }

QPushButton* AccountWelcomePageWidget::notNowButton() const { return ui->btnCancle; }

QPushButton* AccountWelcomePageWidget::exitButton() const { return ui->btnExit; }

void AccountWelcomePageWidget::slotBtnExit() { done(0); }

void AccountWelcomePageWidget::slotLoginNow() {
  // Emitted before done(), so directly connected receivers run before the dialog ends.
  emit signalLoginNow();
  done(1);
}

void AccountWelcomePageWidget::mousePressEvent(QMouseEvent* event) { m_dragger.press(event); }

void AccountWelcomePageWidget::mouseMoveEvent(QMouseEvent* event) { m_dragger.move(event); }

void AccountWelcomePageWidget::mouseReleaseEvent(QMouseEvent* event) { m_dragger.release(event); }

void AccountWelcomePageWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  HvBaseDialog::changeEvent(event);
}
