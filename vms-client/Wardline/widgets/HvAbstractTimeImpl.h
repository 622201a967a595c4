#pragma once
// Mix-in of every window for time zones: a fixed table of zone names with their standard
// offsets, one optional daylight-saving rule, and conversions between local date-time texts
// and UTC values. Not a QObject; holds only values. GUI thread only.
#include <QDate>
#include <QMap>
#include <QString>
#include <QtGlobal>

class QWidget;

// A daylight-saving switch: the week-th weekday (0 Sunday, 1-6 Monday-Saturday) of a month,
// week 5 meaning the last one, at hour:minute local time.
struct HvDstDate {
  qint32 month = 0;
  qint32 week = 0;
  qint32 weekday = 0;
  qint32 hour = 0;
  qint32 minute = 0;
};

struct HvDstRule {
  bool enabled = false;
  qint64 biasMs = 0;  // the shift while daylight saving is in force
  HvDstDate start;
  HvDstDate end;
};

class HvAbstractTimeImpl {
 public:
  explicit HvAbstractTimeImpl(QWidget* owner);
  virtual ~HvAbstractTimeImpl();

  // Standard offset of a zone in ms (the default zone when empty); an unknown name is added
  // to the table with offset 0.
  qint64 zoneOffsetMs(const QString& zone);
  // The default zone becomes zone and the rule is copied whole.
  void setZoneRule(const QString& zone, const HvDstRule& rule);
  // Seconds since 1970 of the week-th weekday of the month at hour:minute, local time.
  quint32 dstTransition(int year, int month, int week, int weekday, int hour, int minute) const;
  // The same counted from the last Sunday before the 1st, the weekday being a day offset.
  quint32 dstTransitionFromSunday(const HvDstDate& date, int year) const;
  // Daylight-saving shift in seconds that applies at utcSeconds under the rule (0 outside
  // the period; within its first bias seconds only the elapsed time unless whole is set).
  qint64 dstShiftSeconds(qint64 utcSeconds, bool whole) const;
  // Local text (the format must end with a milliseconds field: ".000" is appended) to UTC ms.
  qint64 localTextToUtcMs(const QString& text, bool applyDst, const QString& format, const QString& zone);
  // UTC breakdown of seconds since 1970; invalid date / null text for negative or
  // out-of-range values.
  QDate dateFromUtcSeconds(qint64 utcSeconds) const;
  QString formatUtcSeconds(qint64 utcSeconds) const;
  static QString twoDigits(int n);

  const QMap<QString, float>& zoneTable() const { return m_zones; }
  const HvDstRule& zoneRule() const { return m_rule; }
  QString defaultZone() const { return m_defaultZone; }

 private:
  QString m_defaultZone;
  QMap<QString, float> m_zones;
  HvDstRule m_rule;
  QWidget* m_owner;
};
