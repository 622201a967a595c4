#include "shell/settings/NetworkSettingDialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "shell/common/ShellCommon.h"
#include "shell/startup/AppGlobals.h"
#include "ui_NetworkSettingDialog.h"
#include "widgets/HvComboInputIpLineEdit.h"
#include "widgets/HvComposition.h"
#include "widgets/HvInputIpLineEdit.h"
#include "widgets/HvWidgetHelpers.h"

namespace {
const int kToastMs = 1500;
const int kRowErrorMs = 3000;
const int32_t kTooManyAddresses = -80423;  // the back end's 2048-address limit
const int32_t kTimedOut = -2;              // result code of a request without an answer

QString dialogText(const char* source) { return QCoreApplication::translate("NetworkSettingDialog", source); }
}  // namespace

NetworkSettingDialog::NetworkSettingDialog(QWidget* parent) : HvBaseDialog(parent), ui(new Ui_NetworkSettingDialog()) {
  setupUi();
  ui->stackedWidget->setCurrentIndex(0);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  hvUseTranslucentBackground(this, QColor(0x3d, 0x45, 0x4e));
  connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(slotCancelButtonClicked()));
  connect(ui->btnClose, SIGNAL(clicked()), this, SLOT(slotCancelButtonClicked()));
  connect(ui->btnDefault, SIGNAL(toggled(bool)), this, SLOT(slotDefaultButtonClicked()));
  connect(ui->btnManual, SIGNAL(toggled(bool)), this, SLOT(slotManualButtonClicked()));
  connect(ui->btnIPSecAddMoreAddress, SIGNAL(clicked()), this, SLOT(slotAddIpButtonClicked()));
  connect(ui->btnOK, SIGNAL(clicked()), this, SLOT(slotOKButtonClicked()));
  connect(ui->btnSearch, SIGNAL(clicked()), this, SLOT(slotSearchButtonClicked()));
  IPCQtEventBus* bus = AppGlobals::instance().eventBus();
  bus->connectMessageResponse(this, SLOT(slotSetIPNetworkConfig(int, int, int, long long)));
  bus->connectMessageResponse(this, SLOT(slotGetIPNetworkConfig(int, int, int, long long)));
  prepareBusy(QString());
  ui->stackedWidget->hide();
  setFixedHeight(kDefaultHeight);
  setSaveEnabled(false);
}

void NetworkSettingDialog::fitButtonsToTexts() {
  fitWidthsToTexts({{ui->btnSearch, 178}, {ui->btnOK, 89}, {ui->btnCancel, 89}});
}

void NetworkSettingDialog::setupUi() {
  ui->setupUi(this);
  fitButtonsToTexts();
  ui->scrollArea->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical{width:4px; background:#3d454e;}"
                     "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
  // The first range row takes arguments a form cannot give: made here, put first.
  DefaultIpWidget = new HvComboInputIpLineEdit(ui->scrollAreaWidgetContents, 1, false);
  DefaultIpWidget->setObjectName(QStringLiteral("DefaultIpWidget"));
  DefaultIpWidget->setMinimumSize(430, 52);
  DefaultIpWidget->setFixedHeight(52);
  ui->verticalLayout_3->insertWidget(0, DefaultIpWidget);
  placeInTabOrder(DefaultIpWidget, ui->btnManual);
}

void NetworkSettingDialog::placeInTabOrder(HvComboInputIpLineEdit* row, QWidget* after) {
  // Made after the form's controls, a row would come last in the Tab order,
  // after Cancel: the rows follow the mode buttons in their order, before the
  // add button. The row's own stops (each editor, then its four fields) come
  // along one by one, in the order the row made them.
  QList<QWidget*> stops;
  for (QWidget* w = row->nextInFocusChain(); w != row && row->isAncestorOf(w); w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) stops << w;
  }
  for (QWidget* stop : stops) {
    QWidget::setTabOrder(after, stop);
    after = stop;
  }
}

NetworkSettingDialog::~NetworkSettingDialog() = default;

ShellSettingsRequests* NetworkSettingDialog::requests() const {
  return requests_ != nullptr ? requests_ : appContext();
}

QList<HvComboInputIpLineEdit*> NetworkSettingDialog::addedRows() const {
  QList<HvComboInputIpLineEdit*> rows;
  for (int i = 0; i < ui->verticalLayout_33->count(); ++i) {
    if (auto* row = qobject_cast<HvComboInputIpLineEdit*>(ui->verticalLayout_33->itemAt(i)->widget())) {
      rows.append(row);
    }
  }
  return rows;
}

