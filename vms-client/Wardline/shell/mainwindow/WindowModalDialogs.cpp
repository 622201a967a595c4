#include "shell/mainwindow/WindowModalDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

WindowModalDialogs::WindowModalDialogs(QWidget* fallback) : QObject(fallback), fallback_(fallback) {}

bool WindowModalDialogs::eventFilter(QObject* watched, QEvent* event) {
  // A window is shown after its show event: the modality set here is the one
  // it shows with. A modal run sets the whole application's modality just
  // before it shows the dialog (and drops it again at its end), so each
  // showing is turned here.
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* dialog = static_cast<QWidget*>(watched);
  if (!dialog->isWindow() || dialog->windowModality() != Qt::ApplicationModal) return false;
  dialog->setWindowModality(Qt::WindowModal);
  QWindow* window = dialog->windowHandle();
  if (window == nullptr) return false;
  // The widget already counts as modal: its window takes the new modality only
  // when told itself.
  window->setModality(Qt::WindowModal);
  // A dialog without a parent would block nothing: it is modal to the window
  // it was opened from (and that window's own parents): the dialog that waits
  // for an answer, else the active window a person works in (not a toast or a
  // pop-up), else the main window.
  if (dialog->parentWidget() == nullptr && window->transientParent() == nullptr) {
    QWidget* over = QApplication::activeModalWidget();
    if (over == nullptr) {
      over = QApplication::activeWindow();
      if (over != nullptr && over->windowType() != Qt::Window && over->windowType() != Qt::Dialog) over = nullptr;
    }
    if (over == nullptr || over == dialog) over = fallback_;
    if (over != nullptr && over->window()->windowHandle() != nullptr) {
      window->setTransientParent(over->window()->windowHandle());
    }
  }
  return false;
}
