// The update badge on the main window's help button, put on as a version check
// that finds a newer version puts it (no update page offered). GUI thread only;
// made after the window and gone before it (its controller is the window's child).
#pragma once
#include <QPushButton>

#include <memory>

#include "shell/update/SelfUpdateController.h"
#include "shell_update/fake_update_context.h"

namespace update_test {

class HelpBadge {
 public:
  HelpBadge(QWidget* window, QPushButton* help) {
    updates_.info.versionCode = updates_.own + 1;
    updates_.info.upgradeLevel = kUpgradeLevelOptional;
    SelfUpdateController::Host host;
    host.window = window;
    host.helpButton = help;
    host.updatePageAllowed = [] { return false; };
    controller_ = std::make_unique<SelfUpdateController>(&updates_, host, window);
  }
  void Put() {
    controller_->slotCheckNewestAppVersion();
    controller_->slotCheckNewestVersion(controller_->checkRequestId(), 0, 0, 0);
  }

 private:
  FakeUpdateContext updates_;
  std::unique_ptr<SelfUpdateController> controller_;
};

}  // namespace update_test
