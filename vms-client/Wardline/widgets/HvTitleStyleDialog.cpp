#include "widgets/HvTitleStyleDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "widgets/HvProgressDialog.h"
#include "widgets/HvTitleAbstractWidget.h"

namespace {

constexpr int kDragBandExtraWidth = 1280;

QPushButton* actionButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(97, 32);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QSpacerItem* fixedRowSpacer(int width) { return new QSpacerItem(width, 20, QSizePolicy::Fixed, QSizePolicy::Minimum); }
QSpacerItem* gap() { return new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Fixed); }

}  // namespace

HvTitleStyleDialog::HvTitleStyleDialog(QWidget* parent) : HvBaseDialog(parent) {
  setupUi();
  setFramelessWindow();
  enableShadow();
  m_busyOverlay = new HvProgressDialog(this, QStringLiteral(":/Wardline/Resources/loading_1.gif"), -1);
  m_busyOverlay->stopAndHide();
  btnReturn->hide();
  skipWidget->hide();
  btnSkip->hide();
  connect(btnOK, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonOKClick);
  connect(btnClose, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonExitClick);
  connect(btnCancel, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonCancelClick);
  connect(btnReturn, &QPushButton::clicked, this, &HvTitleStyleDialog::slotButtonCancelClick);
}

void HvTitleStyleDialog::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("HvTitleStyleDialog"));
  resize(356, 219);
  setStyleSheet(QStringLiteral("\nQWidget\n{\n\tfont-family: MicroSoft YaHei;\n}\n"));
  dialogLayout = new QVBoxLayout(this);
  dialogLayout->setObjectName(QStringLiteral("dialogLayout"));
  dialogLayout->setSpacing(0);
  dialogLayout->setContentsMargins(0, 0, 0, 0);
  dialogLayout->addItem(gap());

  titleWidget_ = new QWidget(this);
  titleWidget_->setObjectName(QStringLiteral("titleWidget"));
  titleWidget_->setMinimumSize(0, 50);
  titleWidget_->setMaximumSize(16777215, 1000);
  labelTitle = new QLabel(titleWidget_);
  labelTitle->setObjectName(QStringLiteral("labelTitle"));
  labelTitle->setGeometry(0, 0, 160, 51);
  labelTitle->setStyleSheet(QStringLiteral("padding-left:24px;"));
  labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  labelTitle->setMargin(0);
  btnReturn = new QPushButton(titleWidget_);
  btnReturn->setObjectName(QStringLiteral("btnReturn"));
  btnReturn->setGeometry(0, 13, 70, 32);
  btnReturn->setMinimumSize(70, 32);
  btnReturn->setMaximumSize(100, 16777215);
  btnReturn->setStyleSheet(
      QStringLiteral("QPushButton{\n\tcolor: #8C8E90;\n\tbackground: transparent;\n\tfont: 15px;\n"
                     "\timage: url(:/Wardline/Resources/return.png);\n\timage-position:left;\n\tpadding-left: 5px;\n"
                     "\ttext-align:center;\n\tborder: 0;\n}\nQPushButton:hover{\n\tcolor: #1C1E20;\n"
                     "\timage: url(:/Wardline/Resources/return_press.png);}"));
  btnClose = new QPushButton(titleWidget_);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(320, 10, 24, 24);
  btnClose->setFixedSize(24, 24);
  btnClose->raise();
  dialogLayout->addWidget(titleWidget_);
  dialogLayout->addItem(gap());

  actionWidget_ = new QWidget(this);
  actionWidget_->setObjectName(QStringLiteral("actionWidget"));
  actionWidget_->setFixedHeight(80);
  auto* actionLayout = new QHBoxLayout(actionWidget_);
  actionLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
  actionLayout->setSpacing(0);
  actionLayout->setContentsMargins(0, 0, 0, 0);
  actionLayout->addItem(fixedRowSpacer(24));
  btnOK = actionButton(actionWidget_, "btnOK");
  actionLayout->addWidget(btnOK);
  actionLayout->addItem(fixedRowSpacer(10));
  btnCancel = actionButton(actionWidget_, "btnCancel");
  actionLayout->addWidget(btnCancel);
  actionLayout->addItem(new QSpacerItem(123, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  dialogLayout->addWidget(actionWidget_);
  dialogLayout->addItem(gap());

  skipWidget = new QWidget(this);
  skipWidget->setObjectName(QStringLiteral("skipWidget"));
  skipWidget->setFixedHeight(80);
  auto* skipLayout = new QHBoxLayout(skipWidget);
  skipLayout->setObjectName(QStringLiteral("horizontalLayout"));
  skipLayout->setSpacing(0);
  skipLayout->setContentsMargins(0, 0, 0, 0);
  skipLayout->addItem(new QSpacerItem(126, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  btnSkip = actionButton(skipWidget, "btnSkip");
  skipLayout->addWidget(btnSkip);
  skipLayout->addItem(fixedRowSpacer(24));
  dialogLayout->addWidget(skipWidget);

  actionWidget_->raise();
  titleWidget_->raise();
  skipWidget->raise();
  retranslateUi();
}

void HvTitleStyleDialog::retranslateUi() {
  setWindowTitle(tr("HvTitleDialog"));
  btnReturn->setText(tr("Back"));
  labelTitle->setText(tr("System Settings"));
  btnClose->setText(QString());
  btnOK->setText(tr("Confirm"));
  btnCancel->setText(tr("Cancel"));
  btnSkip->setText(tr("Skip"));
}

void HvTitleStyleDialog::setContentWidget(HvTitleAbstractWidget* page) {
  if (m_page != nullptr) {
    disconnect(m_page, &HvTitleAbstractWidget::signalSimulateDone, this, &HvTitleStyleDialog::slotSimulateDone);
    disconnect(this, &HvTitleStyleDialog::signalSimulateClick, m_page, &HvTitleAbstractWidget::slotSimulateClick);
    dialogLayout->removeWidget(m_page);
    m_page->hide();
  }
  m_page = page;
  if (m_page == nullptr) return;
  m_page->setTitleDialog(this);
  dialogLayout->insertWidget(3, m_page);  // below the title bar's spacer, above the action row
  dialogLayout->setContentsMargins(0, 0, 0, 0);
  adjustSize();
  connect(m_page, &HvTitleAbstractWidget::signalSimulateDone, this, &HvTitleStyleDialog::slotSimulateDone);
  connect(this, &HvTitleStyleDialog::signalSimulateClick, m_page, &HvTitleAbstractWidget::slotSimulateClick);
}

void HvTitleStyleDialog::showContentWidget() {
  if (m_page != nullptr) m_page->show();
}

void HvTitleStyleDialog::setTitle(const QString& text) { labelTitle->setText(text); }

void HvTitleStyleDialog::setTitleStyleSheet(const QString& styleSheet) {
  titleWidget_->setStyleSheet(styleSheet);
  labelTitle->setStyleSheet(styleSheet);
}

void HvTitleStyleDialog::setTitleBarVisible(bool visible) { titleWidget_->setVisible(visible); }

void HvTitleStyleDialog::setCloseButtonVisible(bool visible) { btnClose->setVisible(visible); }

void HvTitleStyleDialog::setCloseButtonStyle(const QString& styleSheet, const QSize& size) {
  btnClose->setStyleSheet(styleSheet);
  btnClose->setFixedSize(size);
  // Placed again at once: the next resize of the dialog may be far off.
  btnClose->move(titleWidget_->width() - size.width() - 8, (titleWidget_->height() - size.height()) / 2);
}

void HvTitleStyleDialog::setReturnButtonVisible(bool visible) { btnReturn->setVisible(visible); }

void HvTitleStyleDialog::setReturnButtonText(const QString& text) { btnReturn->setText(text); }

void HvTitleStyleDialog::setReturnButtonStyleSheet(const QString& styleSheet) { btnReturn->setStyleSheet(styleSheet); }

void HvTitleStyleDialog::setButtonsVisible(bool ok, bool cancel) {
  btnOK->setVisible(ok);
  btnCancel->setVisible(cancel);
  actionWidget_->setVisible(ok || cancel);
}

void HvTitleStyleDialog::setButtonTexts(const QString& okText, const QString& cancelText) {
  btnOK->setText(okText);
  btnCancel->setText(cancelText);
}

void HvTitleStyleDialog::setOKButtonText(const QString& text) { btnOK->setText(text); }

void HvTitleStyleDialog::setButtonStyleSheets(const QString& okStyle, const QString& cancelStyle) {
  if (!okStyle.isEmpty()) btnOK->setStyleSheet(okStyle);
  if (!cancelStyle.isEmpty()) btnCancel->setStyleSheet(cancelStyle);
}

void HvTitleStyleDialog::showSkipButton() {
  skipWidget->show();
  btnSkip->show();
}

void HvTitleStyleDialog::hideSkipButton() {
  skipWidget->hide();
  btnSkip->hide();
}

void HvTitleStyleDialog::setSkipButtonText(const QString& text) { btnSkip->setText(text); }

QSize HvTitleStyleDialog::sizeHint() const { return m_page != nullptr ? m_page->size() : QDialog::sizeHint(); }

void HvTitleStyleDialog::paintEvent(QPaintEvent* event) {
  // Translucent where composited: the body inside the shadow band is filled with
  // the dialog's own background, or the window behind shows through the pages.
  if (testAttribute(Qt::WA_TranslucentBackground)) {
    QPainter painter(this);
    painter.fillRect(rect().marginsRemoved(dialogLayout->contentsMargins()), palette().brush(QPalette::Window));
  }
  HvBaseDialog::paintEvent(event);
}

void HvTitleStyleDialog::slotSimulateDone(int iCode) { done(iCode); }

void HvTitleStyleDialog::slotButtonOKClick() { emit signalSimulateClick(1); }

void HvTitleStyleDialog::slotButtonExitClick() { emit signalSimulateClick(2); }

void HvTitleStyleDialog::slotButtonCancelClick() { emit signalSimulateClick(0); }

void HvTitleStyleDialog::mousePressEvent(QMouseEvent* event) {
  const QRect band(0, 0, titleWidget_->width() + kDragBandExtraWidth, titleWidget_->height());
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

void HvTitleStyleDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (btnOK->isVisibleTo(this)) slotButtonOKClick();
      break;
    case Qt::Key_Escape:
      slotButtonExitClick();
      break;
    default:
      break;  // consumed: no default-button or Escape handling of QDialog
  }
}

void HvTitleStyleDialog::resizeEvent(QResizeEvent* event) {
  HvBaseDialog::resizeEvent(event);
  const int w = titleWidget_->width();
  const int h = titleWidget_->height();
  labelTitle->move(0, 0);
  labelTitle->setFixedSize(w, h);
  btnReturn->move(8, (h - btnReturn->height()) / 2);
  btnClose->move(w - btnClose->width() - 8, (h - btnClose->height()) / 2);
}

void HvTitleStyleDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvBaseDialog::changeEvent(event);
}
