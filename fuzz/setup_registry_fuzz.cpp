// The setup programs' registry file (one JSON file per hive) as another
// program or a damaged disk may leave it: the input is the hive file's content;
// every read and change of the store then runs over it, and a key tree saved
// before a change and put back reads exactly as saved.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QDir>
#include <QJsonObject>

#include "SetupKit/SetupPaths.h"
#include "SetupKit/SetupRegistry.h"
#include "fuzz_input.h"
#include "json_keys.h"

namespace {

// A sandbox root of our own, made once: the store never reaches the real system.
struct Sandbox {
  Sandbox() {
    setenv("OMNEL_SETUP_ROOT", fuzz::TempFolder().c_str(), 1);
    const QString file = setup::SetupRegistry::HiveFile(setup::Hive::LocalMachine);
    QDir().mkpath(file.left(file.lastIndexOf('/')));
  }
};

const char* const kKeys[] = {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Omnel Config Tool",
                             "Software\\Halvern\\HVWIPC", "OmnelConfig", "a", "a\\b"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sandbox sandbox;
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  const QString key = QString::fromUtf8(kKeys[pick % 5]);
  const QString name = QString::fromStdString(in.Piece(16));
  const std::string hive_text = in.Rest();
  if (fuzz::JsonKeyTwice(hive_text)) return 0;
  using setup::Hive;
  using setup::SetupRegistry;
  const QString file = SetupRegistry::HiveFile(Hive::LocalMachine);
  std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc) << hive_text;

  SetupRegistry::KeyExists(Hive::LocalMachine, key);
  QString value;
  int length = 0;
  SetupRegistry::GetString(Hive::LocalMachine, key, name, &value, &length);
  SetupRegistry::ValueNames(Hive::LocalMachine, key);
  const QJsonObject before = SetupRegistry::SaveKeyTree(Hive::LocalMachine, key);
  switch ((pick >> 3) % 3) {
    case 0:
      SetupRegistry::SetString(Hive::LocalMachine, key, name, QStringLiteral("v"));
      break;
    case 1:
      SetupRegistry::DeleteValue(Hive::LocalMachine, key, name);
      break;
    default:
      SetupRegistry::DeleteKeyTree(Hive::LocalMachine, key);
      break;
  }
  // A tree saved and put back reads as it was saved.
  if (SetupRegistry::RestoreKeyTree(Hive::LocalMachine, key, before) &&
      SetupRegistry::SaveKeyTree(Hive::LocalMachine, key) != before) {
    __builtin_trap();
  }
  return 0;
}
