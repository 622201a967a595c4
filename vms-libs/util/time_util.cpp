/*
 * Converts between epoch seconds, calendar fields and text, and makes random UUIDs. Seconds become
 * milliseconds for the platform clock layer, which returns the calendar fields; the way back leads
 * through calendar_to_tm and mktime under one lock. Functions with a tz argument shift the time by
 * whole hours and take its UTC breakdown. time_format gathers its pieces in a FormatOut, which
 * remembers whether one did not fit.
 */
#include "util/time_util.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/random.h"
#include "platform/result.h"

namespace {

// Rounds down where plain division rounds towards zero: -1500 gives -2, not -1, while -2000 stays
// -2.
int64_t floor_div_s(int64_t ms) { return ms / 1000 - ((ms % 1000 != 0) && (ms < 0)); }

tm calendar_to_tm(const plat::CalendarTime& c) {
  // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. The weekday and
  // day of the year can stay 0, as mktime ignores them on input.
  tm t{};
  t.tm_year = c.year - 1900;
  t.tm_mon = c.month - 1;
  t.tm_mday = c.day;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  t.tm_sec = c.second;
  return t;
}

// mktime re-reads the C library's time-zone state on every call, under a lock
// of the library's own that the thread sanitizer cannot see; one lock of ours
// keeps concurrent conversions (statistics records from many threads) plainly
// ordered.
std::mutex g_mktime_lock;

int64_t local_tm_to_t(tm* t, int isdst) {
  // 0 declares the fields to be standard time; -1 lets the library work out whether daylight
  // saving applies. mktime also normalises the fields in place, which is why t is not const.
  t->tm_isdst = isdst;
  std::lock_guard<std::mutex> guard(g_mktime_lock);
  return static_cast<int64_t>(std::mktime(t));
}

// UTC breakdown of t shifted by tz hours.
plat::CalendarTime shifted_utc(int64_t t, int tz) {
  plat::CalendarTime c{};
  // With t = 82800 (23:00 on 1 January 1970) and tz = 2, the shifted time is 90000, which breaks
  // down as 01:00 on 2 January.
  plat::utc_time_of((t + static_cast<int64_t>(tz) * 3600) * 1000, &c);
  return c;
}

int64_t day_bound(int64_t t, int tz, int h, int m, int s) {
  // tz only chooses the calendar day; mktime then reads the new time of day in the process's own
  // zone, as standard time.
  plat::CalendarTime c = shifted_utc(t, tz);
  c.hour = h;
  c.minute = m;
  c.second = s;
  tm fields = calendar_to_tm(c);
  return local_tm_to_t(&fields, 0);
}

// Some short names have four letters (Tues, Thur, Sept), so the width of %a and %b varies.
const char* const kDayShort[] = {"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"};
const char* const kDayLong[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
const char* const kMonLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};

// The bounded output of time_format: a piece that does not fit (with the
// terminator) marks the whole text as too long.
struct FormatOut {
  char* out;
  size_t size;
  size_t pos;
  bool too_long;
};

void put_text(FormatOut* o, const char* text) {
  size_t n = std::strlen(text);
  // Using >= keeps one byte for the terminator: with size 5 and pos 2, two characters fit and
  // three do not. pos therefore stays below size and the subtraction cannot wrap. too_long is
  // sticky, so no later, shorter piece is added after a gap.
  if (o->too_long || n >= o->size - o->pos) {
    o->too_long = true;
    return;
  }
  std::memcpy(o->out + o->pos, text, n);
  o->pos += n;
}

void put_char(FormatOut* o, char ch) {
  const char text[2] = {ch, '\0'};
  put_text(o, text);
}

// Zero-padded to width digits (0: as many as needed).
void put_number(FormatOut* o, int width, int value) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
  if (n > 0) put_text(o, buf);
}

