// The device-search range the back end keeps: isDefault and a list of IPv4 address
// segments, stored as JSON in <dir>/discover.json so it survives restarts.
// Single-threaded.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

class DiscoverStore {
 public:
  static constexpr int kTooManyAddresses = -80423;
  static constexpr int kBadRequest = -1;
  static constexpr qint64 kMaxAddresses = 2048;

  struct Segment {
    quint32 start = 0;
    quint32 end = 0;
  };

  explicit DiscoverStore(const QString& path);
  // Reads the file; a missing or unreadable file leaves the default (no ranges).
  void Load();
  // Applies a setDiscoverConfig body; the reply's errorCode (0 when stored).
  int Set(const QByteArray& body);
  // The getDiscoverConfig reply body.
  QByteArray ReplyBody() const;
  bool is_default() const { return is_default_; }
  const QVector<Segment>& segments() const { return segments_; }

 private:
  bool Save() const;

  QString path_;
  bool is_default_ = true;
  QVector<Segment> segments_;
};

// Dotted text of a host-order IPv4 address.
QString Ipv4Text(quint32 addr);
