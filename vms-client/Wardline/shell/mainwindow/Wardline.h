// The main window: a frameless window that will hold the embedded front end.
// GUI thread only.
#pragma once
#include <QWidget>

class HvSplashScreen;

class Wardline : public QWidget {
  Q_OBJECT

 public:
  explicit Wardline(HvSplashScreen* splash, QWidget* parent = nullptr);
  ~Wardline() override;

  // Brings the window back to the front (normal size when minimised).
  void raiseMainWindow();

 private:
  HvSplashScreen* splash_;
};