// Local fields of t; false when t is outside what the clock layer takes in
// milliseconds or the breakdown fails (the layer then leaves the day at 0).
bool local_fields_checked(int64_t t, plat::CalendarTime* c) {
  // The largest t whose product with 1000 still fits in int64_t.
  const int64_t kLimit = INT64_MAX / 1000;
  if (t > kLimit || t < -kLimit) return false;
  *c = plat::CalendarTime{};
  plat::local_time_of(t * 1000, c);
  return c->day != 0;
}

// An index outside the table yields an empty text, so the name is left out rather than read from
// beyond the array.
const char* pick(const char* const* table, int index, int count) {
  return (index >= 0 && index < count) ? table[index] : "";
}

}  // namespace

int64_t time_now() { return floor_div_s(plat::wall_epoch_ms()); }

int64_t time_now_into(int64_t* out) {
  int64_t t = time_now();
  if (out) *out = t;
  return t;
}

int64_t time_local_ms() {
  plat::CalendarTime c{};
  plat::local_time_now(&c);
  tm fields = calendar_to_tm(c);
  // tm has no milliseconds, so they are added back after the conversion.
  return local_tm_to_t(&fields, -1) * 1000 + c.millisecond;
}

// The monotonic clocks are for measuring intervals; do not mix their values with those of
// time_now.
int64_t time_monotonic_us() { return plat::monotonic_us(); }
int64_t time_tick_ms() { return plat::monotonic_ms(); }

int time_tz_offset_hours() {
  int64_t now = plat::wall_epoch_ms();
  plat::CalendarTime local{}, utc{};
  plat::local_time_of(now, &local);
  plat::utc_time_of(now, &utc);
  int diff = local.hour - utc.hour;
  // The keys order dates as numbers, also across a year's end: 20250101 is above 20241231. With
  // local time 01:00 on the 2nd and UTC 23:00 on the 1st, diff is -22, and adding 24 gives 2.
  int local_key = local.year * 10000 + local.month * 100 + local.day;
  int utc_key = utc.year * 10000 + utc.month * 100 + utc.day;
  if (local_key > utc_key) diff += 24;
  if (local_key < utc_key) diff -= 24;
  return diff;
}

int64_t time_make(int year, int month, int day, int hour, int minute, int second) {
  plat::CalendarTime c{};
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  tm fields = calendar_to_tm(c);
  // Reads the fields as local standard time, unlike time_from_local_fields, which lets the library
  // decide on daylight saving. mktime carries excess values over, so 32 January becomes 1
  // February.
  return local_tm_to_t(&fields, 0);
}

int64_t time_day_start(int64_t t, int tz) { return day_bound(t, tz, 0, 0, 0); }
int64_t time_day_end(int64_t t, int tz) { return day_bound(t, tz, 23, 59, 59); }

int64_t time_day_start_days_ago(int days) {
  return day_bound(time_now() - static_cast<int64_t>(days) * 86400, 0, 0, 0, 0);
}

int time_same_year(int64_t t1, int64_t t2, int tz) {
  return shifted_utc(t1, tz).year == shifted_utc(t2, tz).year ? 1 : 0;
}

int time_same_month(int64_t t1, int64_t t2, int tz) {
  plat::CalendarTime a = shifted_utc(t1, tz), b = shifted_utc(t2, tz);
  return (a.year == b.year && a.month == b.month) ? 1 : 0;
}

// Year and month are compared as well, because 5 March and 5 April share the day number.
int time_same_day(int64_t t1, int64_t t2, int tz) {
  plat::CalendarTime a = shifted_utc(t1, tz), b = shifted_utc(t2, tz);
  return (a.year == b.year && a.month == b.month && a.day == b.day) ? 1 : 0;
}

int time_same_hour(int64_t t1, int64_t t2, int tz) {
  plat::CalendarTime a = shifted_utc(t1, tz), b = shifted_utc(t2, tz);
  return (a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour) ? 1 : 0;
}

// 2000 and 2024 are leap years, 1900 is not.
int is_leap_year(int year) { return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 1 : 0; }

