#include "shell/settings/SettingOptionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QTranslator>
#include <QUuid>
#include <QVBoxLayout>

#include "resources/IPCStringConstant.h"
#include "shell/common/ShellCommon.h"
#include "shell/settings/LanguageTable.h"
#include "shell/startup/AppGlobals.h"
#include "shell/system/SystemHelpers.h"
#include "util/file_util.h"
#include "util/hvwlog.h"
#include "ui_SettingOptionWidget.h"
#include "widgets/HvComboListDelegate.h"
#include "widgets/HvWidgetHelpers.h"

namespace {
const int kToastMs = 1500;

// The page's rules name its own containers (the rows, the error line, the
// button row), so a window the page opens (the folder chooser) keeps its own
// look. Every control shows keyboard focus with a light frame; the ID rules
// that give the buttons their look would otherwise override a plain :focus.
// A frame takes as much room at rest as with the focus (the same border,
// or border and padding, on every side), so a text fitted to its control is
// never narrowed by the focus: at rest the filled button's border is its
// face's colour and the choices' border is transparent.
const char kPageLook[] =
    "SettingOptionWidget{ background: #3d454e;}"
    "#columnWidget QLabel, #columnWidget QRadioButton, #columnWidget QCheckBox, QLabel#labelError{"
    " color: rgba(255,255,255,0.8); font-size: 14px; background: transparent;}"
    "#columnWidget QRadioButton, #columnWidget QCheckBox{ border: 1px solid transparent; border-radius: 3px;}"
    "#columnWidget QLineEdit{ color: #FFFFFF; background: transparent; border: 1px solid #9aa3ad;"
    " border-radius: 3px;}"
    "QPushButton#btnClose{ border: none; background: transparent; padding: 0px;"
    " image: url(:/Wardline/Resources/OMNEL_VMS/closeNormal.svg);}"
    "QPushButton#btnClose:hover{ image: url(:/Wardline/Resources/OMNEL_VMS/closeHover.svg);}"
    "QPushButton#btnClose:pressed{ image: url(:/Wardline/Resources/OMNEL_VMS/closePress.svg);}"
    "QPushButton#btnOK{ color: #FFFFFF; font-size: 13px; border: 2px solid #036BAD; border-radius: 3px;"
    " background: #036BAD; padding: 0px 16px;}"
    "QPushButton#btnOK:hover{ background: #035A91; border-color: #035A91;}"
    "QPushButton#btnCancel, QPushButton#btnPathChangeTo{ color: #8ACFFA; font-size: 13px; background: #3d454e;"
    " border: 1px solid #8ACFFA; border-radius: 3px; padding: 1px 17px;}"
    "QPushButton#btnCancel:hover, QPushButton#btnPathChangeTo:hover{ background: rgba(74,203,214,0.10);}"
    "QPushButton#btnOK:focus{ border-color: #FFFFFF;}"
    "QPushButton#btnCancel:focus, QPushButton#btnPathChangeTo:focus{ border: 2px solid #4ACBD6; padding: 0px 16px;}"
    "QPushButton#btnClose:focus{ border: 2px solid #4ACBD6;}"
    "#columnWidget QRadioButton:focus, #columnWidget QCheckBox:focus{ outline: none; border-color: #4ACBD6;}";
// Added to the language list's own rules (its own style sheet wins over the page's).
const char kListFocusLook[] = "QComboBox:focus{ border: 1px solid #4ACBD6;}";
// The gaps between the rows and under the title: the rows spread over the page
// instead of crowding under the title above an empty band.
const int kRowGapPx = 18;
const int kTitleGapPx = 10;

QString richText(const QString& text) {
  return QStringLiteral("<html><head/><body><p><span style=\" font-size:11pt;\">%1</span></p></body></html>").arg(text);
}

// The text as the field can show it whole: elided with "..." to the width its
// frame, padding and inner margins leave.
QString elided(const QLineEdit* field, const QString& text) {
  return field->fontMetrics().elidedText(text, Qt::ElideRight, hvLineEditTextWidth(field));
}
}  // namespace

