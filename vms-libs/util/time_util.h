// Clock and calendar helpers and the version-4 UUID text. Stateless and
// thread-safe; every clock reading goes through platform/clock.h so tests can
// pin it. t is seconds since 1970-01-01 00:00 UTC; tz a whole-hour offset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

int64_t time_now();
// Also stores the value through out when out is given.
int64_t time_now_into(int64_t* out);
// Milliseconds since 1970 built from the local calendar fields and the local
// millisecond (daylight saving left to the run-time library).
int64_t time_local_ms();
int64_t time_monotonic_us();
int64_t time_tick_ms();
// Local hour minus UTC hour now, corrected by 24 across a date change.
int time_tz_offset_hours();

// t of local fields (year in full, month 1-12), daylight-saving flag 0.
int64_t time_make(int year, int month, int day, int hour, int minute, int second);
// (t + tz hours) broken down as UTC, time set to 00:00:00 (23:59:59), converted
// back as local time; 0 when the breakdown fails.
int64_t time_day_start(int64_t t, int tz);
int64_t time_day_end(int64_t t, int tz);
int64_t time_day_start_days_ago(int days);
// 1 when both instants shifted by tz hours share the year (month, day, hour).
int time_same_year(int64_t t1, int64_t t2, int tz);
int time_same_month(int64_t t1, int64_t t2, int tz);
int time_same_day(int64_t t1, int64_t t2, int tz);
int time_same_hour(int64_t t1, int64_t t2, int tz);

int is_leap_year(int year);
int days_in_year(int year);
// -1 for a month outside 1-12.
int days_in_month(int year, int month);

plat::CalendarTime time_to_utc_fields(int64_t t);
plat::CalendarTime time_to_local_fields(int64_t t);
// Local fields back to t (daylight saving decided by the run-time library).
int64_t time_from_local_fields(const plat::CalendarTime& fields);

// Formats t as local time: %% %Y %m %d %H %I %M %S %j %w %p %a %A %b %B %c %x
// into out, which holds size bytes with the terminator. 0 when written whole.
// -1 for a null argument, size 0, a time that cannot be broken down, or a text
// longer than size - 1: out then holds an empty text, never a cut one.
// -1 for an unknown conversion too, what was written before it staying.
int time_format(int64_t t, const char* format, char* out, size_t size);

// A random version-4 UUID in lower-case hex, 36 characters with dashes or 32
// without, drawn from the system's strong generator. -1 when size < 37 (or
// the generator fails), else 0.
int uuid4_text(char* out, size_t size, int with_dashes);