void NetworkSettingDialog::setSaveEnabled(bool enabled) {
  ui->btnOK->setEnabled(enabled);
  ui->btnSearch->setEnabled(enabled);
}

void NetworkSettingDialog::showEvent(QShowEvent* event) {
  // The base's own show handling is left out on purpose: the read decides the layout.
  QDialog::showEvent(event);
  showBusy(false);
  ShellSettingsRequests* ctx = requests();
  if (ctx == nullptr || ctx->RequestNetworkConfig(&getRequestId_, kHvVmsId) < 0) {
    // Nothing was sent, so no answer will come: say so instead of spinning forever.
    getRequestId_ = 0;
    hideBusy();
    readOk_ = false;
    setSaveEnabled(false);
    takeOpeningFocus();
    showResultError(-1);
  }
}

void NetworkSettingDialog::takeOpeningFocus() {
  // The dialog opens disabled under its busy overlay, so nothing holds the
  // focus until the read answers. Then a person starts at the search mode,
  // or, with custom ranges shown, at adding one.
  if (ui->btnManual->isChecked()) {
    ui->btnIPSecAddMoreAddress->setFocus(Qt::OtherFocusReason);
  } else {
    ui->btnDefault->setFocus(Qt::OtherFocusReason);
  }
}

void NetworkSettingDialog::showResultError(int32_t code) {
  QString text =
      code == kTimedOut ? IPCStringConstant::tr("CONNECTION_TIME_OUT") : dialogText("Unknown Error %1.").arg(code);
  showErrorToast(text, kToastMs);
}

void NetworkSettingDialog::slotGetIPNetworkConfig(int iID, int iParam0, int, long long) {
  if (getRequestId_ == 0 || iID != getRequestId_) return;
  getRequestId_ = 0;
  hideBusy();
  // A failed or unanswered read leaves the context's record stale or empty: showing
  // it as the setting and letting Save write it back would lose the real ranges.
  if (iParam0 != 0) {
    readOk_ = false;
    setSaveEnabled(false);
    takeOpeningFocus();
    showResultError(iParam0);
    return;
  }
  ShellNetworkConfig config = requests()->GetNetworkConfig();
  if (config.errorCode != 0) {
    readOk_ = false;
    setSaveEnabled(false);
    takeOpeningFocus();
    showResultError(config.errorCode);
    return;
  }
  readOk_ = true;
  setSaveEnabled(true);
  size_t pairs = std::min(config.starts.size(), config.ends.size());
  for (size_t i = 0; i < pairs; ++i) {
    HvComboInputIpLineEdit* row = i == 0 ? DefaultIpWidget : addRow();
    row->setRange(static_cast<quint32>(config.starts[i]), static_cast<quint32>(config.ends[i]));
  }
  if (config.isDefault) {
    ui->btnDefault->setChecked(true);
    showMode(false);
  } else {
    ui->btnManual->setChecked(true);
    showMode(true);
  }
  takeOpeningFocus();
}

void NetworkSettingDialog::showMode(bool manual) {
  ui->stackedWidget->setCurrentIndex(manual ? 1 : 0);
  ui->stackedWidget->setVisible(manual);
  setFixedHeight(manual ? kManualHeight : kDefaultHeight);
}

void NetworkSettingDialog::slotDefaultButtonClicked() { showMode(false); }

void NetworkSettingDialog::slotManualButtonClicked() { showMode(true); }

HvComboInputIpLineEdit* NetworkSettingDialog::addRow() {
  // The layout is one of the children, so the first added row is number 2.
  const QList<HvComboInputIpLineEdit*> rows = addedRows();
  HvComboInputIpLineEdit* above = rows.isEmpty() ? DefaultIpWidget : rows.last();
  auto* row = new HvComboInputIpLineEdit(ui->IPSecGatewayWidget, ui->IPSecGatewayWidget->children().size() + 1, true);
  row->setFixedSize(572, 52);
  connect(row, SIGNAL(signalDelete()), this, SLOT(slotDeleteIPItem()));
  ui->verticalLayout_33->addWidget(row);
  placeInTabOrder(row, above->endEdit()->octetField(3));
  return row;
}

void NetworkSettingDialog::slotAddIpButtonClicked() {
  addRow();
  if (ui->IPSecGatewayWidget->children().size() >= kMaxChildren) ui->btnIPSecAddMoreAddress->setEnabled(false);
}

