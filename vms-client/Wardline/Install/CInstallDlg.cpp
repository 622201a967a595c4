/*
 * Collects the folder and the language for a new installation and leaves both in the shared
 * InstallContext, where the later steps read them. The constructor creates the controls first,
 * because filling the folder field and setting the texts both need them. Install ends the page
 * only after CheckFolder returns 0 and the language file is written. A new language ends it
 * through the same delayed cancel as a close request, with RestartFlag telling the caller to build
 * the page again.
 */
#include "Install/CInstallDlg.h"

#include <QDir>
#include <QFile>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "Install/CInstallAgreementDlg.h"
#include "Install/InstallerTexts.h"
#include "SetupKit/CMsgDlg.h"
#include "SetupKit/HvDraw.h"
#include "SetupKit/InstallContext.h"
#include "SetupKit/PlainMessage.h"
#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupUtils.h"
#include "platform/volume.h"
#include "ui_CInstallDlg.h"

namespace setup {

namespace {
// Limits both the typing in the field and the text that CheckFolder reads.
constexpr int kMaxFolderChars = 259;
constexpr int kCloseDelayMs = 300;
}  // namespace

CInstallDlg::CInstallDlg(QWidget* parent) : CMainDlg(parent), ui(new Ui_CInstallDlg()) {
  SetupUi();
  InitInstallFolder();
  RetranslateUi();
}

// Defined here, where ui_CInstallDlg.h makes Ui_CInstallDlg complete: the unique_ptr cannot delete
// a type that the header only declares.
CInstallDlg::~CInstallDlg() = default;

CHvEdit* CInstallDlg::FolderField() const { return ui->folder; }

CHvButton* CInstallDlg::InstallButton() const { return ui->install; }

CHvButton* CInstallDlg::BrowseButton() const { return ui->browse; }

CHvComboBox* CInstallDlg::LanguageList() const { return ui->language; }

CHvButton* CInstallDlg::StatementLink() const { return ui->statement; }

void CInstallDlg::SetupUi() {
  m_bBackgroundImage = LoadPngResource(&m_pBackgroundImage, 139) == 1;
  BuildBackgroundDC();
  const QString face = QStringLiteral("Microsoft YaHei");
  const uint32_t white = 0xFFFFFF;
  m_logo->SubclassDlgItemWithStyle(1000, this, {white, white, 12, face, 0, 0, 0, 103});
  m_logo->setGeometry(34, 40, 120, 16);
  m_logo->m_bFillBackground = false;
  // Creates the controls reached through ui, so no line that uses them may move above it. m_logo
  // comes from the base class and can be styled earlier.
  ui->setupUi(this);
  ui->title->SubclassDlgItemWithStyle(1013, this, {0, white, 12, face, 0});
  ui->title->hide();
  ui->picture->SubclassDlgItemWithStyle(1012, this, {0, white, 12, face, 0, 0, 0, 11104});
  ui->picture->m_bFillBackground = false;
  ui->install->SubclassDlgItemWithStyle(1002, this,
                                        {{white, white, white, white},
                                         {Hex(0xACE7EC), kAccent, kAccentHover, kAccentHover},
                                         {0, 0, 0, 0},
                                         0,
                                         white,
                                         22,
                                         face,
                                         2,
                                         0});
  ui->install->m_pParentBackground = &m_dcBackground;
  ui->install->ShapeToGeometry();
  ui->folderLabel->SubclassDlgItemWithStyle(1005, this, {kTextGrey, white, 20, face, 0});
  ui->folder->SubclassDlgItemWithStyle(1003, this, 18, face, true, false, kInputAny);
  ui->folder->m_frame->m_crBorder = Hex(0xCCCCCC);
  ui->folder->m_frame->m_nRadius = 4;
  ui->folder->setMaxLength(kMaxFolderChars);
  ui->browse->SubclassDlgItemWithStyle(1004, this,
                                       // In the labels' grey and size, accented under the pointer.
                                       {{Hex(0x999999), kTextGrey, kAccent, kAccent},
                                        {white, white, white, white},
                                        {0, 0, 0, 0},
                                        Hex(0xEAEBEB),
                                        white,
                                        20,
                                        face,
                                        2,
                                        15});
  ui->browse->ShapeToGeometry();
  ui->languageLabel->SubclassDlgItemWithStyle(1017, this, {kTextGrey, white, 20, face, 0});
  ui->language->SubclassDlgItemWithStyle(1016, this, 18, face, true, false, kInputAny);
  ui->language->m_frame->m_crBorder = Hex(0xCCCCCC);
  ui->language->m_frame->m_nRadius = 4;
  ui->arrow->SubclassDlgItemWithStyle(1018, this, {0, white, 12, face, 0, 0, 0, 11107});
  ui->arrow->m_bFillBackground = false;
  ui->statement->SubclassDlgItemWithStyle(1007, this,
                                          {{Hex(0x4F73D3), kAccent, kAccentHover, kAccentHover},
                                           {white, white, white, white},
                                           {0, 0, 0, 0},
                                           0,
                                           white,
                                           20,
                                           face,
                                           0,
                                           0});
  ui->statement->m_bFillShape = false;
  ui->statement->m_pParentBackground = &m_dcBackground;
  ui->statement->ShapeToGeometry();
  // The agreement label and check box keep their ids on the page but are never shown.
  ui->agreementLabel->SubclassDlgItemWithStyle(1006, this, {0, white, 12, face, 0});
  ui->agreementLabel->hide();
  SetControlId(ui->agreementCheck, 1020);
  ui->agreementCheck->hide();
  // The labels take their text's width (and the line above their field) rather than cut it.
  ui->folderLabel->SetFitRoom(QRect(70, 372, 580, 40));
  ui->languageLabel->SetFitRoom(QRect(70, 452, 580, 40));
  // Over everything else, the fields' frames included: raised once those exist.
  for (QWidget* w :
       {static_cast<QWidget*>(ui->folderLabel), static_cast<QWidget*>(ui->folder), static_cast<QWidget*>(ui->browse)})
    w->raise();

  // Every language of the position table, each named in its own language.
  for (int i = 0; i < LanguageCount(); ++i) ui->language->addItem(QString::fromUtf8(LanguageNameAtPosition(i)));
  // Items were added in table order, so a list index is also a table position, both here and in
  // OnLanguageChanged.
  ui->language->setCurrentIndex(LanguagePosition(GetInstallContext().CurrentLanguage));

  connect(ui->install, &QAbstractButton::clicked, this, &CInstallDlg::OnInstallClicked);
  connect(ui->browse, &QAbstractButton::clicked, this, &CInstallDlg::OnBrowseClicked);
  connect(ui->statement, &QAbstractButton::clicked, this, &CInstallDlg::OnStatementClicked);
  // activated fires only for a choice made by the user, so setting the index above starts no new
  // pass. Picking the language already shown does start one.
  connect(ui->language, QOverload<int>::of(&QComboBox::activated), this, &CInstallDlg::OnLanguageChanged);
}

void CInstallDlg::RetranslateUi() {
  const OptionsTexts& t = OptionsTextsFor(GetInstallContext().CurrentLanguage);
  ui->languageLabel->SetStaticText(QString::fromUtf8(t.language_label));
  ui->folderLabel->SetStaticText(QString::fromUtf8(t.folder_label));
  ui->browse->SetButtonText(QString::fromUtf8(t.browse));
  ui->install->SetButtonText(QString::fromUtf8(t.install));
  ui->statement->SetButtonText(QStringLiteral("Open Source Software Statement"));
}

void CInstallDlg::InitInstallFolder() {
  InstallContext& c = GetInstallContext();
  // Only an empty InstallDir gets the default, so a folder chosen by browsing survives when the
  // page is built again after a language change. ProgramFilesDir must be set before the page is
  // made; RunSetupPages does that.
  if (c.InstallDir.isEmpty()) c.InstallDir = JoinPath(c.ProgramFilesDir, QStringLiteral("Halvern/Omnel Config Tool"));
  ui->folder->setText(c.InstallDir);
}

// The first rule broken decides the message, so the order of the tests matters. InstallDir is
// stored before the last rules run: after 157, 149 or 152 it already holds the refused path. An
// accepted folder exists, was empty and has enough space.
int CInstallDlg::CheckFolder() {
  InstallContext& c = GetInstallContext();
  const QString text = ui->folder->text().left(kMaxFolderChars).trimmed();
  if (text.isEmpty()) return 153;
  if (!text.startsWith('/')) return 154;
  const QByteArray native = QFile::encodeName(text);
  // The double slash is looked for in the typed text, because cleanPath below removes redundant
  // separators and would hide it.
  if (text.startsWith(QLatin1String("//")) || plat::fs_is_network(native.constData())) return 155;
  // For example, "/opt/a/../b/" becomes "/opt/b". The mount test below gets this cleaned path, so
  // "/opt/.." is judged as "/".
  const QString canonical = QDir::cleanPath(text);
  if (canonical.isEmpty()) return 148;
  c.InstallDir = canonical;
  if (plat::fs_is_mount_root(QFile::encodeName(canonical).constData())) return 157;
  QFileInfo fi(canonical);
  // Past this line the folder is either created here or must be empty. InstallWorker relies on the
  // flag: it makes no backup and deletes the whole folder if the installation fails.
  c.InstallDirIsNew = true;
  if (!fi.exists()) {
    if (!CreateFolderPath(canonical)) return 148;
  } else if (!fi.isDir() ||
             !QDir(canonical).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    // A plain file at the path ends here too, and hidden entries count: a single ".cache" is
    // enough to refuse the folder.
    return 149;
  }
  // A folder created above stays when this test fails; the next try finds it existing and empty,
  // which the rule above accepts.
  if (!HasEnoughSpace(canonical)) return 152;
  return 0;
}

// Ends the page with OK only when the folder has passed and the language file is written whole.
// Language 7, for example, becomes the single byte "7", and write must return 1. The file leaves
// the folder no longer empty, so from here on only InstallDirIsNew tells the worker that the
// folder was new.
void CInstallDlg::OnInstallClicked() {
  const int message = CheckFolder();
  if (message != 0) {
    ShowMessage(message);
    return;
  }
  // The current language as decimal text, nothing else.
  QFile ini(JoinPath(GetInstallContext().InstallDir, QStringLiteral("LanguageSetup.ini")));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  const QByteArray text = QByteArray::number(GetInstallContext().CurrentLanguage);
  if (ini.write(text) != text.size()) return;
  ini.close();
  OnOK();
}

// The event decides what data means: the start folder, the path just selected, or the typed name
// that is no folder.
void CInstallDlg::BrowseFolderCallback(CFolderBrowser* browser, int event, const QString& data) {
  if (browser == nullptr) return;
  if (event == kBrowseInit && !data.isEmpty()) browser->setDirectory(data);
  if (event == kBrowseSelectionChanged) browser->selectFile(data);
  if (event == kBrowseValidateFailed) {
    ShowPlainMessage(QStringLiteral("Folder selected incorrect."));
    // Until the name is changed: the toolkit judges OK again at every change.
    if (QPushButton* ok = browser->OkButton()) ok->setEnabled(false);
  }
}

void CInstallDlg::OnBrowseClicked() {
  InstallContext& c = GetInstallContext();
  const OptionsTexts& t = OptionsTextsFor(c.CurrentLanguage);
  CFolderBrowser browser(this, QString::fromUtf8(t.browse_title));
  BrowseFolderCallback(&browser, kBrowseInit, c.InstallDir);
  // The lambdas hold a reference to the local browser. Making it the context object as well ends
  // both connections together with it.
  connect(&browser, &QFileDialog::currentChanged, &browser,
          [&browser](const QString& path) { BrowseFolderCallback(&browser, kBrowseSelectionChanged, path); });
  connect(&browser, &CFolderBrowser::signalValidateFailed, &browser,
          [&browser](const QString& typed) { BrowseFolderCallback(&browser, kBrowseValidateFailed, typed); });
  // The browser accepts only an existing folder.
  const QString chosen = browser.exec() == QDialog::Accepted ? browser.ChosenFolder() : QString();
  if (!chosen.isEmpty()) {
    // JoinPath leaves one separator also after a root such as "/".
    c.InstallDir = JoinPath(chosen, QStringLiteral("Halvern/Omnel Config Tool")).left(260);
  }
  // Runs after a cancelled browse as well, when the field goes back to the stored InstallDir.
  ui->folder->setText(c.InstallDir);
}

void CInstallDlg::OnStatementClicked() {
  CInstallAgreementDlg page(this);
  page.exec();
}

// Starts a chain: the queued close reaches closeEvent, OnClose waits, OnCancel ends exec,
// RunSetupPages returns, and the loop in CInstallApp::Run sees RestartFlag and makes another pass
// with the new CurrentLanguage. Queuing the close lets the list finish handling the choice first.
void CInstallDlg::OnLanguageChanged(int position) {
  InstallContext& c = GetInstallContext();
  c.CurrentLanguage = LanguageAtPosition(position);
  c.RestartFlag = 1;
  QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);  // a close request to the page
}

// The event is refused so that the page stays up until OnClose's timer cancels it; accepting it
// would close the window at once.
void CInstallDlg::closeEvent(QCloseEvent* e) {
  e->ignore();
  OnClose();
}

void CInstallDlg::OnClose() {
  // With the page as context object, the timer does nothing if the page is destroyed before the
  // delay is over.
  QTimer::singleShot(kCloseDelayMs, this, [this] { OnCancel(); });
}

}  // namespace setup
