// The delivered program's main road, as a user walks it: the program folder
// that scripts/layout-program lays out (its own deployment.ini, nothing added
// by the test), the real back-end and browser stand-ins, and clicks on the
// real windows. The network-search dialog reads the back end's range, a
// changed range is saved into the back end's discover.json, and the
// window-mode notices reach the back end.
#include "road_e2e/road_support.h"

namespace {

using namespace road;

using NetworkSearchRoad = ProgramRoad;

TEST_F(NetworkSearchRoad, NetworkSearchRangeIsReadChangedAndSavedAtTheBackEnd) {
  KeepRange(false, 0xC0A80101u, 0xC0A801FEu);  // 192.168.1.1 - 192.168.1.254, custom
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;
  // The read-back below must prove the window-mode notice of this run.
  ASSERT_FALSE(BackendState().value("lastForward").toString().contains("openModal"));

  qulonglong dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNetworkSearch(run, main, &dialog));

  // Opening it told the front end through the back end; it read the kept range
  // (only then is Save enabled).
  ASSERT_TRUE(WaitForProgram([&] {
    return BackendState().value("lastForward").toString().contains("\"openModal\":true");
  })) << QJsonDocument(BackendState()).toJson().toStdString();
  // The read came back with the kept custom range: the dialog shows its rows.
  // Looked up again on every try: the X window that stands for the dialog may
  // be another one by then (a second match of the search, a window the
  // toolkit made again).
  auto dialogTaller = [&](bool taller) {
    return WaitForProgram([&] {
      const qulonglong found = taller ? FindWindow(run.Pid(), "Dialog", kDialogWidth, 301)
                                      : FindWindow(run.Pid(), "Dialog", kDialogWidth, 0, 300);
      if (found != 0) dialog = found;
      return found != 0;
    });
  };
  const bool grown = dialogTaller(true);
  Shot("road-network-dialog.png");
  ASSERT_TRUE(grown) << home_.LogText().toStdString();

  // The user changes the range to the current segment and saves it.
  Click(dialog, kDefaultRadioX, kModeRowY);
  const bool folded = dialogTaller(false);
  Shot("road-network-default.png");
  ASSERT_TRUE(folded)  // the rows fold away
      << home_.LogText().toStdString();
  const QRect box = Geometry(dialog);
  Click(dialog, kSaveX, box.height() - kSaveFromBottom);
  ASSERT_TRUE(WaitForProgram([&] { return ReadJson(program_ + "/server/discover.json").value("isDefault").toBool(); }))
      << QString::fromUtf8(QJsonDocument(ReadJson(program_ + "/server/discover.json")).toJson()).toStdString()
      << home_.LogText().toStdString();
  EXPECT_TRUE(BackendState().value("isDefault").toBool());

  // The dialog closed and the front end was told so.
  ASSERT_TRUE(WaitForProgram([&] {
    return BackendState().value("lastForward").toString().contains("\"openModal\":false");
  })) << QJsonDocument(BackendState()).toJson().toStdString();
  EXPECT_EQ(FindWindow(run.Pid(), "Dialog", kDialogWidth), 0u);
  EXPECT_FALSE(home_.LogText().contains("Failed to connect to the internet"));
  Shot("road-main.png");  // the page as the user now sees it

  // Another local user, without the run's token or with a wrong one of its
  // length, is refused on the same back end and changes nothing there.
  const QString discover = program_ + "/server/discover.json";
  const QByteArray kept = ReadText(discover).toUtf8();
  const QByteArray token = StatusToken();
  ASSERT_EQ(token.size(), 32);
  QByteArray wrong = token;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  const QString api = "/api/v1/utility/5c8f1a7e39b64d02a1e6c7f83b9d0e4a";
  for (const QByteArray& shown : {QByteArray(), wrong}) {
    SCOPED_TRACE(shown.isNull() ? "no token" : "a wrong token");
    QByteArray body;
    EXPECT_EQ(BackendCall("GET", "/api/app/state", shown, &body), 401);
    EXPECT_FALSE(body.contains("isDefault")) << body.constData();
    EXPECT_EQ(BackendCall("POST", api + "/devices/setDiscoverConfig", shown, &body,
                          R"({"isDefault":"false","segmentList":[{"start":167772161,"end":167772170}]})"),
              401);
    EXPECT_EQ(BackendCall("POST", api + "/messageForward", shown, &body,
                          R"({"message":{"openModal":true},"messageTo":"web","messageType":"windowMode"})"),
              401);
  }
  EXPECT_EQ(ReadText(discover).toUtf8(), kept);
  EXPECT_TRUE(BackendState().value("lastForward").toString().contains("\"openModal\":false"));
  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);  // the screenshots are taken on the same display
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
