/*
 * Converts between zone-local texts and UTC using a table filled at construction and one stored
 * daylight-saving rule. A local text is first read as if it were UTC, then the zone's standard
 * offset is taken off, then the shift the rule gives for that moment. setZoneRule must come first
 * where an empty zone name or daylight saving is to count. The opposite direction only breaks UTC
 * seconds down and applies neither zone nor rule.
 */
#include "widgets/HvAbstractTimeImpl.h"

#include <QDateTime>
#include <QTime>

namespace {

struct ZoneRow {
  float hours;
  const char* names;  // space-separated zone names of one offset
};

const ZoneRow kZones[] = {
    {-11.0f, "Pacific/Midway"},
    {-10.0f, "Pacific/Honolulu"},
    {-9.0f, "America/Anchorage"},
    {-8.0f, "America/Los_Angeles"},
    {-7.0f, "America/Phoenix America/Chihuahua America/Denver"},
    {-6.0f, "America/Tegucigalpa America/Chicago America/Mexico_City Canada/Saskatchewan"},
    {-5.0f, "America/Bogota America/New_York America/Indiana/Indianapolis"},
    {-4.0f, "America/Caracas America/Asuncion America/Halifax America/Cuiaba America/La_Paz America/Santiago"},
    {-3.5f, "Canada/Newfoundland"},
    {-3.0f, "America/Sao_Paulo America/Buenos_Aires America/Cayenne America/Godthab America/Montevideo"},
    {-2.0f, "Atlantic/South_Georgia"},
    {-1.0f, "Atlantic/Azores Atlantic/Cape_Verde"},
    {0.0f, "Africa/Casablanca UTC Europe/London Atlantic/Reykjavik"},
    {1.0f, "Europe/Amsterdam Europe/Belgrade Europe/Brussels Europe/Sarajevo Africa/Algiers"},
    {2.0f,
     "Europe/Athens Asia/Beirut Africa/Cairo Asia/Damascus Africa/Harare Europe/Vilnius Asia/Jerusalem Asia/Amman"},
    {3.0f, "Asia/Baghdad Europe/Minsk Asia/Kuwait Africa/Nairobi Asia/Istanbul Europe/Moscow"},
    {3.5f, "Asia/Tehran"},
    {4.0f, "Asia/Muscat Asia/Baku Asia/Tbilisi Asia/Yerevan"},
    {4.5f, "Asia/Kabul"},
    {5.0f, "Asia/Karachi Asia/Yekaterinburg Asia/Tashkent"},
    {5.5f, "Asia/Kolkata Asia/Colombo"},
    {5.75f, "Asia/Katmandu"},
    {6.0f, "Asia/Dhaka"},
    {6.5f, "Asia/Rangoon"},
    {7.0f, "Asia/Bangkok Asia/Novosibirsk Asia/Krasnoyarsk"},
    {8.0f, "Asia/Hong_Kong Asia/Kuala_Lumpur Australia/Perth Asia/Taipei Asia/Ulaanbaatar Asia/Irkutsk"},
    {9.0f, "Asia/Tokyo Asia/Seoul Asia/Yakutsk"},
    {9.5f, "Australia/Adelaide Australia/Darwin"},
    {10.0f, "Australia/Brisbane Australia/Canberra Pacific/Guam Australia/Hobart Asia/Vladivostok"},
    {11.0f, "Pacific/Noumea Asia/Magadan"},
    {12.0f, "Pacific/Auckland Pacific/Fiji Pacific/Wake Asia/Kamchatka"},
    {13.0f, "Pacific/Tongatapu"},
};

// Largest value the breakdown accepts: 3000-12-31 23:59:59 UTC.
constexpr qint64 kLastBreakdownSecond = 32535215999LL;

bool utcBreakdown(qint64 utcSeconds, QDateTime* out) {
  // On failure out is left untouched, so callers must check the result.
  if (utcSeconds < 0 || utcSeconds > kLastBreakdownSecond) return false;
  *out = QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC);
  return true;
}

// Reads the date and time in the computer's own time zone, whichever zone the rule was set for.
quint32 localSeconds(const QDate& date, int hour, int minute) {
  return QDateTime(date, QTime(hour, minute, 0), Qt::LocalTime).toTime_t();
}

}  // namespace

