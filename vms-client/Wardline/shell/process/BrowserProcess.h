// BrowserProcess: the embedded-browser process below the program folder
// (H5/cefclientbasic). Starts it with its window hidden (--hidden: unmapped
// until the main window takes it in), looks for its top-level window (class
// "CEFCLIENT", title "cefclientbasic", this process's pid) every 50 ms and
// reports the window or, after 300 polls without one, that it gave up; restarts
// it a second later without blocking the GUI thread; ends it at exit. GUI
// thread only; owned by the session.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class NativeWindowFinder;

class BrowserProcess : public QObject {
  Q_OBJECT

 public:
  enum { kPollMs = 50, kPollLimit = 300, kRestartDelayMs = 1000, kEndWaitMs = 5000 };
  static constexpr const char* kWindowClass = "CEFCLIENT";
  static constexpr const char* kWindowTitle = "cefclientbasic";

  // h5Dir: <program folder>/H5.
  explicit BrowserProcess(const QString& h5Dir, QObject* parent = nullptr);
  ~BrowserProcess() override;

  // Arguments of every start from now on (restarts included).
  void setArguments(const QStringList& args) { args_ = args; }
  // Starts the browser and the window search. false when it did not start (the
  // search then gives up at its bound, as for a browser without a window).
  // With searchNow false the search waits for startWindowSearch: a browser
  // started before its host window exists is found only once the host can take it.
  bool start(bool searchNow = true);
  // Starts (again) the window search of the running browser, from its first poll.
  void startWindowSearch();
  // Ends the running browser (only when it runs from the H5 folder).
  void end();
  // Ends the browser, starts it again after kRestartDelayMs and searches its
  // window anew (signalWindowFound with firstStart false).
  void restart();
  qint64 pid() const { return pid_; }
  bool isSearching() const { return pollTimer_.isActive(); }
  // Test seam: the search's poll interval and bound (kPollMs, kPollLimit),
  // so a test sees it give up without waiting out fifteen seconds.
  void setSearchBound(int pollMs, int pollLimit) {
    pollTimer_.setInterval(pollMs);
    pollLimit_ = pollLimit;
  }

 signals:
  void signalWindowFound(quintptr windowId, bool firstStart);
  // No window after kPollLimit polls: the start counts as failed.
  void signalWindowMissing();
  // The running browser is about to be ended (exit or restart): whoever holds
  // its window lets it go now, while the window still exists.
  void signalEnding();

 private slots:
  void slotPoll();

 private:
  bool spawn(bool searchNow);

  QString h5Dir_;
  QStringList args_;
  NativeWindowFinder* finder_ = nullptr;  // made at the first window search
  qint64 pid_ = 0;
  QTimer pollTimer_;
  int polls_ = 0;
  int pollLimit_ = kPollLimit;
  bool firstStart_ = true;
};
