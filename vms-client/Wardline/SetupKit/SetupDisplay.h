// How the setup programs meet the display: their pages scale with it as the
// main program's windows do, as far as the largest page still fits the
// screen's available area. Used in main, before anything is shown; GUI thread.
#pragma once
#include <QSize>
#include <QtGlobal>

#include <memory>
#include <vector>

class QApplication;

namespace setup {

// The scale a page of `page` logical pixels is shown at on a display of
// `scale` whose available area is `area` device pixels: the display's own
// where the whole page fits in it, else the largest at which it does, but
// never below 100 % for that.
qreal FittingScale(QSize page, qreal scale, QSize area);

// The application object of a setup program, opened with the display settings
// the main program takes too (display::prepareDesktopScale). The scale is one
// number for every page: the display's, or where the full-size page (820 x
// 570, 1640 x 1140 device pixels at 200 %) would not fit the primary screen's
// available area, the fitting one.
class SetupApplication {
 public:
  SetupApplication(int argc, char** argv);
  ~SetupApplication();
  SetupApplication(const SetupApplication&) = delete;
  SetupApplication& operator=(const SetupApplication&) = delete;

  QApplication& app() { return *app_; }

 private:
  void Open();

  std::vector<char*> given_;  // each opening takes the toolkit's options out of its own copy
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> app_;
};

}  // namespace setup
