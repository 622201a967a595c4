#include "widgets/HvToastDialog.h"

#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "widgets/HvComposition.h"
#include "widgets/HvWindowPlacement.h"

namespace {

constexpr int kDefaultMs = 1500;
constexpr int kQueuedMaxMs = 500;
constexpr int kMaxReplacements = 3;
constexpr int kHoldLookMs = 100;
// A toast keeps this far from its anchor's edges: a longer text wraps onto
// more lines instead of overhanging the window (and is lifted off its bottom
// edge where needed). Over a very narrow anchor it may still be
// kNarrowestBoxPx wide.
constexpr int kSideMarginPx = 40;
constexpr int kNarrowestBoxPx = 240;

QPointer<QWidget>& defaultParentSlot() {
  static QPointer<QWidget> anchor;
  return anchor;
}

QString defaultTextStyle() {
  return QStringLiteral(
      "QLabel{padding-left: 16px;padding-right: 16px;padding-top: 8px;padding-bottom: 8px;color: #ffffff;"
      "background-color: #F46055;font: 11pt \"微软雅黑\";}");
}

}  // namespace

QRect globalRectOf(QWidget* widget) {
  if (widget == nullptr) return QRect();
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

HvToastDialog* HvToastDialog::instance() {
  // Created once, thread-safely, on first use; never destroyed before the process ends.
  static HvToastDialog* const box = new HvToastDialog();
  return box;
}

void HvToastDialog::setDefaultParent(QWidget* anchor) { defaultParentSlot() = anchor; }

QWidget* HvToastDialog::defaultAnchor() { return defaultParentSlot().data(); }

HvToastDialog::HvToastDialog() : QDialog(nullptr) {
  setObjectName(QStringLiteral("toastDialog"));
  m_timer = new QTimer(this);
  m_textStyle = defaultTextStyle();
  m_container = new QWidget(this);
  m_container->setObjectName(QStringLiteral("toastContainer"));
  m_textLabel = new QLabel(m_container);
  m_textLabel->setObjectName(QStringLiteral("toastTextLabel"));
  m_textLabel->setStyleSheet(m_textStyle);
  m_iconLabel = new QLabel(m_container);
  m_iconLabel->setObjectName(QStringLiteral("toastIconLabel"));
  auto* layout = new QHBoxLayout(m_container);
  layout->addWidget(m_iconLabel);
  layout->addWidget(m_textLabel);
  m_iconLabel->hide();
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  hvUseTranslucentBackground(this, QColor(0x33, 0x35, 0x37));
  m_timer->setObjectName(QStringLiteral("toastTimer"));
  connect(m_timer, &QTimer::timeout, this, [this] { shownTimeWoke(); });
}

HvToastDialog::~HvToastDialog() { qDeleteAll(m_queue); }

void HvToastDialog::configure(const QString& containerStyle, const QString& textStyle, const QString& successIcon,
                              const QString& errorIcon, const QString& warningIcon) {
  if (!containerStyle.isEmpty()) {
    m_container->setStyleSheet(containerStyle);
    m_containerStyle = containerStyle;
  }
  if (!textStyle.isEmpty()) {
    m_textLabel->setStyleSheet(textStyle);
    m_textStyle = textStyle;
  }
  m_iconStyle = QStringLiteral("QLabel{max-height: 16px;max-width: 16px;min-height: 16px;min-width: 16px;}");
  m_iconLabel->setStyleSheet(m_iconStyle);
  m_icons[IconSuccess] = QPixmap(successIcon);
  m_icons[IconError] = QPixmap(errorIcon);
  m_icons[IconWarning] = QPixmap(warningIcon);
}

void HvToastDialog::postToast(QWidget* anchor, const QString& text, int durationMs, int kind,
                              const QString& containerStyle, const QString& textStyle, const QString& iconStyle,
                              const QString& iconPath, float verticalRatio) {
  QWidget* target = anchor != nullptr ? anchor : defaultAnchor();
  // A negative time would start no timer and leave the box up for ever, holding the queue.
  const int duration = durationMs < 0 ? kDefaultMs : durationMs;
  const int safeKind = (kind < IconSuccess || kind > IconNone) ? int(IconNone) : kind;
  auto* request = new HvToastRequest{text,     globalRectOf(target), target,    duration,
                                     safeKind, containerStyle,       textStyle, iconStyle,
                                     iconPath, verticalRatio};
  if (m_timer->isActive()) {
    if (!m_queue.isEmpty() && m_queue.last()->text == text) {
      delete request;
      return;
    }
    m_queue.append(request);
    return;
  }
  applyRequest(*request);
  delete request;
  startShownTime(duration);  // showing from now: later toasts queue behind it
  m_replacements = 0;
  present();
}

QWindow* HvToastDialog::anchorWindow() const {
  QWidget* top = m_anchor != nullptr ? m_anchor->window() : nullptr;
  return top != nullptr && top != this && top->isVisible() ? top->windowHandle() : nullptr;
}

void HvToastDialog::present() {
  place();  // before mapping: a window manager maps it there, not at its own choice
  QWindow* over = anchorWindow();
  if (over != nullptr && !over->isExposed()) {
    // The anchor's window is being mapped (a notice posted as it first shows):
    // the box waits for it. Mapped first, the box would be managed before the
    // window it is transient for, and a window manager may then stack that
    // window above it.
    awaitWindow(over);
    return;
  }
  awaitWindow(nullptr);
  if (windowHandle() == nullptr) create();
  // The display reads it when the box is mapped. Without one, Qt marks a tool
  // window transient for the program as a whole, which a window manager may
  // stack under a window it takes for a full-screen one.
  windowHandle()->setTransientParent(over);
  show();
  // A window manager places a mapped window in its own time: looked at again.
  for (int ms : {kHoldLookMs, kHoldLookMs * 5}) QTimer::singleShot(ms, this, [this] { holdPlace(); });
}

void HvToastDialog::awaitWindow(QWindow* window) {
  if (m_awaitedWindow == window) return;
  if (m_awaitedWindow != nullptr) m_awaitedWindow->removeEventFilter(this);
  m_awaitedWindow = window;
  if (window != nullptr) window->installEventFilter(this);
}

void HvToastDialog::startShownTime(int durationMs) {
  m_shownMs = durationMs;
  m_awaitingDisplay = windowHandle() == nullptr || !windowHandle()->isExposed();
  m_shownLimit = plat::WaitLimit(durationMs);
  m_timer->start(durationMs);
}

void HvToastDialog::shownTimeWoke() {
  const int64_t left = m_shownLimit.LeftMs();
  if (left > 0) {
    m_timer->start(static_cast<int>(left));
    return;
  }
  slotTimeOut();
}

void HvToastDialog::applyRequest(const HvToastRequest& request) {
  m_verticalRatio = request.verticalRatio;
  m_anchor = request.anchor;
  applyIcon(request.kind, request.iconPath);
  applyStyles(request.kind, request.containerStyle, request.textStyle, request.iconStyle);
  setAnchorAndText(request.text, request.anchorRect);
}

void HvToastDialog::applyIcon(int kind, const QString& iconPath) {
  m_iconLabel->setVisible(kind != IconNone);
  if (kind == IconNone) return;
  m_iconLabel->setPixmap(kind == IconCustom ? QPixmap(iconPath) : m_icons[kind]);
}

void HvToastDialog::applyStyles(int kind, const QString& containerStyle, const QString& textStyle,
                                const QString& iconStyle) {
  const bool custom = kind == IconCustom;
  m_container->setStyleSheet(custom ? containerStyle : m_containerStyle);
  m_textLabel->setStyleSheet(custom ? textStyle : m_textStyle);
  m_iconLabel->setStyleSheet(custom ? iconStyle : m_iconStyle);
  m_iconLabel->adjustSize();
}

void HvToastDialog::setAnchorAndText(const QString& text, const QRect& anchorRect) {
  m_anchorRect = anchorRect;
  m_textLabel->setText(text);
  m_iconLabel->adjustSize();
  fitTextWidth();
  m_textLabel->adjustSize();
  m_container->adjustSize();
  adjustSize();
}

int HvToastDialog::widestBox() const {
  QRect over = m_anchor != nullptr && m_anchor->isVisible() ? globalRectOf(m_anchor) : m_anchorRect;
  if (over.isEmpty()) {
    QWidget* screenAnchor = defaultAnchor();
    QScreen* screen = screenAnchor != nullptr ? screenAnchor->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) over = screen->availableGeometry();
  }
  return qMax(kNarrowestBoxPx, over.width() - 2 * kSideMarginPx);
}

