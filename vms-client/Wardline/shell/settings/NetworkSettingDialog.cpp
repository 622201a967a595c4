#include "shell/settings/NetworkSettingDialog.h"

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
#include <QWindow>

#include "resources/IPCStringConstant.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/startup/AppGlobals.h"
#include "widgets/HvComboInputIpLineEdit.h"

namespace {
const int kToastMs = 1500;
const int kRowErrorMs = 3000;
const int32_t kTooManyAddresses = -80423;  // the back end's 2048-address limit
const int32_t kTimedOut = -2;              // result code of a request without an answer

QString dialogText(const char* source) {
  return QCoreApplication::translate("NetworkSettingDialog", source);
}
}  // namespace

NetworkSettingDialog::NetworkSettingDialog(QWidget* parent) : HvBaseDialog(parent) {
  setupUi();
  stackedWidget->setCurrentIndex(0);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  connect(btnCancel, SIGNAL(clicked()), this, SLOT(slotCancelButtonClicked()));
  connect(btnClose, SIGNAL(clicked()), this, SLOT(slotCancelButtonClicked()));
  connect(btnDefault, SIGNAL(toggled(bool)), this, SLOT(slotDefaultButtonClicked()));
  connect(btnManual, SIGNAL(toggled(bool)), this, SLOT(slotManualButtonClicked()));
  connect(btnIPSecAddMoreAddress, SIGNAL(clicked()), this, SLOT(slotAddIpButtonClicked()));
  connect(btnOK, SIGNAL(clicked()), this, SLOT(slotOKButtonClicked()));
  connect(btnSearch, SIGNAL(clicked()), this, SLOT(slotSearchButtonClicked()));
  IPCQtEventBus* bus = AppGlobals::instance().eventBus();
  bus->connectMessageResponse(this, SLOT(slotSetIPNetworkConfig(int, int, int, long long)));
  bus->connectMessageResponse(this, SLOT(slotGetIPNetworkConfig(int, int, int, long long)));
  prepareBusy(QString());
  stackedWidget->hide();
  setFixedHeight(kDefaultHeight);
  setSaveEnabled(false);
}

