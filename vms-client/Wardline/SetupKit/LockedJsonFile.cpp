#include "SetupKit/LockedJsonFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "platform/lock_file.h"
#include "platform/result.h"
#include "util/json_keys.h"

namespace setup {

namespace {

class FileLock {
 public:
  explicit FileLock(const QString& file) {
    QByteArray path = QFile::encodeName(file + QStringLiteral(".lock"));
    ok_ = plat::lock_file_acquire(path.constData(), 1, &fd_) == HV_PLAT_OK;
  }
  ~FileLock() { plat::lock_file_release(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace

QJsonObject ReadJsonFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return QJsonObject();
  const QByteArray bytes = f.readAll();
  // A repeated key never reaches Qt's reader (it leaks the first value); the
  // file then reads as unreadable, as a text that is no JSON does.
  if (json_text_duplicate_keys(bytes.constData(), static_cast<size_t>(bytes.size())) != 0) return QJsonObject();
  return QJsonDocument::fromJson(bytes).object();
}

bool ModifyJsonFile(const QString& file, const std::function<bool(QJsonObject* doc)>& change) {
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  FileLock lock(file);
  if (!lock.ok()) return false;
  QJsonObject doc = ReadJsonFile(file);
  if (!change(&doc)) return false;
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Indented);
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace setup