SettingOptionWidget::SettingOptionWidget(QWidget*) : HvTitleAbstractWidget(nullptr), ui(new Ui_SettingOptionWidget()) {
  setupUi();
  for (int i = 0; i < kHvLanguageCount; ++i) {
    ui->comboBoxLanguage->addItem(QString::fromUtf8(languageRow(i).name));
  }
  if (ShellContext* ctx = context()) ui->comboBoxLanguage->setCurrentIndex(ctx->GetLanguage());
  ui->checkBoxAutoBoot->setChecked(readAutoStart(kHvAutoStartName));
  ui->etStoragePath->setEnabled(false);
  connect(ui->btnClose, SIGNAL(clicked()), this, SLOT(slotExitButtonClicked()));
  connect(ui->btnCancel, SIGNAL(clicked()), this, SLOT(slotExitButtonClicked()));
  connect(ui->btnOK, SIGNAL(clicked()), this, SLOT(slotOKButtonClicked()));
  connect(ui->btnPathChangeTo, SIGNAL(clicked()), this, SLOT(slotBtnPathChangeToClicked()));
}

SettingOptionWidget::~SettingOptionWidget() = default;

ShellContext* SettingOptionWidget::context() const { return context_ != nullptr ? context_ : appContext(); }

void SettingOptionWidget::setupUi() {
  ui->setupUi(this);
  designedMinWidth_ = minimumWidth();
  // The page carries its own dark ground (its title and list are white): it is
  // readable whatever dialog holds it and with or without a compositor.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(styleSheet() + QLatin1String(kPageLook));
  ui->comboBoxLanguage->setStyleSheet(ui->comboBoxLanguage->styleSheet() + QLatin1String(kListFocusLook));
  ui->verticalLayout->setSpacing(kRowGapPx);
  ui->verticalLayout->insertSpacing(1, kTitleGapPx);
  auto* delegate = new HvComboListDelegate(ui->comboBoxLanguage);
  delegate->setParent(ui->comboBoxLanguage);  // the view does not own its delegate
  ui->comboBoxLanguage->setItemDelegate(delegate);
  retranslateUi();
}

void SettingOptionWidget::retranslateUi() {
  ui->retranslateUi(this);
  ui->label->setText(richText(ui->label->text()));
  ui->label_2->setText(richText(ui->label_2->text()));
  // The label takes its text's width (up to the page): elided only past that.
  ui->labelFile->setToolTip(ui->labelFile->text());
  ui->labelFile->setText(
      ui->labelFile->fontMetrics().elidedText(ui->labelFile->text(), Qt::ElideRight, ui->labelFile->maximumWidth()));
  fitWidths();
}

void SettingOptionWidget::fitWidths() {
  // The designed widths, wider where a translation needs it.
  fitWidthsToTexts({{ui->label_2, 140},
                    {ui->btnQuit, 115},
                    {ui->btnTray, 180},
                    {ui->labelFile, 110},
                    {ui->label_3, 140},
                    {ui->btnPathChangeTo, 89},
                    {ui->btnOK, 89},
                    {ui->btnCancel, 89}});
  // The page as wide as its rows then need, never narrower than designed (a
  // minimum of the page's own would otherwise let its dialog squeeze a
  // widened row until the folder field lay under the Browse button).
  setMinimumWidth(qMax(designedMinWidth_, layout()->totalMinimumSize().width()));
}

bool SettingOptionWidget::eventFilter(QObject* watched, QEvent* event) {
  return HvTitleAbstractWidget::eventFilter(watched, event);
}

void SettingOptionWidget::showStoragePath(const QString& path) {
  ui->etStoragePath->setText(elided(ui->etStoragePath, QStringLiteral(" ") + path));
  ui->etStoragePath->setToolTip(path);
  ui->etStoragePath->setCursorPosition(0);
}

