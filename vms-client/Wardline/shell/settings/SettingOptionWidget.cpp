#include "shell/settings/SettingOptionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QTranslator>
#include <QUuid>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "shell/settings/LanguageTable.h"
#include "shell/startup/AppGlobals.h"
#include "shell/system/SystemHelpers.h"
#include "util/file_util.h"
#include "widgets/HvComboListDelegate.h"

namespace {
const int kToastMs = 1500;

QString pageText(const char* source) { return QCoreApplication::translate("SettingOptionWidget", source); }

QString richText(const QString& text) {
  return QStringLiteral(
             "<html><head/><body><p><span style=\" font-size:11pt;\">%1</span></p></body></html>")
      .arg(text);
}

QString elided(const QWidget* w, const QString& text) {
  return w->fontMetrics().elidedText(text, Qt::ElideRight, w->width());
}
}  // namespace

SettingOptionWidget::SettingOptionWidget(QWidget*) : HvTitleAbstractWidget(nullptr) {
  setupUi();
  for (int i = 0; i < kHvLanguageCount; ++i) {
    comboBoxLanguage->addItem(QString::fromUtf8(languageRow(i).name));
  }
  if (ShellContext* ctx = context()) comboBoxLanguage->setCurrentIndex(ctx->GetLanguage());
  checkBoxAutoBoot->setChecked(readAutoStart(kHvAutoStartName));
  etStoragePath->setEnabled(false);
  connect(btnClose, SIGNAL(clicked()), this, SLOT(slotExitButtonClicked()));
  connect(btnCancel, SIGNAL(clicked()), this, SLOT(slotExitButtonClicked()));
  connect(btnOK, SIGNAL(clicked()), this, SLOT(slotOKButtonClicked()));
  connect(btnPathChangeTo, SIGNAL(clicked()), this, SLOT(slotBtnPathChangeToClicked()));
}

ShellContext* SettingOptionWidget::context() const { return context_ != nullptr ? context_ : appContext(); }

