// The resource tree: translation files, text keys, fallback order, style sheet and images.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

#include "resources/IPCStringConstant.h"
#include "resources/WardlineTranslator.h"

namespace {

// Checks the compiled-in resource tree against fixed tables. One table pairs text keys with their
// English, the other lists window contexts whose source text is already the English. Some tests
// load a single translation file into a bare QTranslator, where a missing entry comes back empty;
// others install a language through WardlineTranslator and read texts as the application would,
// where English fills the gaps and an unknown key shows itself. The last tests cover the list of
// languages, the style sheet and the images. A key or window text added to a table is then
// demanded of the English, German and Chinese files alike.
struct KeyText {
  const char* key;
  const char* english;
};

// The keys shown through IPCStringConstant::tr, with their English texts.
const KeyText kKeys[] = {
    {IPCStringConstant::IPCAPP_NAME_CN, "Omnel Config Tool"},
    {IPCStringConstant::IPCAPP_FONT_NAME, "Omnel Config Tool"},
    {IPCStringConstant::IPCAPP_APP_RUNNING, "The program is running."},
    {IPCStringConstant::TRAYICON_SHOW_SET, "System Settings"},
    {IPCStringConstant::TRAYICON_QUIT, "Exit"},
    {IPCStringConstant::IPCAPP_SETTING_TREE_ITEM_TEXT_NETWORK_SETTING, "Network Settings"},
    {IPCStringConstant::CPU_LABEL_TEXT, "CPU"},
    {IPCStringConstant::MEMORY_LABEL_TEXT, "Memory"},
    {IPCStringConstant::INITIALIZING, "Initializing...Please wait"},
    {IPCStringConstant::CLOSE_WIDGET_LABEL, "Are you sure you want to exit the program?"},
    {IPCStringConstant::CLOSE_WIDGET_CHECKBOX_NAME, "Minimize to tray"},
    {IPCStringConstant::IPCAPP_PATH_INVALID_PATH, "Path invalid."},
    {IPCStringConstant::IPCAPP_DOWNLOAD_FOLDER_GONE, "This folder no longer exists:"},
    {IPCStringConstant::IPCAPP_PATH_TOO_LONG_ERROR_MESSAGE,
     "The length of storage path exceeds the upper limit. Please select a new one."},
    {IPCStringConstant::IPCAPP_SETTING_SELECT_PATH, "Please select a folder."},
    {IPCStringConstant::IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS, "Success"},
    {IPCStringConstant::IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_FAILED,
     "Failed to save data path. Please try again later."},
    {IPCStringConstant::IPCAPP_SETTING_NET_SET_IPERROR, "Invalid IP."},
    {IPCStringConstant::IPCAPP_SETTING_NET_SET_IPEMPTYERROR, "Required."},
    {IPCStringConstant::IPCAPP_SETTING_NET_SET_IPSTARTERROR, "End IP should not be smaller than Start IP."},
    {IPCStringConstant::IPCAPP_SETTING_NET_SET_IPRANGENUM, "IP Range (%1)"},
    {IPCStringConstant::IPCAPP_SETTING_NET_SET_IPMAXERROR, "All IP segments can contain up to 2048 IP addresses."},
    {IPCStringConstant::VERSION, "Version: %1"},
    {IPCStringConstant::IPCAPP_CURRENT_VERSION_FMT, "Current Version: %1"},
    {IPCStringConstant::IPCAPP_NEWEST_VERSION_FMT, "New Version: %1"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_UPDATE_NOW, "Upgrade Now"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_NEXT_TIME, "Later"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_EXIT, "Exit"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_INSTALL, "Install"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE, "Cancel"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_RETRY, "Retry"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_REDOWNLOAD, "Retry"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_CANCLE_DOWNLOAD, "Quit"},
    {IPCStringConstant::IPCAPP_VERSION_ACTION_NOT_CANCEL, "Cancel"},
    {IPCStringConstant::IPCAPP_VERSION_CANCEL_TIP, "Are you sure you want to quit the download?"},
    {IPCStringConstant::IPCAPP_VERSION_TIP, "Note"},
    {IPCStringConstant::IPCAPP_VERSION_TITLE_TIPS, "Note"},
    {IPCStringConstant::IPCAPP_VERSION_CHECK_ERROR, "Failed to check for updates."},
    {IPCStringConstant::IPCAPP_VERSION_DOWNLOADING_FMT, "Downloading new version %1%"},
    {IPCStringConstant::IPCAPP_VERSION_DOWNLOAD_ERROR, "Failed to download."},
    {IPCStringConstant::IPCAPP_VERSION_DOWNLOAD_FINISH, "New version software downloaded."},
    {IPCStringConstant::IPCAPP_VERSION_INSTALL_WARNING,
     "The upgrade file does not exist. Do you want to download it again?"},
    {IPCStringConstant::EXPLORER, "explorer %1"},
    {IPCStringConstant::PREVIEW_GROUP, "Group"},
    {IPCStringConstant::PARAM_INVALID, "Invalid parameter."},
    {IPCStringConstant::CONNECTION_TIME_OUT, "Connection time out."},
    {IPCStringConstant::ROVO_INTERNAL_ERROR, "Rovo internal error."},
    {IPCStringConstant::EVIDENCE_NAME_DUPLICATED, "The evidence name already exists."},
    {IPCStringConstant::EVIDENCE_REACHED_LIMIT, "The amount of evidence exceeds the limit."},
    {IPCStringConstant::FILE_DELETE_FAILED, "Failed to delete file."},
    {IPCStringConstant::VIEW_NAME_DUPLICATED, "The view name already exists."},
    {IPCStringConstant::VIEW_REACHED_LIMIT, "The number of views reached the limit."},
    {IPCStringConstant::VIEW_NOT_EXIST, "The view does not exist."},
    {IPCStringConstant::GENERAL_ERROR, "VMS service request error.Please try again later."},
    {IPCStringConstant::IPCAPP_PLAY_SEARCH_FAIL_REASON_UNKONWN, "Unknown Error %1"},
};

// Joins adjacent string literals at compile time, so the argument must be a literal too. The
// result is a lookup key and has to match the source text in the translation files character for
// character, tags included.
#define HV_RICH(text) "<html><head/><body><p>" text "</p></body></html>"

// Both fields together form the lookup key: "Cancel" appears under several contexts, and each of
// them needs its own entry in a translation file.
struct FormText {
  const char* context;
  const char* source;
};

// The texts of the window contexts; their source text is the English text.
const FormText kForms[] = {
    {"SettingOptionWidget", "System Language"},
    {"SettingOptionWidget", "Browse"},
    {"SettingOptionWidget", "Minimize to Tray"},
    {"SettingOptionWidget", "Exit"},
    {"SettingOptionWidget", "Save to"},
    {"SettingOptionWidget", "Start at Log-in"},
    {"SettingOptionWidget", "When Closing"},
    {"Wardline", "System Settings"},
    {"Wardline", "Omnel Config Tool"},
    {"Wardline", "About"},
    {"Wardline", "Close"},
    {"Wardline", "File"},
    {"Wardline", "Maximize"},
    {"Wardline", "Minimize"},
    {"Wardline", "Restore"},
    {"SettingVersionUpdateWidget", "Later"},
    {"SettingVersionUpdateWidget", "New version available"},
    {"SettingVersionUpdateWidget", "New version software downloaded."},
    {"SettingVersionUpdateWidget", "What is New"},
    {"SettingVersionUpdateWidget", "Upgrade"},
    {"HvTitleStyleDialog", "System Settings"},
    {"HvTitleStyleDialog", "Cancel"},
    {"HvTitleStyleDialog", "Confirm"},
    {"HvTitleStyleDialog", "Back"},
    {"HvTitleStyleDialog", "Skip"},
    {"HvInputIpLineEdit", "Attention"},
    {"HvInputIpLineEdit", "Your IP Address is Invalid!"},
    {"NetworkSettingDialog", "New IP Range"},
    {"NetworkSettingDialog", "Current IP Segment"},
    {"NetworkSettingDialog", "Custom"},
    {"NetworkSettingDialog", "Search in"},
    {"NetworkSettingDialog", "Network Settings"},
    {"NetworkSettingDialog", "Save and Refresh"},
    {"NetworkSettingDialog", "Save"},
    {"NetworkSettingDialog", "Cancel"},
    {"SettingOptionWidget", "System Settings"},
    {"SettingOptionWidget", "Confirm"},
    {"SettingOptionWidget", "Cancel"},
    {"SettingVersionCheckWidget", "Up-to-date"},
    {"SettingVersionCheckWidget", "Check for Updates"},
    {"SettingNewestVersionDownloadWidget", "Cancel"},
    {"SettingNewestVersionDownloadWidget", "Downloading new version..."},
    {"AccountWelcomePageWidget", "Log In"},
    {"AccountWelcomePageWidget", "Not Now"},
    {"HvWarningWidget", HV_RICH("Possible Solutions")},
    {"HvWarningWidget", HV_RICH("Question")},
    {"EvidenceDownloadSuccessDialog", "The file has been saved to:"},
    {"EvidenceDownloadSuccessDialog", "Download Success"},
    {"EvidenceDownloadSuccessDialog", "close"},
    {"EvidenceDownloadSuccessDialog", "Open"},
    {"EvidenceDownloadSuccessDialog", "Cancel"},
    {"AccountWelcomePageWidget", "Welcome to Omnel VMS"},
    {"AccountWelcomePageWidget",
     "Omnel VMS PC Client helps you to view live video, play recordings, and manage devices.\n\n"
     "Log in with your Halvern ID (Email) to remotely control and manage your devices."},
    {"HvMessageDialog", "Confirm"},
};

// Goes through the translators installed in the application, so the result depends on the last
// install call. A key that is not found comes back unchanged.
QString Tr(const char* key) { return IPCStringConstant::tr(key); }

// Collects the parts a translation must carry over: a percent sign with one digit, and markup
// tags. "Downloading new version %1%" gives just "%1", because the last percent sign has no digit
// after it. As a set it ignores order and repeats, so a translation may move a placeholder within
// the sentence.
QSet<QString> Placeholders(const QString& text) {
  QSet<QString> found;
  auto it = QRegularExpression(QStringLiteral("%\\d|<[^>]*>")).globalMatch(text);
  while (it.hasNext()) found.insert(it.next().captured());
  return found;
}

class translations_grouptree_Texts : public ::testing::Test {
 protected:
  // Installed translators belong to the application and not to the test, so they are taken out
  // here; otherwise the language of one test would still answer lookups in the next.
  void TearDown() override { translator.remove(); }
  WardlineTranslator translator;
};

TEST_F(translations_grouptree_Texts, ContextIsNamedAfterTheClass) {
  // The class name is the context under which the keys are stored in the translation files.
  // Renaming the class, or moving it into a namespace, would change this string and leave the
  // existing entries unfound.
  EXPECT_STREQ(IPCStringConstant::staticMetaObject.className(), "IPCStringConstant");
}

TEST_F(translations_grouptree_Texts, EnglishGivesTextsAndUnknownKeysShowThemselves) {
  ASSERT_TRUE(translator.install(QStringLiteral("en")));
  EXPECT_EQ(Tr("PREVIEW_GROUP"), QStringLiteral("Group"));
  // The key itself on screen is the sign of a missing entry, which makes the comparisons below
  // meaningful: a key absent from the file would give its own name and not the English text.
  EXPECT_EQ(Tr("NO_SUCH_KEY_IN_ANY_FILE"), QStringLiteral("NO_SUCH_KEY_IN_ANY_FILE"));
  for (const KeyText& row : kKeys) EXPECT_EQ(Tr(row.key), QString::fromUtf8(row.english)) << row.key;
}

TEST_F(translations_grouptree_Texts, EveryKeyAndWindowTextIsInTheEnglishFile) {
  // A bare QTranslator is asked directly, without being installed, so no fallback can hide an
  // entry the file lacks.
  QTranslator english;
  ASSERT_TRUE(english.load(WardlineTranslator::translationPath(QStringLiteral("en"))));
  for (const KeyText& row : kKeys)
    EXPECT_EQ(english.translate("IPCStringConstant", row.key), QString::fromUtf8(row.english)) << row.key;
  QSet<QString> contexts;
  for (const FormText& row : kForms) {
    // The expected text is the source itself, yet the check is not empty: QTranslator returns an
    // empty string for a missing entry, while an installed lookup would return the source and pass
    // regardless.
    EXPECT_EQ(english.translate(row.context, row.source), QString::fromUtf8(row.source)) << row.context;
    contexts.insert(QString::fromLatin1(row.context));
  }
  // The eleventh window context holds only its own object name, which has no translation
  // and is never shown.
  EXPECT_TRUE(
      english.translate("SettingNewestVersionDownloadFinishedWidget", "SettingNewestVersionDownloadFinishedWidget")
          .isEmpty());
  // This context has no row in kForms, so it is added by hand; without that the loop below would
  // report it as missing.
  contexts.insert(QStringLiteral("SettingNewestVersionDownloadFinishedWidget"));
  // Guards against a context losing all its rows in kForms. It works in one direction only:
  // HvInputIpLineEdit and HvMessageDialog have rows but are not named here, and that passes.
  for (const char* name :
       {"SettingOptionWidget", "Wardline", "SettingVersionUpdateWidget", "HvTitleStyleDialog", "NetworkSettingDialog",
        "SettingVersionCheckWidget", "SettingNewestVersionDownloadWidget", "AccountWelcomePageWidget",
        "HvWarningWidget", "SettingNewestVersionDownloadFinishedWidget", "EvidenceDownloadSuccessDialog"})
    EXPECT_TRUE(contexts.contains(QString::fromLatin1(name))) << name;
}

// Each file is loaded on its own, so a text missing in German or Chinese shows as empty instead of
// falling back to English. The wording is not judged here, only that a text exists and keeps its
// placeholders.
TEST_F(translations_grouptree_Texts, GermanAndChineseTranslateEveryTextKeepingPlaceholders) {
  for (const char* code : {"ge", "ch"}) {
    QTranslator file;
    ASSERT_TRUE(file.load(WardlineTranslator::translationPath(QString::fromLatin1(code)))) << code;
    for (const KeyText& row : kKeys) {
      const QString text = file.translate("IPCStringConstant", row.key);
      EXPECT_FALSE(text.isEmpty()) << code << " " << row.key;
      // A translation that drops "%1" would leave the number or version nowhere to go when the
      // text is filled in, and one that invents "%2" would show it raw.
      EXPECT_EQ(Placeholders(text), Placeholders(QString::fromUtf8(row.english))) << code << " " << row.key;
    }
    for (const FormText& row : kForms) {
      const QString text = file.translate(row.context, row.source);
      EXPECT_FALSE(text.isEmpty()) << code << " " << row.context << " " << row.source;
      // For the rich text rows this compares the tags, so a translation must keep the same html,
      // head, body and p markup around its words.
      EXPECT_EQ(Placeholders(text), Placeholders(QString::fromUtf8(row.source))) << code << " " << row.source;
    }
  }
}

TEST_F(translations_grouptree_Texts, ChosenLanguageOverEnglishFallsBackToEnglish) {
  struct Case {
    const char* code;
    const char* key;
    const char* expected;
  };
  // The order of rows matters, since all of them use one translator. "fr" follows "ge", so a
  // German file left installed would answer "Gruppe" where "Group" is expected.
  const Case cases[] = {
      {"ge", "PREVIEW_GROUP", "Gruppe"},
      {"ch", "TRAYICON_SHOW_SET", "系統設定"},
      {"ge", "IPCAPP_VERSION_DOWNLOADING_FMT", "Neue Version wird heruntergeladen %1%"},
      // Untranslated languages show English rather than the raw key.
      {"fr", "PREVIEW_GROUP", "Group"},
      {"ar", "CONNECTION_TIME_OUT", "Connection time out."},
      // A key no file holds still shows itself.
      {"ge", "NO_SUCH_KEY_IN_ANY_FILE", "NO_SUCH_KEY_IN_ANY_FILE"},
  };
  for (const Case& c : cases) {
    // Installs again without a remove in between: a new choice has to replace the earlier one. The
    // assertion stops the test here, as the checks after it mean nothing if the language did not
    // load.
    ASSERT_TRUE(translator.install(QString::fromLatin1(c.code))) << c.code;
    // The chosen code is reported even when the shown text comes from English, as in the "fr" row,
    // so language() does not tell whether a text was really translated.
    EXPECT_EQ(translator.language(), QString::fromLatin1(c.code));
    EXPECT_EQ(Tr(c.key), QString::fromUtf8(c.expected)) << c.code << " " << c.key;
  }
  // Switching back to English removes the chosen language.
  ASSERT_TRUE(translator.install(QStringLiteral("ge")));
  // Only English should answer after this. If German were still on top, PREVIEW_GROUP would give
  // "Gruppe".
  ASSERT_TRUE(translator.install(QStringLiteral("en")));
  EXPECT_EQ(Tr("PREVIEW_GROUP"), QStringLiteral("Group"));
  EXPECT_EQ(QCoreApplication::translate("HvTitleStyleDialog", "Confirm"), QStringLiteral("Confirm"));
}

TEST_F(translations_grouptree_Texts, UnknownCodeKeepsEnglishInForce) {
  // Nothing was installed earlier in this test, so getting "Group" below instead of the raw key
  // shows that the refused call still leaves English working. A false result therefore does not
  // mean that no texts are available.
  EXPECT_FALSE(translator.install(QStringLiteral("xx")));
  EXPECT_EQ(translator.language(), QStringLiteral("en"));
  EXPECT_EQ(Tr("PREVIEW_GROUP"), QStringLiteral("Group"));
}

// Indexes 23 and -1 give "en" just as 0 does, so a caller cannot tell from the result whether its
// index stood for English or was replaced by it. Changing the order of the languages would change
// what an index means.
TEST_F(translations_grouptree_Texts, LanguageIndexMapsToCode) {
  const struct {
    int index;
    const char* code;
  } cases[] = {{0, "en"}, {3, "ge"}, {12, "ch"}, {22, "ro"}, {23, "en"}, {-1, "en"}};
  for (const auto& c : cases) EXPECT_EQ(WardlineTranslator::codeForIndex(c.index), QString::fromLatin1(c.code));
}

// Holds no state; it only groups the tests that read resources directly and need no installed
// language.
class translations_grouptree_ResourceTree : public ::testing::Test {};

TEST_F(translations_grouptree_ResourceTree, AllTwentyFourTranslationFilesLoad) {
  // The count is checked first because the loop below would pass without testing anything if the
  // list were empty. Adding or removing a language means changing this number.
  ASSERT_EQ(WardlineTranslator::languageCodes().size(), 24);
  for (const QString& code : WardlineTranslator::languageCodes()) {
    QTranslator file;
    // Does not stop at the first failure, so one run names every code whose file is missing or
    // unreadable.
    EXPECT_TRUE(file.load(WardlineTranslator::translationPath(code))) << code.toStdString();
  }
}

TEST_F(translations_grouptree_ResourceTree, StyleSheetAndImagesAreInTheTree) {
  // The ":/" prefix reads from the resources built into the program, so the test does not depend
  // on the working directory or on installed files.
  QFile qss(QStringLiteral(":/VMSStylesheet.qss"));
  ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
  // A size limit only rules out an empty or stub sheet; the rules inside are not parsed.
  EXPECT_GT(qss.size(), 1000);

  // Names are relative to :/Wardline/Resources/ and may include subfolders, as
  // "VMS/closeRed1x.png" does. Resource paths are case sensitive, so the spelling has to match
  // exactly.
  const char* const resources[] = {"IPCApp.ico",
                                   "error_max.png",
                                   "success_max.png",
                                   "warning_max.png",
                                   "loading_1.gif",
                                   "login_dropdown.png",
                                   "login_dropup.png",
                                   "versioncheck_error.png",
                                   "versioncheck_loading.gif",
                                   "versioncheck_success.png",
                                   "versioncheck_upgrade.png",
                                   "VMS/closeRed1x.png",
                                   "halvern/topmenu/halvern_logo_big.png"};
  // These are relative to the OMNEL_VMS folder. Some names appear as both .png and .svg, such as
  // checkBoxNormal; they are separate resources, and both must load.
  const char* const vms[] = {"OMNELVMSLog.svg",
                             "addNormal.svg",
                             "checkBoxDisabled.svg",
                             "checkBoxHover.svg",
                             "checkBoxNormal.png",
                             "checkBoxNormal.svg",
                             "checkBoxUncheckDisabled.svg",
                             "checkBoxUncheckHover.svg",
                             "checkBoxUncheckNormal.png",
                             "checkBoxUncheckNormal.svg",
                             "closeHover.svg",
                             "closeNormal.svg",
                             "closePress.svg",
                             "cloudLogo.svg",
                             "cloudLogoHover.svg",
                             "contact.png",
                             "deleteDownload20Normal.svg",
                             "dropDown.svg",
                             "fileHover.svg",
                             "fileNormal.svg",
                             "filePress.svg",
                             "helpHover.svg",
                             "helpNormal.svg",
                             "helpPress.svg",
                             "icon5x.png",
                             "localLogo.svg",
                             "localLogoHover.svg",
                             "logo.png",
                             "maxHover.svg",
                             "maxNormal.svg",
                             "maxPress.svg",
                             "minHover.svg",
                             "minNormal.svg",
                             "minPress.svg",
                             "radioDisabled.svg",
                             "radioHover.svg",
                             "radioNormal.svg",
                             "radioUncheckDisabled.svg",
                             "radioUncheckHover.svg",
                             "radioUncheckNormal.svg",
                             "settingHover.svg",
                             "settingNormal.svg",
                             "settingPress.svg",
                             "upgradeHover.svg",
                             "upgradeNeededHover.svg",
                             "upgradeNeededNormal.svg",
                             "upgradeNeededPress.svg",
                             "upgradeNormal.svg",
                             "upgradePress.svg"};
  QStringList paths;
  for (const char* name : resources) paths << QStringLiteral(":/Wardline/Resources/") + QString::fromLatin1(name);
  for (const char* name : vms) paths << QStringLiteral(":/Wardline/Resources/OMNEL_VMS/") + QString::fromLatin1(name);
  for (const QString& path : paths) {
    // Decoding proves more than that the path exists: a damaged file fails too, and so does a
    // format whose Qt image plugin is not available, such as SVG. The error string in the message
    // helps tell these apart.
    QImageReader reader(path);
    // For the animated files this reads the first frame only; the number of frames is checked in
    // the next test.
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
  }
  // Paths that windows name but the tree does not hold load as empty.
  EXPECT_TRUE(QImage(QStringLiteral(":/Wardline/Resources/OMNEL_VMS/logovms.png")).isNull());
}

TEST_F(translations_grouptree_ResourceTree, LoadingAnimationsHaveSeveralFrames) {
  for (const char* path : {":/Wardline/Resources/loading_1.gif", ":/Wardline/Resources/versioncheck_loading.gif"}) {
    QImageReader reader(QString::fromLatin1(path));
    // A missing file, an unreadable one and a still picture all give a count of 1 or less, so this
    // one comparison rejects each of them.
    EXPECT_GT(reader.imageCount(), 1) << path;
  }
}

}  // namespace
