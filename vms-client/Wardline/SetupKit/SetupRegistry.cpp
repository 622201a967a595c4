/*
 * Keeps registry keys in one flat JSON object per hive: a key's lower-case full path is its id,
 * and sub-keys are found by prefix, not by nesting. Reads work on a copy from Keys; changes go
 * through ModifyHive, which runs a callback on the "keys" object and stores it only when the
 * callback returns true. Methods that take a key path bring it to one form with NormalKey first,
 * so spellings that differ in case or slashes meet the same entry.
 */
#include "SetupKit/SetupRegistry.h"

#include <QJsonObject>
#include <QJsonValue>

#include <functional>

#include "SetupKit/LockedJsonFile.h"
#include "SetupKit/SetupPaths.h"

namespace setup {

const char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

// Stored form: {"keys": {"<lower-case path>": {"name": "<path>",
//   "values": {"<lower-case name>": {"name": ..., "type": "REG_SZ", "data": ...}}}}}
QString HiveName(Hive hive) {
  switch (hive) {
    case Hive::LocalMachine:
      return QStringLiteral("HKLM");
    case Hive::CurrentUser:
      return QStringLiteral("HKCU");
    case Hive::ClassesRoot:
      return QStringLiteral("HKCR");
  }
  return QStringLiteral("HKLM");
}

// "/Software//Omnel/" becomes "Software\Omnel". Case is kept because AddKeyWithParents stores this
// spelling as the name; callers lower it for lookups. A path of nothing but separators becomes "",
// which the callers treat as no key.
QString NormalKey(const QString& key) {
  QString k = key;
  k.replace('/', '\\');
  while (k.contains(QLatin1String("\\\\"))) k.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  while (k.startsWith('\\')) k.remove(0, 1);
  while (k.endsWith('\\')) k.chop(1);
  return k;
}

// A key path or value name holding U+0000 is refused: the hive's reader ends
// names there, so it would read as another name or a repeated one.
bool Storable(const QString& text) { return !text.contains(QChar(0)); }

bool ModifyHive(Hive hive, const std::function<bool(QJsonObject* keys)>& change) {
  return ModifyJsonFile(SetupRegistry::HiveFile(hive), [&](QJsonObject* doc) {
    const QJsonValue stored = doc->value(QStringLiteral("keys"));
    // Keys that are no object hold nothing readable, and writing this change
    // would drop them: the hive stays as it is.
    if (!stored.isUndefined() && !stored.isObject()) return false;
    // A hive without a "keys" member is a new one: the undefined value turns into an empty object
    // and the change starts from there.
    QJsonObject keys = stored.toObject();
    // A callback returns false to leave the hive unwritten, as DeleteKeyTree does when nothing
    // matched.
    if (!change(&keys)) return false;
    doc->insert(QStringLiteral("keys"), keys);
    return true;
  });
}

QJsonObject Keys(Hive hive) {
  return ReadJsonFile(SetupRegistry::HiveFile(hive)).value(QStringLiteral("keys")).toObject();
}

// "A\B\C" is walked as "A", "A\B" and "A\B\C", and an entry is added for each one missing.
// Existing entries are left alone, so their values and the spelling first used survive.
void AddKeyWithParents(QJsonObject* keys, const QString& key) {
  QStringList parts = key.split('\\', Qt::SkipEmptyParts);
  QString path;
  for (const QString& part : parts) {
    path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
    QString id = path.toLower();
    if (!keys->contains(id)) {
      QJsonObject k;
      k.insert(QStringLiteral("name"), path);
      k.insert(QStringLiteral("values"), QJsonObject());
      keys->insert(id, k);
    }
  }
}

}  // namespace

QString SetupRegistry::HiveFile(Hive hive) {
  return JoinPath(SetupStateDir(), QStringLiteral("registry/") + HiveName(hive) + QStringLiteral(".json"));
}

bool SetupRegistry::KeyExists(Hive hive, const QString& key) {
  QString k = NormalKey(key);
  return !k.isEmpty() && Keys(hive).contains(k.toLower());
}

bool SetupRegistry::CreateKey(Hive hive, const QString& key) {
  QString k = NormalKey(key);
  if (k.isEmpty() || !Storable(k)) return false;
  return ModifyHive(hive, [&](QJsonObject* keys) {
    AddKeyWithParents(keys, k);
    return true;
  });
}

bool SetupRegistry::SetString(Hive hive, const QString& key, const QString& name, const QString& value) {
  QString k = NormalKey(key);
  if (k.isEmpty() || !Storable(k) || !Storable(name)) return false;
  return ModifyHive(hive, [&](QJsonObject* keys) {
    AddKeyWithParents(keys, k);
    // QJsonObject hands out copies, so the changed parts must be put back from the inside out: the
    // value into values, values into the entry, the entry into keys. Leaving out one step loses
    // the change.
    QJsonObject entry = keys->value(k.toLower()).toObject();
    QJsonObject values = entry.value(QStringLiteral("values")).toObject();
    QJsonObject v;
    v.insert(QStringLiteral("name"), name);
    v.insert(QStringLiteral("type"), QStringLiteral("REG_SZ"));
    v.insert(QStringLiteral("data"), value);
    // The lower-case name is the id, so writing "Path" after "PATH" replaces that value together
    // with its spelling.
    values.insert(name.toLower(), v);
    entry.insert(QStringLiteral("values"), values);
    keys->insert(k.toLower(), entry);
    return true;
  });
}

