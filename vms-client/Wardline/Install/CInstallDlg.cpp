#include "Install/CInstallDlg.h"

#include <QDir>
#include <QFile>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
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

namespace setup {

namespace {
constexpr int kMaxFolderChars = 259;
constexpr int kCloseDelayMs = 300;
}  // namespace

CInstallDlg::CInstallDlg(QWidget* parent) : CMainDlg(parent) {
  SetupUi();
  InitInstallFolder();
  RetranslateUi();
}

void CInstallDlg::SetupUi() {
  m_bBackgroundImage = LoadPngResource(&m_pBackgroundImage, 139) == 1;
  BuildBackgroundDC();
  const QString face = QStringLiteral("Microsoft YaHei");
  const uint32_t white = 0xFFFFFF;
  m_logo->SubclassDlgItemWithStyle(1000, this, {white, white, 12, face, 0, 0, 0, 103});
  m_logo->setGeometry(34, 40, 120, 16);
  m_logo->m_bFillBackground = false;
  title_ = new CHvStatic(this);
  title_->SubclassDlgItemWithStyle(1013, this, {0, white, 12, face, 0});
  title_->setGeometry(12, 16, 100, 16);
  title_->hide();
  picture_ = new CHvStatic(this);
  picture_->SubclassDlgItemWithStyle(1012, this, {0, white, 12, face, 0, 0, 0, 11104});
  picture_->setGeometry(367, 124, 86, 86);
  picture_->m_bFillBackground = false;
  install_ = new CHvButton(this);
  install_->SubclassDlgItemWithStyle(1002, this,
                                     {{white, white, white, white},
                                      {Hex(0xACE7EC), Hex(0x4ACBD6), Hex(0x4ACBD6), Hex(0x4ACBD6)},
                                      {0, 0, 0, 0},
                                      0,
                                      white,
                                      22,
                                      face,
                                      2,
                                      0});
  install_->m_pParentBackground = &m_dcBackground;
  install_->MoveButton(310, 288, 200, 42);
  folder_label_ = new CHvStatic(this);
  folder_label_->SubclassDlgItemWithStyle(1005, this, {Hex(0x666666), white, 20, face, 0});
  folder_label_->setGeometry(70, 384, 200, 18);
  folder_ = new CHvEdit(this);
  folder_->setGeometry(70, 414, 580, 40);
  folder_->SubclassDlgItemWithStyle(1003, this, 18, face, true, false, kInputAny);
  folder_->m_frame->m_crBorder = Hex(0xCCCCCC);
  folder_->m_frame->m_nRadius = 4;
  folder_->setMaxLength(kMaxFolderChars);
  browse_ = new CHvButton(this);
  browse_->SubclassDlgItemWithStyle(1004, this,
                                    // In the labels' grey and size, accented under the pointer.
                                    {{Hex(0x999999), Hex(0x666666), Hex(0x4ACBD6), Hex(0x4ACBD6)},
                                     {white, white, white, white},
                                     {0, 0, 0, 0},
                                     Hex(0xEAEBEB),
                                     white,
                                     20,
                                     face,
                                     2,
                                     15});
  browse_->MoveButton(660, 414, 110, 40);
  language_label_ = new CHvStatic(this);
  language_label_->SubclassDlgItemWithStyle(1017, this, {Hex(0x666666), white, 20, face, 0});
  language_label_->setGeometry(70, 464, 300, 18);
  language_ = new CHvComboBox(this);
  language_->setGeometry(70, 494, 580, 40);
  language_->SubclassDlgItemWithStyle(1016, this, 18, face, true, false, kInputAny);
  language_->m_frame->m_crBorder = Hex(0xCCCCCC);
  language_->m_frame->m_nRadius = 4;
  arrow_ = new CHvStatic(this);
  arrow_->SubclassDlgItemWithStyle(1018, this, {0, white, 12, face, 0, 0, 0, 11107});
  arrow_->setGeometry(620, 504, 20, 20);
  arrow_->m_bFillBackground = false;
  statement_ = new CHvButton(this);
  statement_->SubclassDlgItemWithStyle(1007, this,
                                       {{Hex(0x4F73D3), Hex(0x4ACBD6), Hex(0x4ACBD6), Hex(0x4ACBD6)},
                                        {white, white, white, white},
                                        {0, 0, 0, 0},
                                        0,
                                        white,
                                        20,
                                        face,
                                        0,
                                        0});
  statement_->m_bFillShape = false;
  statement_->m_pParentBackground = &m_dcBackground;
  statement_->MoveButton(210, 242, 400, 36);
  agreement_label_ = new CHvStatic(this);
  agreement_label_->SubclassDlgItemWithStyle(1006, this, {0, white, 12, face, 0});
  agreement_label_->setGeometry(210, 214, 400, 36);
  agreement_label_->hide();
  agreement_check_ = new CHvIconButton(this);
  SetControlId(agreement_check_, 1020);
  agreement_check_->setGeometry(210, 224, 16, 16);
  agreement_check_->hide();
  // The labels take their text's width (and the line above their field) rather than cut it.
  folder_label_->SetFitRoom(QRect(70, 372, 580, 40));
  language_label_->SetFitRoom(QRect(70, 452, 580, 40));
  for (QWidget* w :
       {static_cast<QWidget*>(folder_label_), static_cast<QWidget*>(folder_), static_cast<QWidget*>(browse_)})
    w->raise();

  // Every language of the position table, each named in its own language.
  for (int i = 0; i < LanguageCount(); ++i) language_->addItem(QString::fromUtf8(LanguageNameAtPosition(i)));
  language_->setCurrentIndex(LanguagePosition(GetInstallContext().CurrentLanguage));

  connect(install_, &QAbstractButton::clicked, this, &CInstallDlg::OnInstallClicked);
  connect(browse_, &QAbstractButton::clicked, this, &CInstallDlg::OnBrowseClicked);
  connect(statement_, &QAbstractButton::clicked, this, &CInstallDlg::OnStatementClicked);
  connect(language_, QOverload<int>::of(&QComboBox::activated), this, &CInstallDlg::OnLanguageChanged);
}

void CInstallDlg::RetranslateUi() {
  const OptionsTexts& t = OptionsTextsFor(GetInstallContext().CurrentLanguage);
  language_label_->SetStaticText(QString::fromUtf8(t.language_label));
  folder_label_->SetStaticText(QString::fromUtf8(t.folder_label));
  browse_->SetButtonText(QString::fromUtf8(t.browse));
  install_->SetButtonText(QString::fromUtf8(t.install));
  statement_->SetButtonText(QStringLiteral("Open Source Software Statement"));
}

void CInstallDlg::InitInstallFolder() {
  InstallContext& c = GetInstallContext();
  if (c.InstallDir.isEmpty()) c.InstallDir = JoinPath(c.ProgramFilesDir, QStringLiteral("Halvern/Omnel Config Tool"));
  folder_->setText(c.InstallDir);
}

int CInstallDlg::CheckFolder() {
  InstallContext& c = GetInstallContext();
  const QString text = folder_->text().left(kMaxFolderChars).trimmed();
  if (text.isEmpty()) return 153;
  if (!text.startsWith('/')) return 154;
  const QByteArray native = QFile::encodeName(text);
  if (text.startsWith(QLatin1String("//")) || plat::fs_is_network(native.constData())) return 155;
  const QString canonical = QDir::cleanPath(text);
  if (canonical.isEmpty()) return 148;
  c.InstallDir = canonical;
  if (plat::fs_is_mount_root(QFile::encodeName(canonical).constData())) return 157;
  QFileInfo fi(canonical);
  c.InstallDirIsNew = true;
  if (!fi.exists()) {
    if (!CreateFolderPath(canonical)) return 148;
  } else if (!fi.isDir() ||
             !QDir(canonical).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    return 149;
  }
  if (!HasEnoughSpace(canonical)) return 152;
  return 0;
}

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

void CInstallDlg::BrowseFolderCallback(QFileDialog* browser, int event, const QString& data) {
  if (browser == nullptr) return;
  if (event == kBrowseInit && !data.isEmpty()) browser->setDirectory(data);
  if (event == kBrowseSelectionChanged) browser->selectFile(data);
  if (event == kBrowseValidateFailed) ShowPlainMessage(QStringLiteral("Folder selected incorrect."));
}

void CInstallDlg::OnBrowseClicked() {
  InstallContext& c = GetInstallContext();
  const OptionsTexts& t = OptionsTextsFor(c.CurrentLanguage);
  QFileDialog browser(this, QString::fromUtf8(t.browse_title));
  browser.setFileMode(QFileDialog::Directory);
  browser.setOption(QFileDialog::ShowDirsOnly, true);
  BrowseFolderCallback(&browser, kBrowseInit, c.InstallDir);
  connect(&browser, &QFileDialog::currentChanged, &browser,
          [&browser](const QString& path) { BrowseFolderCallback(&browser, kBrowseSelectionChanged, path); });
  QString chosen;
  while (browser.exec() == QDialog::Accepted) {
    const QString typed = browser.selectedFiles().value(0);
    if (QFileInfo(typed).isDir()) {
      chosen = typed;
      break;
    }
    BrowseFolderCallback(&browser, kBrowseValidateFailed, typed);  // the browser opens again
  }
  if (!chosen.isEmpty()) {
    // JoinPath leaves one separator also after a root such as "/".
    c.InstallDir = JoinPath(chosen, QStringLiteral("Halvern/Omnel Config Tool")).left(260);
  }
  folder_->setText(c.InstallDir);
}

void CInstallDlg::OnStatementClicked() {
  CInstallAgreementDlg page(this);
  page.exec();
}

void CInstallDlg::OnLanguageChanged(int position) {
  InstallContext& c = GetInstallContext();
  c.CurrentLanguage = LanguageAtPosition(position);
  c.RestartFlag = 1;
  QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);  // a close request to the page
}

void CInstallDlg::closeEvent(QCloseEvent* e) {
  e->ignore();
  OnClose();
}

void CInstallDlg::OnClose() {
  QTimer::singleShot(kCloseDelayMs, this, [this] { OnCancel(); });
}

}  // namespace setup
