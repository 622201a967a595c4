// The recording index (nvr/hvwnvr.inf) the uninstaller reads, and the data-file
// names it matches in a recording's folder. Every record taken has a usable
// base; a name is matched only when it is exactly "<stem><n>.dat" with n below
// the record's count, written as the index writes it.
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Uninstall/RecordingIndex.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const QString name = QString::fromUtf8(QByteArray::fromStdString(in.Piece(80)));
  const std::string index = in.Rest();
  const QVector<setup::RecordingIndexRecord> entries = setup::ParseRecordingIndex(QByteArray::fromStdString(index));
  if (entries.size() > setup::kRecordingRecordCount) __builtin_trap();
  for (const setup::RecordingIndexRecord& e : entries) {
    if (e.base.isEmpty() || e.base.split('/').contains(QStringLiteral(".."))) __builtin_trap();
    if (e.base.toUtf8().size() + 4 >= setup::kRecordingNameLimit || e.data_files < 0) __builtin_trap();
    const int slash = e.base.lastIndexOf('/');
    const QString stem = e.base.mid(slash + 1);
    const int folder_bytes = slash < 0 ? 0 : e.base.left(slash).toUtf8().size();
    for (const QString& candidate : {name, stem + name, stem + name + QStringLiteral(".dat")}) {
      const int64_t n = setup::RecordingDataNumber(candidate, stem, e.data_files, folder_bytes);
      if (n < 0) continue;
      if (n >= e.data_files || candidate != stem + QString::number(n) + QStringLiteral(".dat")) __builtin_trap();
    }
  }
  return 0;
}
