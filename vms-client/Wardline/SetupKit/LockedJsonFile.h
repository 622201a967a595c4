// A JSON object kept in one file and shared between processes: readers take
// the file as it is; a change rereads it under an exclusive lock on
// "<file>.lock" and rewrites it atomically (temp file + rename). Thread-safe.
#pragma once
#include <QJsonObject>
#include <QString>

#include <functional>

namespace setup {

// The file's object; empty when it is missing or unreadable.
QJsonObject ReadJsonFile(const QString& file);
// Runs change on the current object; when it returns true the result is
// written back. False when change refused or the file cannot be written, and
// when the file is there but unreadable (no JSON object, a repeated key): it
// is then left as it is, never rewritten with only the change.
bool ModifyJsonFile(const QString& file, const std::function<bool(QJsonObject* doc)>& change);

}  // namespace setup
