// The setup programs' registry: a file-backed store with one JSON file per hive
// under the setup state folder. Key paths use "\" and compare without regard to
// case; values are texts (REG_SZ) whose stored length counts the terminating
// zero, as the system registry does. Every change rereads the hive under an
// exclusive file lock and rewrites it atomically (temp file + rename), so
// concurrent writers in several processes never lose each other's changes; a
// hive file that cannot be read is never rewritten (the change fails, writing
// nothing), so it never loses what it holds to one change.
#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace setup {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

// The Uninstall keys and the names under them.
extern const char kUninstallRoot[];  // SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall

class SetupRegistry {
 public:
  static bool KeyExists(Hive hive, const QString& key);
  // Creates the key and its missing parents; true when it exists afterwards.
  // A key path holding U+0000 is refused.
  static bool CreateKey(Hive hive, const QString& key);
  // Writes a text value (creating the key); true when stored. A key path or
  // value name holding U+0000 is refused.
  static bool SetString(Hive hive, const QString& key, const QString& name, const QString& value);
  // Reads a text value; *byte_length (may be null) gets its stored length in
  // bytes, the terminating zero included. False when the key or value is missing.
  static bool GetString(Hive hive, const QString& key, const QString& name, QString* value, int* byte_length = nullptr);
  static QStringList ValueNames(Hive hive, const QString& key);
  // True when the value is gone afterwards (also when it never existed).
  static bool DeleteValue(Hive hive, const QString& key, const QString& name);
  // Removes the key with every sub-key and value. False when the key is missing
  // or the store cannot be written.
  static bool DeleteKeyTree(Hive hive, const QString& key);
  // The key with every sub-key and value as stored (empty for a missing key).
  static QJsonObject SaveKeyTree(Hive hive, const QString& key);
  // Puts a key tree back as SaveKeyTree gave it: what the tree holds now goes,
  // the saved keys and values return (an empty save leaves no key). True when
  // the tree is as saved afterwards.
  static bool RestoreKeyTree(Hive hive, const QString& key, const QJsonObject& saved);

  // The hive's file (for tests and diagnostics).
  static QString HiveFile(Hive hive);
};

}  // namespace setup
