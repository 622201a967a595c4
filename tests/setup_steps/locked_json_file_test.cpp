// The setup programs' shared JSON file (the registry file among them) read
// back from texts a user or another program could leave in it.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>

#include <fstream>
#include <string>

#include "SetupKit/LockedJsonFile.h"
#include "support/temp_dir.h"

namespace {

TEST(LockedJsonFile, setup_steps_AFileNamingAKeyTwiceReadsAsUnreadable) {
  testsupport::TempDir dir{"locked_json"};
  const std::string path = dir.path() + "/registry.json";
  // Qt's reader leaks the first value of a repeated key with an object value
  // (the leak check of the test run fails then): the text never reaches it.
  std::ofstream(path) << R"({"Uninstall":{"Omnel":{"DisplayName":"x"}},"Uninstall":{"Other":{}}})";
  EXPECT_TRUE(setup::ReadJsonFile(QString::fromStdString(path)).isEmpty());
  std::ofstream(path, std::ios::trunc) << R"({"Uninstall":{"Omnel":{"DisplayName":"x"}}})";
  const QJsonObject read = setup::ReadJsonFile(QString::fromStdString(path));
  EXPECT_EQ(read.value("Uninstall").toObject().value("Omnel").toObject().value("DisplayName").toString(), "x");
}

}  // namespace
