// The setup programs' registry file (one JSON file per hive) as another
// program or a damaged disk may leave it: the input is the hive file's content;
// every read and change of the store then runs over it. The promises: a key
// tree saved before a change and put back reads exactly as saved; a value
// written reads back; a key path or value name holding U+0000 is refused; and
// a change never costs the hive anything outside the key's tree: a hive file
// that cannot be read whole stays as it is, one that can keeps every other key.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "SetupKit/LockedJsonFile.h"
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

// The key's tree as the store names it: "/" read as "\\", separators neither
// doubled nor at either end, lower case.
QString TreeOf(QString key) {
  key.replace(QLatin1Char('/'), QLatin1Char('\\'));
  while (key.contains(QLatin1String("\\\\"))) key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  while (key.startsWith(QLatin1Char('\\'))) key.remove(0, 1);
  while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
  return key.toLower();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sandbox sandbox;
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  const QString name = QString::fromStdString(in.Piece(16));
  QString key = QString::fromUtf8(kKeys[pick % 5]);
  if (pick & 0x80) key += QLatin1Char('\\') + name;  // a key named by the input
  const std::string hive_text = in.Rest();
  if (fuzz::JsonKeyTwice(hive_text)) return 0;
  using setup::Hive;
  using setup::SetupRegistry;
  const QString file = SetupRegistry::HiveFile(Hive::LocalMachine);
  std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc) << hive_text;
  const QByteArray old_text = QByteArray::fromStdString(hive_text);

  SetupRegistry::KeyExists(Hive::LocalMachine, key);
  QString value;
  int length = 0;
  SetupRegistry::GetString(Hive::LocalMachine, key, name, &value, &length);
  SetupRegistry::ValueNames(Hive::LocalMachine, key);
  const QJsonObject before = SetupRegistry::SaveKeyTree(Hive::LocalMachine, key);
  switch ((pick >> 3) % 3) {
    case 0: {
      const bool zero = key.contains(QChar(0)) || name.contains(QChar(0));
      const bool stored = SetupRegistry::SetString(Hive::LocalMachine, key, name, QStringLiteral("v"));
      if (stored && zero) __builtin_trap();
      // What was written reads back.
      if (stored &&
          (!SetupRegistry::GetString(Hive::LocalMachine, key, name, &value) || value != QStringLiteral("v"))) {
        __builtin_trap();
      }
      break;
    }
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

  // Whatever was written kept all the old text held outside the key's tree.
  QFile written(file);
  if (!written.open(QIODevice::ReadOnly)) __builtin_trap();
  if (written.readAll() == old_text || old_text.trimmed().isEmpty()) return 0;
  QJsonParseError error;
  const QJsonDocument old_doc = QJsonDocument::fromJson(old_text, &error);
  if (error.error != QJsonParseError::NoError || !old_doc.isObject()) __builtin_trap();
  const QJsonObject old_root = old_doc.object();
  const QJsonValue old_keys = old_root.value(QStringLiteral("keys"));
  if (!old_keys.isUndefined() && !old_keys.isObject()) __builtin_trap();
  const QJsonObject new_root = setup::ReadJsonFile(file);
  for (auto it = old_root.begin(); it != old_root.end(); ++it) {
    if (it.key() != QStringLiteral("keys") && new_root.value(it.key()) != it.value()) __builtin_trap();
  }
  const QString tree = TreeOf(key);
  const QJsonObject new_keys = new_root.value(QStringLiteral("keys")).toObject();
  const QJsonObject old_key_map = old_keys.toObject();
  for (auto it = old_key_map.begin(); it != old_key_map.end(); ++it) {
    if (it.key() == tree || it.key().startsWith(tree + QLatin1Char('\\'))) continue;
    if (new_keys.value(it.key()) != it.value()) __builtin_trap();
  }
  return 0;
}