void SettingOptionWidget::setupUi() {
  setObjectName(QStringLiteral("SettingOptionWidget"));
  resize(616, 340);
  setMinimumWidth(600);
  setMaximumSize(1040, 1000);
  setStyleSheet(QStringLiteral("\nQWidget\n{\n\tfont-family: MicroSoft YaHei;\n}\n"));

  auto* column = new QWidget(this);
  column->setGeometry(0, 0, 616, 261);
  auto* columnLayout = new QVBoxLayout(column);
  auto addRow = [&](QWidget* a, QWidget* b, QWidget* c = nullptr) {
    auto* row = new QHBoxLayout();
    for (QWidget* w : {a, b, c}) {
      if (w != nullptr) row->addWidget(w);
    }
    row->addStretch();
    columnLayout->addLayout(row);
  };
  label_4 = new QLabel(column);
  label_4->setObjectName(QStringLiteral("label_4"));
  label_4->setStyleSheet(QStringLiteral("color:#FFFFFF; font-size:20px; background:transparent;"));
  btnClose = new QPushButton(column);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setFixedSize(24, 24);
  addRow(label_4, btnClose);
  label = new QLabel(column);
  label->setObjectName(QStringLiteral("label"));
  label->setMinimumSize(210, 22);
  label->setMaximumSize(400, 22);
  checkBoxAutoBoot = new QCheckBox(column);
  checkBoxAutoBoot->setObjectName(QStringLiteral("checkBoxAutoBoot"));
  checkBoxAutoBoot->setStyleSheet(QStringLiteral(
      "QCheckBox::indicator:checked{image:url(:/Wardline/Resources/OMNEL_VMS/checkBoxNormal.svg);}"
      "QCheckBox::indicator:unchecked{image:url(:/Wardline/Resources/OMNEL_VMS/"
      "checkBoxUncheckNormal.svg);}"));
  addRow(label, checkBoxAutoBoot);
  label_2 = new QLabel(column);
  label_2->setObjectName(QStringLiteral("label_2"));
  label_2->setFixedSize(140, 22);
  btnQuit = new QRadioButton(column);
  btnQuit->setObjectName(QStringLiteral("btnQuit"));
  btnQuit->setFixedSize(115, 22);
  btnQuit->setChecked(true);
  btnTray = new QRadioButton(column);
  btnTray->setObjectName(QStringLiteral("btnTray"));
  btnTray->setFixedSize(180, 22);
  addRow(label_2, btnQuit, btnTray);
  labelFile = new QLabel(column);
  labelFile->setObjectName(QStringLiteral("labelFile"));
  labelFile->setFixedSize(110, 22);
  etStoragePath = new QLineEdit(column);
  etStoragePath->setObjectName(QStringLiteral("etStoragePath"));
  etStoragePath->setFixedSize(340, 32);
  btnPathChangeTo = new QPushButton(column);
  btnPathChangeTo->setObjectName(QStringLiteral("btnPathChangeTo"));
  btnPathChangeTo->setFixedSize(89, 32);
  btnPathChangeTo->setCursor(Qt::PointingHandCursor);
  addRow(labelFile, etStoragePath, btnPathChangeTo);

  labelError = new QLabel(this);
  labelError->setObjectName(QStringLiteral("labelError"));
  labelError->setGeometry(150, 260, 192, 18);
  labelError->setStyleSheet(QStringLiteral("color:#FFFFFF; line-height:18px;"));

  auto* buttons = new QWidget(this);
  buttons->setGeometry(0, 280, 611, 60);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->addStretch();
  btnOK = new QPushButton(buttons);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(buttons);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOK, btnCancel}) {
    b->setFixedSize(89, 32);
    b->setCursor(Qt::PointingHandCursor);
    buttonRow->addWidget(b);
  }

  auto* languageRowWidget = new QWidget(this);
  languageRowWidget->setGeometry(0, 420, 614, 52);
  auto* languageLayout = new QHBoxLayout(languageRowWidget);
  label_3 = new QLabel(languageRowWidget);
  label_3->setObjectName(QStringLiteral("label_3"));
  label_3->setFixedWidth(140);
  comboBoxLanguage = new QComboBox(languageRowWidget);
  comboBoxLanguage->setObjectName(QStringLiteral("comboBoxLanguage"));
  comboBoxLanguage->setFixedSize(200, 32);
  comboBoxLanguage->setStyleSheet(QStringLiteral(
      "QComboBox{background:transparent; color:#FFFFFF; font-size:14px; border:0.8px solid "
      "rgba(255,255,255,0.24); border-radius:3px;}"
      "QComboBox::down-arrow{image:url(:/Wardline/Resources/login_dropdown.png);}"
      "QComboBox::down-arrow:on{image:url(:/Wardline/Resources/login_dropup.png);}"
      "QAbstractItemView::item{height:30px; font-size:13px;}"));
  auto* delegate = new HvComboListDelegate(comboBoxLanguage);
  delegate->setParent(comboBoxLanguage);  // the view does not own its delegate
  comboBoxLanguage->setItemDelegate(delegate);
  languageLayout->addWidget(label_3);
  languageLayout->addWidget(comboBoxLanguage);
  languageLayout->addStretch();
  retranslateUi();
  labelFile->setToolTip(labelFile->text());
  labelFile->setText(elided(labelFile, labelFile->text()));
}

void SettingOptionWidget::retranslateUi() {
  label_4->setText(pageText("System Settings"));
  label->setText(richText(pageText("Run at Windows Startup")));
  label_2->setText(richText(pageText("When Closing")));
  btnQuit->setText(pageText("Exit"));
  btnTray->setText(pageText("Minimize to Tray"));
  labelFile->setText(pageText("Save to"));
  btnPathChangeTo->setText(pageText("Browse"));
  btnOK->setText(pageText("Confirm"));
  btnCancel->setText(pageText("Cancel"));
  label_3->setText(pageText("System Language"));
}

bool SettingOptionWidget::eventFilter(QObject* watched, QEvent* event) {
  return HvTitleAbstractWidget::eventFilter(watched, event);
}

void SettingOptionWidget::showStoragePath(const QString& path) {
  etStoragePath->setText(elided(etStoragePath, QStringLiteral(" ") + path));
  etStoragePath->setToolTip(path);
  etStoragePath->setCursorPosition(0);
}

void SettingOptionWidget::setChosenPath(const QString& path) {
  chosenPath_ = path;
  showStoragePath(path);
}

void SettingOptionWidget::showEvent(QShowEvent* event) {
  HvTitleAbstractWidget::showEvent(event);
  if (ShellContext* ctx = context()) {
    chosenPath_ = QString::fromUtf8(ctx->GetExternalDataPath());
    showStoragePath(chosenPath_);
    comboBoxLanguage->setCurrentIndex(ctx->GetLanguage());
  }
}

void SettingOptionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslating_ = 1;
    retranslateUi();
    if (ShellContext* ctx = context()) comboBoxLanguage->setCurrentIndex(ctx->GetLanguage());
    retranslating_ = 0;
    if (ShellContext* ctx = context()) showStoragePath(QString::fromUtf8(ctx->GetExternalDataPath()));
  }
  HvTitleAbstractWidget::changeEvent(event);
}

void SettingOptionWidget::setCloseAction(int32_t action) {
  (action == 1 ? btnTray : btnQuit)->setChecked(true);
}

bool SettingOptionWidget::isTrayOnClose() const { return btnTray->isChecked(); }

void SettingOptionWidget::slotReloadTranslation(int indexTrl) {
  if (indexTrl < 0 || retranslating_) return;
  ShellContext* ctx = context();
  if (ctx != nullptr) ctx->SetLanguage(indexTrl);
  if (indexTrl < kHvLanguageCount) {
    QTranslator* translator = AppGlobals::instance().translator();
    QCoreApplication::removeTranslator(translator);
    // A file that does not load leaves the translator empty: the source texts show.
    (void)translator->load(QString::fromLatin1(languageRow(indexTrl).file), QStringLiteral(":/Wardline"));
    QCoreApplication::installTranslator(translator);
    emit LanguageChanged();
    retranslateUi();
  }
  if (ctx != nullptr) {
    // A file that cannot be written is not reported: only the setup programs read it.
    (void)writeLanguageIni(QString::fromUtf8(ctx->GetDataPath()), languageIdForIndex(indexTrl));
  }
}

bool SettingOptionWidget::checkStoragePath() {
  labelError->clear();
  labelError->setVisible(true);
  int bytes = chosenPath_.toUtf8().size();
  if (bytes > kHvStoragePathMaxBytes) {
    labelError->setText(IPCStringConstant::tr("IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE"));
    return false;
  }
  if (bytes == 0) {
    labelError->setText(IPCStringConstant::tr("IPCAPP_PATH_INVALID_PATH"));
    return false;
  }
  return true;
}

void SettingOptionWidget::slotBtnPathChangeToClicked() {
  QString start = etStoragePath->toolTip();
  if (!checkStoragePath() && context() != nullptr) start = QString::fromUtf8(context()->GetExternalDataPath());
  QFileDialog dialog(this, IPCStringConstant::tr("IPCAPP_SETTING_SELECT_PATH"), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  setChosenPath(dialog.selectedFiles().first());
}

void SettingOptionWidget::applyLanguageAndAutoStart() {
  slotReloadTranslation(comboBoxLanguage->currentIndex());
  // A refused write is not reported: the next opening shows the real state.
  (void)setAutoStart(kHvAutoStartName, QCoreApplication::applicationFilePath().toUtf8().constData(),
                     checkBoxAutoBoot->isChecked());
}

void SettingOptionWidget::slotOKButtonClicked() {
  applyLanguageAndAutoStart();
  bool pathOk = checkStoragePath();
  if (pathOk) {
    QTemporaryFile probe(chosenPath_ + QStringLiteral("/") + QUuid::createUuid().toString());
    if (probe.open()) {
      simulateDone(1);
      return;
    }
  }
  showToast(IPCStringConstant::tr("IPCAPP_PATH_INVALID_PATH"), kToastMs);
}

void SettingOptionWidget::slotExitButtonClicked() { simulateDone(2); }

void SettingOptionWidget::slotSimulateClick(int iCode) {
  if (iCode != 1) {
    HvTitleAbstractWidget::slotSimulateClick(iCode);
    return;
  }
  applyLanguageAndAutoStart();
  simulateDone(1);
}

void SettingOptionWidget::applyStoragePath() {
  if (!checkStoragePath()) return;
  QByteArray local = chosenPath_.toUtf8();
  if (mkdir_p(local.constData()) != 0) {
    labelError->setText(IPCStringConstant::tr("IPCAPP_PATH_INVALID_PATH"));
    return;
  }
  ShellContext* ctx = context();
  if (ctx == nullptr || ctx->SaveExternalDataPath(local.constData()) != 0) {
    showAppToast(IPCStringConstant::tr("IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_FAILED"));
    return;
  }
  ctx->SetExternalDataPath(local.constData());
  showToast(IPCStringConstant::tr("IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS"), kToastMs);
}
