/*
 * Turns seconds since the Unix epoch into local calendar fields, and fields back into seconds or
 * into text. The way back reads the fields as UTC, tries the offsets in force around that date,
 * and keeps the instants that convert to the same fields again. Both directions use the process's
 * time zone.
 */
#include "platform/clock.h"

#include <algorithm>
#include <ctime>

namespace pellowin {
namespace {

// 年 月 日 时 分 秒
constexpr const char* kYearMark = "\xC4\xEA";
constexpr const char* kMonthMark = "\xD4\xC2";
constexpr const char* kDayMark = "\xC8\xD5";
constexpr const char* kHourMark = "\xCA\xB1";
constexpr const char* kMinuteMark = "\xB7\xD6";
constexpr const char* kSecondMark = "\xC3\xEB";

std::tm LocalTm(std::int64_t instant) {
  std::tm tm{};
#ifdef _WIN32
  // The 32-bit build's time_t ends in 2038; the 64-bit call reaches the year 3000.
  const __time64_t t = instant;
  _localtime64_s(&tm, &t);
#else
  const auto t = static_cast<std::time_t>(instant);
  localtime_r(&t, &tm);
#endif
  return tm;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years start in March here, which puts the leap day last. 1970-01-01 becomes year 1969, month
  // 10 counted from March as 0: 584388 days for era 4, 134774 for its year 369 and 306 within the
  // year, less 719468, give 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The fields read as if they were UTC.
std::int64_t AsUtc(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

DateTime DateTimeAt(std::int64_t instant) {
  const std::tm tm = LocalTm(instant);
  return {instant, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::vector<std::int64_t> InstantsOf(int year, int month, int day, int hour, int minute,
                                     int second) {
  const std::int64_t asUtc = AsUtc(year, month, day, hour, minute, second);
  // Every UTC offset in force within two days of the date is a candidate.
  std::vector<std::int64_t> instants;
  for (int k = -8; k <= 8; ++k) {
    const DateTime near = DateTimeAt(asUtc + k * 6 * 3600);
    // At UTC+8, instant 0 reads 08:00, so the offset is 28800.
    const std::int64_t offset =
        AsUtc(near.year, near.month, near.day, near.hour, near.minute, near.second) - near.instant;
    const DateTime t = DateTimeAt(asUtc - offset);
    // 30 February or a skipped hour comes back as other fields and is dropped here.
    const bool same = t.year == year && t.month == month && t.day == day && t.hour == hour &&
                      t.minute == minute && t.second == second;
    // Probes that share an offset yield the same instant, which must be listed once.
    if (same && std::find(instants.begin(), instants.end(), t.instant) == instants.end())
      instants.push_back(t.instant);
  }
  std::sort(instants.begin(), instants.end());
  return instants;
}

int YearOf(const DateTime& t) {
  return t.year;
}
int MonthOf(const DateTime& t) {
  return t.month;
}
int DayOf(const DateTime& t) {
  return t.day;
}
int HourOf(const DateTime& t) {
  return t.hour;
}
int MinuteOf(const DateTime& t) {
  return t.minute;
}
int SecondOf(const DateTime& t) {
  return t.second;
}

Text ValueToText(const DateTime& t) {
  Text s = ValueToText(t.year) + kYearMark + ValueToText(t.month) + kMonthMark +
           ValueToText(t.day) + kDayMark;
  // A second other than 0 prints hour and minute even when they are 0; 08:00:00 prints the hour
  // alone.
  if (t.second != 0) {
    return s + ValueToText(t.hour) + kHourMark + ValueToText(t.minute) + kMinuteMark +
           ValueToText(t.second) + kSecondMark;
  }
  if (t.minute != 0)
    return s + ValueToText(t.hour) + kHourMark + ValueToText(t.minute) + kMinuteMark;
  if (t.hour != 0) return s + ValueToText(t.hour) + kHourMark;
  return s;
}

}  // namespace pellowin