HvAbstractTimeImpl::HvAbstractTimeImpl(QWidget* owner) : m_owner(owner) {
  for (const ZoneRow& row : kZones) {
    for (const QString& name : QString::fromLatin1(row.names).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      m_zones.insert(name, row.hours);
  }
}

HvAbstractTimeImpl::~HvAbstractTimeImpl() = default;

qint64 HvAbstractTimeImpl::zoneOffsetMs(const QString& zone) {
  const QString& name = zone.isEmpty() ? m_defaultZone : zone;
  const float hours = m_zones[name];  // inserts an unknown name with 0
  // The product is exact for the table's fractions: 5.75 hours gives 20700000 ms.
  return static_cast<qint64>(hours * 3600000.0f);
}

void HvAbstractTimeImpl::setZoneRule(const QString& zone, const HvDstRule& rule) {
  m_defaultZone = zone;
  m_rule = rule;
}

// Finds the day by arithmetic from the weekday of the 1st. For the second Sunday of March 2024,
// the 1st is a Friday, so f is 5, w is 7 and the day is 14 - 5 + 7 - 6 = 10.
quint32 HvAbstractTimeImpl::dstTransition(int year, int month, int week, int weekday, int hour, int minute) const {
  const QDate first(year, month, 1);
  const int f = first.dayOfWeek();
  const int n = first.daysInMonth();
  const int w = weekday == 0 ? 7 : weekday;
  int day = w >= f ? week * 7 - f + w - 6 : week * 7 - f + w + 1;
  // Week 5 can give a day up to 35, so one step back is enough: the last Sunday of October 2024
  // comes out as 34 and becomes 27.
  if (day > n) day -= 7;
  return localSeconds(QDate(year, month, day), hour, minute);
}

// Week 1 starts on the Sunday before the 1st, even if that lies in the previous month. Week 2,
// weekday 0 of March 2024 is therefore the 3rd, where dstTransition gives the 10th.
quint32 HvAbstractTimeImpl::dstTransitionFromSunday(const HvDstDate& date, int year) const {
  QDate d(year, date.month, 1);
  d = d.addDays(date.week * 7 - d.dayOfWeek() - 7);
  d = d.addDays(date.weekday);
  return localSeconds(d, date.hour, date.minute);
}

qint64 HvAbstractTimeImpl::dstShiftSeconds(qint64 utcSeconds, bool whole) const {
  if (!m_rule.enabled) return 0;
  const int y = QDate::currentDate().year();
  const HvDstDate& a = m_rule.start;
  const HvDstDate& b = m_rule.end;
  const qint64 s = dstTransition(y, a.month, a.week, a.weekday, a.hour, a.minute);
  qint64 e = dstTransition(y, b.month, b.week, b.weekday, b.hour, b.minute);
  // A start later than the end, such as October to April, means a period across New Year, so the
  // end moves to the following year.
  if (s > e) e = dstTransition(y + 1, b.month, b.week, b.weekday, b.hour, b.minute);
  if (utcSeconds < s || utcSeconds > e) return 0;
  const qint64 bias = m_rule.biasMs / 1000;
  const qint64 elapsed = utcSeconds - s;
  // With a bias of 3600 s, a moment 600 s after the start gives 600, or 3600 when whole is set.
  return (elapsed > bias || whole) ? bias : elapsed;
}

qint64 HvAbstractTimeImpl::localTextToUtcMs(const QString& text, bool applyDst, const QString& format,
                                            const QString& zone) {
  QDateTime parsed = QDateTime::fromString(text + QStringLiteral(".000"), format);
  // Keeps the digits and changes only their meaning, so the computer's own zone has no influence:
  // 08:00 in Asia/Hong_Kong becomes 00:00 UTC.
  parsed.setTimeSpec(Qt::UTC);
  qint64 ms = parsed.toMSecsSinceEpoch() - zoneOffsetMs(zone);
  // The shift is looked up after the standard offset is removed, since the rule compares UTC
  // seconds. Passing false makes local times inside the skipped hour all land on the switch
  // itself.
  if (applyDst) ms -= dstShiftSeconds(ms / 1000, false) * 1000;
  return ms;
}

QDate HvAbstractTimeImpl::dateFromUtcSeconds(qint64 utcSeconds) const {
  QDateTime utc;
  if (!utcBreakdown(utcSeconds, &utc)) return QDate();
  return utc.date();
}

// Built from plain numbers, so the text does not depend on the locale: 0 gives 1970-01-01
// 00:00:00.
QString HvAbstractTimeImpl::formatUtcSeconds(qint64 utcSeconds) const {
  QDateTime utc;
  if (!utcBreakdown(utcSeconds, &utc)) return QString();
  const QDate d = utc.date();
  const QTime t = utc.time();
  return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day()) +
         QLatin1Char(' ') + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') +
         twoDigits(t.second());
}

QString HvAbstractTimeImpl::twoDigits(int n) {
  return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}