void HvToastDialog::fitTextWidth() {
  m_textLabel->setWordWrap(false);
  m_textLabel->setMinimumSize(0, 0);
  m_textLabel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const int oneLine = m_textLabel->sizeHint().width();
  // What the box holds beside the text: the icon, the gaps, the margins.
  const int beside = m_container->sizeHint().width() - oneLine;
  const int widest = widestBox() - beside;
  if (oneLine <= widest) return;
  m_textLabel->setWordWrap(true);
  m_textLabel->setFixedSize(widest, m_textLabel->heightForWidth(widest));
}

void HvToastDialog::showPlain(QWidget* anchor, const QString& text, int durationMs) {
  postToast(anchor, text, durationMs, IconNone, QString(), QString(), QString(), QString(), 0.8f);
}

void HvToastDialog::showPlain(const QString& text, int durationMs) { showPlain(defaultAnchor(), text, durationMs); }

void HvToastDialog::showSuccess(QWidget* anchor, const QString& text, int durationMs) {
  postToast(anchor, text, durationMs, IconSuccess, QString(), QString(), QString(), QString(), 0.8f);
}

void HvToastDialog::showError(QWidget* anchor, const QString& text, int durationMs) {
  postToast(anchor, text, durationMs, IconError, QString(), QString(), QString(), QString(), 0.8f);
}

