#include "widgets/LoginServiceChangeWidget.h"
#include "widgets/HvComposition.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The entry's text starts kTextStartPx into the button and its icon is
// centred kIconCentrePx in: the box is pulled left by a negative margin so
// that "background-position: center" lands the icon there for any width.
constexpr int kTextStartPx = 42;
constexpr int kIconCentrePx = 21;
constexpr int kRightPadPx = 16;
constexpr int kWidestPopupPx = 420;
constexpr int kEntryFontPx = 13;
const char* const kIcons[2] = {"cloudLogo.svg", "localLogo.svg"};

QString entryStyle(const char* icon, bool hoverBackgroundFirst, int buttonWidth) {
  const QString image = QStringLiteral("url(:/Wardline/Resources/OMNEL_VMS/%1)").arg(QString::fromLatin1(icon));
  const int pull = buttonWidth - 2 * kIconCentrePx;
  const QString hoverTop =
      hoverBackgroundFirst
          ? QStringLiteral("    background:#3e5059;\n    background-image:%1;\n    color: #0492EB;\n")
          : QStringLiteral("    background: #3e5059;\n    color: #0492EB;\n    background-image:%1;\n");
  return QStringLiteral(
             "QPushButton\n{\n    border:none;\n    margin-left:-%2px;\n    color: rgba(255,255,255,0.80);\n"
             "    background-image:%1;\n    background-position:center;\n    background-repeat: no-repeat;\n"
             "    background-origin: padding;\n    padding-left:%3px;\n    text-align:left;\n    "
             "font-size:13px;\n}\n\n"
             "QPushButton:hover\n{\n")
             .arg(image)
             .arg(pull)
             .arg(pull + kTextStartPx) +
         hoverTop.arg(image) +
         QStringLiteral(
             "    background-position:center;\n    background-repeat: no-repeat;\n    background-origin: padding;\n"
             "    font-size:13px;\n}");
}

QPushButton* entryButton(QWidget* parent, const char* name, int iconSide, const QString& style) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setMinimumHeight(28);
  button->setMaximumSize(2000, 400);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(iconSide, iconSide));
  button->setStyleSheet(style);
  return button;
}

}  // namespace

LoginServiceChangeWidget::LoginServiceChangeWidget(QWidget* parent) : QDialog(parent) {
  setupUi();
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  hvUseTranslucentBackground(this, QColor(0x3D, 0x45, 0x4E));
  connect(btnCloudService, &QPushButton::clicked, this, &LoginServiceChangeWidget::slotFirstButtonClicked);
  connect(btnLocalService, &QPushButton::clicked, this, &LoginServiceChangeWidget::slotSecondButtonClicked);
}

void LoginServiceChangeWidget::setupUi() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("LoginServiceChangeWidget"));
  resize(180, 84);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  mainLayout = new QWidget(this);
  mainLayout->setObjectName(QStringLiteral("mainLayout"));
  mainLayout->setStyleSheet(
      QStringLiteral("QWidget\n{\n    background: #3D454E;\n    border:none;\n"
                     "    border-radius: 3px;\n}"));
  auto* entries = new QVBoxLayout(mainLayout);
  entries->setSpacing(6);
  entries->setContentsMargins(1, 11, 1, 11);
  btnCloudService = entryButton(mainLayout, "btnCloudService", 16, entryStyle(kIcons[0], true, m_popupWidth - 2));
  btnLocalService = entryButton(mainLayout, "btnLocalService", 18, entryStyle(kIcons[1], false, m_popupWidth - 2));
  entries->addWidget(btnCloudService);
  entries->addWidget(btnLocalService);
  outer->addWidget(mainLayout);
  retranslateUi();
}

void LoginServiceChangeWidget::retranslateUi() { setWindowTitle(tr("Form")); }

void LoginServiceChangeWidget::setEntryText(QPushButton* button, const QString& text) {
  m_texts[button == btnCloudService ? 0 : 1] = text;
  fitWidthToTexts();
}

void LoginServiceChangeWidget::fitWidthToTexts() {
  QFont font = btnCloudService->font();
  font.setPixelSize(kEntryFontPx);
  const QFontMetrics metrics(font);
  int needed = m_popupWidth;
  for (const QString& text : m_texts)
    needed = qMax(needed, kTextStartPx + metrics.horizontalAdvance(text) + kRightPadPx + 2);
  needed = qMin(needed, qMax(m_popupWidth, kWidestPopupPx));
  // Back to the designed width too when shorter texts replace longer ones.
  setFixedWidth(needed);
  m_widening = needed - m_popupWidth;
  QPushButton* const buttons[2] = {btnCloudService, btnLocalService};
  for (int i = 0; i < 2; ++i) {
    if (m_ownStyle[i]) buttons[i]->setStyleSheet(entryStyle(kIcons[i], i == 0, needed - 2));
    buttons[i]->setText(metrics.elidedText(m_texts[i], Qt::ElideRight, needed - 2 - kTextStartPx - kRightPadPx / 2));
    buttons[i]->setToolTip(m_texts[i]);
  }
}

void LoginServiceChangeWidget::setFirstButtonText(const QString& text) { setEntryText(btnCloudService, text); }

void LoginServiceChangeWidget::setSecondButtonText(const QString& text) { setEntryText(btnLocalService, text); }

void LoginServiceChangeWidget::setFirstButtonStyleSheet(const QString& styleSheet) {
  m_ownStyle[0] = false;
  btnCloudService->setStyleSheet(styleSheet);
}

void LoginServiceChangeWidget::setSecondButtonStyleSheet(const QString& styleSheet) {
  m_ownStyle[1] = false;
  btnLocalService->setStyleSheet(styleSheet);
}

void LoginServiceChangeWidget::setPanelStyleSheet(const QString& styleSheet) { mainLayout->setStyleSheet(styleSheet); }

void LoginServiceChangeWidget::setPopupWidth(int width) {
  setFixedWidth(width);
  m_popupWidth = width;
  fitWidthToTexts();
}

void LoginServiceChangeWidget::setPopupHeight(int height) { setFixedHeight(height); }

void LoginServiceChangeWidget::slotFirstButtonClicked() {
  emit signalButtonClicked(0);
  close();
}

void LoginServiceChangeWidget::slotSecondButtonClicked() {
  emit signalButtonClicked(1);
  close();
}

bool LoginServiceChangeWidget::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) {
    close();
    emit signalHideWidget();
  }
  return QWidget::event(event);
}

void LoginServiceChangeWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  QDialog::changeEvent(event);
}
