// The self-update's warning box in the delivered program, as a person meets
// it on a desktop with a window manager (openbox): the cloud (its stand-in)
// offers a newer version whose installer an HTTPS server of the test's serves
// (its certificate from the back end's CA, which the layout trusts for
// 127.0.0.1); Help > Software version > Upgrade Now downloads it, and the
// installer is gone from the data folder when Install is pressed. The box
// "The upgrade file does not exist..." comes up; its Retry (by Return, or by a
// click) shows the help menu, which stays up, with the focus, until the person
// acts: its "Software version" then opens the update page again.
#include <QJsonArray>

#include "loopback/ca_store.h"
#include "loopback/loopback_server.h"
#include "road_e2e/road_support.h"

namespace {

using namespace road;

// Where the forms put what this road clicks and looks at (window coordinates
// at 100 % scale; forms/SettingVersionUpdateWidget.ui,
// forms/SettingNewestVersionDownloadFinishedWidget.ui and the title-style
// dialog's action row of the warning box).
constexpr int kHelpFromRight = kSettingsButtonFromRight + 24 + 15;  // btnHelp, left of btnSet
constexpr int kPopupEntryX = 90, kPopupFirstEntryY = 25;            // "Software version"
constexpr int kUpgradeX = 250, kUpgradeFromBottom = 30;             // "Upgrade Now"
constexpr int kUpdatePageMinHeight = 300;                           // the update page's dialog
constexpr int kInstallX = 80, kInstallFromBottom = 46;              // "Install" on the result page
constexpr QRect kResultMark(32, 82, 16, 16);                        // its success mark
constexpr int kRetryX = 72, kRetryFromBottom = 40;                  // "Retry" in the box
constexpr char kInstaller[] = "OmnelSetup.run";

// Whether the picture holds the result page's green success mark.
bool HoldsSuccessMark(const QImage& shown) {
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb p = shown.pixel(x, y);
      if (qGreen(p) > 150 && qRed(p) < 120 && qBlue(p) < 160) return true;
    }
  return false;
}

class UpdateRetryRoad : public ProgramRoad {
 protected:
  void SetUp() override {
    ProgramRoad::SetUp();
    // The cloud stand-in's CA too, as the run command makes it: the layout
    // trusts it for the version check.
    ASSERT_EQ(QProcess::execute(program_ + "/server/omnel-cloud-standin", {"--dir", program_ + "/server", "--init"}),
              0);
    // The installer's server from the start on; its port is the offered
    // version's address.
    ASSERT_NO_FATAL_FAILURE(ServeInstaller());
    port_ = installers_.port();
    ASSERT_NO_FATAL_FAILURE(OfferNewerVersion());
  }
  void TearDown() override {
    installers_.Stop();
    ProgramRoad::TearDown();
  }