void NetworkSettingDialog::slotDeleteIPItem() {
  auto* row = qobject_cast<HvComboInputIpLineEdit*>(sender());
  if (row == nullptr) return;
  // Row n sits at layout position n - 2, so position n - 1 is the row after it.
  for (int i = row->rangeNumber() - 1; i < ui->verticalLayout_33->count(); ++i) {
    if (auto* next = qobject_cast<HvComboInputIpLineEdit*>(ui->verticalLayout_33->itemAt(i)->widget())) {
      next->setRangeNumber(next->rangeNumber() - 1);
    }
  }
  ui->verticalLayout_33->removeWidget(row);
  row->setParent(nullptr);
  row->deleteLater();  // its own signal is still being delivered
  ui->btnIPSecAddMoreAddress->setEnabled(true);
}

bool NetworkSettingDialog::collectNetworkConfig(bool* isDefault, std::vector<int64_t>* starts,
                                                std::vector<int64_t>* ends) {
  starts->clear();
  ends->clear();
  *isDefault = ui->btnDefault->isChecked();
  if (*isDefault) return true;
  QList<HvComboInputIpLineEdit*> rows = addedRows();
  rows.prepend(DefaultIpWidget);
  for (HvComboInputIpLineEdit* row : rows) {
    if (!row->checkRange()) return false;  // the row shows its own error
    if (row->isRangeEmpty()) continue;
    starts->push_back(row->startAddress());
    ends->push_back(row->endAddress());
  }
  if (starts->empty()) {
    DefaultIpWidget->showStartError(IPCStringConstant::tr("IPCAPP_SETTING_NET_SET_IPEMPTYERROR"));
    return false;
  }
  return true;
}

void NetworkSettingDialog::saveNetworkConfig() {
  if (!readOk_) return;  // never overwrite a setting that could not be read
  ShellNetworkConfig config;
  if (!collectNetworkConfig(&config.isDefault, &config.starts, &config.ends)) return;
  ShellSettingsRequests* ctx = requests();
  if (ctx == nullptr || ctx->SetNetworkConfig(&setRequestId_, kHvVmsId, config) < 0) {
    setRequestId_ = 0;
    showResultError(-1);
  }
}

void NetworkSettingDialog::slotOKButtonClicked() { saveNetworkConfig(); }

void NetworkSettingDialog::slotSearchButtonClicked() {
  refresh_ = true;
  saveNetworkConfig();
}

void NetworkSettingDialog::slotCancelButtonClicked() { close(); }

void NetworkSettingDialog::slotSetIPNetworkConfig(int iID, int iParam0, int, long long) {
  if (setRequestId_ == 0 || iID != setRequestId_) return;
  setRequestId_ = 0;
  // The request's own result decides first; the back end's code is read only
  // after it (the context resets it before every set, so a stale 0 cannot pass).
  int32_t state = requests()->GetNetworkConfigState();
  if (state == kTooManyAddresses) {
    refresh_ = false;
    showToast(IPCStringConstant::tr("IPCAPP_SETTING_NET_SET_IPMAXERROR"), kToastMs);
    return;
  }
  if (iParam0 == 0 && state == 0) {
    showToast(IPCStringConstant::tr("IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS"), kToastMs);
    if (refresh_) emit signalReloadWeb();
    close();
    return;
  }
  int32_t code = iParam0;
  if (code == 0) code = state == kNetworkConfigStatePending ? -1 : state;
  showResultError(code);
}

void NetworkSettingDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && ui->titleWidget->geometry().contains(event->pos())) {
    m_dragger.begin(event->globalPos(), Qt::Edges());
    event->ignore();
  }
  HvBaseDialog::mousePressEvent(event);
}

void NetworkSettingDialog::mouseMoveEvent(QMouseEvent* event) {
  m_dragger.move(event);
  HvBaseDialog::mouseMoveEvent(event);
}

void NetworkSettingDialog::mouseReleaseEvent(QMouseEvent* event) {
  m_dragger.release(event);
  HvBaseDialog::mouseReleaseEvent(event);
}

void NetworkSettingDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor("#3d454e"));
  painter.setPen(Qt::transparent);
  painter.drawRoundedRect(rect(), 0, 0);
  painter.end();
  HvBaseDialog::paintEvent(event);
}

void NetworkSettingDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    fitButtonsToTexts();
  }
}
