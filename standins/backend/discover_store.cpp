/*
 * Keeps the search range in memory and mirrors it to a JSON file. Load and Set both pass their
 * input through ReadSegments into locals and touch the members only when everything is valid, so a
 * bad file or body changes nothing. ReplyBody and Save then write out what the members hold.
 */
#include "backend/discover_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace {

bool ToAddress(const QJsonValue& v, quint32* out) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // JSON numbers arrive as doubles, which hold each 32-bit integer exactly. So -1, 1.5 and
  // 4294967296 are refused, while 0 and 4294967295 pass.
  if (d < 0 || d > 4294967295.0 || std::floor(d) != d) return false;
  *out = static_cast<quint32>(d);
  return true;
}

// Segments of a JSON array; false on any malformed entry or start > end.
bool ReadSegments(const QJsonValue& list, QVector<DiscoverStore::Segment>* out) {
  if (!list.isArray()) return false;
  for (const QJsonValue& item : list.toArray()) {
    const QJsonObject o = item.toObject();
    DiscoverStore::Segment s;
    if (!item.isObject() || !ToAddress(o.value("start"), &s.start) || !ToAddress(o.value("end"), &s.end) ||
        s.start > s.end) {
      // out may already hold the segments before the bad one; callers must discard it on false.
      return false;
    }
    out->append(s);
  }
  return true;
}

QJsonObject ToJson(bool is_default, const QVector<DiscoverStore::Segment>& segments) {
  QJsonArray list;
  for (const auto& s : segments) {
    list.append(QJsonObject{{"start", static_cast<double>(s.start)}, {"end", static_cast<double>(s.end)}});
  }
  return QJsonObject{{"isDefault", is_default}, {"segmentList", list}};
}

}  // namespace

QString Ipv4Text(quint32 a) {
  // Highest byte first: 3232235777 gives 192.168.1.1.
  return QString("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

DiscoverStore::DiscoverStore(const QString& path) : path_(path) {}

void DiscoverStore::Load() {
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
  QVector<Segment> segments;
  if (!o.value("isDefault").isBool() || !ReadSegments(o.value("segmentList"), &segments)) return;
  is_default_ = o.value("isDefault").toBool();
  segments_ = segments;
}

int DiscoverStore::Set(const QByteArray& body) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return kBadRequest;
  const QJsonObject o = doc.object();
  // The client sends isDefault as the text "true" or "false"; a JSON boolean is taken too.
  const QJsonValue d = o.value("isDefault");
  bool is_default = false;
  if (d.isString() && (d.toString() == "true" || d.toString() == "false")) {
    is_default = d.toString() == "true";
  } else if (d.isBool()) {
    is_default = d.toBool();
  } else {
    return kBadRequest;
  }
  QVector<Segment> segments;
  if (!ReadSegments(o.value("segmentList"), &segments)) return kBadRequest;
  qint64 total = 0;
  // Both ends count, so 10 to 10 is one address, and overlapping segments are counted twice. The
  // sum needs 64 bits: 0 to 4294967295 alone is 4294967296 addresses.
  for (const auto& s : segments) total += static_cast<qint64>(s.end) - s.start + 1;
  if (total > kMaxAddresses) return kTooManyAddresses;
  const bool old_default = is_default_;
  const QVector<Segment> old_segments = segments_;
  is_default_ = is_default;
  segments_ = segments;
  // Save writes the members, so they are set first and put back when it fails; memory and file
  // then stay in step.
  if (!Save()) {
    is_default_ = old_default;
    segments_ = old_segments;
    return kBadRequest;
  }
  return 0;
}

QByteArray DiscoverStore::ReplyBody() const {
  // Written by hand to keep the key order of the real back end (start before end).
  QByteArray list;
  for (const auto& s : segments_) {
    if (!list.isEmpty()) list += ',';
    list += "{\"start\":" + QByteArray::number(s.start) + ",\"end\":" + QByteArray::number(s.end) + "}";
  }
  return QByteArray("{\"errorCode\":0,\"result\":{\"isDefault\":") + (is_default_ ? "true" : "false") +
         ",\"segmentList\":[" + list + "]}}";
}

bool DiscoverStore::Save() const {
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(ToJson(is_default_, segments_)).toJson(QJsonDocument::Compact));
  // QSaveFile replaces the old file only here, and commit also returns false when the write before
  // it failed.
  return f.commit();
}