  void ServeInstaller() {
    const std::string server = (program_ + "/server/").toStdString();
    const standin::TestCa ca = standin::TestCa::FromPem(
        {standin::ReadWholeFile(server + "ca.pem"), standin::ReadWholeFile(server + "ca.key")}, 5);
    ASSERT_TRUE(ca.ok());
    const standin::TestCert cert = ca.Issue("127.0.0.1", {}, {"127.0.0.1"});
    const std::string body(4096, 'i');
    standin::LoopbackCase download;
    download.reply = {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
    download.close_after = true;
    installers_.AddCase(download);
    ASSERT_EQ(installers_.StartHttps({cert.cert_pem, cert.key_pem}), 0);
  }
  // The account file of the cloud stand-in offers a newer version (the
  // program's own code is 228), optional, with the test's installer.
  void OfferNewerVersion() {
    const QString path = program_ + "/server/cloud-account.json";
    QJsonObject account = ReadJson(path);
    ASSERT_FALSE(account.isEmpty());
    account.insert("appVersions", QJsonArray{QJsonObject{
                                      {"versionCode", 230},
                                      {"versionName", "1.1.5"},
                                      {"appUrl", QString("https://127.0.0.1:%1/%2").arg(port_).arg(kInstaller)},
                                      {"appUpdateType", 1},
                                  }});
    ASSERT_TRUE(WriteText(path, QJsonDocument(account).toJson()));
  }

  qulonglong UpdatePage() const { return FirstShownWindow(run_->Pid(), "HvTitleDialog", kUpdatePageMinHeight); }
  qulonglong HelpMenu() const { return FirstShownWindow(run_->Pid(), "Form"); }
  qulonglong WarningBox() const { return FirstShownWindow(run_->Pid(), "Note"); }
  // The help menu under the help button and its "Software version": the
  // update page (after the version page, while a check runs).
  void OpenUpdatePage(qulonglong* page) {
    const QRect frame = Geometry(main_);
    Click(main_, frame.width() - kHelpFromRight, kTitleButtonY);
    qulonglong menu = 0;
    ASSERT_TRUE(WaitForProgram([&] { return (menu = HelpMenu()) != 0; })) << home_.LogText().toStdString();
    Click(menu, kPopupEntryX, kPopupFirstEntryY);
    ASSERT_TRUE(WaitForProgram([&] { return (*page = UpdatePage()) != 0; })) << home_.LogText().toStdString();
  }

  // From the start to the warning box: the update page, the download, the
  // installer gone from the data folder, Install; box receives the box.
  void ReachTheWarningBox(qulonglong* box) {
    ASSERT_TRUE(StartWindowManager(&wm_));
    ASSERT_NO_FATAL_FAILURE(StartUntilPage(&run_, &main_));
    qulonglong page = 0;
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePage(&page));
    Click(page, kUpgradeX, Geometry(page).height() - kUpgradeFromBottom);
    const QString installer = home_.DataFolder() + "updates/" + kInstaller;
    qulonglong result = 0;
    const bool downloaded = WaitForProgram([&] {
      result = FirstShownWindow(run_->Pid(), "HvTitleDialog", 0, kUpdatePageMinHeight - 1);
      if (result == 0 || !QFile::exists(installer)) return false;
      return HoldsSuccessMark(ShownPart(result, kResultMark));
    });
    Shot("road-update-downloaded.png");
    ASSERT_TRUE(downloaded) << "no result page (" << result << ") or no installer; the installer server had "
                            << installers_.Connections() << " connections, " << installers_.TlsHandshakeFailures()
                            << " failed handshakes, " << installers_.RequestsBegun() << " requests\n"
                            << home_.LogText().toStdString();
    ASSERT_TRUE(QFile::remove(installer));
    Click(result, kInstallX, Geometry(result).height() - kInstallFromBottom);
    ASSERT_TRUE(WaitForProgram([&] { return (*box = WarningBox()) != 0; })) << home_.LogText().toStdString();
    Shot("road-update-installer-missing.png");
  }

  // After Retry: the box gone, the help menu up with the desktop's focus, and
  // still so once the desktop has settled (two looks in a row agree); then the
  // person's choice in it works.
  void ExpectTheHelpMenuStays() {
    qulonglong menu = 0;
    ASSERT_TRUE(WaitForProgram([&] {
      menu = HelpMenu();
      return menu != 0 && WarningBox() == 0 && ActiveWindow() == menu;
    })) << "no help menu with the focus after Retry\n"
        << home_.LogText().toStdString();
    const auto up = [&] { return HelpMenu() == menu && ActiveWindow() == menu; };
    EXPECT_TRUE(TwiceAlike(up)) << "the help menu went";
    Shot("road-update-retry-help-menu.png");
    Click(menu, kPopupEntryX, kPopupFirstEntryY);
    EXPECT_TRUE(WaitForProgram([&] { return UpdatePage() != 0; })) << home_.LogText().toStdString();
    ASSERT_TRUE(run_->Terminate());
    ExpectNoCloudRefusal(*run_);
  }

  standin::LoopbackServer installers_;
  uint16_t port_ = 0;
  std::unique_ptr<DesktopHelper> wm_;
  std::unique_ptr<WardlineRun> run_;
  qulonglong main_ = 0;
};

TEST_F(UpdateRetryRoad, ReturnOnRetryLeavesTheHelpMenuUpUntilThePersonActs) {
  qulonglong box = 0;
  ASSERT_NO_FATAL_FAILURE(ReachTheWarningBox(&box));
  ASSERT_TRUE(WaitForProgram([&] { return ActiveWindow() == box; }));
  Xdo({"key", "Return"});
  ASSERT_NO_FATAL_FAILURE(ExpectTheHelpMenuStays());
}

TEST_F(UpdateRetryRoad, AClickOnRetryLeavesTheHelpMenuUpUntilThePersonActs) {
  qulonglong box = 0;
  ASSERT_NO_FATAL_FAILURE(ReachTheWarningBox(&box));
  Click(box, kRetryX, Geometry(box).height() - kRetryFromBottom);
  ASSERT_NO_FATAL_FAILURE(ExpectTheHelpMenuStays());
}

}  // namespace
