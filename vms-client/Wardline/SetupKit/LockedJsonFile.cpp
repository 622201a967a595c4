#include "SetupKit/LockedJsonFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "platform/lock_file.h"
#include "platform/result.h"
#include "util/hvwlog.h"
#include "util/json_keys.h"

namespace setup {

namespace {

constexpr int kLogModule = HVLOG_MODULE_BASE;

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

// The file's object in *out: true for one read whole, and for a missing or
// empty file (no object yet); false for a file that is there but unreadable.
bool LoadObject(const QString& file, QJsonObject* out) {
  *out = QJsonObject();
  QFile f(file);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (bytes.trimmed().isEmpty()) return true;
  // A repeated key never reaches Qt's reader (it leaks the first value); the
  // file then reads as unreadable, as a text that is no JSON does.
  if (json_text_duplicate_keys(bytes.constData(), static_cast<size_t>(bytes.size())) != 0) return false;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  *out = doc.object();
  return true;
}

}  // namespace

QJsonObject ReadJsonFile(const QString& file) {
  QJsonObject doc;
  LoadObject(file, &doc);
  return doc;
}

bool ModifyJsonFile(const QString& file, const std::function<bool(QJsonObject* doc)>& change) {
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  FileLock lock(file);
  if (!lock.ok()) return false;
  QJsonObject doc;
  if (!LoadObject(file, &doc)) {
    // Rewriting it would keep only this change: what it holds stays for
    // someone to mend, and the change fails.
    hvwlog_print(kLogModule, HVLOG_ERROR, "setup store %s can not be read; not changed\n",
                 QFile::encodeName(file).constData());
    return false;
  }
  if (!change(&doc)) return false;
  QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Indented);
  // Names that differ only past a U+0000 read back as one repeated name, and
  // the whole file as unreadable: such a change is not written.
  if (json_text_duplicate_keys(bytes.constData(), static_cast<size_t>(bytes.size())) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "setup store %s: the change would not read back; not written\n",
                 QFile::encodeName(file).constData());
    return false;
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace setup