bool SetupRegistry::GetString(Hive hive, const QString& key, const QString& name, QString* value, int* byte_length) {
  QString k = NormalKey(key);
  QJsonObject keys = Keys(hive);
  if (k.isEmpty() || !keys.contains(k.toLower())) return false;
  QJsonObject values = keys.value(k.toLower()).toObject().value(QStringLiteral("values")).toObject();
  if (!values.contains(name.toLower())) return false;
  QString data = values.value(name.toLower()).toObject().value(QStringLiteral("data")).toString();
  if (value != nullptr) *value = data;
  // UTF-16 code units plus the terminating zero, two bytes each.
  if (byte_length != nullptr) *byte_length = (data.size() + 1) * 2;
  return true;
}

// Gives the names as last written, not their lower-case ids. A missing key reads as an empty
// object at each step and ends as an empty list.
QStringList SetupRegistry::ValueNames(Hive hive, const QString& key) {
  QString k = NormalKey(key);
  QStringList names;
  QJsonObject values = Keys(hive).value(k.toLower()).toObject().value(QStringLiteral("values")).toObject();
  for (auto it = values.begin(); it != values.end(); ++it)
    names << it.value().toObject().value(QStringLiteral("name")).toString();
  return names;
}

bool SetupRegistry::DeleteValue(Hive hive, const QString& key, const QString& name) {
  QString k = NormalKey(key);
  if (k.isEmpty()) return false;
  // A missing key already meets the goal, so the hive is not opened for writing.
  if (!KeyExists(hive, k)) return true;
  return ModifyHive(hive, [&](QJsonObject* keys) {
    QJsonObject entry = keys->value(k.toLower()).toObject();
    QJsonObject values = entry.value(QStringLiteral("values")).toObject();
    values.remove(name.toLower());
    entry.insert(QStringLiteral("values"), values);
    // The check above ran before the lock was taken, so another process may have removed the key
    // since. Without this test the delete would bring it back as an entry with no name.
    if (keys->contains(k.toLower())) keys->insert(k.toLower(), entry);
    return true;
  });
}

bool SetupRegistry::DeleteKeyTree(Hive hive, const QString& key) {
  QString k = NormalKey(key).toLower();
  if (k.isEmpty()) return false;
  bool found = false;
  bool written = ModifyHive(hive, [&](QJsonObject* keys) {
    // The closing separator limits the match to real sub-keys: deleting "a\b" takes "a\b\c" but
    // leaves "a\bc".
    QString prefix = k + QLatin1Char('\\');
    // keys() returns a separate list, so removing entries inside the loop does not disturb the
    // iteration.
    for (const QString& id : keys->keys()) {
      if (id == k || id.startsWith(prefix)) {
        keys->remove(id);
        found = true;
      }
    }
    // No match means no write, and the method then returns false.
    return found;
  });
  return found && written;
}

// The result keeps the flat ids and whole entries of the hive, so RestoreKeyTree can compare it
// with the current state and insert it again without conversion.
QJsonObject SetupRegistry::SaveKeyTree(Hive hive, const QString& key) {
  const QString k = NormalKey(key).toLower();
  QJsonObject tree;
  if (k.isEmpty()) return tree;
  const QJsonObject keys = Keys(hive);
  const QString prefix = k + QLatin1Char('\\');
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it.key() == k || it.key().startsWith(prefix)) tree.insert(it.key(), it.value());
  }
  return tree;
}

bool SetupRegistry::RestoreKeyTree(Hive hive, const QString& key, const QJsonObject& saved) {
  const QString k = NormalKey(key).toLower();
  if (k.isEmpty()) return false;
  if (SaveKeyTree(hive, key) == saved) return true;  // nothing to write (the hive may not be writable)
  return ModifyHive(hive, [&](QJsonObject* keys) {
    const QString prefix = k + QLatin1Char('\\');
    for (const QString& id : keys->keys()) {
      // Everything in the tree goes first, so that keys and values added since the save do not
      // remain beside the restored ones.
      if (id == k || id.startsWith(prefix)) keys->remove(id);
    }
    for (auto it = saved.begin(); it != saved.end(); ++it) {
      if (it.key() == k || it.key().startsWith(prefix)) keys->insert(it.key(), it.value());
    }
    // The parents stay outside the tree: they are made again if they went.
    const QString normal = NormalKey(key);
    const int cut = normal.lastIndexOf(QLatin1Char('\\'));
    // For "SOFTWARE\Omnel" the cut is at 8 and "SOFTWARE" is made if missing. A top-level key has
    // no separator (-1) and needs no parent, nor does an empty save.
    if (!saved.isEmpty() && cut > 0) AddKeyWithParents(keys, normal.left(cut));
    return true;
  });
}

}  // namespace setup