int days_in_year(int year) { return is_leap_year(year) ? 366 : 365; }

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return -1;
  // A negative year skips the leap test, so its February has 28 days.
  if (month == 2 && year >= 0 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

// There is no range check here: t * 1000 must fit in int64_t.
plat::CalendarTime time_to_utc_fields(int64_t t) {
  plat::CalendarTime c{};
  plat::utc_time_of(t * 1000, &c);
  return c;
}

plat::CalendarTime time_to_local_fields(int64_t t) {
  plat::CalendarTime c{};
  plat::local_time_of(t * 1000, &c);
  return c;
}

int64_t time_from_local_fields(const plat::CalendarTime& fields) {
  tm t = calendar_to_tm(fields);
  return local_tm_to_t(&t, -1);
}

int time_format(int64_t t, const char* format, char* out, size_t size) {
  if (!out || size == 0) return -1;
  // Emptied first, so the early failures below leave a valid empty text.
  out[0] = '\0';
  if (!format) return -1;
  plat::CalendarTime c{};
  if (!local_fields_checked(t, &c)) return -1;
  FormatOut o{out, size, 0, false};
  int rc = 0;
  // Copies plain characters and expands each '%' pair from the local fields: "%H:%M" at five past
  // nine gives "09:05". The loop ends at the first unknown letter or the first piece that does not
  // fit.
  for (const char* f = format; *f && rc == 0 && !o.too_long; ++f) {
    if (*f != '%') {
      put_char(&o, *f);
      continue;
    }
    if (f[1] == '\0') break;  // a trailing '%' writes nothing
    ++f;
    switch (*f) {
      case '%':
        put_char(&o, '%');
        break;
      case 'Y':
        put_number(&o, 4, c.year);
        break;
      case 'm':
        put_number(&o, 2, c.month);
        break;
      case 'd':
        put_number(&o, 2, c.day);
        break;
      case 'H':
        put_number(&o, 2, c.hour);
        break;
      case 'I':
        put_number(&o, 2, c.hour % 12);
        break;
      case 'M':
        put_number(&o, 2, c.minute);
        break;
      case 'S':
        put_number(&o, 2, c.second);
        break;
      case 'j':
        put_number(&o, 0, c.yearday);
        break;
      case 'w':
        put_number(&o, 0, c.weekday);
        break;
      case 'p':
        put_text(&o, c.hour < 12 ? "AM" : "PM");
        break;
      case 'a':
        put_text(&o, pick(kDayShort, c.weekday, 7));
        break;
      case 'A':
        put_text(&o, pick(kDayLong, c.weekday, 7));
        break;
      case 'b':
        put_text(&o, pick(kMonShort, c.month - 1, 12));
        break;
      case 'B':
        put_text(&o, pick(kMonLong, c.month - 1, 12));
        break;
      case 'c': {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
        put_text(&o, buf);
        break;
      }
      case 'x': {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
        put_text(&o, buf);
        break;
      }
      default:
        rc = -1;
        break;
    }
  }
  // A text that does not fit is dropped whole. After an unknown letter, the part written before it
  // stays in out although the result is -1.
  if (o.too_long) {
    out[0] = '\0';
    return -1;
  }
  out[o.pos] = '\0';
  return rc;
}

int uuid4_text(char* out, size_t size, int with_dashes) {
  // 32 hex digits, 4 dashes and the terminator make 37; that size is required without dashes too.
  if (!out || size < 37) return -1;
  unsigned char b[16];
  if (plat::random_bytes(b, sizeof b) != HV_PLAT_OK) return -1;
  // Only the high four bits are replaced: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>(0x40 | (b[6] & 0x0F));  // version 4
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3F));  // variant 10xx: 8, 9, a or b
  static const char kHex[] = "0123456789abcdef";
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    out[pos++] = kHex[b[i] >> 4];
    out[pos++] = kHex[b[i] & 0x0F];
    // Dashes after bytes 3, 5, 7 and 9 give groups of 8, 4, 4, 4 and 12 digits.
    if (with_dashes && (i == 3 || i == 5 || i == 7 || i == 9)) out[pos++] = '-';
  }
  out[pos] = '\0';
  return 0;
}
