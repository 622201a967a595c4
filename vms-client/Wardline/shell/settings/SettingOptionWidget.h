// The system settings page: start at log-in, what closing the main window does,
// the storage folder and the interface language. Confirming applies the
// language (and writes Language.ini) and the start-at-log-in entry at once; the
// close action and the folder are read back by the holder after result 1.
// Keys: the holding dialog hides its own OK, so Return presses the page's
// button that holds the focus (Confirm, Browse, Cancel) and does nothing on the
// box, the close choice or the language list: nothing is applied without
// Confirm. The focus opens on the start-at-log-in box, the first control.
// GUI thread only; the holder owns the page for one opening of its dialog.
#pragma once
#include <QString>
#include <memory>

#include "widgets/HvTitleAbstractWidget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ShellContext;
class Ui_SettingOptionWidget;

constexpr char kHvAutoStartName[] = "Halvern Omnel Config Tool";
constexpr int kHvStoragePathMaxBytes = 150;

class SettingOptionWidget : public HvTitleAbstractWidget {
  Q_OBJECT

 public:
  explicit SettingOptionWidget(QWidget* mainWindow);
  ~SettingOptionWidget() override;

  // The context this page reads and writes (tests); the application's by default.
  void setContext(ShellContext* context) { context_ = context; }
  void setCloseAction(int32_t action);
  bool isTrayOnClose() const;
  void applyStoragePath();
  bool checkStoragePath();
  // The chosen folder, as the folder dialog would set it.
  void setChosenPath(const QString& path);
  QString chosenPath() const { return chosenPath_; }

 signals:
  void LanguageChanged();

 public slots:
  void slotSimulateClick(int iCode) override;
  void slotReloadTranslation(int indexTrl);
  void slotBtnPathChangeToClicked();
  void slotExitButtonClicked();
  void slotOKButtonClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  void retranslateUi();
  // Each control at its designed width, or as wide as its text needs in the font it shows it in.
  void fitWidths();
  void showStoragePath(const QString& path);
  void applyLanguageAndAutoStart();
  ShellContext* context() const;

  int retranslating_ = 0;
  int designedMinWidth_ = 0;  // the form's
  QString chosenPath_;
  ShellContext* context_ = nullptr;

  std::unique_ptr<Ui_SettingOptionWidget> ui;
};
