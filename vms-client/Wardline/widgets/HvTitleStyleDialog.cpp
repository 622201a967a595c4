#include "widgets/HvTitleStyleDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "ui_HvTitleStyleDialog.h"
#include "widgets/HvProgressDialog.h"
#include "widgets/HvTitleAbstractWidget.h"
#include "widgets/HvWindowPlacement.h"

namespace {

constexpr int kDragBandExtraWidth = 1280;

}  // namespace

HvTitleStyleDialog::HvTitleStyleDialog(QWidget* parent) : HvBaseDialog(parent), ui(new Ui_HvTitleStyleDialog()) {
  ui->setupUi(this);
  setFramelessWindow();
  enableShadow();
  m_busyOverlay = new HvProgressDialog(this, QStringLiteral(":/Wardline/Resources/loading_1.gif"), -1);
  m_busyOverlay->stopAndHide();
  ui->btnReturn->hide();
  ui->skipWidget->hide();
  ui->btnSkip->hide();
  connect(ui->btnOK, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonOKClick);
  connect(ui->btnClose, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonExitClick);
  connect(ui->btnCancel, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonCancelClick);
  connect(ui->btnReturn, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonCancelClick);
}

HvTitleStyleDialog::~HvTitleStyleDialog() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

QWidget* HvTitleStyleDialog::titleWidget() const { return ui->titleWidget; }

QLabel* HvTitleStyleDialog::titleLabel() const { return ui->labelTitle; }

QPushButton* HvTitleStyleDialog::okButton() const { return ui->btnOK; }

QPushButton* HvTitleStyleDialog::cancelButton() const { return ui->btnCancel; }

QPushButton* HvTitleStyleDialog::closeButton() const { return ui->btnClose; }

QPushButton* HvTitleStyleDialog::returnButton() const { return ui->btnReturn; }

QPushButton* HvTitleStyleDialog::skipButton() const { return ui->btnSkip; }

QWidget* HvTitleStyleDialog::actionWidget() const { return ui->actionWidget; }

void HvTitleStyleDialog::setContentWidget(HvTitleAbstractWidget* page) {
  if (m_page != nullptr) {
    disconnect(m_page, &HvTitleAbstractWidget::signalSimulateDone, this, &HvTitleStyleDialog::slotSimulateDone);
    disconnect(this, &HvTitleStyleDialog::signalSimulateClick, m_page, &HvTitleAbstractWidget::slotSimulateClick);
    ui->dialogLayout->removeWidget(m_page);
    m_page->hide();
  }
  m_page = page;
  if (m_page == nullptr) return;
  m_page->setTitleDialog(this);
  ui->dialogLayout->insertWidget(3, m_page);  // below the title bar's spacer, above the action row
  ui->dialogLayout->setContentsMargins(0, 0, 0, 0);
  fitWindowToContents(this);
  connect(m_page, &HvTitleAbstractWidget::signalSimulateDone, this, &HvTitleStyleDialog::slotSimulateDone);
  connect(this, &HvTitleStyleDialog::signalSimulateClick, m_page, &HvTitleAbstractWidget::slotSimulateClick);
}

void HvTitleStyleDialog::showContentWidget() {
  if (m_page != nullptr) m_page->show();
}

void HvTitleStyleDialog::setTitle(const QString& text) { ui->labelTitle->setText(text); }

void HvTitleStyleDialog::setTitleStyleSheet(const QString& styleSheet) {
  ui->titleWidget->setStyleSheet(styleSheet);
  ui->labelTitle->setStyleSheet(styleSheet);
}

void HvTitleStyleDialog::setTitleBarVisible(bool visible) { ui->titleWidget->setVisible(visible); }

void HvTitleStyleDialog::setCloseButtonVisible(bool visible) { ui->btnClose->setVisible(visible); }

void HvTitleStyleDialog::setCloseButtonStyle(const QString& styleSheet, const QSize& size) {
  ui->btnClose->setStyleSheet(styleSheet);
  ui->btnClose->setFixedSize(size);
  // Placed again at once: the next resize of the dialog may be far off.
  ui->btnClose->move(ui->titleWidget->width() - size.width() - 8, (ui->titleWidget->height() - size.height()) / 2);
}

void HvTitleStyleDialog::setReturnButtonVisible(bool visible) { ui->btnReturn->setVisible(visible); }

void HvTitleStyleDialog::setReturnButtonText(const QString& text) { ui->btnReturn->setText(text); }

void HvTitleStyleDialog::setReturnButtonStyleSheet(const QString& styleSheet) {
  ui->btnReturn->setStyleSheet(styleSheet);
}

void HvTitleStyleDialog::setButtonsVisible(bool ok, bool cancel) {
  ui->btnOK->setVisible(ok);
  ui->btnCancel->setVisible(cancel);
  ui->actionWidget->setVisible(ok || cancel);
}

void HvTitleStyleDialog::setButtonTexts(const QString& okText, const QString& cancelText) {
  ui->btnOK->setText(okText);
  ui->btnCancel->setText(cancelText);
}

void HvTitleStyleDialog::setOKButtonText(const QString& text) { ui->btnOK->setText(text); }