void HvToastDialog::showWarning(QWidget* anchor, const QString& text, int durationMs) {
  postToast(anchor, text, durationMs, IconWarning, QString(), QString(), QString(), QString(), 0.8f);
}

void HvToastDialog::showStyled(QWidget* anchor, const QString& text, int durationMs, int kind,
                               const QString& containerStyle, const QString& textStyle, const QString& iconStyle,
                               const QString& iconPath, float verticalRatio) {
  postToast(anchor, text, durationMs, kind, containerStyle, textStyle, iconStyle, iconPath, verticalRatio);
}

void HvToastDialog::showCustom(QWidget* anchor, const QString& text, const QString& containerStyle,
                               const QString& textStyle, const QString& iconStyle, const QString& iconPath,
                               float verticalRatio, int durationMs) {
  postToast(anchor, text, durationMs, IconCustom, containerStyle, textStyle, iconStyle, iconPath, verticalRatio);
}

void HvToastDialog::slotTimeOut() {
  if (m_queue.isEmpty()) {
    awaitWindow(nullptr);
    hide();
    m_timer->stop();
    return;
  }
  HvToastRequest* next = m_queue.takeFirst();
  applyRequest(*next);
  m_replacements = 0;
  const int duration = m_queue.isEmpty() ? next->durationMs : qMin(next->durationMs, kQueuedMaxMs);
  delete next;
  startShownTime(duration);
  if (isVisible()) {
    place();  // the next toast's anchor, whether or not its size changed
  } else {
    present();  // the one before it never reached the display
  }
}

QString HvToastDialog::currentText() const { return m_textLabel->text(); }

bool HvToastDialog::isShowing() const { return m_timer->isActive(); }

int HvToastDialog::currentDurationMs() const { return m_shownMs; }

bool HvToastDialog::iconShown() const { return !m_iconLabel->isHidden(); }

bool HvToastDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && m_timer->isActive()) {
    // The anchor's window is on the display: the box follows it.
    if (watched == m_awaitedWindow && m_awaitedWindow->isExposed())
      QTimer::singleShot(0, this, [this] {
        if (m_timer->isActive() && !isVisible()) present();
      });
    // The display shows the box at last: the toast's whole time from now.
    if (watched == windowHandle() && m_awaitingDisplay && windowHandle()->isExposed()) startShownTime(m_shownMs);
  }
  return QDialog::eventFilter(watched, event);
}

bool HvToastDialog::event(QEvent* event) {
  if (event->type() == QEvent::Show && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
  if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
    setAttribute(Qt::WA_Mapped);
    place();
  } else if (event->type() == QEvent::Move && isVisible() && pos() != target() && m_replacements < kMaxReplacements) {
    ++m_replacements;
    place();
  }
  return QWidget::event(event);
}

QPoint HvToastDialog::target() const {
  // A toast posted before its window was placed (a notice at start-up) takes
  // the window's place when it shows, not where the window was then.
  const QRect anchorRect = m_anchor != nullptr && m_anchor->isVisible() ? globalRectOf(m_anchor) : m_anchorRect;
  QWidget* screenAnchor = defaultAnchor();
  QScreen* screen = screenAnchor != nullptr ? screenAnchor->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  const int x = anchorRect.left() + (anchorRect.width() - width()) / 2;
  int y = anchorRect.top() + static_cast<int>(static_cast<float>(anchorRect.height()) * m_verticalRatio);
  // A wrapped text taller than the room under that line is lifted to end inside the anchor.
  if (m_textLabel->wordWrap() && !anchorRect.isEmpty())
    y = qMax(anchorRect.top(), qMin(y, anchorRect.bottom() + 1 - kSideMarginPx - height()));
  return clampIntoArea(QPoint(x, y), size(), area);
}

void HvToastDialog::place() { move(target()); }

void HvToastDialog::holdPlace() {
  if (!isVisible() || windowHandle() == nullptr) return;
  // Asked of the display itself (what the toolkit holds may be stale); set
  // through the window, which asks the display even where the toolkit believes
  // the box is there already.
  const QPoint want = target();
  if (pos() != want || mapToGlobal(QPoint(0, 0)) != want) windowHandle()->setFramePosition(want);
}
