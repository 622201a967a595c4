// Test support for whole installer runs: scripted answers to the message
// page, scripted actions on the installer's pages as they appear, a
// free-space source by folder, and sleepers started from sandbox folders.
// Users define PAYLOAD_STANDIN_PATH.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SetupKit/CMsgDlg.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "support/sleeper_process.h"

namespace installsupport {

// Message ids shown, and the answer given per id (1 OK when not scripted).
inline std::vector<int>& Shown() {
  static std::vector<int> shown;
  return shown;
}
inline std::map<int, int>& Answers() {
  static std::map<int, int> answers;
  return answers;
}
inline int Hook(int id, const QString&, int) {
  Shown().push_back(id);
  auto it = Answers().find(id);
  return it == Answers().end() ? 1 : it->second;
}

// Runs fn(page) once a page of type T is shown (from its own event loop).
class PageScript : public QObject {
 public:
  using Action = std::function<void(QDialog*)>;
  explicit PageScript(const char* class_name, Action action) : class_name_(class_name), action_(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~PageScript() override { qApp->removeEventFilter(this); }
  int runs = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->inherits(class_name_)) {
      auto* page = static_cast<QDialog*>(o);
      ++runs;
      QTimer::singleShot(0, page, [this, page] { action_(page); });
    }
    return false;
  }

 private:
  const char* class_name_;
  Action action_;
};

// Little free space below one folder, plenty elsewhere.
class SpaceBelow : public plat::DiskFreeSource {
 public:
  explicit SpaceBelow(std::string small) : small_(std::move(small)) {}
  int FreeBytes(const char* path, int64_t* out) override {
    *out = std::string(path).rfind(small_, 0) == 0 ? 1000 : (int64_t(1) << 40);
    return HV_PLAT_OK;
  }

 private:
  std::string small_;
};

// A copy of the payload stand-in started from path.
class Sleeper : public testsupport::SleeperProcess {
 public:
  explicit Sleeper(const std::string& path) : SleeperProcess(PAYLOAD_STANDIN_PATH, path) {}
};

}  // namespace installsupport
