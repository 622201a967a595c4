#pragma once
// The one toast box of the process: a frameless, always-on-top tool window that shows a
// short text (optionally with an icon) centred over an anchor widget for a given time and
// queues further toasts while one shows; a text wider than the anchor wraps inside it.
// The box is transient for its anchor's window, so a window manager keeps it above that
// window (also one it takes for a full-screen one), and a toast's time counts from when
// the display first shows the box. Created on first use and kept until the process ends;
// it owns its queued requests. GUI thread only (instance() may be reached from any).
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/clock.h"

class QLabel;
class QTimer;
class QWindow;

// One queued toast, owned by the box's queue.
struct HvToastRequest {
  QString text;
  QRect anchorRect;          // global coordinates when posted
  QPointer<QWidget> anchor;  // the widget itself: its place when the toast shows
  qint32 durationMs = 0;
  qint32 kind = 0;
  QString containerStyle;
  QString textStyle;
  QString iconStyle;
  QString iconPath;
  float verticalRatio = 0.8f;
};

// Rectangle of a widget with its top-left corner in global coordinates; null without one.
QRect globalRectOf(QWidget* widget);

class HvToastDialog : public QDialog {
  Q_OBJECT

 public:
  enum IconKind { IconSuccess = 0, IconError = 1, IconWarning = 2, IconCustom = 3, IconNone = 4 };

  static HvToastDialog* instance();
  // Widget over which anchor-less toasts appear and whose screen bounds every toast.
  static void setDefaultParent(QWidget* anchor);
  static QWidget* defaultAnchor();

  void configure(const QString& containerStyle, const QString& textStyle, const QString& successIcon,
                 const QString& errorIcon, const QString& warningIcon);
  // Shows the toast now when idle; while one shows, queues it unless its text equals the
  // last queued one.
  void postToast(QWidget* anchor, const QString& text, int durationMs, int kind, const QString& containerStyle,
                 const QString& textStyle, const QString& iconStyle, const QString& iconPath, float verticalRatio);
  void showPlain(QWidget* anchor, const QString& text, int durationMs);
  void showPlain(const QString& text, int durationMs);
  void showSuccess(QWidget* anchor, const QString& text, int durationMs);
  void showError(QWidget* anchor, const QString& text, int durationMs);
  void showWarning(QWidget* anchor, const QString& text, int durationMs);
  void showStyled(QWidget* anchor, const QString& text, int durationMs, int kind, const QString& containerStyle,
                  const QString& textStyle, const QString& iconStyle, const QString& iconPath, float verticalRatio);
  void showCustom(QWidget* anchor, const QString& text, const QString& containerStyle, const QString& textStyle,
                  const QString& iconStyle, const QString& iconPath, float verticalRatio, int durationMs);
  void setVerticalRatio(float ratio) { m_verticalRatio = ratio; }
  // Stores the anchor rectangle, sets the text and adjusts the sizes without showing.
  void setAnchorAndText(const QString& text, const QRect& anchorRect);

  // State, for the windows' own checks.
  QString currentText() const;
  int queuedCount() const { return m_queue.size(); }
  bool isShowing() const;
  int currentDurationMs() const;
  bool iconShown() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void slotTimeOut();

 private:
  HvToastDialog();
  ~HvToastDialog() override;
  void applyRequest(const HvToastRequest& request);
  void applyIcon(int kind, const QString& iconPath);
  void applyStyles(int kind, const QString& containerStyle, const QString& textStyle, const QString& iconStyle);
  // The widest the box may be over its anchor (or its screen without one).
  int widestBox() const;
  // One line when the text fits that width, else the text wraps at it.
  void fitTextWidth();
  // Moves the box to its place over the anchor (its rectangle now, when the
  // widget is still there and shown). A window manager may map or move the
  // box elsewhere: a move away from that place is answered by placing it again
  // (a few times per toast, so two placers never fight for ever).
  void place();
  // Places the box again where the display shows it elsewhere.
  void holdPlace();
  QPoint target() const;
  // The shown window of the anchor, which the box is transient for; null without one.
  QWindow* anchorWindow() const;
  // Shows the box, transient for its anchor's window, once the display shows that window.
  void present();
  // The window whose first exposure the box waits for (null: none).
  void awaitWindow(QWindow* window);
  // Starts the toast's time: the timer wakes the box when the limit may have passed.
  void startShownTime(int durationMs);
  // The timer's wake-up: the toast ends once its time has passed (a wake-up before
  // that, as a coarse timer may give, waits for the rest).
  void shownTimeWoke();

  QWidget* m_container;
  QLabel* m_textLabel;
  QLabel* m_iconLabel;
  QPixmap m_icons[3];
  QTimer* m_timer;
  plat::WaitLimit m_shownLimit{-1};
  int m_shownMs = 0;
  // The box was shown but the display has not shown it yet (a busy start, a window
  // manager that maps it late): its time starts again, whole, when it does.
  bool m_awaitingDisplay = false;
  QPointer<QWindow> m_awaitedWindow;
  QList<HvToastRequest*> m_queue;
  QRect m_anchorRect;
  QPointer<QWidget> m_anchor;
  int m_replacements = 0;
  float m_verticalRatio = 0.8f;
  QString m_containerStyle;
  QString m_textStyle;
  QString m_iconStyle;
};
