// What an installation is about to change, kept so a failed one can put it
// back: registry key trees, single files (the start-at-log-in and scheme-handler
// entries, shortcuts) and flat folders of shortcuts, each with its content or
// its absence. Plain value; used by one thread at a time.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include "SetupKit/SetupRegistry.h"

namespace setup {

class SetupSnapshot {
 public:
  void SaveKeyTree(Hive hive, const QString& key);
  void SaveFile(const QString& path);
  // The folder and the files directly in it.
  void SaveFolder(const QString& path);
  // Puts everything back as it was saved: a key tree or file that was there
  // returns with its content, one that was not is removed. True when all of it
  // could be written.
  bool Restore() const;

 private:
  struct KeyTree {
    Hive hive;
    QString key;
    QJsonObject tree;
  };
  struct File {
    QString path;
    bool existed = false;
    QByteArray content;
    QFile::Permissions permissions;
  };
  struct Folder {
    QString path;
    bool existed = false;
    QVector<File> files;
  };
  static File Read(const QString& path);
  static bool Put(const File& file);

  QVector<KeyTree> keys_;
  QVector<File> files_;
  QVector<Folder> folders_;
};

}  // namespace setup
