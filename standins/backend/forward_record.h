// The back end's record of the window notices it took (forwards.log), one a line
// and appended before the reply, so what arrived before the back end was ended
// can be read after it. Only its owner may read it: the file is made owner-only
// (0600) before its first byte, and a file left with wider rights is narrowed.
// A line over kMaxLineBytes is cut and ends in kCutMark; a line that would take
// the file past kMaxFileBytes first moves the file to <path>.1 (replacing the one
// before), so the record never holds more than twice kMaxFileBytes.
// Single-threaded.
#pragma once
#include <QByteArray>
#include <QString>

class ForwardRecord {
 public:
  static constexpr int kMaxLineBytes = 4096;  // the line end included
  static constexpr qint64 kMaxFileBytes = 1024 * 1024;
  static constexpr char kCutMark[] = "...[cut]";

  // Narrows the files already there; writes nothing yet.
  explicit ForwardRecord(const QString& path);
  // Appends one line (it holds no line end of its own); false when it could not
  // be written.
  bool Append(const QByteArray& line);
  // The line as it is written: bounded, cut at a character's start, with its end.
  static QByteArray Bounded(const QByteArray& line);

 private:
  QString path_;
};
