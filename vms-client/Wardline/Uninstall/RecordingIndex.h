// The recording index the back end writes (nvr/hvwnvr.inf): 32 records of 328
// bytes, little-endian, each naming the base path of one recording's files
// "<base>.inf" and "<base><n>.dat". Reading only: pure functions over bytes and
// names, for the uninstaller and its fuzz target. Thread-safe.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

namespace setup {

constexpr int kRecordingRecordSize = 328;
constexpr int kRecordingRecordCount = 32;
constexpr int kRecordingNameLimit = 260;  // a file's whole path, terminator included

// One used record of the index: the fields read here, and the count of data
// files they give.
struct RecordingIndexRecord {
  int32_t used;          // not 0
  int32_t total_length;  // of the recording
  int32_t chunk_length;  // in the unit of total_length
  QString base;          // the base path as the index gives it (UTF-8)
  int64_t data_files;    // how many "<base><n>.dat" there are (0 when the lengths give none)
};

// The used records with a usable base: not empty, valid UTF-8, no ".." part,
// and short enough that "<base>.inf" fits the name limit. At most 32 records
// are read.
QVector<RecordingIndexRecord> ParseRecordingIndex(const QByteArray& bytes);
// The data file number n when name (a file name, no folder) is "<stem><n>.dat"
// with n written as the index writes it (decimal, no leading zero) and below
// count, and the whole path fits the name limit; else -1.
int64_t RecordingDataNumber(const QString& name, const QString& stem, int64_t count, int folder_bytes);

}  // namespace setup