void NetworkSettingDialog::setupUi() {
  setObjectName(QStringLiteral("NetworkSettingDialog"));
  resize(620, kManualHeight);
  auto* verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout->setContentsMargins(0, 0, 0, 0);

  titleWidget = new QWidget(this);
  titleWidget->setObjectName(QStringLiteral("titleWidget"));
  titleWidget->setFixedHeight(49);
  auto* horizontalLayout_7 = new QHBoxLayout(titleWidget);
  horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
  horizontalLayout_7->setSpacing(0);
  horizontalLayout_7->setContentsMargins(24, 12, 24, 0);
  labelTitle = new QLabel(titleWidget);
  labelTitle->setObjectName(QStringLiteral("labelTitle"));
  labelTitle->setStyleSheet(
      QStringLiteral("border:none; background:transparent; color:#FFFFFF; font-size:20px;"));
  btnClose = new QPushButton(titleWidget);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setFixedSize(24, 24);
  horizontalLayout_7->addWidget(labelTitle);
  horizontalLayout_7->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  horizontalLayout_7->addWidget(btnClose);
  verticalLayout->addWidget(titleWidget);

  auto* widget = new QWidget(this);
  widget->setObjectName(QStringLiteral("widget"));
  widget->setFixedHeight(36);
  auto* horizontalLayout = new QHBoxLayout(widget);
  horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(24, 0, 24, 0);
  label = new QLabel(widget);
  label->setObjectName(QStringLiteral("label"));
  label->setFixedWidth(140);
  label->setStyleSheet(QStringLiteral("font-size:13px;"));
  horizontalLayout->addWidget(label);
  auto* horizontalWidget_2 = new QWidget(widget);
  horizontalWidget_2->setObjectName(QStringLiteral("horizontalWidget_2"));
  horizontalWidget_2->setMinimumSize(430, 30);
  auto* horizontalLayout_8 = new QHBoxLayout(horizontalWidget_2);
  horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
  horizontalLayout_8->setContentsMargins(0, 0, 0, 0);
  QFont yahei(QStringLiteral("Microsoft YaHei"));
  btnDefault = new QRadioButton(horizontalWidget_2);
  btnDefault->setObjectName(QStringLiteral("btnDefault"));
  btnManual = new QRadioButton(horizontalWidget_2);
  btnManual->setObjectName(QStringLiteral("btnManual"));
  for (QRadioButton* b : {btnDefault, btnManual}) {
    b->setFixedHeight(22);
    b->setFont(yahei);
    b->setCursor(Qt::PointingHandCursor);
  }
  btnDefault->setChecked(true);
  horizontalLayout_8->addWidget(btnDefault);
  horizontalLayout_8->addItem(new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  horizontalLayout_8->addWidget(btnManual);
  horizontalLayout_8->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  horizontalLayout->addWidget(horizontalWidget_2);
  verticalLayout->addWidget(widget);

  verticalLayout->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
  stackedWidget = new QStackedWidget(this);
  stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
  stackedWidget->setMinimumHeight(238);
  auto* page = new QWidget(stackedWidget);
  page->setObjectName(QStringLiteral("page"));
  auto* page_2 = new QWidget(stackedWidget);
  page_2->setObjectName(QStringLiteral("page_2"));
  auto* verticalLayout_2 = new QVBoxLayout(page_2);
  verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
  verticalLayout_2->setContentsMargins(24, 0, 24, 0);
  auto* horizontalLayout_3 = new QHBoxLayout();
  horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
  verticalLayout_2->addLayout(horizontalLayout_3);
  scrollArea = new QScrollArea(page_2);
  scrollArea->setObjectName(QStringLiteral("scrollArea"));
  scrollArea->setFrameShape(QFrame::NoFrame);
  scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea->setWidgetResizable(true);
  scrollArea->verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical{width:4px; background:#3d454e;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
  horizontalLayout_3->addWidget(scrollArea);
  auto* scrollAreaWidgetContents = new QWidget();
  scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  scrollAreaWidgetContents->setStyleSheet(QStringLiteral("background:#3d454e;"));
  auto* verticalLayout_5 = new QVBoxLayout(scrollAreaWidgetContents);
  verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
  verticalLayout_5->setSpacing(0);
  auto* horizontalLayout_4 = new QHBoxLayout();
  horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
  horizontalLayout_4->setSpacing(0);
  auto* verticalLayout_3 = new QVBoxLayout();
  verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
  verticalLayout_3->setSpacing(0);
  horizontalLayout_4->addLayout(verticalLayout_3);
  verticalLayout_5->addLayout(horizontalLayout_4);

  DefaultIpWidget = new HvComboInputIpLineEdit(scrollAreaWidgetContents, 1, false);
  DefaultIpWidget->setObjectName(QStringLiteral("DefaultIpWidget"));
  DefaultIpWidget->setMinimumSize(430, 52);
  DefaultIpWidget->setFixedHeight(52);
  verticalLayout_3->addWidget(DefaultIpWidget);
  IPSecGatewayWidget = new QWidget(scrollAreaWidgetContents);
  IPSecGatewayWidget->setObjectName(QStringLiteral("IPSecGatewayWidget"));
  verticalLayout_33 = new QVBoxLayout(IPSecGatewayWidget);
  verticalLayout_33->setObjectName(QStringLiteral("verticalLayout_33"));
  verticalLayout_33->setSpacing(0);
  verticalLayout_33->setContentsMargins(0, 0, 0, 0);
  verticalLayout_3->addWidget(IPSecGatewayWidget);

  auto* horizontalLayout_5 = new QHBoxLayout();
  horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
  horizontalLayout_5->addItem(new QSpacerItem(142, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  auto* horizontalWidget = new QWidget(scrollAreaWidgetContents);
  horizontalWidget->setObjectName(QStringLiteral("horizontalWidget"));
  horizontalWidget->setFixedSize(382, 36);
  horizontalWidget->setStyleSheet(QStringLiteral("border:0.8px dotted #FFFFFF; border-radius:3px;"));
  auto* horizontalLayout_6 = new QHBoxLayout(horizontalWidget);
  horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
  btnIPSecAddMoreAddress = new QPushButton(horizontalWidget);
  btnIPSecAddMoreAddress->setObjectName(QStringLiteral("btnIPSecAddMoreAddress"));
  btnIPSecAddMoreAddress->setFixedHeight(28);
  btnIPSecAddMoreAddress->setCursor(Qt::PointingHandCursor);
  btnIPSecAddMoreAddress->setStyleSheet(QStringLiteral(
      "QPushButton{font-size:13px; color:#FFFFFF; border:none; border-radius:3px; "
      "background:#3d454e url(:/Wardline/Resources/OMNEL_VMS/addNormal.svg) no-repeat left center; "
      "text-align:left; padding-left:25px;}QPushButton:disabled{color:#5c5c5c;}"));
  horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  horizontalLayout_6->addWidget(btnIPSecAddMoreAddress);
  horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  horizontalLayout_5->addWidget(horizontalWidget);
  horizontalLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  verticalLayout_3->addLayout(horizontalLayout_5);
  scrollArea->setWidget(scrollAreaWidgetContents);
  stackedWidget->addWidget(page);
  stackedWidget->addWidget(page_2);
  verticalLayout->addWidget(stackedWidget);

  verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* horizontalWidget_5 = new QWidget(this);
  horizontalWidget_5->setObjectName(QStringLiteral("horizontalWidget_5"));
  horizontalWidget_5->setMinimumWidth(620);
  horizontalWidget_5->setFixedHeight(60);
  auto* horizontalLayout_13 = new QHBoxLayout(horizontalWidget_5);
  horizontalLayout_13->setObjectName(QStringLiteral("horizontalLayout_13"));
  horizontalLayout_13->setSpacing(0);
  horizontalLayout_13->setContentsMargins(24, 0, 24, 0);
  btnSearch = new QPushButton(horizontalWidget_5);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setFixedSize(178, 32);
  btnOK = new QPushButton(horizontalWidget_5);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setFixedSize(89, 32);
  btnCancel = new QPushButton(horizontalWidget_5);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setFixedSize(89, 32);
  for (QPushButton* b : {btnSearch, btnOK, btnCancel}) b->setCursor(Qt::PointingHandCursor);
  horizontalLayout_13->addWidget(btnSearch);
  horizontalLayout_13->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  horizontalLayout_13->addWidget(btnOK);
  horizontalLayout_13->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  horizontalLayout_13->addWidget(btnCancel);
  horizontalLayout_13->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  verticalLayout->addWidget(horizontalWidget_5);
  retranslateUi();
}

void NetworkSettingDialog::retranslateUi() {
  setWindowTitle(dialogText("Dialog"));
  labelTitle->setText(dialogText("Network Settings"));
  label->setText(dialogText("Search in"));
  btnDefault->setText(dialogText("Current IP Segment"));
  btnManual->setText(dialogText("Custom"));
  btnIPSecAddMoreAddress->setText(dialogText("New IP Range"));
  btnSearch->setText(dialogText("Save and Refresh"));
  btnOK->setText(dialogText("Save"));
  btnCancel->setText(dialogText("Cancel"));
}

ShellSettingsRequests* NetworkSettingDialog::requests() const {
  return requests_ != nullptr ? requests_ : appContext();
}

QList<HvComboInputIpLineEdit*> NetworkSettingDialog::addedRows() const {
  QList<HvComboInputIpLineEdit*> rows;
  for (int i = 0; i < verticalLayout_33->count(); ++i) {
    if (auto* row = qobject_cast<HvComboInputIpLineEdit*>(verticalLayout_33->itemAt(i)->widget())) {
      rows.append(row);
    }
  }
  return rows;
}

void NetworkSettingDialog::setSaveEnabled(bool enabled) {
  btnOK->setEnabled(enabled);
  btnSearch->setEnabled(enabled);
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
    showResultError(-1);
  }
}

void NetworkSettingDialog::showResultError(int32_t code) {
  QString text = code == kTimedOut ? IPCStringConstant::tr("CONNECTION_TIME_OUT")
                                   : dialogText("Unknown Error %1.").arg(code);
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
    showResultError(iParam0);
    return;
  }
  ShellNetworkConfig config = requests()->GetNetworkConfig();
  if (config.errorCode != 0) {
    readOk_ = false;
    setSaveEnabled(false);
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
    btnDefault->setChecked(true);
    showMode(false);
  } else {
    btnManual->setChecked(true);
    showMode(true);
    btnIPSecAddMoreAddress->setFocus();
  }
}

void NetworkSettingDialog::showMode(bool manual) {
  stackedWidget->setCurrentIndex(manual ? 1 : 0);
  stackedWidget->setVisible(manual);
  setFixedHeight(manual ? kManualHeight : kDefaultHeight);
}

void NetworkSettingDialog::slotDefaultButtonClicked() { showMode(false); }

void NetworkSettingDialog::slotManualButtonClicked() { showMode(true); }

HvComboInputIpLineEdit* NetworkSettingDialog::addRow() {
  // The layout is one of the children, so the first added row is number 2.
  auto* row = new HvComboInputIpLineEdit(IPSecGatewayWidget, IPSecGatewayWidget->children().size() + 1, true);
  row->setFixedSize(572, 52);
  connect(row, SIGNAL(signalDelete()), this, SLOT(slotDeleteIPItem()));
  verticalLayout_33->addWidget(row);
  return row;
}

void NetworkSettingDialog::slotAddIpButtonClicked() {
  addRow();
  if (IPSecGatewayWidget->children().size() >= kMaxChildren) btnIPSecAddMoreAddress->setEnabled(false);
}

void NetworkSettingDialog::slotDeleteIPItem() {
  auto* row = qobject_cast<HvComboInputIpLineEdit*>(sender());
  if (row == nullptr) return;
  // Row n sits at layout position n - 2, so position n - 1 is the row after it.
  for (int i = row->rangeNumber() - 1; i < verticalLayout_33->count(); ++i) {
    if (auto* next = qobject_cast<HvComboInputIpLineEdit*>(verticalLayout_33->itemAt(i)->widget())) {
      next->setRangeNumber(next->rangeNumber() - 1);
    }
  }
  verticalLayout_33->removeWidget(row);
  row->setParent(nullptr);
  row->deleteLater();  // its own signal is still being delivered
  btnIPSecAddMoreAddress->setEnabled(true);
}

bool NetworkSettingDialog::collectNetworkConfig(bool* isDefault, std::vector<int64_t>* starts,
                                                std::vector<int64_t>* ends) {
  starts->clear();
  ends->clear();
  *isDefault = btnDefault->isChecked();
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
  if (event->button() == Qt::LeftButton && titleWidget->geometry().contains(event->pos())) {
    if (QWindow* w = windowHandle()) w->startSystemMove();
    event->ignore();
  }
  HvBaseDialog::mousePressEvent(event);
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
  if (event->type() == QEvent::LanguageChange) retranslateUi();
}
