#include "shell/mainwindow/Wardline.h"

#include "shell/splash/HvSplashScreen.h"
#include "shell/startup/AppGlobals.h"
#include "util/hvwlog.h"

Wardline::Wardline(HvSplashScreen* splash, QWidget* parent) : QWidget(parent), splash_(splash) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(1280, 654);
}

Wardline::~Wardline() = default;

void Wardline::raiseMainWindow() {
  hvwlog_print(kHvShellLogModule, 2, "Wardline:: raised by another start\n");
  if (isMinimized()) showNormal();
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  show();
  raise();
  activateWindow();
}
