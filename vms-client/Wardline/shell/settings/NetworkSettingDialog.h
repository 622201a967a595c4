// The device-search settings dialog: the back end's default range or up to 100
// IPv4 ranges typed by the user, read when the dialog shows and written on Save
// through the context's requests; results arrive on the event bus and are
// matched by request id. A failed read keeps Save disabled; a save counts as
// done only when both the result message and the back end's code say so.
// Keys: Save is the default button, so Return (or Enter) in a range field or on
// a mode button saves what the form shows, as Save does (an invalid row stops
// it and says why; nothing typed is lost); on a focused push button Return
// presses that button; Escape closes without saving, as Cancel. The title
// bar's close button takes no focus and is never the default.
// GUI thread only; rows are owned by Qt parentage.
#pragma once
#include <QList>
#include <cstdint>
#include <memory>
#include <vector>

#include "widgets/HvBaseDialog.h"
#include "widgets/HvWindowDragger.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class HvComboInputIpLineEdit;
class ShellSettingsRequests;
class Ui_NetworkSettingDialog;

class NetworkSettingDialog : public HvBaseDialog {
  Q_OBJECT

 public:
  enum { kDefaultHeight = 223, kManualHeight = 429, kMaxChildren = 100 };

  explicit NetworkSettingDialog(QWidget* parent);
  ~NetworkSettingDialog() override;
  // The requests go to this object instead of the application context (tests).
  void setRequests(ShellSettingsRequests* requests) { requests_ = requests; }

  // The added rows in layout order (the first range, DefaultIpWidget, excluded).
  QList<HvComboInputIpLineEdit*> addedRows() const;
  HvComboInputIpLineEdit* firstRow() const { return DefaultIpWidget; }
  int32_t getRequestId() const { return getRequestId_; }
  int32_t setRequestId() const { return setRequestId_; }
  // Builds the request for the current form; false when a row is invalid or
  // nothing was filled (the row shows why).
  bool collectNetworkConfig(bool* isDefault, std::vector<int64_t>* starts, std::vector<int64_t>* ends);
  void saveNetworkConfig();

 signals:
  void signalReloadWeb();

 public slots:
  void slotOKButtonClicked();
  void slotCancelButtonClicked();
  void slotDefaultButtonClicked();
  void slotManualButtonClicked();
  void slotAddIpButtonClicked();
  void slotDeleteIPItem();
  void slotSearchButtonClicked();
  void slotSetIPNetworkConfig(int iID, int iParam0, int iParam1, long long llParam);
  void slotGetIPNetworkConfig(int iID, int iParam0, int iParam1, long long llParam);

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setupUi();
  // The buttons widen for a translation longer than English.
  void fitButtonsToTexts();
  HvComboInputIpLineEdit* addRow();
  void placeInTabOrder(HvComboInputIpLineEdit* row, QWidget* after);
  void showMode(bool manual);
  // Once the read has answered: the focus where a person starts (see the .cpp).
  void takeOpeningFocus();
  void setSaveEnabled(bool enabled);
  void showResultError(int32_t code);
  ShellSettingsRequests* requests() const;

  std::unique_ptr<Ui_NetworkSettingDialog> ui;
  HvComboInputIpLineEdit* DefaultIpWidget = nullptr;  // the first range row
  HvWindowDragger m_dragger{this};

  ShellSettingsRequests* requests_ = nullptr;
  bool refresh_ = false;
  bool readOk_ = false;  // Save stays disabled until a read succeeded
  int32_t setRequestId_ = 0;
  int32_t getRequestId_ = 0;
};
