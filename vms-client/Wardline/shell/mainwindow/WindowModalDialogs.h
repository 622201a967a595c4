// Every modal dialog of the program is modal to the window it was opened over
// (its parent's window hierarchy), never to the whole application: on X11 the
// tray icon is a window of the program's own, and a dialog that blocked the
// whole application swallowed the icon's clicks, so neither its menu nor its
// click worked while a dialog was open. Covers every dialog that shows as
// modal (QDialog::exec, setModal), the toolkit's message and file dialogs
// included. An application-wide event filter; GUI thread only. The window
// that installs it owns it; it owns nothing.
#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

class WindowModalDialogs : public QObject {
  Q_OBJECT

 public:
  // fallback: the window a dialog without a parent is modal to when no window
  // of the program is active as it shows.
  explicit WindowModalDialogs(QWidget* fallback);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> fallback_;
};
