#pragma once
// Local date and time to the second, with the absolute instant it was read from, so that
// seconds can be counted across daylight-saving changes.
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace pellowin {

struct DateTime {
  std::int64_t instant = 0;  // seconds since the Unix epoch
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The local date and time of an instant, in the process's time zone.
DateTime DateTimeAt(std::int64_t instant);

int YearOf(const DateTime& t);
int MonthOf(const DateTime& t);
int DayOf(const DateTime& t);
int HourOf(const DateTime& t);
int MinuteOf(const DateTime& t);
int SecondOf(const DateTime& t);

// Every instant whose local date and time are these fields, earliest first: none for a date
// or time that does not exist or falls in an hour skipped by a daylight-saving change, two in
// an hour that is repeated.
std::vector<std::int64_t> InstantsOf(int year, int month, int day, int hour, int minute,
                                     int second);

// The clock label's form: date, then the time up to its last field that is not 0.
Text ValueToText(const DateTime& t);

}  // namespace pellowin