void SettingOptionWidget::setChosenPath(const QString& path) {
  chosenPath_ = path;
  showStoragePath(path);
}

void SettingOptionWidget::showEvent(QShowEvent* event) {
  HvTitleAbstractWidget::showEvent(event);
  // Only now, inside its dialog, do the controls carry the fonts the style
  // sheets give them (the page's 14 px choices): fitted in the constructor
  // they were measured in the 10-point application font, a pixel smaller at
  // 96 DPI, and a German choice came out one letter short.
  fitWidths();
  if (ShellContext* ctx = context()) {
    chosenPath_ = QString::fromUtf8(ctx->GetExternalDataPath());
    showStoragePath(chosenPath_);
    ui->comboBoxLanguage->setCurrentIndex(ctx->GetLanguage());
  }
}

void SettingOptionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslating_ = 1;
    retranslateUi();
    if (ShellContext* ctx = context()) ui->comboBoxLanguage->setCurrentIndex(ctx->GetLanguage());
    retranslating_ = 0;
    if (ShellContext* ctx = context()) showStoragePath(QString::fromUtf8(ctx->GetExternalDataPath()));
  }
  HvTitleAbstractWidget::changeEvent(event);
}

void SettingOptionWidget::setCloseAction(int32_t action) {
  (action == 1 ? ui->btnTray : ui->btnQuit)->setChecked(true);
}

bool SettingOptionWidget::isTrayOnClose() const { return ui->btnTray->isChecked(); }

void SettingOptionWidget::slotReloadTranslation(int indexTrl) {
  if (indexTrl < 0 || retranslating_) return;
  ShellContext* ctx = context();
  if (ctx != nullptr) ctx->SetLanguage(indexTrl);
  if (indexTrl < kHvLanguageCount) {
    installLanguage(AppGlobals::instance().translator(), indexTrl);
    emit LanguageChanged();
    retranslateUi();
  }
  // In the data folder as the start took it; with none taken (no start, or a
  // refused one) there is no file to write, never one in the working folder.
  const char* data = ctx != nullptr ? ctx->GetDataPath() : "";
  if (data[0] == '\0') {
    hvwlog_print(kHvShellLogModule, HVLOG_ERROR, "Wardline:: no data folder is taken: Language.ini not written\n");
  } else {
    // A file that cannot be written is not reported: only the setup programs read it.
    (void)writeLanguageIni(QString::fromUtf8(data), languageIdForIndex(indexTrl));
  }
}

bool SettingOptionWidget::checkStoragePath() {
  ui->labelError->clear();
  ui->labelError->setVisible(true);
  int bytes = chosenPath_.toUtf8().size();
  if (bytes > kHvStoragePathMaxBytes) {
    ui->labelError->setText(IPCStringConstant::tr("IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE"));
    return false;
  }
  if (bytes == 0) {
    ui->labelError->setText(IPCStringConstant::tr("IPCAPP_PATH_INVALID_PATH"));
    return false;
  }
  return true;
}

void SettingOptionWidget::slotBtnPathChangeToClicked() {
  QString start = ui->etStoragePath->toolTip();
  if (!checkStoragePath() && context() != nullptr) start = QString::fromUtf8(context()->GetExternalDataPath());
  QFileDialog dialog(this, IPCStringConstant::tr("IPCAPP_SETTING_SELECT_PATH"), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  setChosenPath(dialog.selectedFiles().first());
}

void SettingOptionWidget::applyLanguageAndAutoStart() {
  slotReloadTranslation(ui->comboBoxLanguage->currentIndex());
  // A refused write is not reported: the next opening shows the real state.
  (void)setAutoStart(kHvAutoStartName, QCoreApplication::applicationFilePath().toUtf8().constData(),
                     ui->checkBoxAutoBoot->isChecked());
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
    ui->labelError->setText(IPCStringConstant::tr("IPCAPP_PATH_INVALID_PATH"));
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
