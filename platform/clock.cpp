#include "platform/clock.h"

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

std::tm LocalTm(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

}  // namespace

DateTime DateTimeAt(std::int64_t instant) {
  const std::tm tm = LocalTm(static_cast<std::time_t>(instant));
  return {instant, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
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
