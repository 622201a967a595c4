#include "backend/forward_record.h"

#include <QFile>

#include "platform/private_file.h"
#include "platform/result.h"

ForwardRecord::ForwardRecord(const QString& path) : path_(path) {
  plat::private_file_narrow(path_.toLocal8Bit().constData());
  plat::private_file_narrow((path_ + ".1").toLocal8Bit().constData());
}

QByteArray ForwardRecord::Bounded(const QByteArray& line) {
  if (line.size() + 1 <= kMaxLineBytes) return line + '\n';
  int keep = kMaxLineBytes - 1 - static_cast<int>(sizeof(kCutMark) - 1);
  // Never half a character: back to the lead byte of the one that does not fit.
  while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
  return line.left(keep) + kCutMark + '\n';
}

bool ForwardRecord::Append(const QByteArray& line) {
  const QByteArray bounded = Bounded(line);
  const QByteArray path = path_.toLocal8Bit();
  QFile record(path_);
  bool exists = record.exists();
  if (exists && record.size() + bounded.size() > kMaxFileBytes) {
    QFile::remove(path_ + ".1");
    if (!QFile::rename(path_, path_ + ".1")) return false;
    exists = false;
  }
  // A file of ours is owner-only from its making (one there before was narrowed).
  if (!exists && plat::private_file_make(path.constData()) != HV_PLAT_OK) return false;
  if (!record.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  return record.write(bounded) == bounded.size();
}
