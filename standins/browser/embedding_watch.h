// When the embedding program takes the browser's window in.
//
// Started hidden (--hidden, as the program starts it), the browser keeps its
// top-level window unmapped: the program finds it by class, title and pid,
// reparents it into a window of its own and maps it there. The browser learns
// of that from the X server's notice that its window got another parent, and
// only then shows its widgets (a widget never shown paints nothing). GUI thread
// only; the caller keeps the watch for as long as the application runs.
#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

class EmbeddingWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  EmbeddingWatch(uint32_t window, uint32_t root) : window_(window), root_(root) {}

  // The watch of `window` (an X window of this process) installed on the
  // application when it runs on X; none otherwise.
  static std::unique_ptr<EmbeddingWatch> InstallOnX(uintptr_t window);

  // True for the X server's notice that `window` went into a window other than the root.
  static bool IsTakeIn(const void* event, uint32_t window, uint32_t root);

  bool nativeEventFilter(const QByteArray& type, void* message, long* result) override;

 signals:
  // Queued: the toolkit is in the middle of its own event handling.
  void signalTakenIn();

 private:
  uint32_t window_;
  uint32_t root_;
};
