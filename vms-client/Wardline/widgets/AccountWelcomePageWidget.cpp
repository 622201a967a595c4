#include "widgets/AccountWelcomePageWidget.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QSpacerItem* vGap(int h, QSizePolicy::Policy policy) { return new QSpacerItem(20, h, QSizePolicy::Minimum, policy); }
QSpacerItem* hStretch() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

// A row that centres one inner layout between two stretches.
QHBoxLayout* centredRow(QLayout* inner) {
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  row->addItem(hStretch());
  row->addLayout(inner);
  row->addItem(hStretch());
  return row;
}

}  // namespace

AccountWelcomePageWidget::AccountWelcomePageWidget(QWidget* parent) : HvBaseDialog(parent) {
  setupUi();
  setFramelessWindow();
  connect(btnExit, &QPushButton::clicked, this, &AccountWelcomePageWidget::slotBtnExit);
  connect(btnCancle, &QPushButton::clicked, this, &AccountWelcomePageWidget::slotBtnExit);
  connect(btnWelcome, &QPushButton::clicked, this, &AccountWelcomePageWidget::slotLoginNow);
  m_dragger.setArea(QRect(QPoint(0, 0), titleWidget->size()));
}

void AccountWelcomePageWidget::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("AccountWelcomePageWidget"));
  resize(460, 409);
  setMinimumSize(460, 400);
  setMaximumSize(460, 409);
  setStyleSheet(QStringLiteral("\nQWidget\n{\n\tfont-family: MicroSoft YaHei;\n}\n"));
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  stackedWidget = new QStackedWidget(this);
  stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
  auto* pageLogin = new QWidget(stackedWidget);
  pageLogin->setObjectName(QStringLiteral("pageLogin"));
  pageLogin->setStyleSheet(QStringLiteral("background: #3e3f40;"));
  auto* pageLayout = new QVBoxLayout(pageLogin);
  pageLayout->setSpacing(0);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(pageLogin);
  body->setObjectName(QStringLiteral("widget_4"));
  body->setFixedSize(460, 400);
  auto* column = new QVBoxLayout(body);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);

  titleWidget = new QWidget(body);
  titleWidget->setObjectName(QStringLiteral("titleWidget"));
  titleWidget->setMinimumSize(460, 30);
  titleWidget->resize(460, 30);
  auto* titleRow = new QHBoxLayout(titleWidget);
  titleRow->setSpacing(0);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->addItem(new QSpacerItem(459, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  btnExit = new QPushButton(titleWidget);
  btnExit->setObjectName(QStringLiteral("btnExit"));
  btnExit->setFixedSize(28, 20);
  btnExit->setFlat(true);
  btnExit->setStyleSheet(
      QStringLiteral("QPushButton{\n\tbackground: transparent;\n\tborder-image: "
                     "url(:/Wardline/Resources/statusbar_close_normal.png);}\n"
                     "QPushButton:hover{\n\tborder-image: url(:/Wardline/Resources/statusbar_close_hover.png);}\n"
                     "QPushButton:pressed{\n\tborder-image: url(:/Wardline/Resources/statusbar_close_press.png);}"));
  titleRow->addWidget(btnExit);
  column->addWidget(titleWidget);
  column->addItem(vGap(10, QSizePolicy::Fixed));

  auto* logoRow = new QHBoxLayout();
  logoRow->setSpacing(0);
  logoRow->addItem(hStretch());
  auto* frame = new QFrame(body);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setFixedSize(200, 38);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  // "image" renders the SVG at the screen's scale; a border-image would be a
  // 1x picture stretched (blurred at 200 %).
  frame->setStyleSheet(
      QStringLiteral("QFrame#frame { image: url(:/Wardline/Resources/OMNEL_VMS/OMNELVMSLog.svg); border: none; }"));
  logoRow->addWidget(frame);
  logoRow->addItem(hStretch());
  column->addLayout(logoRow);
  column->addItem(vGap(20, QSizePolicy::Fixed));

  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  texts->setContentsMargins(0, -1, -1, -1);
  label_5 = new QLabel(body);
  label_5->setObjectName(QStringLiteral("label_5"));
  label_5->setFixedWidth(380);
  label_5->setStyleSheet(QStringLiteral("font: bold 20px;\nfont-family: Microsoft Yahei;\ncolor: #FFFFFF;\n"));
  label_5->setAlignment(Qt::AlignCenter);
  texts->addWidget(label_5);
  texts->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Fixed));
  label_6 = new QLabel(body);
  label_6->setObjectName(QStringLiteral("label_6"));
  label_6->setFixedWidth(380);
  label_6->setStyleSheet(QStringLiteral(
      "font-size: 13px;\nfont-family: Microsoft Yahei;\ncolor: rgba(255, 255, 255, 0.8);\nletter-spacing: 0;"));
  label_6->setAlignment(Qt::AlignCenter);
  label_6->setWordWrap(true);
  texts->addWidget(label_6);
  column->addLayout(centredRow(texts));
  column->addItem(vGap(22, QSizePolicy::Expanding));

  auto* buttons = new QVBoxLayout();
  buttons->setSpacing(0);
  buttons->setContentsMargins(0, -1, -1, -1);
  btnWelcome = new QPushButton(body);
  btnWelcome->setObjectName(QStringLiteral("btnWelcome"));
  btnWelcome->setFixedSize(240, 32);
  btnWelcome->setStyleSheet(QStringLiteral(
      "QPushButton\n{\n    border: none;\n    border-radius: 3px;\n    color: #ffffff;\n    background: #30B6CE;\n"
      "    font: bold 14px;\n    font-family: Microsoft Yahei;\n}\nQPushButton:hover\n{\n    background: #43D8E5;\n}\n"
      "QPushButton:disabled\n{\n    background: rgba(48,182,206,0.4);\n}\n"));
  buttons->addWidget(btnWelcome);
  buttons->addItem(vGap(10, QSizePolicy::Fixed));
  btnCancle = new QPushButton(body);
  btnCancle->setObjectName(QStringLiteral("btnCancle"));
  btnCancle->setFixedSize(240, 32);
  btnCancle->setFlat(true);
  btnCancle->setStyleSheet(QStringLiteral(
      "QPushButton\n{\n    background: #3e3f40;\n    border: 1px solid #4ACBD6;\n    border-radius: 3px;\n"
      "    font: bold 14px;\n    font-family: Microsoft Yahei;\n    color: #4ACBD6;\n    letter-spacing: 0;\n"
      "    text-align: center;\n}\nQPushButton:hover\n{\n    border: 1px solid rgba(67,216,229,1);\n"
      "    background: rgba(64,189,199,0.10);\n}"));
  buttons->addWidget(btnCancle);
  auto* buttonRow = centredRow(buttons);
  buttonRow->setContentsMargins(-1, 0, -1, -1);
  column->addLayout(buttonRow);
  column->addItem(vGap(21, QSizePolicy::Expanding));

  pageLayout->addWidget(body);
  stackedWidget->addWidget(pageLogin);
  outer->addWidget(stackedWidget);
  retranslateUi();
  stackedWidget->setCurrentIndex(0);
}

void AccountWelcomePageWidget::retranslateUi() {
  btnExit->setText(QString());
  label_5->setText(tr("Welcome to Omnel VMS"));
  label_6->setText(
      tr("Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.\n\n"
         "Log in with your Halvern ID (Email) to remotely control and manage your devices."));
  btnWelcome->setText(tr("Log In"));
  btnCancle->setText(tr("Not Now"));
}

void AccountWelcomePageWidget::slotBtnExit() { done(0); }

void AccountWelcomePageWidget::slotLoginNow() {
  emit signalLoginNow();
  done(1);
}

void AccountWelcomePageWidget::mousePressEvent(QMouseEvent* event) { m_dragger.press(event); }

void AccountWelcomePageWidget::mouseMoveEvent(QMouseEvent* event) { m_dragger.move(event); }

void AccountWelcomePageWidget::mouseReleaseEvent(QMouseEvent* event) { m_dragger.release(event); }

void AccountWelcomePageWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  HvBaseDialog::changeEvent(event);
}
