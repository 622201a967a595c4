#include "Uninstall/RecordingIndex.h"

#include <QStringList>

namespace setup {

namespace {

int32_t Le32(const char* b) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[i]);
  return static_cast<int32_t>(v);
}

}  // namespace

QVector<RecordingIndexRecord> ParseRecordingIndex(const QByteArray& bytes) {
  QVector<RecordingIndexRecord> out;
  for (int i = 0; i < kRecordingRecordCount; ++i) {
    if ((i + 1) * kRecordingRecordSize > bytes.size()) break;
    const char* rec = bytes.constData() + i * kRecordingRecordSize;
    const int32_t used = Le32(rec);
    if (used == 0) continue;
    const int32_t total = Le32(rec + 16);
    const int32_t chunk = Le32(rec + 20);
    const QByteArray raw(rec + 28, 300);
    const int nul = raw.indexOf('\0');
    const QByteArray base_bytes = nul < 0 ? raw : raw.left(nul);
    if (base_bytes.isEmpty() || base_bytes.size() + 4 >= kRecordingNameLimit) continue;
    // The code page of the index is UTF-8: a base that is no valid UTF-8 names no file here.
    const QString base = QString::fromUtf8(base_bytes);
    if (base.toUtf8() != base_bytes || base.split('/').contains(QStringLiteral(".."))) continue;
    RecordingIndexRecord e;
    e.used = used;
    e.total_length = total;
    e.chunk_length = chunk;
    e.base = base;
    e.data_files = chunk > 0 && total > 0 ? (static_cast<int64_t>(total) + chunk - 1) / chunk : 0;
    out.append(e);
  }
  return out;
}

int64_t RecordingDataNumber(const QString& name, const QString& stem, int64_t count, int folder_bytes) {
  const QString suffix = QStringLiteral(".dat");
  if (!name.startsWith(stem) || !name.endsWith(suffix) || name.size() <= stem.size() + suffix.size()) return -1;
  const QString digits = name.mid(stem.size(), name.size() - stem.size() - suffix.size());
  // Decimal as the index writes it: no sign, no leading zero; 18 digits cannot overflow.
  if (digits.size() > 18 || (digits.size() > 1 && digits[0] == QLatin1Char('0'))) return -1;
  int64_t n = 0;
  for (const QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    n = n * 10 + (c.unicode() - '0');
  }
  if (n >= count) return -1;
  // "<folder>/<name>" as the index would have built it must fit the name buffer.
  if (folder_bytes + 1 + name.toUtf8().size() >= kRecordingNameLimit) return -1;
  return n;
}

}  // namespace setup
