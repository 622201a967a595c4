// The delivered program's network-search dialog driven by keyboard, as a
// person does it: the back end keeps custom ranges but none yet, so the
// dialog opens on Custom with an empty first row; a range is typed into the
// row's two address editors and Return is pressed in the last field typed in.
// The range typed is saved at the back end (its discover.json) and the dialog
// closes. The keys go where the display's keyboard focus is: the program gives
// it to the dialog it opens, and a click puts it in a field.
#include <QJsonArray>

#include "road_e2e/road_support.h"

namespace {

using namespace road;

// The first range row's editors (their first octet) in the dialog's window
// coordinates, as forms/NetworkSettingDialog.ui and the row lay them out at
// 100 % scale.
constexpr int kRangeStartX = 195, kRangeEndX = 402, kFirstRangeY = 133;

using NetworkKeysRoad = ProgramRoad;

TEST_F(NetworkKeysRoad, ReturnInTheLastRangeFieldSavesTheTypedRange) {
  const QString discover = program_ + "/server/discover.json";
  ASSERT_TRUE(WriteText(discover, R"({"isDefault":false,"segmentList":[]})"));
  std::unique_ptr<WardlineRun> started;
  qulonglong main = 0;
  ASSERT_NO_FATAL_FAILURE(StartUntilPage(&started, &main));
  WardlineRun& run = *started;

  qulonglong dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenNetworkSearch(run, main, &dialog));
  // Grown to show the rows once the back end's answer is read (only then can
  // anything be saved).
  const bool grown = WaitForProgram([&] { return (dialog = FindWindow(run.Pid(), "Dialog", kDialogWidth, 301)) != 0; });
  Shot("road-network-keys-opened.png");
  ASSERT_TRUE(grown) << home_.LogText().toStdString();
  StillGeometry(dialog);

  Click(dialog, kRangeStartX, kFirstRangeY);
  Xdo({"type", "--delay", "40", "192.168.1.10"});
  Click(dialog, kRangeEndX, kFirstRangeY);
  Xdo({"type", "--delay", "40", "192.168.1.20"});
  Shot("road-network-keys-typed.png");
  Xdo({"key", "Return"});

  const bool saved = WaitForProgram([&] {
    const QJsonObject kept = ReadJson(discover);
    const QJsonArray list = kept.value("segmentList").toArray();
    return !kept.value("isDefault").toBool(true) && list.size() == 1 &&
           list.at(0).toObject().value("start").toDouble() == 0xC0A8010A &&
           list.at(0).toObject().value("end").toDouble() == 0xC0A80114;
  });
  if (!saved) Shot("road-network-keys-after-return.png");
  ASSERT_TRUE(saved) << ReadText(discover).toStdString() << home_.LogText().toStdString();
  // Saved, the dialog closes.
  EXPECT_TRUE(WaitForProgram([&] { return FindWindow(run.Pid(), "Dialog", kDialogWidth) == 0; }));
  ASSERT_TRUE(run.Terminate());
  ExpectNoCloudRefusal(run);
}

}  // namespace