void HvTitleStyleDialog::setButtonStyleSheets(const QString& okStyle, const QString& cancelStyle) {
  if (!okStyle.isEmpty()) ui->btnOK->setStyleSheet(okStyle);
  if (!cancelStyle.isEmpty()) ui->btnCancel->setStyleSheet(cancelStyle);
}

void HvTitleStyleDialog::showSkipButton() {
  ui->skipWidget->show();
  ui->btnSkip->show();
}

void HvTitleStyleDialog::hideSkipButton() {
  ui->skipWidget->hide();
  ui->btnSkip->hide();
}

void HvTitleStyleDialog::setSkipButtonText(const QString& text) { ui->btnSkip->setText(text); }

QSize HvTitleStyleDialog::sizeHint() const { return m_page != nullptr ? m_page->size() : QDialog::sizeHint(); }

QWidget* HvTitleStyleDialog::openingFocusWidget() const {
  // Return gives OK wherever the focus is; Space gives it too while the focus
  // rests on it, so the two keys answer alike at opening.
  if (ui->btnOK->isVisibleTo(this)) return ui->btnOK;
  return m_page != nullptr ? m_page->openingFocusWidget() : nullptr;
}

void HvTitleStyleDialog::paintEvent(QPaintEvent* event) {
  // Translucent where composited: the body inside the shadow band is filled with
  // the dialog's own background, or the window behind shows through the pages.
  if (testAttribute(Qt::WA_TranslucentBackground)) {
    QPainter painter(this);
    painter.fillRect(rect().marginsRemoved(ui->dialogLayout->contentsMargins()), palette().brush(QPalette::Window));
  }
  HvBaseDialog::paintEvent(event);
}

void HvTitleStyleDialog::slotSimulateDone(int iCode) { done(iCode); }

void HvTitleStyleDialog::slotButtonOKClick() { emit signalSimulateClick(1); }

void HvTitleStyleDialog::slotButtonExitClick() { emit signalSimulateClick(2); }

void HvTitleStyleDialog::slotButtonCancelClick() { emit signalSimulateClick(0); }

void HvTitleStyleDialog::mousePressEvent(QMouseEvent* event) {
  const QRect band(0, 0, ui->titleWidget->width() + kDragBandExtraWidth, ui->titleWidget->height());
  if (event->button() == Qt::LeftButton && band.contains(event->pos())) {
    m_dragger.begin(event->globalPos(), Qt::Edges());
    event->ignore();
  }
  QWidget::mousePressEvent(event);
}

void HvTitleStyleDialog::mouseMoveEvent(QMouseEvent* event) {
  m_dragger.move(event);
  QWidget::mouseMoveEvent(event);
}

void HvTitleStyleDialog::mouseReleaseEvent(QMouseEvent* event) {
  m_dragger.release(event);
  QWidget::mouseReleaseEvent(event);
}

void HvTitleStyleDialog::setVisible(bool visible) {
  // A key reaches the widget holding the focus before the dialog, and a push
  // button clicks itself on Return there (QDialog makes each an auto-default
  // button); a page's own controls may keep a key too. So while the dialog
  // shows, it takes its keys from every widget of its window first, and none
  // of its buttons is a default button: the dialog alone decides what Return
  // presses. The buttons keep the mouse and Space.
  if (visible) {
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (button->window() == this) button->setAutoDefault(false);
    }
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
  }
  HvBaseDialog::setVisible(visible);
}

bool HvTitleStyleDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only widgets of this window: a window of its own over it (a folder chooser,
  // an open drop-down list, a question) keeps its keys.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this &&
      actOnDialogKey(static_cast<QKeyEvent*>(event)->key(), watched))
    return true;
  return HvBaseDialog::eventFilter(watched, event);
}

bool HvTitleStyleDialog::actOnDialogKey(int key, QObject* target) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // OK is the dialog's answer wherever the focus is. Without it, the
      // page's buttons are the answers: Return presses the one a person has
      // moved the focus to, and nothing else (not a check box, a list or a
      // field, so nothing typed or chosen is taken as an answer).
      if (ui->btnOK->isVisibleTo(this)) {
        slotButtonOKClick();
        return true;
      }
      auto* button = qobject_cast<QPushButton*>(target);
      if (button != nullptr && button->isVisible() && button->isEnabled()) button->click();
      return true;
    }
    case Qt::Key_Escape:
      slotButtonExitClick();
      return true;
    default:
      return false;
  }
}

void HvTitleStyleDialog::keyPressEvent(QKeyEvent* event) {
  // Every other key is consumed: no default-button or Escape handling of QDialog.
  actOnDialogKey(event->key(), focusWidget());
}

void HvTitleStyleDialog::resizeEvent(QResizeEvent* event) {
  HvBaseDialog::resizeEvent(event);
  const int w = ui->titleWidget->width();
  const int h = ui->titleWidget->height();
  ui->labelTitle->move(0, 0);
  ui->labelTitle->setFixedSize(w, h);
  ui->btnReturn->move(8, (h - ui->btnReturn->height()) / 2);
  ui->btnClose->move(w - ui->btnClose->width() - 8, (h - ui->btnClose->height()) / 2);
}

void HvTitleStyleDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  HvBaseDialog::changeEvent(event);
}
